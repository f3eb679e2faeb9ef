/*
 * Tests guarded file opening: openRegularFile and openRegularFileStream accept only regular files,
 * following links, and fail at once with a set errno for pipes, folders, devices and missing
 * paths, while openRegularFileOrDevice also takes character devices. readRegularFileStart reads up
 * to a limit from a regular file only, and descriptorPath gives a name that reaches an already
 * opened descriptor's file. LineReader splits a stream into numbered lines and reports lines
 * longer than its limit as TooLong instead of returning them.
 */
#include "platform/LineReader.h"
#include "platform/RegularFile.h"
#include "platform/testing/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform;

TEST(RegularFile, OpensAFileAndRefusesEveryOtherKindAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Paths are passed in the file system's encoding, as QFile::encodeName gives it, since the
    // functions under test take std::string.
    const auto path = [&](const char* name) { return QFile::encodeName(dir.filePath(name)).toStdString(); };
    {
        QFile file(dir.filePath("list.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a\nb\n");
    }
    // The pipe has no writer, so a blocking open for reading would wait forever; the test finishes
    // only because the open refuses it without waiting.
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
        // errno is cleared first so a value left by an earlier call cannot make the check pass.
        errno = 0;
        EXPECT_EQ(openRegularFile(r.path), -1) << r.name;
        EXPECT_EQ(errno, r.error) << r.name;
        // The stream form refuses the same paths, returning null.
        EXPECT_EQ(openRegularFileStream(r.path), nullptr) << r.name;
    }
}

// The start of a file: all of a short one, the first bytes of a longer one, across the pieces
// it is read in; nothing for what is no regular file.
TEST(RegularFile, TheStartOfAFileUpToTheLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = QFile::encodeName(dir.filePath("text")).toStdString();
    // 40000 bytes of a repeating alphabet, so any shifted or lost piece changes the compared text.
    std::string content(40000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 26);
    {
        QFile file(dir.filePath("text"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content.data(), static_cast<qint64>(content.size())), qint64(content.size()));
    }
    // Limits sit at zero, one, either side of 16384, at and just past the file length, and far
    // past it; a limit past the end gives the whole file, and zero gives an empty string rather
    // than no value.
    for (const std::size_t limit : {std::size_t(0), std::size_t(1), std::size_t(16384), std::size_t(16385),
                                    content.size(), content.size() + 1, std::size_t(1) << 20})
        EXPECT_EQ(readRegularFileStart(path, limit), content.substr(0, limit)) << limit;

    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    EXPECT_EQ(readRegularFileStart(QFile::encodeName(dir.filePath("pipe")).toStdString(), 100), std::nullopt);
    // /dev/zero would give endless bytes, yet it is refused rather than read up to the limit.
    EXPECT_EQ(readRegularFileStart("/dev/zero", 100), std::nullopt);
    EXPECT_EQ(readRegularFileStart(QFile::encodeName(dir.path()).toStdString(), 100), std::nullopt);
    EXPECT_EQ(readRegularFileStart(QFile::encodeName(dir.filePath("gone")).toStdString(), 100), std::nullopt);
}

// A source may be a regular file or a character device (a camera); nothing else that lies on
// the disk is opened, and a socket is refused like a pipe.
TEST(RegularFile, ASourceMayAlsoBeADeviceButNeverAPipeASocketOrAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const char* name) { return QFile::encodeName(dir.filePath(name)).toStdString(); };
    platform::testing::writeFile(dir.filePath("clip.avi"), "frames");
    ASSERT_EQ(::mkfifo(path("pipe.avi").c_str(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.avi"));
    // A bound Unix socket leaves a socket entry on disk, so the path exists but is neither a file
    // nor a device.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = path("socket.avi");
    // The address was zero-initialised, so copying a path shorter than sun_path leaves it
    // terminated.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // /dev/null serves as a character device; both it and the regular file must open.
    for (const std::string& taken : {path("clip.avi"), std::string("/dev/null")}) {
        const int fd = openRegularFileOrDevice(taken);
        EXPECT_GE(fd, 0) << taken;
        ::close(fd);
    }
    const struct {
        const char* name;
        std::string path;
        int error;
    } refused[] = {
        {"named pipe without a writer", path("pipe.avi"), EINVAL},
        {"socket", socketPath, ENXIO},
        {"folder", path("folder.avi"), EISDIR},
        {"missing file", path("gone.avi"), ENOENT},
    };
    for (const auto& r : refused) {
        errno = 0;
        EXPECT_EQ(openRegularFileOrDevice(r.path), -1) << r.name;
        EXPECT_EQ(errno, r.error) << r.name;
    }
    ::close(listener);
}

// A library given the descriptor's name reads the file that was checked, even after another
// file, or a pipe, has taken its name.
TEST(RegularFile, TheDescriptorsNameReachesTheCheckedFileWhateverTookItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string checked = QFile::encodeName(dir.filePath("image.png")).toStdString();
    platform::testing::writeFile(dir.filePath("image.png"), "checked bytes");
    const int fd = openRegularFile(checked);
    ASSERT_GE(fd, 0);
    // The checked file is moved away and a pipe takes its old name, so opening that name again
    // would now meet the pipe.
    ASSERT_TRUE(QFile::rename(dir.filePath("image.png"), dir.filePath("elsewhere.png")));
    ASSERT_EQ(::mkfifo(checked.c_str(), 0600), 0);

    // The name refers to the open descriptor itself, so fopen reaches the moved file and reads its
    // 13 bytes.
    std::FILE* again = std::fopen(descriptorPath(fd).c_str(), "rb");
    ASSERT_NE(again, nullptr);
    char text[32] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, again), 13u);
    EXPECT_STREQ(text, "checked bytes");
    std::fclose(again);
    ::close(fd);
}

