// Reading the images lists, folders and sources name: only regular files, decoded as imread decodes them, and
// nothing that can hold the reader (a pipe) or feed it without end (a device).
#include "formats/ImageFile.h"
#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"
#include "tools/synth/Synth.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace {

// A flags value given to both readImageFile and cv::imread, named for the test suffix.
struct ImageCase {
    const char* name;
    int flags;
};

class ReadImageFile : public ::testing::TestWithParam<ImageCase> {
protected:
    // Paths lie in a temporary folder made for each test and removed with it.
    std::string file(const char* name) const { return QDir(m_dir.path()).filePath(name).toStdString(); }
    QTemporaryDir m_dir;
};

bool sameImage(const cv::Mat& a, const cv::Mat& b)
{
    // Images are equal when size, type and every pixel match, meaning the largest absolute
    // difference is zero.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

TEST_P(ReadImageFile, DecodesAsImreadDoes)
{
    const int flags = GetParam().flags;
    cv::Mat colour;
    // A grey image is made BGR with one coloured column, so the colour and grey flags decode it
    // differently.
    cv::cvtColor(synth::formulaImage(40, 30), colour, cv::COLOR_GRAY2BGR);
    colour.col(3).setTo(cv::Scalar(10, 200, 90));
    // The result is compared with imread's, not with the written image, so even the lossy JPEG
    // must match exactly.
    for (const char* name : {"a.png", "a.jpg"}) {
        ASSERT_TRUE(cv::imwrite(file(name), colour));
        const cv::Mat read = imagefile::readImageFile(file(name), flags);
        ASSERT_FALSE(read.empty()) << name;
        EXPECT_TRUE(sameImage(read, cv::imread(file(name), flags))) << name;
    }
}

TEST_P(ReadImageFile, WhatIsNoImageFileGivesNothing)
{
    const int flags = GetParam().flags;
    // A FIFO named like an image: a reader that opened it would wait for a writer that never
    // comes.
    ASSERT_EQ(::mkfifo(file("pipe.png").c_str(), 0600), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.png"));
    std::ofstream(file("empty.png"), std::ios::binary).close();
    std::ofstream(file("text.png"), std::ios::binary) << "not an image at all";
    // A PNG cut in the middle of its pixels.
    std::vector<uchar> png;
    ASSERT_TRUE(cv::imencode(".png", synth::background(7, cv::Size(64, 48)), png));
    // Only the first 60 bytes of the encoded PNG are written.
    std::ofstream(file("cut.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 60);
    // Each path must give an empty image: missing, FIFO, folder, zero-length, plain text,
    // truncated, an endless device, and an empty path.
    for (const std::string& path : {file("missing.png"), file("pipe.png"), file("folder.png"), file("empty.png"),
                                    file("text.png"), file("cut.png"), std::string("/dev/zero"), std::string("")})
        EXPECT_TRUE(imagefile::readImageFile(path, flags).empty()) << path;
}

TEST_P(ReadImageFile, ADescriptorReadsWholeEachTime)
{
    const int flags = GetParam().flags;
    ASSERT_TRUE(cv::imwrite(file("a.png"), synth::formulaImage(40, 30)));
    const platform::FileDescriptor open(platform::openRegularFile(file("a.png")));
    ASSERT_TRUE(open.valid());
    const cv::Mat first = imagefile::readImageDescriptor(open.get(), flags);
    ASSERT_FALSE(first.empty());
    // The second read on the same descriptor must still give the whole image, so reading cannot
    // depend on the offset the first read left.
    EXPECT_TRUE(sameImage(imagefile::readImageDescriptor(open.get(), flags), first));
}

INSTANTIATE_TEST_SUITE_P(Flags, ReadImageFile,
                         ::testing::Values(ImageCase{"Unchanged", cv::IMREAD_UNCHANGED},
                                           ImageCase{"Grey", cv::IMREAD_GRAYSCALE},
                                           ImageCase{"Colour", cv::IMREAD_COLOR}),
                         [](const auto& info) { return std::string(info.param.name); });
