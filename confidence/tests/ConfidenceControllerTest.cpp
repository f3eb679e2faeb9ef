// Confidence's Start with no window: the texts it refuses before anything changes, the scale
// it hands the runs, and the runs it keeps side by side until Stop or closing.
#include "confidence/core/ConfidenceController.h"
#include "detection/testing/ControllerTesting.h"
#include "detection/testing/FakeFrameSource.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace confidence;
using detection::testing::EndlessFaces;

namespace {

// A real face cascade from the test helpers, so a load with this path succeeds.
const QString kHaarFace = detection::testing::haarFaceCascade();

// Counts what the runs hand on, from their threads.
class CountingSink : public ConfidenceSink {
public:
    void addChartPoint(double) override { ++points; }
    void showView(const cv::Mat&) override { ++views; }
    void notice(ConfidenceNotice, const QString&) override { ++notices; }

    // Atomic, because the runs call the sink from their own threads.
    std::atomic<int> points{0};
    std::atomic<int> views{0};
    std::atomic<int> notices{0};
};

using Refusal = detection::testing::Refusal<ConfidenceTexts>;

using ConfidenceControllerTest = detection::testing::ControllerTest<ConfidenceController, CountingSink>;

} // namespace

TEST_F(ConfidenceControllerTest, RefusesEachMissingTextAndACascadeThatDoesNotLoadBeforeAnythingChanges)
{
    // Each entry gives a name, the texts, the expected refusal, and whether the log detail must
    // name the garbage file. "neither" shows that the source is checked first.
    const Refusal refusals[] = {
        {"no source", {"", kHaarFace}, "No can do! No source specified."},
        {"no cascade", {"faces.avi", ""}, "No can do! No cascade specified."},
        {"neither", {"", ""}, "No can do! No source specified."},
        {"missing file", {"faces.avi", m_folder.filePath("missing.xml")}, "No can do! Cascade does not load."},
        {"garbage", {"faces.avi", garbage()}, "No can do! Cascade does not load.", true},
    };
    EndlessFaces faces;
    // A fake source is installed so that any source opened would count a read. None may be opened.
    controller.setFrameSourceFactory(faces.factory());
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const detection::StartOutcome outcome = controller.start(r.texts, 1.30);
        EXPECT_FALSE(outcome.started);
        EXPECT_EQ(outcome.refusal, r.toast);
        EXPECT_EQ(outcome.detail.contains(garbage()), r.logged) << outcome.detail.toStdString();
        EXPECT_EQ(controller.running(), 0);
        // 1.30 is passed every time, yet the scale keeps its 1.2 default, which shows every
        // refusal comes before the state is written.
        EXPECT_DOUBLE_EQ(controller.state().scaleFactor, 1.2); // the runs' scale stays
    }
    EXPECT_EQ(faces.reads->load(), 0) << "no source was opened";
}

TEST_F(ConfidenceControllerTest, StartRunsAtTheScaleItIsGivenBesideTheRunsBefore)
{
    EndlessFaces first, second;
    controller.setFrameSourceFactory(first.factory());
    const detection::StartOutcome started = controller.start({"one.avi", kHaarFace}, 1.30);
    EXPECT_TRUE(started.started);
    EXPECT_TRUE(started.refusal.isEmpty());
    // Start writes the scale it is given into the shared state.
    EXPECT_DOUBLE_EQ(controller.state().scaleFactor, 1.30);
    // A run keeps the source factory it started with.
    controller.setFrameSourceFactory(second.factory());
    EXPECT_TRUE(controller.start({"two.avi", kHaarFace}, 1.10).started);
    EXPECT_DOUBLE_EQ(controller.state().scaleFactor, 1.10);
    // The second Start runs beside the first and does not stop it.
    EXPECT_EQ(controller.running(), 2);
    VORANDEL_WAIT_UNTIL(first.reads->load() > 2 && second.reads->load() > 2 && sink.views.load() > 4);

    // stopAll does not wait, so the test waits for running() to fall to 0.
    controller.stopAll();
    VORANDEL_WAIT_UNTIL(controller.running() == 0);
    // Stopping raises no notice.
    EXPECT_EQ(sink.notices.load(), 0);
}

TEST_F(ConfidenceControllerTest, NothingStartsAfterClosingAndNothingIsSaid)
{
    EndlessFaces faces;
    controller.setFrameSourceFactory(faces.factory());
    ASSERT_TRUE(controller.start({"faces.avi", kHaarFace}, 1.2).started);
    controller.close();
    // close() waits for the runs, so none is left when it returns.
    EXPECT_EQ(controller.running(), 0);
    const detection::StartOutcome outcome = controller.start({"faces.avi", kHaarFace}, 1.2);
    EXPECT_FALSE(outcome.started);
    // After close, Start neither starts a run nor gives a refusal text.
    EXPECT_TRUE(outcome.refusal.isEmpty());
    EXPECT_EQ(controller.running(), 0);
}
