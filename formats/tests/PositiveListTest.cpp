/*
 * Checks the positive list module in both directions. buildFile and the text helpers must give
 * exact bytes, findUnfitRow must name the first row the writer cannot represent, and RowReader and
 * parseRow must read rows as a C-library %d scan would. scanWithCLibrary runs that fscanf scan as
 * a reference, and readRows drives RowReader to the end, collecting rows and the messages a caller
 * would raise.
 */
#include "formats/PositiveList.h"

#include <cstdio>
#include <limits>
#include <sstream>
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
// gtest prints a parameter with this, so a failing case shows its name instead of a byte dump.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class BuildFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(BuildFile, GivesExactBytes)
{
    EXPECT_EQ(positivelist::buildFile(GetParam().rows), GetParam().bytes);
}

// A row is the path with backslashes turned to "/", then ",", two spaces, the region text and a
// line end. An unmarked row ends in ",  ", and a rotated copy's leading space gives three spaces.
// UTF-8 bytes and row order pass through unchanged.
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
    // A marking is the count, two spaces, then groups of four numbers two spaces apart; a rotated
    // copy is a space, the count 1, and one group with single spaces.
    EXPECT_EQ(positivelist::markingText({{10, 20, 30, 40}}), "1  10 20 30 40");
    EXPECT_EQ(positivelist::markingText({{1, 2, 3, 4}, {0, 0, 640, 480}}), "2  1 2 3 4  0 0 640 480");
    EXPECT_EQ(positivelist::rotatedCopyText({10, 20, 30, 40}), " 1 10 20 30 40");
}

TEST(RegionText, LongLineIsNotCut)
{
    std::vector<Region> many(200, Region{1000, 2000, 3000, 4000});
    const std::string text = positivelist::markingText(many);
    const std::string line = positivelist::buildLine("/x.png", text);
    // At 200 groups the line exceeds 1023 bytes and is still written whole.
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
    // In order, the cases are a valid list, a comma in a path at row 1, a line feed, carriage
    // return or NUL in a path, and a negative height. They are followed by region text holding a
    // line end and a second row, then a backslash, accepted because the writer turns it into "/".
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
        // ok means findUnfitRow finds nothing; row and fault are checked only when it reports a
        // problem.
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
    // The number of fields the first fscanf assigned: 2 for path and separator, 3 when a count
    // followed.
    int items = 0;
    std::vector<Region> regions;
};

