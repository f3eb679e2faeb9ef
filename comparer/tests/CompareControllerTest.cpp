// Pelvane's Start with no window: the texts it refuses before anything changes, the values it
// starts both cascades with, and the runs it keeps side by side until Stop or closing.
#include "comparer/core/CompareController.h"
#include "detection/testing/ControllerTesting.h"
#include "detection/testing/FakeFrameSource.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace pelvane;
using detection::testing::EndlessFaces;

namespace {

const QString kHaarFace = detection::testing::haarFaceCascade();
const QString kLbpFace = detection::testing::lbpFaceCascade();

// Counts what the runs hand on, from their threads.
class CountingSink : public CompareSink {
public:
    // Both counters are atomic because the runs call the sink from their own threads while the
    // test thread reads the counts.
    void showFrame(const CompareFrame&) override { ++frames; }
    void notice(CompareNotice, const QString&) override { ++notices; }

    std::atomic<int> frames{0};
    std::atomic<int> notices{0};
};

using Refusal = detection::testing::Refusal<CompareTexts>;

using CompareControllerTest = detection::testing::ControllerTest<CompareController, CountingSink>;

} // namespace

TEST_F(CompareControllerTest, RefusesEachMissingTextAndEachCascadeThatDoesNotLoadBeforeAnythingChanges)
{
    // Checks go in order: source, then A, then B, then loading A, then loading B. So "nothing at
    // all" reports the source, and "cascade A garbage" reports A even though B is garbage too. The
    // last field marks rows whose detail must name the garbage path.
    const Refusal refusals[] = {
        {"no source", {"", kHaarFace, kLbpFace}, "No can do! No source specified."},
        {"no cascade A", {"faces.avi", "", kLbpFace}, "No can do! No cascade A specified."},
        {"no cascade B", {"faces.avi", kHaarFace, ""}, "No can do! No cascade B specified."},
        {"nothing at all", {"", "", ""}, "No can do! No source specified."},
        {"cascade A missing", {"faces.avi", missing(), kLbpFace}, "No can do! Cascade A does not load."},
        {"cascade A garbage", {"faces.avi", garbage(), garbage()}, "No can do! Cascade A does not load.", true},
        {"cascade B garbage", {"faces.avi", kHaarFace, garbage()}, "No can do! Cascade B does not load.", true},
    };
    EndlessFaces faces;
    // A real factory is set so that a wrongly started run would read frames. The reads check at
    // the end would then catch it.
    controller.setFrameSourceFactory(faces.factory());
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const detection::StartOutcome outcome = controller.start(r.texts);
        EXPECT_FALSE(outcome.started);
        EXPECT_EQ(outcome.refusal, r.toast);
        // Only rows marked true may mention `garbage()` in the detail; the missing-file row must
        // not.
        EXPECT_EQ(outcome.detail.contains(garbage()), r.logged) << outcome.detail.toStdString();
        EXPECT_EQ(controller.running(), 0);
        // The values the runs read stay where they were.
        EXPECT_DOUBLE_EQ(controller.state().a.scaleFactor, 1.01);
        EXPECT_EQ(controller.state().a.minNeighbours, 1);
        EXPECT_DOUBLE_EQ(controller.state().b.scaleFactor, 1.01);
        EXPECT_EQ(controller.state().b.minNeighbours, 1);
    }
    EXPECT_EQ(faces.reads->load(), 0) << "no source was opened";
}

TEST_F(CompareControllerTest, StartRunsBothCascadesAtTheStartValuesBesideTheRunsBefore)
{
    // These preset values differ from Start's, so the checks below show that Start overwrote them
    // on both cascades.
    controller.state().a.scaleFactor = 1.2;
    controller.state().b.minNeighbours = 7;
    EndlessFaces first, second;
    controller.setFrameSourceFactory(first.factory());
    const detection::StartOutcome started = controller.start({"one.avi", kHaarFace, kLbpFace});
    EXPECT_TRUE(started.started);
    EXPECT_TRUE(started.refusal.isEmpty());
    for (const CascadeSettings* settings : {&controller.state().a, &controller.state().b}) {
        EXPECT_DOUBLE_EQ(settings->scaleFactor, 1.10);
        EXPECT_EQ(settings->minNeighbours, 3);
    }
    // A run keeps the source factory it started with.
    controller.setFrameSourceFactory(second.factory());
    // The second run gets the second factory while the first run keeps reading from the first. The
    // wait below needs both sources to pass two reads.
    EXPECT_TRUE(controller.start({"two.avi", kHaarFace, kHaarFace}).started);
    EXPECT_EQ(controller.running(), 2);
    VORANDEL_WAIT_UNTIL(first.reads->load() > 2 && second.reads->load() > 2 && sink.frames.load() > 4);

    // stopAll does not wait, so the test waits for the running count to reach zero. Then it checks
    // that no notice was raised.
    controller.stopAll();
    VORANDEL_WAIT_UNTIL(controller.running() == 0);
    EXPECT_EQ(sink.notices.load(), 0);
}

TEST_F(CompareControllerTest, NothingStartsAfterClosingAndNothingIsSaid)
{
    EndlessFaces faces;
    controller.setFrameSourceFactory(faces.factory());
    ASSERT_TRUE(controller.start({"faces.avi", kHaarFace, kLbpFace}).started);
    // close waits for the runs, so the count is zero right after it returns.
    controller.close();
    EXPECT_EQ(controller.running(), 0);
    const detection::StartOutcome outcome = controller.start({"faces.avi", kHaarFace, kLbpFace});
    EXPECT_FALSE(outcome.started);
    // After closing, Start fails silently, with no refusal text.
    EXPECT_TRUE(outcome.refusal.isEmpty());
    EXPECT_EQ(controller.running(), 0);
}
