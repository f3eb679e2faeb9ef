// The slot statistics: bands, ring and mean, reset, and updates racing copies and resets.
#include "multianalyzer/core/SlotStats.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using nimbrel::SlotStats;
using nimbrel::SlotStatsTable;

namespace {

struct BandCase {
    const char* name;
    double weight;
    int high, medium, low;
};

class SlotStatsBands : public ::testing::TestWithParam<BandCase> {};

} // namespace

TEST_P(SlotStatsBands, WeightCountsInItsBand)
{
    const BandCase& c = GetParam();
    SlotStatsTable table;
    table.addDetection(2, c.weight);
    const SlotStats r = table.copy(2);
    EXPECT_EQ(r.high, c.high);
    EXPECT_EQ(r.medium, c.medium);
    EXPECT_EQ(r.low, c.low);
    EXPECT_EQ(r.total, 1);
}

// A weight of 0.2 or more is high, -0.2 up to below 0.2 is medium, and anything below -0.2 is low.
// Both boundary values, 0.2 and -0.2, fall in the upper band.
INSTANTIATE_TEST_SUITE_P(Weights, SlotStatsBands,
                         ::testing::Values(BandCase{"half", 0.5, 1, 0, 0}, BandCase{"exactly_0_2", 0.2, 1, 0, 0},
                                           BandCase{"just_below_0_2", 0.1999, 0, 1, 0},
                                           BandCase{"minus_0_2", -0.2, 0, 1, 0},
                                           BandCase{"just_below_minus_0_2", -0.2000001, 0, 0, 1},
                                           BandCase{"minus_0_4", -0.4, 0, 0, 1}),
                         [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

TEST(SlotStatsTable, OneFrameOfThreeDetectionsCountsEachBandOnce)
{
    SlotStatsTable table;
    for (double w : {0.5, 0.1, -0.4})
        table.addDetection(0, w);
    const SlotStats r = table.copy(0);
    EXPECT_EQ(r.high, 1);
    EXPECT_EQ(r.medium, 1);
    EXPECT_EQ(r.low, 1);
    EXPECT_EQ(r.total, 3);
}

TEST(SlotStatsTable, RingAndMeanOverTwelveDetections)
{
    // The mean is that of the ten weights before the newest: 0 until the eleventh detection.
    struct Step {
        double mean;
        bool ringFull;
        int ringIndex;
    };
    // ringIndex is the next slot to write, n mod 10 after n detections, and ringFull turns true
    // once the tenth detection fills slot 9. At the eleventh, 0.55 is the mean of 0.1 to 1.0; at
    // the twelfth, 0.65 is the mean of 0.2 to 1.1.
    const Step steps[12] = {
        {0, false, 1}, {0, false, 2}, {0, false, 3}, {0, false, 4}, {0, false, 5},    {0, false, 6},
        {0, false, 7}, {0, false, 8}, {0, false, 9}, {0, true, 0},  {0.55, true, 1}, {0.65, true, 2},
    };
    SlotStatsTable table;
    for (int i = 0; i < 12; ++i) {
        table.addDetection(4, 0.1 * (i + 1));
        const SlotStats r = table.copy(4);
        EXPECT_NEAR(r.mean, steps[i].mean, 1e-12) << "after detection " << i + 1;
        EXPECT_EQ(r.ringFull, steps[i].ringFull) << "after detection " << i + 1;
        EXPECT_EQ(r.ringIndex, steps[i].ringIndex) << "after detection " << i + 1;
    }
    // The eleventh and twelfth weights overwrote slots 0 and 1, and slot 9 still holds the tenth.
    const SlotStats r = table.copy(4);
    EXPECT_DOUBLE_EQ(r.ring[0], 0.1 * 11);
    EXPECT_DOUBLE_EQ(r.ring[1], 0.1 * 12);
    EXPECT_DOUBLE_EQ(r.ring[9], 0.1 * 10);
}

TEST(SlotStatsTable, ResetEmptiesOneRecordAndSetsItsSlot)
{
    SlotStatsTable table;
    for (int slot = 0; slot < nimbrel::kSlotCount; ++slot) {
        for (int i = 0; i < 12; ++i)
            table.addDetection(slot, 0.5);
        table.setName(slot, QStringLiteral("cascade.xml"));
        table.setColour(slot, 0x123456);
        table.setPosition(slot, QPoint(7, 8));
        table.setFrames(slot, 99);
        table.setWindowOpen(slot, true);
    }
    // Every slot was filled first, so this shows that reset touches only slot 3.
    table.reset(3);

    const SlotStats r = table.copy(3);
    // The reset record keeps its slot number, while every other field goes back to zero, empty or
    // false.
    EXPECT_EQ(r.slot, 3);
    EXPECT_FALSE(r.windowOpen);
    EXPECT_TRUE(r.name.isEmpty());
    EXPECT_EQ(r.colour, 0u);
    EXPECT_EQ(r.position, QPoint());
    EXPECT_EQ(r.high + r.medium + r.low + r.total + r.frames + r.ringIndex, 0);
    EXPECT_FALSE(r.ringFull);
    EXPECT_EQ(r.mean, 0.0);
    for (double w : r.ring)
        EXPECT_EQ(w, 0.0);

    for (int slot : {0, 1, 2, 4, 5}) {
        const SlotStats other = table.copy(slot);
        EXPECT_EQ(other.total, 12) << slot;
        EXPECT_TRUE(other.windowOpen) << slot;
        EXPECT_EQ(other.name, "cascade.xml") << slot;
        EXPECT_EQ(other.frames, 99) << slot;
    }
}

TEST(SlotStatsTable, SlotsOutOfRangeAreIgnored)
{
    SlotStatsTable table;
    // For each out-of-range slot, every call must leave the table as it was. Reading the slot back
    // gives an empty, closed record, and the loop after this one checks that no valid slot was
    // touched.
    for (int slot : {-1, 6, 1000}) {
        table.addDetection(slot, 0.5);
        table.reset(slot);
        table.setName(slot, QStringLiteral("x"));
        table.setWindowOpen(slot, true);
        EXPECT_FALSE(table.windowOpen(slot));
        EXPECT_EQ(table.copy(slot).total, 0);
    }
    for (int slot = 0; slot < nimbrel::kSlotCount; ++slot) {
        EXPECT_EQ(table.copy(slot).total, 0);
        EXPECT_FALSE(table.windowOpen(slot));
    }
}

TEST(SlotStatsTable, CopiesAndResetsDuringUpdatesSeeWholeDetections)
{
    // With every weight 0.5, a copy taken in the middle of the updates is consistent only when
    // each detection's update is whole: High equals Total, and the ring holds 0.5 or 0.
    SlotStatsTable table;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 20000; ++i)
            table.addDetection(1, 0.5);
        done = true;
    });
    int copies = 0;
    // Copying continues until the worker is done and at least 100 copies are made, so the checks
    // run even if the worker finishes early.
    while (!done.load() || copies < 100) {
        const SlotStats r = table.copy(1);
        ASSERT_EQ(r.high, r.total);
        ASSERT_EQ(r.medium + r.low, 0);
        // The mean stays 0 until the ring is full and is 0.5 afterwards, so no other value can
        // come from whole updates.
        ASSERT_TRUE(r.mean == 0.0 || r.mean == 0.5) << r.mean;
        for (double w : r.ring)
            ASSERT_TRUE(w == 0.0 || w == 0.5) << w;
        // A reset every 50 copies also races the worker, so a record left half reset and half
        // added would fail the same checks.
        if (++copies % 50 == 0)
            table.reset(1);
    }
    worker.join();
}

