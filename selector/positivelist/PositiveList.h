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
#include <cstddef>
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
// The longest path, in bytes, that the trainer's reading of a row takes.
inline constexpr std::size_t kMaxReadPathLength = 1023;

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

} // namespace positivelist
