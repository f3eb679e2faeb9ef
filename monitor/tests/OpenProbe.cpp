// Opens each connection string given as an argument the way a camera's worker does, after
// the program's silencing of OpenCV and FFmpeg; "--loud" first skips the silencing, so the
// test can show that without it a password does get printed.
#include "detection/DetectionRules.h"
#include "detection/LibraryNoise.h"
#include "monitor/core/CameraThread.h"

#include <QCoreApplication>
#include <QString>

#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--loud") == 0)
        first = 2;
    else
        detection::silenceLibraryNoise();
    const monitor::CameraRunParts worker;
    for (int i = first; i < argc; ++i)
        worker.openSource(detection::parseConnectionString(QString::fromUtf8(argv[i])));
    return 0;
}