std::vector<ScannedRow> scanWithCLibrary(const std::string& bytes)
{
    std::vector<ScannedRow> rows;
    std::FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    if (!f)
        return rows;
    // Width 1023 plus the terminator fills this 1024-byte buffer.
    static char path[1024];
    while (true) {
        char sep = 0;
        int n = 0;
        // %[ does not skip white space, but " %d" does. After an unmarked row it skips the line
        // end and tries the next line's start as a count, which keeps the next path clean but
        // takes a leading digit as the count.
        const int items = std::fscanf(f, "%1023[^,]%c %d", path, &sep, &n);
        // Fewer than two fields means the input ended or no comma was found.
        if (items < 2)
            break;
        ScannedRow row{path, items, {}};
        if (items == 3) {
            for (int i = 0; i < n; ++i) {
                Region r;
                char tail = 0;
                // A group with fewer than four numbers ends this row's regions; the %c after a
                // full group eats the following space or line end.
                if (std::fscanf(f, "%d %d %d %d%c", &r.x, &r.y, &r.w, &r.h, &tail) < 4)
                    break;
                row.regions.push_back(r);
            }
        }
        rows.push_back(row);
        // Stops once the final row reached end of file, so a list without a last line end is still
        // read whole.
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

// Reads every row. When messages is given, it adds the text a caller would raise for an unreadable
// row or a short count, in reading order.
std::vector<positivelist::ListRow> readRows(const std::string& bytes, std::vector<std::string>* messages = nullptr)
{
    std::istringstream in(bytes);
    positivelist::RowReader reader(in);
    std::vector<positivelist::ListRow> rows;
    positivelist::ListRow row;
    while (reader.next(row)) {
        if (messages && row.kind == positivelist::RowKind::Unreadable)
            messages->push_back(positivelist::cannotBeReadMessage(row.lineNumber));
        if (messages && row.fewerRegionsThanCount)
            messages->push_back(positivelist::fewerRegionsMessage(row.path));
        rows.push_back(row);
    }
    EXPECT_FALSE(reader.failed());
    return rows;
}

TEST(RowReader, AgreesWithTheCLibraryOnEveryListTheWriterMakes)
{
    const std::vector<Row> rows = {
        {"/data/stills/a.png", positivelist::markingText({{10, 20, 30, 40}, {5, 6, 7, 8}})},
        {"/data/stills/b.png", ""},
        {"/data/stills/c-10.png", positivelist::rotatedCopyText({1, 2, 3, 4})},
        {"/data/stills/\xC3\xA9\xE6\x97\xA5 x.png", positivelist::markingText({{0, 0, 64, 48}})},
        {"/data/stills/d.png", ""},
        {"/data/stills/e.png", positivelist::markingText({{7, 7, 7, 7}, {8, 8, 8, 8}, {9, 9, 9, 9}})},
        {"/data/stills/z.png", ""},
    };
    std::string bytes = positivelist::buildFile(rows);
    // Drops the final line end, to check that the last row reads the same without one.
    const std::string withoutLastEnd = bytes.substr(0, bytes.size() - 1);
    for (const std::string& list : {bytes, withoutLastEnd}) {
        const auto scanned = scanWithCLibrary(list);
        const auto read = readRows(list);
        ASSERT_EQ(read.size(), scanned.size());
        ASSERT_EQ(read.size(), rows.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].path, scanned[i].path) << i;
            EXPECT_EQ(read[i].kind, scanned[i].items == 2 ? positivelist::RowKind::NotAnnotated
                                                          : positivelist::RowKind::Marked) << i;
            EXPECT_EQ(read[i].regions, scanned[i].regions) << i;
            EXPECT_FALSE(read[i].fewerRegionsThanCount) << i;
            EXPECT_EQ(read[i].lineNumber, i + 1);
        }
    }
}

TEST(RowReader, RowsTheCLibraryScanGetsWrong)
{
    using K = positivelist::RowKind;
    // CR LF line ends: the scan would take the CR LF into the next path.
    {
        // Each CR must be dropped, so paths and regions come out as with LF ends.
        const auto read = readRows("/a.png,  1  1 2 3 4\r\n/b.png,  \r\n/c.png,  1  5 6 7 8\r\n");
        ASSERT_EQ(read.size(), 3u);
        EXPECT_EQ(read[0].path, "/a.png");
        EXPECT_EQ(read[1].path, "/b.png");
        EXPECT_EQ(read[1].kind, K::NotAnnotated);
        EXPECT_EQ(read[2].path, "/c.png");
        EXPECT_EQ(read[2].regions, (std::vector<Region>{{5, 6, 7, 8}}));
    }
    // A path that begins with a digit after an unannotated row: the scan reads it as a count.
    {
        const std::string list = "b.png,  \n20.png,  1  1 2 3 4\n";
        // The scan skips b.png's line end and takes the 20 as a count, so it reports three fields
        // for b.png.
        const auto scanned = scanWithCLibrary(list);
        ASSERT_FALSE(scanned.empty());
        EXPECT_EQ(scanned[0].items, 3); // the wrong reading this reader does not repeat
        const auto read = readRows(list);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].kind, K::NotAnnotated);
        EXPECT_EQ(read[1].path, "20.png");
        EXPECT_EQ(read[1].regions, (std::vector<Region>{{1, 2, 3, 4}}));
    }
    // A short row, a line starting with ",", a line without "," and empty lines.
    {
        std::vector<std::string> messages;
        const auto read = readRows("/a.png,  3  1 2 3 4  5 6 7\n\n,  1  1 2 3 4\r\n\r\nno comma here\n/b.png,  1  9 9 9 9",
                                   &messages);
        ASSERT_EQ(read.size(), 4u);
        EXPECT_EQ(read[0].kind, K::Marked);
        EXPECT_EQ(read[0].regions, (std::vector<Region>{{1, 2, 3, 4}}));
        EXPECT_TRUE(read[0].fewerRegionsThanCount);
        EXPECT_EQ(read[1].kind, K::Unreadable);
        EXPECT_EQ(read[2].kind, K::Unreadable);
        EXPECT_EQ(read[3].path, "/b.png");
        EXPECT_EQ(read[3].lineNumber, 6u);
        EXPECT_EQ(messages, (std::vector<std::string>{"Image /a.png Has Fewer Regions Than Its Count",
                                                      "Positive List Line 3 Cannot Be Read",
                                                      "Positive List Line 5 Cannot Be Read"}));
    }
}

