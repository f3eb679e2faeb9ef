/*
 * Tests the system load helpers: parseProcessorTimes takes idle and total times from the first
 * plain cpu line of a /proc/stat text, parseMemoryFigures and memoryLoadPercent turn a
 * /proc/meminfo text into a percentage in use, and processorLoadStep turns two readings into a
 * load between 0 and 1. Table-driven tests cover these pure functions; file tests then run the
 * readers and ProcessorLoadMeter on fixture files, and finally on this machine's own figures.
 */
#include "platform/SystemLoad.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace platform;

namespace {

struct StatCase {
    const char* name;
    const char* text;
    // Idle is the idle field plus iowait and total sums the first eight fields, leaving out guest
    // and guest_nice; for "cpu 1 2 3 4 5 6 7 8", idle is 4 + 5 = 9 and total 36. No value when the
    // line is missing, has fewer than four fields or holds a non-number.
    std::optional<ProcessorTimes> times;
};

// user nice system idle iowait irq softirq steal guest guest_nice
const StatCase kStatCases[] = {
    {"AllTenFields",
     "cpu  4705 150 1120 16250 520 30 45 7 100 9\ncpu0 2000 70 500 8000 260 15 20 3 50 4\nintr 1 2\n",
     ProcessorTimes{16250 + 520, 4705 + 150 + 1120 + 16250 + 520 + 30 + 45 + 7}},
    {"OnlyTheFourOldestFields", "cpu 10 20 30 40\n", ProcessorTimes{40, 100}},
    {"CarriageReturnsAndNoLastLineEnd", "cpu 1 2 3 4 5 6 7 8\r", ProcessorTimes{9, 36}},
    {"CpuLineAfterOthers", "btime 5\ncpu 1 0 0 3\n", ProcessorTimes{3, 4}},
    {"NoCpuLine", "cpu0 1 2 3 4\nintr 1\n", std::nullopt},
    {"TooFewFields", "cpu 1 2 3\n", std::nullopt},
    {"NotANumber", "cpu 1 2 x 4 5\n", std::nullopt},
    {"NegativeNumber", "cpu 1 2 -3 4 5\n", std::nullopt},
    {"Empty", "", std::nullopt},
};

class ProcStat : public ::testing::TestWithParam<StatCase> {};

struct MeminfoCase {
    const char* name;
    const char* text;
    // Percent in use, rounded down: (total - available) * 100 / total, so 16000000 and 5920000
    // give 63 and 3 and 1 give 66; more available than total gives 0, and a missing figure or a
    // zero total gives no value.
    std::optional<int> load;
};

const MeminfoCase kMeminfoCases[] = {
    {"SixtyThreePercent", "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    5920000 kB\n", 63},
    {"RoundsDown", "MemAvailable: 1 kB\nMemTotal: 3 kB\n", 66},
    {"NothingAvailable", "MemTotal: 8 kB\nMemAvailable: 0 kB\n", 100},
    {"MoreAvailableThanThereIs", "MemTotal: 8 kB\nMemAvailable: 9 kB\n", 0},
    {"NoMemAvailable", "MemTotal: 8 kB\nMemFree: 4 kB\n", std::nullopt},
    {"NoMemTotal", "MemAvailable: 4 kB\n", std::nullopt},
    {"MemTotalZero", "MemTotal: 0 kB\nMemAvailable: 0 kB\n", std::nullopt},
    {"NotANumber", "MemTotal: lots kB\nMemAvailable: 4 kB\n", std::nullopt},
    {"Empty", "", std::nullopt},
};

class ProcMeminfo : public ::testing::TestWithParam<MeminfoCase> {};

struct StepCase {
    const char* name;
    ProcessorTimes previous;
    std::optional<ProcessorTimes> now;
    float lastLoad;
    // Expected load is 1 - idle rise / total rise, clamped to 0..1: QuarterBusy has 750000 of
    // 1000000 idle, giving 0.25, and a total going back by 100 with idle up 20 gives 1.2, clamped
    // to 1. Equal totals keep lastLoad, and a failed reading gives -1.
    float load;
    // The reading stored for the next step: the new one, or the previous one when the reading
    // failed.
    ProcessorTimes kept;
};

const StepCase kStepCases[] = {
    {"QuarterBusy", {1000000, 4000000}, ProcessorTimes{1750000, 5000000}, 0.9f, 0.25f, {1750000, 5000000}},
    {"EqualTotalsKeepTheLastLoad", {500, 1000}, ProcessorTimes{500, 1000}, 0.4f, 0.4f, {500, 1000}},
    {"FirstReadingMeasuresSinceBoot", {0, 0}, ProcessorTimes{600, 1000}, 0.0f, 0.4f, {600, 1000}},
    {"FailedReadingKeepsThePrevious", {500, 1000}, std::nullopt, 0.4f, -1.0f, {500, 1000}},
    {"IdleRisingFasterThanTotalIsIdle", {500, 1000}, ProcessorTimes{900, 1100}, 0.4f, 0.0f, {900, 1100}},
    {"TotalGoingBackwardsStaysWithinRange", {500, 1000}, ProcessorTimes{520, 900}, 0.4f, 1.0f, {520, 900}},
};

class LoadSteps : public ::testing::TestWithParam<StepCase> {};

// Uses each case's name field as its test name.
const auto kName = [](const auto& info) { return std::string(info.param.name); };

} // namespace

