#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

TEST(RegularFile, OpensAFileAndRefusesEveryOtherKindAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const char* name) { return QFile::encodeName(dir.filePath(name)).toStdString(); };
    {
        QFile file(dir.filePath("list.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a\nb\n");
    }
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(QFile::link(dir.filePath("list.txt"), dir.filePath("link")));

    std::FILE* file = openRegularFileStream(path("list.txt"));
    ASSERT_NE(file, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, file), 4u); // reads block again once opened
    EXPECT_STREQ(text, "a\nb\n");
    std::fclose(file);

    const int linked = openRegularFile(path("link")); // a link to a file is that file
    EXPECT_GE(linked, 0);
    ::close(linked);

    const struct {
        const char* name;
        std::string path;
        int error;
    } refused[] = {
        {"named pipe without a writer", path("pipe"), EINVAL}, // a blocking open would hang here
        {"folder", path("folder"), EISDIR},
        {"device", "/dev/null", EINVAL},
        {"missing file", path("gone"), ENOENT},
    };
    for (const auto& r : refused) {
        errno = 0;
        EXPECT_EQ(openRegularFile(r.path), -1) << r.name;
        EXPECT_EQ(errno, r.error) << r.name;
        EXPECT_EQ(openRegularFileStream(r.path), nullptr) << r.name;
    }
}
