#pragma once
// Helpers of the cascade-file tests: files in a temporary folder, text surgery, and the check
// that both cascade readers refuse a text with its reason.
#include "detection/CascadeXmlReader.h"
#include "detection/DetectionRules.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace detection::testfiles {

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

// The text reader (the one Brix Quellar uses) and detection's load of the text as a file both
// refuse it, with the same sentence holding `reason`, and leave the classifier empty.
inline void expectRefusedByBothReaders(const std::string& bytes, const std::string& reason)
{
    CascadeModel model;
    std::string error;
    EXPECT_FALSE(readCascadeText(bytes, model, error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;

    QTemporaryDir folder;
    cv::CascadeClassifier classifier;
    const CascadeLoad load = loadCascade(classifier, QString::fromStdString(writeFile(folder, "cascade.xml", bytes)));
    EXPECT_EQ(load.status, CascadeLoad::Status::Unparsable);
    EXPECT_EQ(load.message, error);
    EXPECT_TRUE(classifier.empty());
}

} // namespace detection::testfiles