// Lines are read in pieces of 64 KiB: lengths on either side of a piece and of the limit must
// come back whole or be skipped as too long, with the line count going on either way.
TEST(LineReader, LinesAroundPieceAndLimitSizes)
{
    // With a limit of three pieces plus five, lengths run from empty through either side of one
    // piece up to just past the limit and four pieces.
    constexpr std::size_t piece = 64 * 1024;
    constexpr std::size_t limit = 3 * piece + 5;
    // Worked: limit is 3 * 65536 + 5 = 196613, so of these lengths only limit + 1 = 196614 and 4 *
    // piece = 262144 exceed it and expect TooLong.
    const std::size_t lengths[] = {0, 1, piece - 2, piece - 1, piece, piece + 1, 2 * piece, limit, limit + 1,
                                   4 * piece};
    for (const bool lastLineEnds : {true, false}) {
        for (const bool crlf : {false, true}) {
            std::string text;
            std::vector<std::string> lines;
            for (std::size_t i = 0; i < std::size(lengths); ++i) {
                // Each line uses its own letter, so a line that took in part of its neighbour
                // would not compare equal.
                std::string line(lengths[i], static_cast<char>('a' + i));
                if (crlf && !line.empty())
                    line.back() = '\r'; // a CR before the LF stays part of the line
                lines.push_back(line);
                text += line + "\n";
            }
            text += "last";
            if (lastLineEnds)
                text += "\n";
            // "last" is expected whether or not a line end follows it.
            lines.push_back("last");

            std::istringstream in(text);
            LineReader reader(in, limit);
            std::string line;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const bool tooLong = lines[i].size() > limit;
                const auto what = "line " + std::to_string(i + 1) + " of " + std::to_string(lines[i].size()) +
                                  " bytes, crlf " + std::to_string(crlf) + ", last ends " + std::to_string(lastLineEnds);
                ASSERT_EQ(reader.next(line), tooLong ? LineReader::Result::TooLong : LineReader::Result::Line) << what;
                // Skipped long lines are counted too, so the number stays equal to the row's
                // position.
                EXPECT_EQ(reader.lineNumber(), i + 1) << what;
                if (tooLong)
                    EXPECT_TRUE(line.empty()) << what;
                else
                    EXPECT_TRUE(line == lines[i]) << what << ": got " << line.size() << " bytes";
            }
            // End keeps coming back on later calls.
            EXPECT_EQ(reader.next(line), LineReader::Result::End);
            EXPECT_EQ(reader.next(line), LineReader::Result::End);
        }
    }
}

TEST(LineReader, EmptyInputAndALoneLineEnd)
{
    std::istringstream empty("");
    LineReader none(empty);
    // The string starts with text so the check below shows End clears it.
    std::string line = "old";
    EXPECT_EQ(none.next(line), LineReader::Result::End);
    EXPECT_TRUE(line.empty());

    std::istringstream lone("\n");
    LineReader one(lone);
    EXPECT_EQ(one.next(line), LineReader::Result::Line);
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(one.next(line), LineReader::Result::End);
    // A lone "\n" is one empty line, not an empty line followed by an empty last line, so the
    // count stays 1.
    EXPECT_EQ(one.lineNumber(), 1u);
}
