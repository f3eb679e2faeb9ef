/*
 * Fits an image's size into the pane, keeping its shape: 640 wide first, or 480 high when that is
 * taller. Example: 800 x 1000 gives 384 x 480.
 */
#include "selector/core/PaneGeometry.h"

namespace selector {

PaneFit FitToPane(double imageWidth, double imageHeight)
{
    PaneFit fit;
    // A zero or negative side gives an all-zero fit with resized false.
    if (imageWidth <= 0 || imageHeight <= 0)
        return fit;
    fit.width = kPaneImageWidth;
    fit.height = kPaneImageWidth * imageHeight / imageWidth;
    if (fit.height > kPaneImageHeight) {
        fit.height = kPaneImageHeight;
        fit.width = kPaneImageHeight * imageWidth / imageHeight;
    }
    fit.bitmapWidth = static_cast<int>(fit.width);
    fit.bitmapHeight = static_cast<int>(fit.height);
    fit.resized = !(fit.width == imageWidth && fit.height == imageHeight);
    return fit;
}

} // namespace selector
