// Opens each connection string given as an argument the way a camera's worker does (detection
// silences OpenCV and FFmpeg before the first open); "--loud" first asks for OpenCV's warnings
// through the environment, as an operator debugging would, so the test can show that without
// the silencing a password does get printed.
#include "detection/DetectionRules.h"
#include "monitor/core/CameraThread.h"

#include <QCoreApplication>
#include <QString>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--loud") == 0) {
        ::setenv("OPENCV_LOG_LEVEL", "WARNING", 1);
        first = 2;
    }
    QCoreApplication app(argc, argv);
    const monitor::CameraRunParts worker;
    for (int i = first; i < argc; ++i)
        worker.openSource(detection::parseConnectionString(QString::fromUtf8(argv[i])));
    return 0;
}
