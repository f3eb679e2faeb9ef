#pragma once
// The cascade-file tests' check of detection's load against the file's own reader.
#include "formats/cascade/testing/CascadeTestFiles.h"

#include "detection/Detection.h"

#include <gtest/gtest.h>

#include <string>

namespace detection::testfiles {

// The text reader (the one Brix Quellar uses) and detection's load of the text as a file both
// refuse it, with the same sentence holding `reason`, and leave the classifier empty.
inline void expectRefusedByBothReaders(const std::string& bytes, const std::string& reason)
{
    cascade::CascadeModel model;
    std::string error;
    EXPECT_FALSE(cascade::readCascadeText(bytes, model, error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;

    QTemporaryDir folder;
    cv::CascadeClassifier classifier;
    const CascadeLoad load =
        loadCascade(classifier, QString::fromStdString(cascade::testfiles::writeFile(folder, "cascade.xml", bytes)));
    EXPECT_EQ(load.status, CascadeLoad::Status::Unparsable);
    EXPECT_EQ(load.message, error);
    EXPECT_TRUE(classifier.empty());
}

} // namespace detection::testfiles
