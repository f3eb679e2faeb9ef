/*
 * Unit tests for the shared tool helpers: option parsing and its refusals, help detection and
 * usage layout, locale-free number parsing and formatting, and ToolOutput writing whole lines
 * straight to a pipe, even when nobody reads them.
 */
#include "tools/common/ToolNumbers.h"
#include "tools/common/ToolOptions.h"
#include "tools/common/ToolOutput.h"
#include "tools/common/ToolUsage.h"

#include <string>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace toolcommon;

TEST(ToolOptions, EveryOptionTakesTheNextArgumentWhateverItIs)
{
    ToolOptions options;
    // Each option takes the next argument as it is, even an empty one or one that starts with a
    // dash, so "-vec" becomes the value of info and the last "-w" becomes the value of vec.
    ASSERT_TRUE(options.parse({"-w", "", "-info", "-vec", "-vec", "-w"}, {"w", "info", "vec"})) << options.error();
    EXPECT_EQ(options.value("w"), "");
    EXPECT_EQ(options.value("info"), "-vec");
    EXPECT_EQ(options.value("vec"), "-w");
    EXPECT_FALSE(options.value("h").has_value());
    EXPECT_FALSE(options.has("h"));
}

TEST(ToolOptions, RefusalsNameTheOption)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"-x", "1"}, "Unknown option \"-x\"."},
        {{"w", "1"}, "Unknown option \"w\"."},
        {{"-", "1"}, "Unknown option \"-\"."},
        {{"-w", "1", "-w", "2"}, "-w is given more than once."},
        {{"-w", "1", "-h"}, "-h needs a value."},
    };
    // Each case gets a fresh ToolOptions, so one case's error cannot carry into the next; only w
    // and h are allowed names.
    for (const auto& c : cases) {
        ToolOptions options;
        EXPECT_FALSE(options.parse(c.arguments, {"w", "h"}));
        EXPECT_EQ(options.error(), c.error);
    }
}

// The negative cases put "--help" or "-h" in a value slot (odd positions), or give -h a value, so
// that it is the height.
TEST(ToolUsage, HelpIsAskedOnlyInAnOptionsPlace)
{
    // The cases that ask: the height option alone, or either help spelling at an even position,
    // whatever follows it.
    for (const std::vector<std::string>& asks : std::vector<std::vector<std::string>>{
             {"-h"}, {"-help"}, {"--help"}, {"-num", "5", "--help"}, {"-help", "-num"}})
        EXPECT_TRUE(asksForHelp(asks)) << asks.front();
    // "-h" with a value is the sample height, and a value that reads "--help" is a file name.
    for (const std::vector<std::string>& others : std::vector<std::vector<std::string>>{
             {}, {"-h", "24"}, {"-num", "5", "-h", "24"}, {"-info", "--help", "-num", "5"}, {"-num", "-h"}})
        EXPECT_FALSE(asksForHelp(others)) << others.size();
}

TEST(ToolUsage, MeaningsStandInOneColumnAndHelpComesLast)
{
    // The help entry is the widest name at 17 characters, so every meaning starts at column 21,
    // and the second line of the first meaning is blanked up to that column.
    const auto lines = usageLines("Tool -a <x>", {"Does a thing.", "Second line."},
                                  {{"-a <x>", "the first\nand its second line"}, {"-longer <y>", "the other"}});
    const std::vector<std::string> expected = {
        "Usage: Tool -a <x>",
        "Does a thing.",
        "Second line.",
        "  -a <x>             the first",
        "                     and its second line",
        "  -longer <y>        the other",
        "  -help, --help, -h  this text",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ToolNumbers, IntegersAndRealsWithoutLocale)
{
    EXPECT_EQ(parseInteger("12"), 12);
    EXPECT_EQ(parseInteger(" -7 "), -7);
    EXPECT_EQ(parseInteger("+5"), 5);
    // Surrounding spaces and a single leading plus are accepted; a number too large for the result
    // type is refused rather than wrapped.
    for (const char* bad : {"", " ", "abc", "12x", "1.5", "+-1", "99999999999999999999"})
        EXPECT_FALSE(parseInteger(bad).has_value()) << bad;

    EXPECT_DOUBLE_EQ(*parseReal(".999"), 0.999);
    EXPECT_DOUBLE_EQ(*parseReal("4.12e-5"), 4.12e-5);
    EXPECT_DOUBLE_EQ(*parseReal(" +1 "), 1.0);
    // A comma as the decimal mark is refused whatever the locale, and so are inf and nan.
    for (const char* bad : {"", "0,5", "1.5x", "inf", "nan", "e5"})
        EXPECT_FALSE(parseReal(bad).has_value()) << bad;

    EXPECT_EQ(formatReal(0.95), "0.95");
    EXPECT_EQ(formatReal(4.12e-5), "4.12e-05");
    // The expectations show six significant digits, with an exponent for small values.
    EXPECT_EQ(formatReal(1.0 / 3.0), "0.333333");
    EXPECT_EQ(formatFixed(0.5, 6), "0.500000");
    EXPECT_EQ(formatInteger(-42), "-42");
}

TEST(ToolOutput, EachLineIsReadableBeforeTheNextIsWritten)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // ToolOutput writes to the descriptor it is given. A zero-timeout poll then proves the bytes
    // are already in the pipe, with nothing held back in a buffer.
    ToolOutput out(fds[1]);
    out.line("first");
    // Nothing else has been written: the line must already be in the pipe.
    pollfd readable{fds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 0), 1);
    char buffer[64] = {};
    // Seven bytes: "first" plus CR LF.
    ASSERT_EQ(::read(fds[0], buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "first\r\n");
    // Errors get the "Error: " prefix and the same line ending.
    out.error("Nothing to make.");
    char second[64] = {};
    ASSERT_GT(::read(fds[0], second, sizeof second), 0);
    EXPECT_STREQ(second, "Error: Nothing to make.\r\n");
    ::close(fds[0]);
    ::close(fds[1]);
}

// A folder name with a line break must neither split a line nor put a tag of its own, such as
// "<ERROR>", at the start of one.
TEST(ToolOutput, ControlCharactersInANameCannotSplitALine)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ToolOutput out(fds[1]);
    // CR, LF, tab, DEL and NUL each become one question mark. In the expected string, "?\?" keeps
    // two adjacent marks from forming a trigraph.
    out.line(std::string("Data folder: /data/x\r\n<ERROR>\ty\x7f") + std::string(1, '\0') + "z");
    char buffer[128] = {};
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer - 1);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "Data folder: /data/x?\?<ERROR>?y?\?z\r\n");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ToolOutput, AClosedReaderDoesNotEndTheProcess)
{
    int fds[2];
    // With the reading end closed first, every write meets a pipe with no reader. The test running
    // to its end shows that the process survives this, and writeFailed reports the failure only
    // after a write.
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    ToolOutput out(fds[1]);
    EXPECT_FALSE(out.writeFailed());
    out.line("nobody reads this");
    out.line("nor this");
    EXPECT_TRUE(out.writeFailed());
    ::close(fds[1]);
}
