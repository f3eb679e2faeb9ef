#pragma once
// A test suite on one generated video of the drawn face: written once for the whole suite (10
// frames at 25 per second, the face moving 3 pixels a frame), and its frames as OpenCV reads
// them back, to compare a run's results with what OpenCV finds on the same frames; and the
// suite of a snapshot run on it.
#include "detection/testing/RunDriving.h"
#include "detection/testing/Samples.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace detection::testing {

template <int Width, int Height>
class FaceVideoSuite : public ::testing::Test {
protected:
    static constexpr std::size_t kFrames = 10;

    static void SetUpTestSuite()
    {
        s_folder = new QTemporaryDir;
        s_video = QDir(s_folder->path()).filePath("faces.avi").toStdString();
        ASSERT_TRUE(samples::writeFaceVideo(s_video, int(kFrames), cv::Size(Width, Height), 25, 3));
        s_frames = samples::framesOf(s_video);
        ASSERT_EQ(s_frames.size(), kFrames);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
        s_frames.clear();
    }

    static inline QTemporaryDir* s_folder = nullptr;
    static inline std::string s_video;
    static inline std::vector<cv::Mat> s_frames;
};

// The suite of a program's snapshot run (Pelvane's, Confidence's): the state the runs read, the
// sink that records what a run hands on, the waits that note every pause, and the stepping of
// a run to its end.
template <int Width, int Height, class Run, class RecordingSink>
class SnapshotRunSuite : public FaceVideoSuite<Width, Height> {
protected:
    static void runToEnd(Run& run) { stepToEnd(run); }

    typename Run::State state;
    RecordingSink sink;
    RecordingWaits waits;
};

} // namespace detection::testing
