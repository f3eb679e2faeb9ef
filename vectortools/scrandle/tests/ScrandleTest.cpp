/*
 * Drives Scrandle's window the way a user would: a fixture writes a three-record vector file into
 * a temporary folder, fills the four edits by their object names and clicks Extract. The tests
 * then check the pictures in the out folder, the toasts a recording hook captured, and that
 * refusals leave the folders untouched.
 */
#include "vectortools/scrandle/CScrandleDlg.h"
#include "formats/testing/VecTestSupport.h"

#include "platform/testing/RecordingUiHook.h"

#include <opencv2/imgcodecs.hpp>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using vectortools::testing::readExpectedImages;
using vectortools::testing::runFixtureScript;

namespace {

// m_dir holds three.vec and an empty out folder for each test.
class ScrandleExtract : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("out"));
        // Three smooth 24 x 24 samples, so JPEG keeps them close.
        ASSERT_EQ(runFixtureScript({"write", vec(), "--vecsize", "576", "--records", "3", "--pattern", "smooth"})
                      .exitCode,
                  0);
    }
    QString vec() const { return m_dir.filePath("three.vec"); }
    QString out() const { return m_dir.filePath("out"); }
    QStringList outNames() const
    {
        // Hidden is included so a stray dot-file in the folder still fails the name checks.
        return QDir(out()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    QStringList topNames() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // Object names follow the dialog's control numbers: 1001 vector file, 1003 folder, 1006
    // prefix, 1005 first number and 1000 the Extract button.
    void extract(const QString& vector, const QString& folder, const QString& prefix, const QString& number)
    {
        m_dialog.findChild<QLineEdit*>("1001")->setText(vector);
        m_dialog.findChild<QLineEdit*>("1003")->setText(folder);
        m_dialog.findChild<QLineEdit*>("1006")->setText(prefix);
        m_dialog.findChild<QLineEdit*>("1005")->setText(number);
        m_dialog.findChild<QPushButton*>("1000")->click();
    }

    QTemporaryDir m_dir;
    // The hook is declared before the dialog, so it is built first and outlives it.
    platform::RecordingUiHook m_hook;
    CScrandleDlg m_dialog;
};

} // namespace

