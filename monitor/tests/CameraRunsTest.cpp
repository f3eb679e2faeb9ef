// The four cameras' runs: their record copies follow the camera store while the runs live,
// the cameras with a connection string start a pause apart, and once stopped none starts.
#include "MonitorTestSupport.h"
#include "monitor/core/CVideo.h"
#include "monitor/core/CameraRuns.h"
#include "monitor/core/CameraStore.h"
#include "platform/testing/Wait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using monitor::CameraRecord;
using monitor::CameraRuns;
using monitor::CameraStore;
using namespace std::chrono_literals;

namespace {

CameraRecord namedRecord(const QString& name, const QString& connection = {})
{
    CameraRecord record;
    record.setCameraName(name);
    record.setConnectionString(connection);
    record.setCascadePath(monitor_testing::shortFaceCascade());
    return record;
}

TEST(CameraRuns, FollowTheStoreWhileTheyLiveAndLeaveItWhenTheyGo)
{
    QTemporaryDir folder;
    CameraStore store(folder.path() + "/Cameras.dat");
    {
        CameraRuns runs(store);
        ASSERT_TRUE(store.SaveCameraRecord(1, namedRecord(QStringLiteral("Door")), false));
        EXPECT_EQ(runs.video(1).snapshot().cameraName(), QStringLiteral("Door"));
        EXPECT_EQ(runs.video(1).snapshot().cameraNumber(), 1);
        EXPECT_EQ(runs.video(1).snapshot(), store.record(1));
        EXPECT_EQ(runs.video(2).snapshot(), CameraRecord());
    }
    // The store outlives the runs: storing reaches nothing that is gone.
    ASSERT_TRUE(store.SaveCameraRecord(1, namedRecord(QStringLiteral("Yard")), false));
    EXPECT_EQ(store.record(1).cameraName(), QStringLiteral("Yard"));
}

TEST(CameraRuns, OnlyCamerasWithAConnectionStringStartAPauseApartAndNoneAfterStopping)
{
    QTemporaryDir folder;
    CameraStore store(folder.path() + "/Cameras.dat");
    CameraRuns runs(store);
    for (int k : {0, 2}) {
        const QString connection = folder.path() + QStringLiteral("/not-plugged-in-%1").arg(k);
        ASSERT_TRUE(store.SaveCameraRecord(k, namedRecord(QStringLiteral("Cam"), connection), false));
    }
    runs.setStartGap(50ms);
    runs.start();
    // Back from the start at once: the first camera runs, the third waits for the timer.
    EXPECT_TRUE(runs.video(0).running());
    EXPECT_FALSE(runs.video(2).running());
    ASSERT_TRUE(platform::testing::waitUntil([&] { return runs.video(2).running(); }, "the third camera starts"));
    EXPECT_FALSE(runs.video(1).running());
    EXPECT_FALSE(runs.video(3).running());

    runs.stopAll();
    EXPECT_TRUE(runs.stopped());
    EXPECT_FALSE(runs.stopping());
    for (int k = 0; k < monitor::kCameraCount; ++k)
        EXPECT_FALSE(runs.video(k).running()) << k;
    runs.start();
    EXPECT_FALSE(runs.video(0).running()) << "no camera starts after stopping";
}

} // namespace