TEST_P(ProcStat, ParsesTheFirstCpuLine)
{
    EXPECT_EQ(parseProcessorTimes(GetParam().text), GetParam().times);
}
INSTANTIATE_TEST_SUITE_P(Texts, ProcStat, ::testing::ValuesIn(kStatCases), kName);

TEST_P(ProcMeminfo, GivesTheMemoryLoad)
{
    const auto figures = parseMemoryFigures(GetParam().text);
    ASSERT_EQ(figures.has_value(), GetParam().load.has_value());
    if (figures) {
        EXPECT_EQ(memoryLoadPercent(*figures), *GetParam().load);
    }
}
INSTANTIATE_TEST_SUITE_P(Texts, ProcMeminfo, ::testing::ValuesIn(kMeminfoCases), kName);

TEST_P(LoadSteps, FollowsTheIdleShare)
{
    const StepCase& c = GetParam();
    const LoadStep step = processorLoadStep(c.previous, c.now, c.lastLoad);
    EXPECT_FLOAT_EQ(step.load, c.load);
    EXPECT_EQ(step.previous, c.kept);
}
INSTANTIATE_TEST_SUITE_P(Steps, LoadSteps, ::testing::ValuesIn(kStepCases), kName);

TEST(SystemLoadFiles, FixtureFilesAndAMissingOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const char* text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return dir.filePath(name).toStdString();
    };
    // Three million idle out of four million total, a quarter busy since boot.
    const std::string stat = write("stat", "cpu 0 0 1000000 3000000\n");
    const std::string meminfo = write("meminfo", "MemTotal: 16000000 kB\nMemAvailable: 5920000 kB\n");
    EXPECT_EQ(readProcessorTimes(stat), (ProcessorTimes{3000000, 4000000}));
    EXPECT_EQ(memoryLoadPercent(*readMemoryFigures(meminfo)), 63);
    EXPECT_FALSE(readProcessorTimes(dir.filePath("gone").toStdString()));
    EXPECT_FALSE(readMemoryFigures(dir.path().toStdString())); // a folder reads as nothing

    // A meter keeps its previous values between readings: the Part's quarter-busy case.
    ProcessorLoadMeter meter(stat);
    EXPECT_FLOAT_EQ(meter.read(), 0.25f); // since boot: 3 of 4 idle
    write("stat", "cpu 0 0 1250000 3750000\n");
    EXPECT_FLOAT_EQ(meter.read(), 0.25f);
    write("stat", "cpu 0 0 1250000 3750000\n");
    EXPECT_FLOAT_EQ(meter.read(), 0.25f); // no tick between: the last load stays
    // A broken file gives -1 and keeps the previous reading, so the next step runs from 3750000 of
    // 5000000: 1000000 more idle over 1000000 more total gives 0.
    write("stat", "broken\n");
    EXPECT_FLOAT_EQ(meter.read(), -1.0f);
    write("stat", "cpu 0 0 1250000 4750000\n");
    EXPECT_FLOAT_EQ(meter.read(), 0.0f); // measured from the last good reading
}

TEST(SystemLoadFiles, ThisMachinesFiguresAreWithinRange)
{
    // A default meter and reader use this machine's own files, so only ranges can be checked.
    ProcessorLoadMeter meter;
    for (int reading = 0; reading < 2; ++reading) {
        const float load = meter.read();
        EXPECT_GE(load, 0.0f);
        EXPECT_LE(load, 1.0f);
    }
    const auto memory = readMemoryFigures();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->totalKiB, 0u);
    EXPECT_GE(memoryLoadPercent(*memory), 0);
    EXPECT_LE(memoryLoadPercent(*memory), 100);
}
