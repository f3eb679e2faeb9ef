// Opens each connection string given as an argument the way a camera's worker does (detection
// silences OpenCV and FFmpeg before the first open, and asks FFmpeg alone for a URL). "--loud"
// first opens them as a bare OpenCV capture would, every back end in turn with OpenCV's warnings
// on, so the test can show that its check does see a password when one is printed.
#include "detection/SourceRule.h"
#include "monitor/core/CameraRun.h"

#include <QCoreApplication>
#include <QString>

#include <opencv2/videoio.hpp>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--loud") == 0) {
        ::setenv("OPENCV_LOG_LEVEL", "WARNING", 1);
        for (int i = 2; i < argc; ++i) {
            try {
                cv::VideoCapture bare(argv[i], cv::CAP_ANY);
            } catch (const cv::Exception&) {
            }
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    const monitor::CameraRunParts worker;
    for (int i = 1; i < argc; ++i)
        worker.openSource(detection::parseConnectionString(QString::fromUtf8(argv[i])));
    return 0;
}