TEST_F(ScrandleExtract, NumberedGreyPicturesAndNothingElse)
{
    extract(vec(), out(), "s", "7");
    EXPECT_TRUE(m_hook.toasts.empty());
    // Names are the prefix plus counting numbers from 7, and only the three pictures appear in the
    // folder.
    ASSERT_EQ(outNames(), (QStringList{"s7.jpg", "s8.jpg", "s9.jpg"}));
    const auto expected = readExpectedImages(vec() + ".expect");
    ASSERT_EQ(expected.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const cv::Mat picture =
            cv::imread(QFile::encodeName(out() + QString("/s%1.jpg").arg(7 + i)).toStdString(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(picture.type(), CV_8UC1);
        ASSERT_EQ(picture.size(), cv::Size(24, 24));
        // JPEG is lossy, so each pixel may differ from the expected sample by up to 12 grey
        // levels.
        EXPECT_LE(cv::norm(picture, expected[std::size_t(i)], cv::NORM_INF), 12.0) << i;
    }
}

// The first number is read the way the C runtime reads integers: an empty field gives 0 and
// trailing letters are ignored, so "12ab" starts at 12. The sign case lists "-1.jpg" before
// "-2.jpg" because QDir::Name sorts by text.
TEST_F(ScrandleExtract, FirstNumberReadTheCRuntimeWay)
{
    const struct {
        const char* prefix;
        const char* number;
        QStringList names;
    } cases[] = {
        {"p", "", {"p0.jpg", "p1.jpg", "p2.jpg"}},
        {"", "-2", {"-1.jpg", "-2.jpg", "0.jpg"}},
        {"q", "12ab", {"q12.jpg", "q13.jpg", "q14.jpg"}},
    };
    for (const auto& c : cases) {
        // The out folder is emptied and remade so each case's names are checked alone.
        QDir(out()).removeRecursively();
        QDir(m_dir.path()).mkdir("out");
        extract(vec(), out(), c.prefix, c.number);
        EXPECT_EQ(outNames(), c.names) << c.number;
    }
    EXPECT_TRUE(m_hook.toasts.empty());
}

TEST_F(ScrandleExtract, AFileWithoutSamplesSaysSoAndWritesNothing)
{
    // Each header field is written as four bytes, low byte first: 576 becomes 0x40, 0x02, 0, 0,
    // and -5 as an unsigned value gives 0xFB, 0xFF, 0xFF, 0xFF.
    const auto header = [](std::int32_t count, std::int32_t vecsize) {
        QByteArray bytes;
        for (const std::int32_t field : {count, vecsize})
            for (int i = 0; i < 4; ++i)
                bytes.append(char((std::uint32_t(field) >> (8 * i)) & 0xFF));
        bytes.append(4, '\0'); // min and max
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"five bytes", QByteArray("\x03\0\0\0\x40", 5)},
        {"header alone", header(5, 576)},
        {"vecsize 0", header(3, 0) + QByteArray(30, '\1')},
        {"vecsize -5", header(3, -5) + QByteArray(30, '\1')},
        {"vecsize 2^31-1", header(1, 0x7FFFFFFF) + QByteArray(64, '\1')},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString damaged = m_dir.filePath(QString("%1.vec").arg(c.name));
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        m_hook.toasts.clear();
        extract(damaged, out(), "s", "1");
        // Each damaged file, however it is broken, gives the same single refusal naming the file
        // and writes no picture.
        ASSERT_EQ(m_hook.toastTexts(), QStringList({"No can do! " + damaged + " holds no samples."}));
        EXPECT_EQ(m_hook.toasts[0].durationMs, 2000);
        EXPECT_TRUE(outNames().isEmpty());
    }
}

TEST_F(ScrandleExtract, ASecondRunReplacesThePictures)
{
    // The first run leaves s1 to s3; the second file has one record, so it replaces only s1, and
    // s2 and s3 remain.
    extract(vec(), out(), "s", "1");
    const QByteArray first = [&] {
        QFile f(out() + "/s1.jpg");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString other = m_dir.filePath("other.vec");
    ASSERT_EQ(runFixtureScript({"write", other, "--vecsize", "576", "--records", "1", "--seed", "90"}).exitCode, 0);
    extract(other, out(), "s", "1");
    QFile again(out() + "/s1.jpg");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_NE(again.readAll(), first);
    EXPECT_EQ(outNames(), (QStringList{"s1.jpg", "s2.jpg", "s3.jpg"}));
    EXPECT_TRUE(m_hook.toasts.empty());
}

// Enter in the prefix edit presses the default OK button, which closes the dialog without
// extracting.
TEST_F(ScrandleExtract, EnterPressesOK)
{
    m_dialog.show();
    auto* ok = m_dialog.findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    QTest::keyClick(m_dialog.findChild<QLineEdit*>("1006"), Qt::Key_Return);
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_TRUE(m_hook.toasts.empty()); // Enter did not extract
}

// Every refusal gives exactly one two-second toast. A plain file or a missing folder as the target
// fails only at the first write, s0.jpg, since the first number is 0.
TEST_F(ScrandleExtract, RefusalsWriteNothingOutsideTheFolder)
{
    const QString plainFile = m_dir.filePath("plain");
    QFile(plainFile).open(QIODevice::WriteOnly);
    const QStringList before = topNames();
    const struct {
        QString vector, folder, prefix, toast;
    } cases[] = {
        {"", out(), "s", "No can do! No vector file specified."},
        {vec(), "", "s", "No can do! No output directory specified."},
        {vec(), out(), "../x", "No can do! The prefix cannot hold a folder separator."},
        {vec(), out(), "..\\x", "No can do! The prefix cannot hold a folder separator."},
        {m_dir.filePath("missing.vec"), out(), "s", "No can do! Cannot open the vector file."},
        {vec(), plainFile, "s", "No can do! Cannot write s0.jpg."},
        {vec(), m_dir.filePath("gone"), "s", "No can do! Cannot write s0.jpg."},
    };
    for (const auto& c : cases) {
        m_hook.toasts.clear();
        extract(c.vector, c.folder, c.prefix, "0");
        ASSERT_EQ(m_hook.toasts.size(), 1u) << c.toast.toStdString();
        EXPECT_EQ(m_hook.toasts[0].text, c.toast);
        EXPECT_EQ(m_hook.toasts[0].durationMs, 2000);
    }
    EXPECT_TRUE(outNames().isEmpty());
    // No folder named gone and no file beside plain was created by any case.
    EXPECT_EQ(topNames(), before);
    EXPECT_TRUE(m_dialog.findChild<QPushButton*>("1") != nullptr);
}