TEST(RowReader, NumbersTheWayPercentDReadsThem)
{
    using K = positivelist::RowKind;
    // Each line goes to parseRow alone. A count of 0 or below gives NoObjects, and a count out of
    // int range gives no count at all. A number out of range inside a group ends the regions, and
    // groups past the count are ignored. "2x" and "1-2-3-4" split where %d stops.
    const struct {
        const char* line;
        K kind;
        std::vector<Region> regions;
        bool fewer;
    } cases[] = {
        {"/a.png,  0", K::NoObjects, {}, false},
        {"/a.png,  -3  1 2 3 4", K::NoObjects, {}, false},
        {"/a.png,  2000000000  1 2 3 4", K::Marked, {{1, 2, 3, 4}}, true}, // nothing allocated by the count
        {"/a.png,  99999999999  1 2 3 4", K::NotAnnotated, {}, false},     // out of range: no count
        {"/a.png,  1  -5 -6 +7 8", K::Marked, {{-5, -6, 7, 8}}, false},
        {"/a.png,  1  1 2 3 99999999999", K::Marked, {}, true},
        {"/a.png,  1  1 2 3 4  5 6 7 8", K::Marked, {{1, 2, 3, 4}}, false}, // extra groups ignored
        {"/a.png,1 1 2 3 4", K::Marked, {{1, 2, 3, 4}}, false},
        {"/a.png,  2x 1 2 3 4", K::Marked, {}, true},
        {"/a.png,  1  1-2-3-4", K::Marked, {{1, -2, -3, -4}}, false},
        {"/a.png,  x", K::NotAnnotated, {}, false},
        {"/a.png,", K::NotAnnotated, {}, false},
        {"/a.png,  1  2147483647 -2147483648 0 0", K::Marked, {{2147483647, -2147483647 - 1, 0, 0}}, false},
    };
    for (const auto& c : cases) {
        const auto row = positivelist::parseRow(c.line, 1);
        EXPECT_EQ(row.kind, c.kind) << c.line;
        EXPECT_EQ(row.path, "/a.png") << c.line;
        EXPECT_EQ(row.regions, c.regions) << c.line;
        EXPECT_EQ(row.fewerRegionsThanCount, c.fewer) << c.line;
    }
    // A "," inside a folder name cuts the path there.
    EXPECT_EQ(positivelist::parseRow("/data/a,b/c.png,  1  1 2 3 4", 1).path, "/data/a");
}

// A list without line ends (or /dev/zero behind a link) must not grow one line until memory
// runs out: a line beyond the limit is one unreadable row, and reading goes on after it.
TEST(RowReader, ALineBeyondTheLimitIsUnreadableAndReadingGoesOn)
{
    // With ",  " this makes a line one byte shorter than kLongestListLine before its end, still
    // within the limit.
    const std::string longest(platform::kLongestListLine - 4, 'a');
    const std::string bytes = std::string(platform::kLongestListLine + 1, 'x') + "\n" + longest + ",  \n" +
                              std::string(3 * platform::kLongestListLine, 'y') + ",  1  1 2 3 4\n/last.png,  \n";
    std::vector<std::string> messages;
    const auto rows = readRows(bytes, &messages);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].kind, positivelist::RowKind::Unreadable);
    EXPECT_EQ(rows[1].kind, positivelist::RowKind::NotAnnotated);
    EXPECT_EQ(rows[1].path, longest);
    EXPECT_EQ(rows[2].kind, positivelist::RowKind::Unreadable);
    EXPECT_EQ(rows[3].path, "/last.png");
    // The over-long lines still count, so /last.png keeps line number 4.
    EXPECT_EQ(rows[3].lineNumber, 4u);
    EXPECT_EQ(messages, (std::vector<std::string>{"Positive List Line 1 Cannot Be Read",
                                                  "Positive List Line 3 Cannot Be Read"}));
}

