/*
 * Tests tool lookup and tool runs against a copy of the fake tool, which follows the script that
 * placeFakeTool writes next to it and records its folder, standard input and arguments for
 * fakeToolRecord. Each run goes through the local run helper, which wraps trainer::runTool and
 * keeps what the output callback receives. The tests check which folders findTool accepts, how
 * arguments, folder and merged output reach the tool and come back, and how a run that is
 * signalled or stopped ends.
 */
#include "platform/testing/Wait.h"
#include "trainer/core/ToolRunner.h"
#include "trainer/tests/TrainerTestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stop_token>

using trainer::ToolRunResult;
using trainer_testing::placeFakeTool;

namespace {

// Result of one run: the runner's outcome, every callback chunk joined in arrival order, and each
// chunk's size.
struct ToolRun {
    ToolRunResult result;
    QByteArray output;
    std::vector<qsizetype> chunkSizes;
};

// Runs the tool; when `stop` is given, stop is requested once the output holds `stopWhenSeen`.
ToolRun run(const QString& program, const QStringList& args, const QString& cwd, std::stop_source* stop = nullptr,
        int killAfterMs = 5000, const QByteArray& stopWhenSeen = {})
{
    ToolRun r;
    trainer::ToolRunOptions options;
    options.program = program;
    options.arguments = args;
    options.workingDirectory = cwd;
    options.killAfterMs = killAfterMs;
    // The callback runs inside runTool, and the whole output so far is searched after each chunk,
    // so a marker split across two chunks is still seen.
    r.result = trainer::runTool(
        options,
        [&](QByteArrayView chunk) {
            r.output += chunk.toByteArray();
            r.chunkSizes.push_back(chunk.size());
            if (stop && r.output.contains(stopWhenSeen))
                stop->request_stop();
        },
        stop ? stop->get_token() : std::stop_token());
    return r;
}

} // namespace

TEST(ToolRunner, FindsOnlyExecutableFilesInOrder)
{
    QTemporaryDir first, second;
    // First holds a folder named like the tool and a file that is not executable; findTool must
    // skip both and return the copies in second.
    ASSERT_TRUE(QDir(first.path()).mkdir("Brix Vestrel"));               // a folder of that name
    ASSERT_TRUE(trainer_testing::writeFile(first.filePath("Brix Quellar"), "#!/bin/sh\n")); // not executable
    ASSERT_TRUE(placeFakeTool(second.path(), "Brix Vestrel", {}));
    ASSERT_TRUE(placeFakeTool(second.path(), "Brix Quellar", {}));
    EXPECT_EQ(trainer::findTool("Brix Vestrel", {first.path(), second.path()}),
              std::optional<QString>(second.filePath("Brix Vestrel")));
    EXPECT_EQ(trainer::findTool("Brix Quellar", {first.path(), second.path()}),
              std::optional<QString>(second.filePath("Brix Quellar")));
    EXPECT_FALSE(trainer::findTool("Brix Vestrel", {first.path()}).has_value());
    EXPECT_FALSE(trainer::findTool("Brix Nothing", {second.path()}).has_value());
    EXPECT_TRUE(trainer::defaultToolFolders().size() >= 1);

    // The non-executable file is treated as absent: the run never starts.
    const ToolRun missing = run(first.filePath("Brix Quellar"), {}, first.path());
    EXPECT_EQ(missing.result.status, ToolRunResult::NotStarted);
    EXPECT_EQ(missing.result.startError, "not found");
}

TEST(ToolRunner, ArgumentsFolderInputAndMergedOutput)
{
    QTemporaryDir tools, work;
    ASSERT_TRUE(placeFakeTool(tools.path(), "Brix Vestrel",
                              {"write out one\\r\\n", "error err two\\n", "flood 3000", "exit 3"}));
    // An empty argument, spaces, quotes and shell characters; the record must match exactly, so
    // each string arrives as one argument.
    const QStringList args{"-info", "/a b/pos list.txt", "-mode", "", "-x", "\"quoted\" $HOME;|&"};
    const ToolRun r = run(tools.filePath("Brix Vestrel"), args, work.path());
    EXPECT_EQ(r.result.status, ToolRunResult::Exited);
    EXPECT_EQ(r.result.exitCode, 3);
    const auto record = trainer_testing::fakeToolRecord(tools.path(), "Brix Vestrel");
    EXPECT_EQ(record.arguments, args); // one argument each, no shell
    EXPECT_EQ(record.cwd, QDir(work.path()).canonicalPath());
    EXPECT_EQ(record.stdinState, "eof");
    // Standard output and error come back merged in the order written, with \r\n kept as bytes.
    EXPECT_TRUE(r.output.startsWith("out one\r\nerr two\nflood line 1\n"));
    EXPECT_TRUE(r.output.endsWith("flood line 3000\n"));
    // The 3000 flood lines force many chunks, and none may exceed 1023 bytes.
    for (qsizetype size : r.chunkSizes)
        EXPECT_LE(size, 1023);
}

TEST(ToolRunner, SignalsAndStops)
{
    QTemporaryDir tools;
    // Output written before the signal ("partial", no newline) must still reach the callback.
    ASSERT_TRUE(placeFakeTool(tools.path(), "killed", {"write partial", "signal 6"}));
    const ToolRun killed = run(tools.filePath("killed"), {}, tools.path());
    EXPECT_EQ(killed.result.status, ToolRunResult::Signalled);
    EXPECT_EQ(killed.result.signal, 6);
    EXPECT_EQ(killed.output, "partial");

    // A stop request: TERM. The run ends within the grace time before KILL, long before the
    // tool would end by itself.
    ASSERT_TRUE(placeFakeTool(tools.path(), "sleeper", {"write started\\n", "sleep 120000"}));
    std::stop_source stop;
    QElapsedTimer clock;
    clock.start();
    // Stop is requested once "started" arrives; 5000 ms is the grace before KILL. Signal 15 shows
    // TERM ended it, and the time bound is grace plus a 5 s margin, scaled.
    const ToolRun stopped = run(tools.filePath("sleeper"), {}, tools.path(), &stop, 5000, "started");
    EXPECT_EQ(stopped.result.status, ToolRunResult::Signalled);
    EXPECT_EQ(stopped.result.signal, 15);
    EXPECT_LT(clock.elapsed(), platform::testing::scaled(std::chrono::milliseconds(5000) + std::chrono::seconds(5)).count());

    // A tool that ignores TERM gets KILL after the grace time.
    ASSERT_TRUE(placeFakeTool(tools.path(), "stubborn", {"ignoreterm", "write ready\\n", "sleep 30000"}));
    std::stop_source stopStubborn;
    // The tool ignores TERM, so with a 200 ms grace it must end by KILL, signal 9.
    const ToolRun stubborn = run(tools.filePath("stubborn"), {}, tools.path(), &stopStubborn, 200, "ready");
    EXPECT_EQ(stubborn.result.status, ToolRunResult::Signalled);
    EXPECT_EQ(stubborn.result.signal, 9);
}
