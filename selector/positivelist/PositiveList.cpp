/*
 * Builds the positive sample list's text: region numbers joined by blanks, lines of slash-form
 * path, separator and region text, and the file as those lines in row order. It also finds the
 * first row that the format cannot carry.
 */
#include "selector/positivelist/PositiveList.h"

#include <algorithm>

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
    // The count comes first, then each region in order; no regions give just "0".
    std::string text = std::to_string(regions.size());
    for (const Region& r : regions) {
        text += kMarkingRegionLead;
        appendRegionNumbers(text, r);
    }
    return text;
}

std::string rotatedCopyText(const Region& region)
{
    std::string text(kRotatedCopyLead);
    appendRegionNumbers(text, region);
    return text;
}

std::string listPath(std::string_view path)
{
    std::string out(path);
    // Only backslashes change; every other character stays as given.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string buildLine(std::string_view path, std::string_view regionText)
{
    std::string line = listPath(path);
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
    // The explicit length 4 keeps the NUL in the set, which a plain literal would drop by ending
    // the view at it.
    return path.find_first_of(std::string_view(",\r\n\0", 4)) == std::string_view::npos;
}

bool regionTextFits(std::string_view regionText)
{
    // A minus sign fails, so a text holding a negative number is refused.
    return std::all_of(regionText.begin(), regionText.end(),
                       [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
}

std::optional<RowProblem> findUnfitRow(const std::vector<Row>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The path is checked first, so a row that is bad in both ways reports PathCharacter.
        if (!pathFits(rows[i].path))
            return RowProblem{i, RowFault::PathCharacter};
        if (!regionTextFits(rows[i].regionText))
            return RowProblem{i, RowFault::RegionText};
    }
    return std::nullopt;
}

} // namespace positivelist