TEST(RowReader, RoundTripOfTheWriter)
{
    const std::vector<Row> rows = {
        {"C:\\img\\a.png", positivelist::markingText({{10, 20, 30, 40}, {1, 1, 2, 2}})},
        {"/img/unmarked.png", ""},
        {"/img/rot-90.png", positivelist::rotatedCopyText({3, 4, 5, 6})},
        {"/img/\xE6\x97\xA5\xE6\x9C\xAC.png", positivelist::markingText({{0, 0, 1, 1}})},
    };
    const auto read = readRows(positivelist::buildFile(rows));
    ASSERT_EQ(read.size(), 4u);
    // Backslashes in a written path come back as "/", and the UTF-8 path comes back byte for byte.
    EXPECT_EQ(read[0].path, "C:/img/a.png");
    EXPECT_EQ(read[0].regions, (std::vector<Region>{{10, 20, 30, 40}, {1, 1, 2, 2}}));
    EXPECT_EQ(read[1].kind, positivelist::RowKind::NotAnnotated);
    EXPECT_EQ(read[2].regions, (std::vector<Region>{{3, 4, 5, 6}}));
    EXPECT_EQ(read[3].path, rows[3].path);
    EXPECT_EQ(read[3].regions, (std::vector<Region>{{0, 0, 1, 1}}));
}

TEST(ClipRegion, CutToTheImage)
{
    // Regions are clipped to a 100x50 image. (-5, -5, 20, 20) loses 5 on each side and becomes (0,
    // 0, 15, 15), and (90, 40, 20, 20) is cut to 10 by 10. A region starting at x 100 or y 50,
    // with zero or negative size, or ending left of 0 gives nothing. The int-max cases need x + w
    // without overflow, so (1, 1, max, max) becomes (1, 1, 99, 49).
    const int big = std::numeric_limits<int>::max();
    const struct {
        Region in;
        std::optional<Region> out;
    } cases[] = {
        {{10, 10, 20, 20}, Region{10, 10, 20, 20}},
        {{-5, -5, 20, 20}, Region{0, 0, 15, 15}},
        {{90, 40, 20, 20}, Region{90, 40, 10, 10}},
        {{0, 0, 100, 50}, Region{0, 0, 100, 50}},
        {{100, 0, 5, 5}, std::nullopt},
        {{0, 50, 5, 5}, std::nullopt},
        {{10, 10, 0, 5}, std::nullopt},
        {{10, 10, -5, 5}, std::nullopt},
        {{-20, 0, 10, 10}, std::nullopt},
        {{big, big, big, big}, std::nullopt},
        {{-big, -big, big, big}, std::nullopt},
        {{1, 1, big, big}, Region{1, 1, 99, 49}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(positivelist::clipRegion(c.in, 100, 50), c.out) << c.in.x << " " << c.in.y << " " << c.in.w << " " << c.in.h;
    EXPECT_EQ(positivelist::clipRegion({0, 0, 5, 5}, 1, 1), (Region{0, 0, 1, 1}));
    EXPECT_EQ(positivelist::emptyRegionMessage("a b.png"), "Image a b.png Has An Empty Region");
}

TEST(ResolveImagePath, RelativeToTheListFolder)
{
    // An absolute image path stays as it is, and a drive letter counts as absolute. A relative
    // path joins the list's folder without resolving "..", keeps the list path's separator, and
    // stays bare when the list has no folder.
    const struct {
        const char* list;
        const char* image;
        const char* resolved;
    } cases[] = {
        {"/data/lists/pos.txt", "/img/a.png", "/img/a.png"},
        {"/data/lists/pos.txt", "img/a.png", "/data/lists/img/a.png"},
        {"/data/lists/pos.txt", "../a.png", "/data/lists/../a.png"},
        {"lists/pos.txt", "a.png", "lists/a.png"},
        {"pos.txt", "a.png", "a.png"},
        {"/data/pos.txt", "C:/img/a.png", "C:/img/a.png"},
        {"C:\\lists\\pos.txt", "a.png", "C:\\lists\\a.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(positivelist::resolveImagePath(c.list, c.image), c.resolved) << c.list << " " << c.image;
}

} // namespace
