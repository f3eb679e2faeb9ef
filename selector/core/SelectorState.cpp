/*
 * Keeps the selector's image list, the loaded image in its clean, working and display forms, and
 * the state of a marking drag. Rows stay sorted by imagePathLess, so lookups can binary-search.
 * Loading unloads the old image first, then builds the display from the pane fit. A press, moves
 * and a release turn a drag into a region whose image-pixel numbers become the shown row's region
 * text. EdgePreview then works on an area of the working copy.
 */
#include "selector/core/SelectorState.h"

#include "selector/core/ImageListing.h"
#include "formats/EightBit.h"
#include "formats/ImageFile.h"
#include "formats/PositiveList.h"

#include <QFile>
#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace selector {

cv::Mat readImageFile(const QString& path)
{
    // Backslashes become slashes, and the path is put into the local file-name encoding before the
    // reader gets it.
    return imagefile::readImageFile(QFile::encodeName(QString(path).replace(u'\\', u'/')).toStdString(),
                                    cv::IMREAD_UNCHANGED);
}

cv::Mat displayImageFor(const cv::Mat& image, const PaneFit& fit)
{
    // Signed and floating-point images have no range to show them by: only unsigned ones are shown.
    if (image.empty() || image.dims != 2 || (image.depth() != CV_8U && image.depth() != CV_16U))
        return {};
    const int channels = image.channels();
    if (channels != 1 && channels != 3 && channels != 4)
        return {};
    const cv::Mat bgra = eightbit::toEightBit(image, eightbit::Channels::Bgra);
    if (fit.resized) {
        // A sliver of an image still shows as one pixel rather than as nothing.
        const cv::Size size(std::max(1, fit.bitmapWidth), std::max(1, fit.bitmapHeight));
        cv::Mat fitted;
        // Example: a 1280 x 720 image has a fit of 640 x 360 and is shrunk bilinearly to that
        // bitmap.
        cv::resize(bgra, fitted, size, 0, 0, cv::INTER_LINEAR);
        return fitted;
    }
    return bgra.data == image.data ? bgra.clone() : bgra; // the display keeps pixels of its own
}

void SelectorState::setRows(std::vector<ImageRow> rows)
{
    unloadImage();
    m_rows = std::move(rows);
    // Sorting here keeps the order that the binary search in rowOf depends on.
    sortRows(m_rows);
}

void SelectorState::listImageDirectory(const QString& folder)
{
    std::vector<ImageRow> rows;
    const QStringList paths = selector::listImageDirectory(folder);
    rows.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        rows.push_back({path, {}});
    m_imageFolder = folder;
    setRows(std::move(rows));
}

int SelectorState::rowOf(const QString& path) const
{
    if (path.isEmpty())
        return -1;
    // lower_bound only finds where the path would go; the exact comparison confirms that the path
    // is there.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), path,
                                     [](const ImageRow& row, const QString& p) { return imagePathLess(row.path, p); });
    if (it != m_rows.end() && it->path == path)
        return static_cast<int>(it - m_rows.begin());
    // Rows from a project file may repeat or be out of order only if it was edited by hand.
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const ImageRow& row) { return row.path == path; });
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

int SelectorState::insertOrUpdateRow(const ImageRow& row)
{
    const int existing = rowOf(row.path);
    if (existing >= 0) {
        // An existing row keeps its path and place; only its text changes, so the order holds.
        m_rows[static_cast<std::size_t>(existing)].regionText = row.regionText;
        return existing;
    }
    // upper_bound puts the new row after any rows that compare equal. Its index is taken before
    // the insert, which invalidates the iterator.
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), row.path,
                                     [](const QString& p, const ImageRow& r) { return imagePathLess(p, r.path); });
    const auto at = it - m_rows.begin();
    m_rows.insert(it, row);
    return static_cast<int>(at);
}

void SelectorState::setRegionText(int index, const QString& text)
{
    if (index >= 0 && index < static_cast<int>(m_rows.size()))
        m_rows[static_cast<std::size_t>(index)].regionText = text;
}

void SelectorState::removeRow(int index)
{
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return;
    // This is checked before the erase, while the index still names that row.
    if (m_rows[static_cast<std::size_t>(index)].path == m_currentPath)
        unloadImage();
    m_rows.erase(m_rows.begin() + index);
}

bool SelectorState::loadImage(const QString& path)
{
    unloadImage();
    const cv::Mat image = readImageFile(path);
    if (image.empty())
        return false;
    const PaneFit fit = FitToPane(image.cols, image.rows);
    cv::Mat bgra;
    // A cv::Exception from the conversion or the resize counts as a failed load instead of
    // reaching the caller.
    try {
        bgra = displayImageFor(image, fit);
    } catch (const cv::Exception&) {
        return false;
    }
    if (bgra.empty())
        return false;

    // The QImage over bgra's buffer is only a view, and copy() gives the display its own pixels
    // before bgra goes. On a little-endian machine, Format_RGB32 reads the BGRA bytes as intended.
    m_display = QImage(bgra.data, bgra.cols, bgra.rows, static_cast<qsizetype>(bgra.step), QImage::Format_RGB32).copy();
    // m_clean shares the pixels that were read, and m_working is a deep clone, so changes to the
    // working copy leave the clean one as read.
    m_clean = image;
    m_working = image.clone();
    m_fullWidth = image.cols;
    m_fullHeight = image.rows;
    m_fit = fit;
    m_currentPath = path;
    return true;
}

