#pragma once
// Everything Quorrel's window shows and works on, without the window: the image list, the
// image folder, the image shown with its copies and sizes, the vector size settings and the
// saved flag. The window is a view of this.
#include "selector/core/ImageRow.h"
#include "selector/core/Marking.h"
#include "selector/core/PaneGeometry.h"
#include "selector/core/ProjectRecord.h"

#include <QImage>
#include <QString>
#include <opencv2/core.hpp>
#include <vector>

namespace selector {

// An image of the list as stored (every channel, its own depth), read only when the path is a
// regular file: a named pipe, a device or a folder is refused at once, never waited on. Backslashes
// are taken as "/". Empty when it cannot be read.
cv::Mat readImageFile(const QString& path);

// The image as the pane shows it: 8-bit BGRA whatever was read (grey, BGR or BGRA; 16-bit
// scaled by 1/257), fitted to the pane. Empty for any other kind of image.
cv::Mat displayImageFor(const cv::Mat& image, const PaneFit& fit);

enum class MarkButton { Left, Right };

// A region of the shown image as marked: display corners in order, and the button (a left
// marking is drawn red, a right one green).
struct MarkedRegion {
    DisplayRect rect;
    MarkButton button = MarkButton::Left;
};

// The three previews of the last marking: the edges fitted into 160 x 150, and the grey area
// and the edges at the vector size. Kept until the next marking replaces them.
struct EdgePreviews {
    QImage fittedEdges;
    QImage greyAtVector;
    QImage edgesAtVector;
    bool empty() const { return fittedEdges.isNull(); }
};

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

    // ---- marking, in display coordinates
    const std::vector<MarkedRegion>& regions() const { return m_regions; }
    void clearRegions() { m_regions.clear(); }
    bool dragging() const { return m_dragging; }
    MarkButton dragButton() const { return m_dragButton; }
    // This drag's rubber band: its start point alone until the pointer moves.
    QPoint lastSelectionFirst() const { return m_lastFirst; }
    QPoint lastSelectionSecond() const { return m_lastSecond; }
    // Whether the pointer was inside the bounds at the last move.
    bool pointerInside() const { return m_pointerInside; }
    // Whether this drag has drawn its rubber band yet (it has once the pointer moved).
    bool bandDrawn() const { return m_dragging && m_bandDrawn; }

    // A button pressed: a drag starts inside the bounds of a loaded image. False otherwise.
    bool pressAt(QPoint position, MarkButton button);
    // The pointer moved: while dragging, the rubber band follows and becomes the last selection.
    void moveTo(QPoint position);
    enum class Release {
        Ignored,   // not dragging, or outside the bounds: the drag goes on
        Empty,     // the drag ends, but its rectangle has no width or height in image pixels
                   // (a click without a move): nothing is kept, no text written
        Committed, // the last selection became a region
    };
    // A button released: commits this drag's rubber band, clamped to the displayed image. A
    // left commit also writes the shown row's region text and clears the saved flag.
    Release releaseAt(QPoint position, MarkButton button);
    // The last committed region in display and image coordinates.
    DisplayRect committedRect() const { return m_committed; }
    positivelist::Region committedImageRegion() const { return toImageRegion(m_committed, scaleX(), scaleY()); }
    // Writes the region text of every region of the shown image into its row; the row or -1.
    int UpdateRegionText();

    // Image pixels per display pixel.
    double scaleX() const { return m_fit.width > 0 ? m_fullWidth / m_fit.width : 0; }
    double scaleY() const { return m_fit.height > 0 ? m_fullHeight / m_fit.height : 0; }

    // The previews of an area of the working copy (display corners). The working copy becomes
    // 8-bit grey. False when the area has no pixels. OpenCV errors are thrown to the caller.
    bool EdgePreview(const DisplayRect& rect);
    const EdgePreviews& previews() const { return m_previews; }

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

    std::vector<MarkedRegion> m_regions;
    bool m_dragging = false;
    MarkButton m_dragButton = MarkButton::Left;
    QPoint m_dragStart;
    QPoint m_lastFirst;
    QPoint m_lastSecond;
    bool m_pointerInside = false;
    bool m_bandDrawn = false;
    DisplayRect m_committed;
    EdgePreviews m_previews;
};

} // namespace selector
