#pragma once
// The positive sample list: one text line per image, naming the image and the object
// rectangles marked in it. The selector writes it; the trainer and Brix Vestrel read it.
// This header is the format's one definition.
//
// A line: the image path with every "\" turned into "/", then ",  ", then the row's region
// text, then a single LF. No header, nothing after the last LF. Text is UTF-8.
//
// Region text (the selector list's "Region of Interest" column):
//   never marked       ""                       -> "path,  \n"
//   a marking          "2  10 20 30 40  5 6 7 8" -> "path,  2  10 20 30 40  5 6 7 8\n"
//   a rotated copy     " 1 10 20 30 40"          -> "path,   1 10 20 30 40\n"
// Numbers are image pixels of the full-size image: left, top, width, height.
#include "platform/LineReader.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace positivelist {

// The character that ends a path: readers take everything before the first one as the path,
// so no path may hold it.
inline constexpr char kPathEnd = ',';
// What follows the path on every line.
inline constexpr std::string_view kSeparator = ",  ";
// The one line end the writer uses. Readers also accept CR LF and a last line without one.
inline constexpr char kLineEnd = '\n';
// Put before each rectangle of a marking ("  %d %d %d %d").
inline constexpr std::string_view kMarkingRegionLead = "  ";
// A rotated copy's region text begins with this, then "x y w h" (" 1 %d %d %d %d").
inline constexpr std::string_view kRotatedCopyLead = " 1 ";
// The list file's extension after the project name.
inline constexpr std::string_view kListExtension = ".txt";

// A rectangle in image pixels: left, top, width, height.
struct Region {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const Region&, const Region&) = default;
};

// One row of the selector's image list: the image path as listed and its region text.
struct Row {
    std::string path;
    std::string regionText;
};

// "n" then "  x y w h" for each region in order of marking.
std::string markingText(const std::vector<Region>& regions);
// " 1 x y w h": the region text of one rotated copy.
std::string rotatedCopyText(const Region& region);

// The path as the list carries it: every "\" turned into "/".
std::string listPath(std::string_view path);
// One whole line, LF included.
std::string buildLine(std::string_view path, std::string_view regionText);
// Every row in list order, as the bytes of the file. No rows give no bytes.
std::string buildFile(const std::vector<Row>& rows);

// Where the list goes: folder + "/" + project name + ".txt".
std::string listFilePath(std::string_view folder, std::string_view projectName);

// A path the format can carry: no ",", CR, LF or NUL (a reader would end the path at the
// comma, and a line break would split the row).
bool pathFits(std::string_view path);
// A region text the format can carry: digits and blanks only (an empty text included).
bool regionTextFits(std::string_view regionText);

enum class RowFault {
    PathCharacter, // the path holds ",", CR, LF or NUL
    RegionText,    // the region text holds something other than digits and blanks
};
struct RowProblem {
    std::size_t row = 0;
    RowFault fault = RowFault::PathCharacter;
};
// The first row that the format cannot carry, or nothing when every row fits. A writer
// checks this before writing anything.
std::optional<RowProblem> findUnfitRow(const std::vector<Row>& rows);

// ---- Reading --------------------------------------------------------------------------
// The trainer's check and Brix Vestrel read the list line by line with these rules, so both
// see the same rows:
//   - a line ends at LF; a trailing CR is removed; an empty line is skipped silently; a line
//     longer than platform::kLongestListLine (1 MiB) cannot be read and is skipped;
//   - the path is everything before the first "," (byte for byte); a line without "," or
//     starting with "," cannot be read;
//   - after the ",", integers as "%d" reads them, one after another, up to the first thing
//     that is not one (a number outside the int range also ends them);
//   - no integer: the row is not annotated; a count of 0 or less: the row gives nothing;
//     a count n > 0: the complete groups of four present, up to n.

enum class RowKind {
    Unreadable,  // no path could be cut out of the line
    NotAnnotated, // a path and no count: the whole image is one sample
    Marked,      // a count above 0 and its regions
    NoObjects,   // a count of 0 or less: nothing to do
};

struct ListRow {
    std::size_t lineNumber = 0; // from 1, counting every line of the file
    RowKind kind = RowKind::Unreadable;
    std::string path;
    std::vector<Region> regions;       // Marked: the complete groups of four, at most the count
    bool fewerRegionsThanCount = false; // Marked: the line ended before count groups
};

// One line, its line end already taken off (a trailing CR is removed here).
ListRow parseRow(std::string_view line, std::size_t lineNumber);

// Reads the rows of a list from a stream, skipping empty lines.
class RowReader {
public:
    explicit RowReader(std::istream& in);
    // The next row; false at the end of the list or when reading failed.
    bool next(ListRow& row);
    // Reading stopped on an error rather than at the end.
    bool failed() const;

private:
    platform::LineReader m_lines;
    std::string m_line;
};

// The messages of the reading rules; every reader shows the same texts.
std::string cannotBeReadMessage(std::size_t lineNumber); // "Positive List Line <n> Cannot Be Read"
std::string fewerRegionsMessage(std::string_view path);   // "Image <path> Has Fewer Regions Than Its Count"
std::string emptyRegionMessage(std::string_view path);    // "Image <path> Has An Empty Region"

// A region cut to its image (width x height); nothing when no area is left. A region with
// nothing left is neither counted nor used.
std::optional<Region> clipRegion(const Region& region, int imageWidth, int imageHeight);

// Where a listed image lies: an absolute path as it is; a relative one taken relative to the
// list file's folder (the tools run in another folder than the one the list was made in).
// Messages keep showing the path as read.
std::string resolveImagePath(std::string_view listFilePath, std::string_view imagePath);

} // namespace positivelist
