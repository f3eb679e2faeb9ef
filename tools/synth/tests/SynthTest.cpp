#include "tools/synth/Synth.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

synth::SynthOptions smallSet(bool jpeg)
{
    synth::SynthOptions options;
    options.seed = 77;
    options.positives = 6;
    options.negatives = 3;
    options.tests = 2;
    options.patternAspect = {20, 10};
    options.jpeg = jpeg;
    return options;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Synth, SameSeedSameBytesOtherSeedOtherImages)
{
    for (const bool jpeg : {false, true}) {
        QTemporaryDir first, second, third;
        synth::SynthSet a, b, c;
        ASSERT_TRUE(synth::generateSet(first.path().toStdString(), smallSet(jpeg), a));
        ASSERT_TRUE(synth::generateSet(second.path().toStdString(), smallSet(jpeg), b));
        auto other = smallSet(jpeg);
        other.seed = 78;
        ASSERT_TRUE(synth::generateSet(third.path().toStdString(), other, c));

        const QStringList names = QDir(first.path()).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(names.size(), 6 + 3 + 2 + 3);
        EXPECT_EQ(names, QDir(second.path()).entryList(QDir::Files, QDir::Name));
        for (const QString& name : names) {
            if (name.endsWith(".txt"))
                continue; // the lists name their own folder
            EXPECT_EQ(bytesOf(first.filePath(name)), bytesOf(second.filePath(name))) << name.toStdString();
        }
        EXPECT_NE(bytesOf(first.filePath(names.front())), bytesOf(third.filePath(names.front())));
        EXPECT_EQ(a.positiveList.size(), b.positiveList.size());
    }
}

TEST(Synth, ListsNameThePastedObjectsExactly)
{
    QTemporaryDir dir;
    synth::SynthSet set;
    ASSERT_TRUE(synth::generateSet(dir.path().toStdString(), smallSet(false), set));
    ASSERT_EQ(set.positives.size(), 6u);
    std::string expectedList;
    for (const auto& image : set.positives) {
        ASSERT_GE(image.objects.size(), 1u);
        ASSERT_LE(image.objects.size(), 2u);
        const cv::Mat grey = cv::imread(image.path, cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(grey.empty());
        expectedList += image.path + ",  " + std::to_string(image.objects.size());
        for (const cv::Rect& r : image.objects) {
            expectedList += "  " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width)
                            + " " + std::to_string(r.height);
            EXPECT_NEAR(double(r.height) / r.width, 0.5, 0.05);
            // The rectangle holds the pattern (up to the jitter), not the background.
            cv::Mat region, model;
            grey(r).convertTo(region, CV_32F);
            synth::pattern(r.size()).convertTo(model, CV_32F);
            cv::Mat correlation;
            cv::matchTemplate(region, model, correlation, cv::TM_CCOEFF_NORMED);
            EXPECT_GT(correlation.at<float>(0, 0), 0.9f);
        }
        expectedList += "\n";
    }
    EXPECT_EQ(set.positiveList, expectedList);
    EXPECT_EQ(bytesOf(QString::fromStdString(set.positiveListPath)).toStdString(), expectedList);
    EXPECT_EQ(set.negativeList, set.negatives[0] + "\r\n" + set.negatives[1] + "\r\n" + set.negatives[2] + "\r\n");
    EXPECT_EQ(set.tests.size(), 2u);
}

TEST(Synth, BackgroundsAreNeverFlatAndPatternIsAsymmetric)
{
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        cv::Scalar mean, deviation;
        cv::meanStdDev(synth::background(seed, {64, 48}), mean, deviation);
        EXPECT_GT(deviation[0], 8.0) << seed;
    }
    const cv::Mat p = synth::pattern({40, 40});
    cv::Mat mirrored, flipped;
    cv::flip(p, mirrored, 1);
    cv::flip(p, flipped, 0);
    EXPECT_GT(cv::norm(p, mirrored, cv::NORM_L1) / p.total(), 10.0);
    EXPECT_GT(cv::norm(p, flipped, cv::NORM_L1) / p.total(), 10.0);
}