TEST(OpenSlotStats, ResetsFillsAndMarksTheSlotOpen)
{
    SlotStatsTable table;
    for (int i = 0; i < 5; ++i)
        table.addDetection(3, 0.5);
    table.setWindowOpen(0, true);

    // The slot had five detections, yet afterwards its total is 0, so opening resets the record
    // before filling it in. Slot 0's open flag is left alone.
    EXPECT_EQ(nimbrel::openSlotStats(table, 3, QStringLiteral("/c/face.xml"), 42, QPoint(300, 200), 564754),
              nimbrel::StatsOpening::Open);
    const SlotStats r = table.copy(3);
    EXPECT_EQ(r.slot, 3);
    EXPECT_TRUE(r.windowOpen);
    EXPECT_EQ(r.name, "/c/face.xml");
    EXPECT_EQ(r.frames, 42);
    EXPECT_EQ(r.position, QPoint(300, 200));
    EXPECT_EQ(r.colour, 564754u);
    EXPECT_EQ(r.total, 0);
    EXPECT_TRUE(table.windowOpen(0));

    // Pressed again while open: nothing changes, not even the counts.
    table.addDetection(3, 0.5);
    // The slot is still open, so this call returns AlreadyOpen and neither resets nor renames the
    // record.
    EXPECT_EQ(nimbrel::openSlotStats(table, 3, QStringLiteral("/other.xml"), 50, QPoint(1, 1), 0),
              nimbrel::StatsOpening::AlreadyOpen);
    EXPECT_EQ(table.copy(3).total, 1);
    EXPECT_EQ(table.copy(3).name, "/c/face.xml");
}

TEST(OpenSlotStats, EmptyCascadeResetsTheRecordButOpensNothing)
{
    SlotStatsTable table;
    table.addDetection(2, -0.5);
    // With an empty cascade name the record is still reset, but it is not marked open.
    EXPECT_EQ(nimbrel::openSlotStats(table, 2, QString(), 10, QPoint(5, 5), 1), nimbrel::StatsOpening::NoCascade);
    const SlotStats r = table.copy(2);
    EXPECT_EQ(r.slot, 2);
    EXPECT_EQ(r.total, 0);
    EXPECT_FALSE(r.windowOpen);
    EXPECT_EQ(r.frames, 0);
    // An out-of-range slot reports AlreadyOpen.
    EXPECT_EQ(nimbrel::openSlotStats(table, 9, QStringLiteral("x"), 0, QPoint(), 0),
              nimbrel::StatsOpening::AlreadyOpen);
}
