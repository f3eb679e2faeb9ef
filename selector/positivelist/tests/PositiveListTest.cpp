/*
 * Checks the positive-list writer byte for byte. buildFile joins each row, in the given order, as
 * its path, a comma, two spaces, the region text and a newline. markingText and rotatedCopyText
 * give the two region forms, and findUnfitRow must name the first row that would break that
 * layout. The last test reads the built bytes back with the C library's fscanf over an in-memory
 * stream, so each row the writer emits has to come back unchanged.
 */
#include "selector/positivelist/PositiveList.h"

#include <cstdio>
#include <ostream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using positivelist::Region;
using positivelist::Row;

namespace {

struct FileCase {
    const char* name;
    std::vector<Row> rows;
    std::string bytes;
};
// Lets gtest print a case by its name in failure messages instead of dumping the struct's raw
// bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class BuildFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(BuildFile, GivesExactBytes)
{
    EXPECT_EQ(positivelist::buildFile(GetParam().rows), GetParam().bytes);
}

// The name generator turns each case's name into a test name, so the names stay letters and digits
// only. The cases show that backslashes in a path become forward slashes and that an empty region
// text still leaves the two spaces after the comma.
INSTANTIATE_TEST_SUITE_P(
    Rows, BuildFile,
    ::testing::Values(
        FileCase{"Empty", {}, ""},
        FileCase{"WindowsPathMarked", {{"C:\\img\\a.png", "1  10 20 30 40"}},
                 "C:/img/a.png,  1  10 20 30 40\n"},
        FileCase{"Unmarked", {{"/data/a.png", ""}}, "/data/a.png,  \n"},
        FileCase{"RotatedCopy", {{"/data/a-10.png", " 1 10 20 30 40"}}, "/data/a-10.png,   1 10 20 30 40\n"},
        FileCase{"TwoRegions", {{"/d/a.png", "2  1 2 3 4  50 60 70 80"}},
                 "/d/a.png,  2  1 2 3 4  50 60 70 80\n"},
        FileCase{"NonAsciiKeepsUtf8Bytes",
                 {{"/d/\xC3\xA9t\xC3\xA9.png", ""}, {"/d/\xE6\x97\xA5\xE6\x9C\xAC.png", "1  0 0 5 5"}},
                 "/d/\xC3\xA9t\xC3\xA9.png,  \n/d/\xE6\x97\xA5\xE6\x9C\xAC.png,  1  0 0 5 5\n"},
        FileCase{"RowsInGivenOrder", {{"/b.png", ""}, {"/a.png", ""}}, "/b.png,  \n/a.png,  \n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegionText, MarkingAndRotatedCopyForms)
{
    // In the marking form the count comes first, then each rectangle, with two spaces between them
    // and single spaces inside a rectangle. The rotated-copy form takes one rectangle, with a
    // leading space and single spacing throughout.
    EXPECT_EQ(positivelist::markingText({{10, 20, 30, 40}}), "1  10 20 30 40");
    EXPECT_EQ(positivelist::markingText({{1, 2, 3, 4}, {0, 0, 640, 480}}), "2  1 2 3 4  0 0 640 480");
    EXPECT_EQ(positivelist::rotatedCopyText({10, 20, 30, 40}), " 1 10 20 30 40");
}

TEST(RegionText, LongLineIsNotCut)
{
    // 200 rectangles make a line far longer than 1023 bytes, so this shows that buildLine keeps
    // every byte and does not stop at a fixed width.
    std::vector<Region> many(200, Region{1000, 2000, 3000, 4000});
    const std::string text = positivelist::markingText(many);
    const std::string line = positivelist::buildLine("/x.png", text);
    EXPECT_GT(line.size(), 1023u);
    EXPECT_EQ(line, "/x.png,  " + text + "\n");
}

TEST(ListFilePath, FolderProjectAndExtension)
{
    EXPECT_EQ(positivelist::listFilePath("/out", "faces"), "/out/faces.txt");
}

TEST(FindUnfitRow, NamesFirstRowAtFault)
{
    struct Case {
        std::vector<Row> rows;
        bool ok;
        std::size_t row;
        positivelist::RowFault fault;
    };
    using F = positivelist::RowFault;
    // Each case gives the rows, whether no fault is expected and, when one is, the first faulty
    // row's index and the fault's kind; row and fault are unused in the ok cases. A comma,
    // newline, carriage return or NUL in a path is a path fault. A negative number or a line break
    // inside the text is a text fault. A backslash passes.
    const std::vector<Case> cases = {
        {{{"/a.png", "1  1 2 3 4"}, {"/b.png", ""}, {"/c.png", " 1 1 2 3 4"}}, true, 0, F::PathCharacter},
        {{{"/a.png", ""}, {"/b,c.png", ""}}, false, 1, F::PathCharacter},
        {{{"/a\n.png", ""}}, false, 0, F::PathCharacter},
        {{{"/a\r.png", ""}}, false, 0, F::PathCharacter},
        {{{std::string("/a\0b.png", 8), ""}}, false, 0, F::PathCharacter},
        {{{"/a.png", "1  1 2 3 -4"}}, false, 0, F::RegionText},
        {{{"/a.png", ""}, {"/b.png", "1  1 2 3 4\n/c.png,  1 0 0 1 1"}}, false, 1, F::RegionText},
        {{{"/a\\b.png", "1  1 2 3 4"}}, true, 0, F::PathCharacter},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto problem = positivelist::findUnfitRow(cases[i].rows);
        EXPECT_EQ(!problem.has_value(), cases[i].ok) << "case " << i;
        if (problem) {
            EXPECT_EQ(problem->row, cases[i].row) << "case " << i;
            EXPECT_EQ(problem->fault, cases[i].fault) << "case " << i;
        }
    }
}

// Reads the bytes the way the trainer's reading is defined: the C library's "%[^,]%c %d"
// for each row, then "%d %d %d %d%c" per rectangle.
struct ScannedRow {
    std::string path;
    // Number of fields the row's fscanf converted: 2 when only the path and the comma were read, 3
    // when a count followed.
    int items = 0;
    std::vector<Region> regions;
};

std::vector<ScannedRow> scanWithCLibrary(const std::string& bytes)
{
    std::vector<ScannedRow> rows;
    // fmemopen takes a non-const buffer but only reads it in "r" mode, so the const_cast lets the
    // string's bytes be scanned without a copy.
    std::FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    if (!f)
        return rows;
    // The 1023 width in the format leaves room for the terminating NUL in this 1024-byte buffer.
    static char path[1024];
    while (true) {
        char sep = 0;
        int n = 0;
        // For an unmarked row the %d skips the newline and fails on the next path's first
        // character, which gives 2 and leaves that character for the next %[^,]. For a marked row
        // the count is read and its rectangles follow.
        const int items = std::fscanf(f, "%1023[^,]%c %d", path, &sep, &n);
        if (items < 2)
            break;
        ScannedRow row{path, items, {}};
        if (items == 3) {
            for (int i = 0; i < n; ++i) {
                Region r;
                char tail = 0;
                // The trailing %c eats the space or newline after each rectangle, so the next path
                // starts cleanly. Four fields are enough because that %c is not required.
                if (std::fscanf(f, "%d %d %d %d%c", &r.x, &r.y, &r.w, &r.h, &tail) < 4)
                    break;
                row.regions.push_back(r);
            }
        }
        rows.push_back(row);
        // Stops once a read has reached the end, for example when the last row was unmarked and
        // its %d ran into end of file.
        if (std::feof(f))
            break;
    }
    std::fclose(f);
    return rows;
}

TEST(OutsideReference, CLibraryScanRecoversEveryRow)
{
    const std::vector<Row> rows = {
        {"/data/stills/a.png", positivelist::markingText({{10, 20, 30, 40}, {5, 6, 7, 8}})},
        {"/data/stills/b.png", ""},
        {"/data/stills/c-10.png", positivelist::rotatedCopyText({1, 2, 3, 4})},
        {"/data/stills/\xC3\xA9\xE6\x97\xA5.png", positivelist::markingText({{0, 0, 64, 48}})},
        {"/data/stills/d.png", ""},
        {"/data/stills/z.png", positivelist::markingText({{100, 200, 24, 24}})},
    };
    // Marked, unmarked, rotated-copy and non-ASCII rows, with unmarked rows between marked ones,
    // must come back as six rows with the same paths and rectangles.
    const auto scanned = scanWithCLibrary(positivelist::buildFile(rows));
    ASSERT_EQ(scanned.size(), rows.size());

    const std::vector<std::vector<Region>> expected = {
        {{10, 20, 30, 40}, {5, 6, 7, 8}}, {}, {{1, 2, 3, 4}}, {{0, 0, 64, 48}}, {}, {{100, 200, 24, 24}}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(scanned[i].path, rows[i].path) << i;
        EXPECT_EQ(scanned[i].items, rows[i].regionText.empty() ? 2 : 3) << i;
        EXPECT_EQ(scanned[i].regions, expected[i]) << i;
    }
}

} // namespace
