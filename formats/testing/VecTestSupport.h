#pragma once
// Test helpers around vecfixture.py, the independent writer and checker of .vec files.
#include <opencv2/core.hpp>

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace vectortools::testing {

struct ScriptResult {
    int exitCode = -1;
    QString output;
};

// Runs vecfixture.py with the arguments (python3, no shell).
ScriptResult runFixtureScript(const QStringList& arguments);

// The images written to an .expect file by the script; empty on a read error.
std::vector<cv::Mat> readExpectedImages(const QString& expectPath);

// The whole file as bytes (empty when it cannot be read).
std::string fileBytes(const QString& path);

// Whether two 8-bit images are equal in size and every pixel.
bool sameImage(const cv::Mat& a, const cv::Mat& b);

} // namespace vectortools::testing
