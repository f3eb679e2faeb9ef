// The trainer's count of positive samples passes Brix Vestrel its -num: the two must count
// the same rows of a list, odd rows included, or the run asks for samples Vestrel cannot make.
#include "platform/testing/Wait.h"
#include "tools/synth/Synth.h"
#include "trainer/core/PositiveCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(VestrelCount, VestrelMakesAsManySamplesAsTheTrainerCounts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
    const std::string written = synth::writeOddPositiveList(QFile::encodeName(dir.path()).toStdString());
    const QString list = QFile::decodeName(written.c_str());
    ASSERT_FALSE(list.isEmpty());

    QStringList messages;
    const auto check = trainer::checkPositiveImages(list, "0", [&](const QString& message) { messages << message; });
    ASSERT_TRUE(check.listOpened);
    EXPECT_EQ(check.count, 8);

    QProcess vestrel;
    vestrel.setWorkingDirectory(dir.filePath("out"));
    vestrel.setProcessChannelMode(QProcess::MergedChannels);
    vestrel.setStandardInputFile(QProcess::nullDevice());
    vestrel.start(QStringLiteral(VORANDEL_BIN_DIR "/Brix Vestrel"),
                  {"-safe", "1", "-num", QString::number(check.count + 5), "-info", list, "-vec", "pos list.vec", "-bg",
                   "neg.txt", "-w", "6", "-h", "4"});
    ASSERT_TRUE(vestrel.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(60))));
    const QString output = QString::fromLocal8Bit(vestrel.readAll());
    ASSERT_EQ(vestrel.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.split("\r\n").contains(QString("Made %1 samples of 6 x 4").arg(check.count)))
        << output.toStdString() << messages.join("\n").toStdString();
}
