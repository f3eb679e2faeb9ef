#pragma once
// How an image is shown in the marking pane: fitted to 640 wide, or 480 high when that
// would be taller, drawn at (1, 1). The displayed size is also the marking bounds.
namespace selector {

inline constexpr int kPaneImageWidth = 640;
inline constexpr int kPaneImageHeight = 480;
// Where the image's top-left pixel lies in the pane.
inline constexpr int kPaneImageOffset = 1;

struct PaneFit {
    double width = 0;       // displayed size, as computed
    double height = 0;
    int bitmapWidth = 0;    // the display bitmap: the displayed size truncated
    int bitmapHeight = 0;
    bool resized = false;   // false only when the displayed size equals the image size
};

// Width 640 and height 640 * H / W; when that height exceeds 480, height 480 and width
// 480 * W / H instead.
PaneFit FitToPane(double imageWidth, double imageHeight);

} // namespace selector
