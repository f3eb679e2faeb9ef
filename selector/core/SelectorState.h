#pragma once
// Everything Quorrel's window shows and works on, without the window: the image list, the
// image folder, the image shown with its copies and sizes, the vector size settings and the
// saved flag. The window is a view of this.
#include "selector/core/ImageRow.h"
#include "selector/core/PaneGeometry.h"
#include "selector/core/ProjectRecord.h"

#include <QImage>
#include <QString>
#include <opencv2/core.hpp>
#include <vector>

namespace selector {

// The image as the pane shows it: 8-bit BGRA whatever was read (grey, BGR or BGRA; 16-bit
// scaled by 1/257), fitted to the pane. Empty for any other kind of image.
cv::Mat displayImageFor(const cv::Mat& image, const PaneFit& fit);

class SelectorState {
public:
    // ---- image list, always in list order (imagePathLess)
    const std::vector<ImageRow>& rows() const { return m_rows; }
    // Replaces every row (sorted here). The image shown is unloaded: its row may be gone.
    void setRows(std::vector<ImageRow> rows);
    // Lists the folder's images as rows without region text and makes it the image folder.
    void listImageDirectory(const QString& folder);
    // The row of a path, or -1.
    int rowOf(const QString& path) const;
    // Puts a row in its sorted place, or updates the region text of the row that already has
    // this path. Returns the row's index.
    int insertOrUpdateRow(const ImageRow& row);
    void setRegionText(int index, const QString& text);
    // Removes a row; removing the shown image's row unloads the image.
    void removeRow(int index);

    QString imageFolder() const { return m_imageFolder; }
    void setImageFolder(const QString& folder) { m_imageFolder = folder; }

    // ---- the image shown
    // Reads the image unchanged and prepares its display. False (and nothing loaded, no
    // current path) when it does not read or is of a kind that cannot be shown.
    bool loadImage(const QString& path);
    void unloadImage();
    bool imageLoaded() const { return !m_clean.empty(); }
    QString currentPath() const { return m_currentPath; }
    const cv::Mat& cleanImage() const { return m_clean; }
    cv::Mat& workingImage() { return m_working; }
    const cv::Mat& workingImage() const { return m_working; }
    // Working copy = clean copy again.
    void resetWorkingImage();
    const QImage& displayImage() const { return m_display; }
    double fullWidth() const { return m_fullWidth; }
    double fullHeight() const { return m_fullHeight; }
    // The displayed size, which is also the marking bounds.
    double displayedWidth() const { return m_fit.width; }
    double displayedHeight() const { return m_fit.height; }

    // ---- vector size and marking settings
    int vectorWidth = kDefaultVectorSide;
    int vectorHeight = kDefaultVectorSide;
    double aspectRatio = 1.0;
    bool aspectFlag = false;
    bool spinFlag = false;

    // ---- true at start and after a save; false once marked work is not saved
    bool saved = true;

private:
    std::vector<ImageRow> m_rows;
    QString m_imageFolder;
    QString m_currentPath;
    cv::Mat m_clean;
    cv::Mat m_working;
    QImage m_display;
    double m_fullWidth = 0;
    double m_fullHeight = 0;
    PaneFit m_fit;
};

} // namespace selector
