#pragma once
// Helpers of the cascade-file tests: files in a temporary folder, text surgery, cascades in the
// older layout made from Debian's own (opencv-data, which scripts/bootstrap installs), and the
// training parameters as the analyzers read them.
#include "formats/cascade/CascadeParameters.h"
#include "formats/cascade/CascadeXmlReader.h"
#include "formats/cascade/testing/CascadeSamples.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace cascade::testfiles {

inline std::string readFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll().toStdString();
}

inline std::string writeFile(const QTemporaryDir& folder, const std::string& name, const std::string& bytes)
{
    const QString path = folder.filePath(QString::fromStdString(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    return path.toStdString();
}

// `text` with the first `from` replaced by `to`; a `from` that is not there fails the test.
inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The 14 training parameters of a cascade file, read the way the analyzers read them, by tag
// name.
inline std::map<std::string, std::string> analyzerParameters(const std::string& cascadePath)
{
    const auto values = CascadeParameters(readParameterTagText(QString::fromStdString(cascadePath)));
    std::map<std::string, std::string> byTag;
    for (std::size_t i = 0; i < values.size(); ++i)
        byTag[CascadeFile::kTags[i]] = values[i].toStdString();
    return byTag;
}

// A Debian cascade by its file name, from the lbpcascades or the haarcascades folder.
inline std::string debianCascade(const std::string& fileName)
{
    const char* folder = fileName.rfind("lbp", 0) == 0 ? "/lbpcascades/" : "/haarcascades/";
    return VORANDEL_OPENCV_DATA_DIR + (folder + fileName);
}

// Debian's one cascade in the older layout.
inline const std::string kLicencePlate = debianCascade("haarcascade_licence_plate_rus_16stages.xml");

// A Debian cascade of the current layout, cut to its first `stages` stages and written in the
// older layout: trees with left_node and right_node, tilted features where it has them.
inline std::string inTheOlderLayout(const std::string& debianFile, std::size_t stages)
{
    CascadeModel model;
    std::string error;
    EXPECT_TRUE(readCascade(debianCascade(debianFile), model, error)) << error;
    return samples::olderLayoutXml(firstStages(model, stages));
}

// The licence plate with a third rectangle of weight 0 outside the window added to its first
// feature: OpenCV drops such a rectangle when it converts the layout, so the file loads.
inline std::string plateWithAWeightlessThirdRectangle()
{
    return replaced(readFile(kLicencePlate), "32 4 8 2 3.</_></rects>", "32 4 8 2 3.</_><_>70 0 4 4 0.</_></rects>");
}

} // namespace cascade::testfiles
