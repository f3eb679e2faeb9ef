/*
 * Writes and reads the positive sample list's line format. On the writing side, region text from
 * markingText or rotatedCopyText is joined to a slash-normalised path by buildLine, and buildFile
 * concatenates the lines. findUnfitRow lets a writer refuse, before writing any byte, a row that
 * pathFits or regionTextFits rejects. On the reading side, RowReader hands each non-empty line to
 * parseRow, which cuts the path at the first comma and classifies the row by the integers after
 * it. clipRegion and resolveImagePath then place each region and image for the caller.
 */
#include "formats/PositiveList.h"

#include "platform/CScan.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <limits>

namespace positivelist {

namespace {

void appendRegionNumbers(std::string& out, const Region& r)
{
    out += std::to_string(r.x);
    out += ' ';
    out += std::to_string(r.y);
    out += ' ';
    out += std::to_string(r.w);
    out += ' ';
    out += std::to_string(r.h);
}

} // namespace

std::string markingText(const std::vector<Region>& regions)
{
    // The count comes first, then each rectangle with a two-blank lead: {1,2,3,4} alone gives "1
    // 1 2 3 4". An empty vector gives "0", which parseRow reads back as NoObjects.
    std::string text = std::to_string(regions.size());
    for (const Region& r : regions) {
        text += kMarkingRegionLead;
        appendRegionNumbers(text, r);
    }
    return text;
}

std::string rotatedCopyText(const Region& region)
{
    // parseRow reads this as a count of 1 followed by one group of four, so a rotated copy reads
    // back as a Marked row with one region.
    std::string text(kRotatedCopyLead);
    appendRegionNumbers(text, region);
    return text;
}

std::string listPath(std::string_view path)
{
    std::string out(path);
    // Only backslashes change. A path that already uses "/" comes back byte for byte.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string buildLine(std::string_view path, std::string_view regionText)
{
    std::string line = listPath(path);
    // Nothing is checked here; writers run findUnfitRow over all rows before building lines.
    line += kSeparator;
    line += regionText;
    line += kLineEnd;
    return line;
}

std::string buildFile(const std::vector<Row>& rows)
{
    std::string bytes;
    for (const Row& row : rows)
        bytes += buildLine(row.path, row.regionText);
    return bytes;
}

std::string listFilePath(std::string_view folder, std::string_view projectName)
{
    std::string path(folder);
    path += '/';
    path += projectName;
    path += kListExtension;
    return path;
}

bool pathFits(std::string_view path)
{
    // The explicit length of 4 keeps the NUL in the set; a plain string literal would end at it.
    return path.find_first_of(std::string_view(",\r\n\0", 4)) == std::string_view::npos;
}

bool regionTextFits(std::string_view regionText)
{
    // An empty text passes, because all_of is true on an empty range. A minus sign is refused, so
    // negative numbers cannot be written.
    return std::all_of(regionText.begin(), regionText.end(),
                       [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
}

std::optional<RowProblem> findUnfitRow(const std::vector<Row>& rows)
{
    // The path is checked before the region text, so a row with both faults reports PathCharacter.
    // The index counts from 0.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!pathFits(rows[i].path))
            return RowProblem{i, RowFault::PathCharacter};
        if (!regionTextFits(rows[i].regionText))
            return RowProblem{i, RowFault::RegionText};
    }
    return std::nullopt;
}

namespace {

// One "%d": blanks skipped, an optional sign, then digits. Nothing when there is no number
// or it does not fit an int.
std::optional<int> scanInteger(std::string_view text, std::size_t& pos)
{
    const platform::CIntegerScan scan = platform::scanCInteger(text, pos);
    // Both an overflow in the scanner and a value outside the int range count as no number, which
    // ends the row's integers.
    if (!scan.found || scan.overflow || scan.value < std::numeric_limits<int>::min()
        || scan.value > std::numeric_limits<int>::max())
        return std::nullopt;
    // pos moves only on success, so a failed scan leaves the caller's position where the last
    // number ended.
    pos = scan.end;
    return static_cast<int>(scan.value);
}

} // namespace

ListRow parseRow(std::string_view line, std::size_t lineNumber)
{
    ListRow row;
    row.lineNumber = lineNumber;
    // Only one CR is removed, so a file with CR LF line ends reads like an LF one.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::size_t comma = line.find(kPathEnd);
    // A comma at position 0 would give an empty path, so that line is unreadable, like a line with
    // no comma at all.
    if (comma == std::string_view::npos || comma == 0) {
        row.kind = RowKind::Unreadable;
        return row;
    }
    row.path.assign(line.substr(0, comma));
    std::size_t pos = comma + 1;
    // Scanning starts right after the comma, and scanInteger skips the separator's blanks. For
    // "a.png,  2  1 2 3 4" the count is 2 but only one group follows, so fewerRegionsThanCount is
    // set.
    const std::optional<int> count = scanInteger(line, pos);
    if (!count) {
        row.kind = RowKind::NotAnnotated;
        return row;
    }
    if (*count <= 0) {
        row.kind = RowKind::NoObjects;
        return row;
    }
    row.kind = RowKind::Marked;
    // Only the groups present are kept: a huge count allocates nothing.
    while (row.regions.size() < static_cast<std::size_t>(*count)) {
        int v[4];
        int got = 0;
        // The integers stop at the first thing that is not one: "1 2 x 4" yields two values and no
        // group.
        for (; got < 4; ++got) {
            const auto n = scanInteger(line, pos);
            if (!n)
                break;
            v[got] = *n;
        }
        // A partial group is dropped, together with anything after it on the line.
        if (got < 4)
            break;
        row.regions.push_back({v[0], v[1], v[2], v[3]});
    }
    row.fewerRegionsThanCount = row.regions.size() < static_cast<std::size_t>(*count);
    return row;
}

RowReader::RowReader(std::istream& in) : m_lines(in) {}

bool RowReader::next(ListRow& row)
{
    for (;;) {
        switch (m_lines.next(m_line)) {
        case platform::LineReader::Result::End:
            return false;
        // A line that is too long still yields a row carrying its line number, so the caller can
        // show cannotBeReadMessage and go on.
        case platform::LineReader::Result::TooLong:
            // The row is reset so that no path or regions from the previous row remain.
            row = ListRow{};
            row.lineNumber = m_lines.lineNumber();
            row.kind = RowKind::Unreadable;
            return true;
        case platform::LineReader::Result::Line:
            // Empty lines and lone-CR lines give no row; the loop reads on without telling the
            // caller.
            if (m_line.empty() || m_line == "\r")
                continue;
            row = parseRow(m_line, m_lines.lineNumber());
            return true;
        }
    }
}

bool RowReader::failed() const { return m_lines.failed(); }

std::string cannotBeReadMessage(std::size_t lineNumber)
{
    return "Positive List Line " + std::to_string(lineNumber) + " Cannot Be Read";
}

std::string fewerRegionsMessage(std::string_view path)
{
    return "Image " + std::string(path) + " Has Fewer Regions Than Its Count";
}

std::string emptyRegionMessage(std::string_view path)
{
    return "Image " + std::string(path) + " Has An Empty Region";
}

std::optional<Region> clipRegion(const Region& region, int imageWidth, int imageHeight)
{
    // The edges are computed in 64 bits, so x + w cannot overflow int. {-5, 10, 20, 30} in a
    // 12x100 image gives left 0, right min(15, 12) = 12, bottom 40, which becomes {0, 10, 12, 30}.
    // A negative width leaves right <= left and gives nothing.
    const std::int64_t left = std::max<std::int64_t>(region.x, 0);
    const std::int64_t top = std::max<std::int64_t>(region.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(region.x) + region.w, imageWidth);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(region.y) + region.h, imageHeight);
    if (right <= left || bottom <= top)
        return std::nullopt;
    return Region{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top)};
}

namespace {

bool isAbsolutePath(std::string_view path)
{
    // A leading "/" or "\" counts as absolute.
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    // A drive letter, for lists written on Windows.
    return path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

} // namespace

std::string resolveImagePath(std::string_view listFilePath, std::string_view imagePath)
{
    if (isAbsolutePath(imagePath))
        return std::string(imagePath);
    // Either separator ends the list's folder: "data/list.txt" with "img/a.png" gives
    // "data/img/a.png". A list path with no folder leaves the image path as it is, taken relative
    // to the working folder.
    const std::size_t slash = listFilePath.find_last_of("/\\");
    if (slash == std::string_view::npos)
        return std::string(imagePath);
    std::string path(listFilePath.substr(0, slash + 1));
    path += imagePath;
    return path;
}

} // namespace positivelist