void SelectorState::unloadImage()
{
    m_regions.clear();
    m_dragging = false;
    m_currentPath.clear();
    m_clean.release();
    m_working.release();
    m_display = QImage();
    m_fullWidth = m_fullHeight = 0;
    m_fit = PaneFit();
}

void SelectorState::resetWorkingImage()
{
    m_working = m_clean.clone();
}

} // namespace selector

namespace selector {

bool SelectorState::pressAt(QPoint position, MarkButton button)
{
    if (!imageLoaded() || !insideMarkingBounds(position, m_fit.width, m_fit.height))
        return false;
    m_dragging = true;
    m_dragButton = button;
    m_dragStart = position;
    // The press is the whole selection until the pointer moves: a click marks nothing rather
    // than the rectangle of an earlier drag.
    m_lastFirst = position;
    m_lastSecond = position;
    m_bandDrawn = false;
    m_pointerInside = true;
    return true;
}

void SelectorState::moveTo(QPoint position)
{
    if (!m_dragging)
        return;
    m_lastFirst = m_dragStart;
    // The first corner stays the press point. The second is whatever markingEndCorner makes of the
    // pointer, given the aspect flag, the ratio and the displayed size.
    m_lastSecond = markingEndCorner(m_dragStart, position, aspectFlag, aspectRatio, m_fit.width, m_fit.height);
    // A move outside the bounds still moves the band; it only records that the pointer left.
    m_pointerInside = insideMarkingBounds(position, m_fit.width, m_fit.height);
    m_bandDrawn = true;
}

SelectorState::Release SelectorState::releaseAt(QPoint position, MarkButton button)
{
    // A release outside the bounds returns Ignored, and the drag stays active until a release
    // inside.
    if (!m_dragging || !imageLoaded() || !insideMarkingBounds(position, m_fit.width, m_fit.height))
        return Release::Ignored;
    m_dragging = false;
    // The committed rectangle is the last band, not the release point. After a press with no move,
    // both corners are the press point.
    const DisplayRect rect = normalisedWithinDisplay(m_lastFirst, m_lastSecond, m_fit.width, m_fit.height);
    const positivelist::Region pixels = toImageRegion(rect, scaleX(), scaleY());
    if (pixels.w == 0 || pixels.h == 0)
        return Release::Empty;
    m_committed = rect;
    m_regions.push_back({rect, button});
    // Only a left commit rewrites the row text and clears saved, but that text lists every region,
    // right ones included.
    if (button == MarkButton::Left) {
        saved = false;
        UpdateRegionText();
    }
    return Release::Committed;
}

int SelectorState::UpdateRegionText()
{
    // With no image loaded the current path is empty, so rowOf gives -1 and nothing is written.
    const int row = rowOf(m_currentPath);
    if (row < 0)
        return -1;
    std::vector<positivelist::Region> pixels;
    pixels.reserve(m_regions.size());
    for (const MarkedRegion& region : m_regions)
        pixels.push_back(toImageRegion(region.rect, scaleX(), scaleY()));
    // The text is rebuilt from all regions each time and replaces whatever the row held.
    setRegionText(row, QString::fromStdString(positivelist::markingText(pixels)));
    return row;
}

namespace {

QImage bgraImage(const cv::Mat& image)
{
    cv::Mat bgra;
    // One channel is taken as grey and anything else as BGR. The opaque BGRA result suits
    // Format_RGB32, and copy() detaches the image from the local Mat.
    cv::cvtColor(image, bgra, image.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA);
    return QImage(bgra.data, bgra.cols, bgra.rows, static_cast<qsizetype>(bgra.step), QImage::Format_RGB32).copy();
}

} // namespace

bool SelectorState::EdgePreview(const DisplayRect& rect)
{
    if (!imageLoaded())
        return false;
    const positivelist::Region pixels = toImageRegion(rect, scaleX(), scaleY());
    m_working = eightbit::toGrey8(m_working); // marking works on 8-bit grey whatever was read
    // Intersecting with the image clips a region that reaches past an edge. A region wholly
    // outside leaves an empty area, and the method returns false.
    const cv::Rect area = cv::Rect(pixels.x, pixels.y, pixels.w, pixels.h) & cv::Rect(0, 0, m_working.cols, m_working.rows);
    if (area.width <= 0 || area.height <= 0)
        return false;
    // The clone makes the Canny input a separate, continuous area rather than a view into the
    // working copy.
    const cv::Mat grey = m_working(area).clone();
    // The thresholds come from the area's median grey, so they follow its brightness.
    const CannyThresholds thresholds = cannyThresholdsFor(MedianGrey(grey));
    cv::Mat edges;
    // The aperture is 3, and the last argument false selects the L1 gradient norm.
    cv::Canny(grey, edges, thresholds.lower, thresholds.upper, 3, false);
    if (edges.empty())
        return false;
    // Settings of zero or less are raised to 1, so resize never gets an empty size.
    const cv::Size vectorSize(std::max(1, vectorWidth), std::max(1, vectorHeight));
    cv::Mat greyAtVector, edgesFitted, edgesAtVector;
    cv::resize(grey, greyAtVector, vectorSize, 0, 0, cv::INTER_LINEAR);
    // The edges reach the vector size through the fitted copy, not straight from the area, so the
    // third preview is a resize of the first.
    cv::resize(edges, edgesFitted, edgePreviewSize(edges.cols, edges.rows), 0, 0, cv::INTER_LINEAR);
    cv::resize(edgesFitted, edgesAtVector, vectorSize, 0, 0, cv::INTER_LINEAR);
    m_previews = {bgraImage(edgesFitted), bgraImage(greyAtVector), bgraImage(edgesAtVector)};
    return true;
}

} // namespace selector
