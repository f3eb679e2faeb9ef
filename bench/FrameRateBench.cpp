/*
 * Gives the frame-rate benchmarks a shared command line, test videos and verdict. usageOf builds a
 * Usage with no arguments from a FrameRateUsage, so readFrameRateArguments refuses any argument
 * given. FaceVideoFolder::write puts a generated face video into its temporary folder or ends the
 * program. workerVerdict prints the closing PASS or FAIL line and returns the exit code.
 */
#include "bench/FrameRateBench.h"

#include "detection/testing/Samples.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace bench {
namespace {

Usage usageOf(const FrameRateUsage& usage)
{
    // The summary is assembled from the three phrases, and the argument list is empty.
    return {usage.program,
            "Times " + usage.timed + " against a bare OpenCV loop on " + usage.videos +
                ", in a fresh temporary folder: " + usage.figures,
            {}};
}

} // namespace

std::optional<int> readFrameRateArguments(const FrameRateUsage& usage, int& argc, char** argv)
{
    return readArguments(usageOf(usage), argc, argv).exitCode;
}

std::string FaceVideoFolder::write(const QString& name, int frames, cv::Size size, int step)
{
    // The path is converted to the native file-name encoding for OpenCV.
    const std::string path = QFile::encodeName(m_folder.filePath(name)).toStdString();
    if (!m_folder.isValid() || !detection::samples::writeFaceVideo(path, frames, size, 25.0, step)) {
        std::fprintf(stderr, "cannot write the test video\n");
        m_folder.remove(); // std::exit runs no destructor of a local
        std::exit(2);
    }
    return path;
}

int workerVerdict(const char* where, double ratio, double required)
{
    // A ratio equal to the requirement passes; for example, 0.95 against 0.95 gives PASS.
    const bool pass = ratio >= required;
    std::printf("%s: worker/bare at %s = %.3f (required %.2f)\n", pass ? "PASS" : "FAIL", where, ratio, required);
    return pass ? 0 : 1;
}

} // namespace bench
