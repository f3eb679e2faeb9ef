// The training parameters read from the text of cascade files.
#include "formats/cascade/CascadeParameters.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace cascade;

namespace {
// The data folder must be a string literal, since it is joined with "/" at compile time inside
// QStringLiteral.
QString debianCascade(const char* relative)
{
    return QStringLiteral(VORANDEL_OPENCV_DATA_DIR "/") + QString::fromLatin1(relative);
}
// Copies the values into a QStringList so whole lists can be compared with EXPECT_EQ.
QStringList parametersOf(const QString& path)
{
    QStringList values;
    for (const QString& v : CascadeParameters(readParameterTagText(path)))
        values << v;
    return values;
}
} // namespace

// Index i of kTags names value i of CascadeParameters, so the tests below read height as value 2
// and width as value 3.
TEST(CascadeFile, TagsInDisplayOrder)
{
    QStringList tags;
    for (const char* tag : CascadeFile::kTags)
        tags << tag;
    EXPECT_EQ(tags.join(','), "stageType,featureType,height,width,boostType,minHitRate,maxFalseAlarm,"
                              "weightTrimRate,maxDepth,maxWeakCount,maxCatCount,featSize,mode,stageNum");
}

// ExtractTagValue takes the text between the plain opening tag and the first closing tag and keeps
// white space as is. A closing tag first, a missing tag, a different case or an attribute gives an
// empty value, and a repeated tag gives its first value.
TEST(CascadeFile, ExtractTagValueCases)
{
    const struct {
        const char* tag;
        QString text;
        QString expected;
    } cases[] = {
        {"stageType", "<stageType>BOOST</stageType>\n<featureType>LBP</featureType>", "BOOST"},
        {"height", "<height> 24 </height>", " 24 "},
        {"mode", "<x>1</x></mode>", ""},                        // closing tag only
        {"mode", "<mode>BASIC", ""},                            // opening tag only
        {"mode", "</mode><mode>ALL</mode>", ""},                // first closing before the opening
        {"mode", "<mode></mode>", ""},                          // empty value
        {"maxWeakCount", "<maxWeakCount>3</maxWeakCount><maxWeakCount>9</maxWeakCount>", "3"},
        {"featSize", "<featSize>\n  1 2\r\n 3 </featSize>", "\n  1 2\r\n 3 "},
        {"Height", "<height>24</height>", ""},                   // case-sensitive
        {"width", "<width attr=\"1\">24</width>", ""},          // only the plain opening tag counts
        {"width", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractTagValue(c.tag, c.text), c.expected) << c.tag << " in " << c.text.toStdString();
}

TEST(CascadeFile, DebianCascades)
{
    EXPECT_EQ(parametersOf(debianCascade("lbpcascades/lbpcascade_frontalface_improved.xml")),
              QStringList({"BOOST", "LBP", "45", "45", "GAB", "9.9500000476837158e-001",
                           "5.0000000000000000e-001", "9.4999999999999996e-001", "1", "100", "256", "1", "",
                           "19"}));
    // Tags the file lacks, such as boostType here, come back as empty strings; the older-layout
    // licence plate has none of the 14.
    EXPECT_EQ(parametersOf(debianCascade("haarcascades/haarcascade_frontalface_default.xml")),
              QStringList({"BOOST", "HAAR", "24", "24", "", "", "", "", "", "211", "0", "", "", "25"}));
    EXPECT_EQ(parametersOf(debianCascade("haarcascades/haarcascade_licence_plate_rus_16stages.xml")),
              QStringList(QList<QString>(14, QString())));
}

TEST(CascadeFile, OnlyTheFirst64KiBAreRead)
{
    const QString path = debianCascade("haarcascades/haarcascade_frontalface_default.xml");
    // The file must be well over the limit for the cut to show.
    ASSERT_GT(QFile(path).size(), 900 * 1024);
    EXPECT_EQ(readParameterTagText(path).toUtf8().size(), CascadeFile::kTextLimit);
}

// Each write makes a new file (0.xml, 1.xml and so on) in a folder that lasts for one test.
class CascadeTextFile : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(QString::number(m_count++) + ".xml");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
    QTemporaryDir m_folder;
    int m_count = 0;
};

TEST_F(CascadeTextFile, MissingEmptyAndFolderGiveEmptyText)
{
    EXPECT_TRUE(readParameterTagText(m_folder.filePath("missing.xml")).isEmpty());
    EXPECT_TRUE(readParameterTagText(write("")).isEmpty());
    EXPECT_TRUE(readParameterTagText(m_folder.path()).isEmpty());
    // A named pipe gives an empty text at once instead of waiting for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_folder.filePath("pipe.xml")).constData(), 0600), 0);
    EXPECT_TRUE(readParameterTagText(m_folder.filePath("pipe.xml")).isEmpty());
    // A missing file still yields all 14 values, each of them empty.
    EXPECT_EQ(parametersOf(m_folder.filePath("missing.xml")), QStringList(QList<QString>(14, QString())));
}

TEST_F(CascadeTextFile, ExactlyTheLimitWithoutAZeroByte)
{
    QByteArray bytes = "<stageType>BOOST</stageType>";
    // 28 bytes of stageType, limit - 41 bytes of filler and the 13 of "<mode>X</mode" make exactly
    // the limit.
    bytes.append(QByteArray(CascadeFile::kTextLimit - bytes.size() - 13, 'a'));
    bytes.append("<mode>X</mode"); // the closing tag would end one byte beyond the limit
    ASSERT_EQ(bytes.size(), CascadeFile::kTextLimit);
    const QString text = readParameterTagText(write(bytes));
    EXPECT_EQ(text.size(), CascadeFile::kTextLimit);
    EXPECT_EQ(ExtractTagValue("stageType", text), "BOOST");
    // mode's closing tag is cut short, so its value is empty while stageType still reads.
    EXPECT_EQ(ExtractTagValue("mode", text), "");
}

TEST_F(CascadeTextFile, TagClosingBeyondTheLimitIsEmpty)
{
    QByteArray bytes = "<height>24</height><width>";
    bytes.append(QByteArray(CascadeFile::kTextLimit, ' '));
    bytes.append("24</width>");
    // height closes inside the limit; width opens inside it but closes past it, so only height has
    // a value.
    const auto values = CascadeParameters(readParameterTagText(write(bytes)));
    EXPECT_EQ(values[2], "24");
    EXPECT_EQ(values[3], "");
}

TEST_F(CascadeTextFile, TextEndsAtTheFirstZeroByte)
{
    const QByteArray bytes("<height>24</height>\0<width>24</width>", 38);
    const QString text = readParameterTagText(write(bytes));
    // Nothing after the zero byte is in the text, so width is not found.
    EXPECT_EQ(text, "<height>24</height>");
    EXPECT_EQ(ExtractTagValue("width", text), "");
}

TEST_F(CascadeTextFile, InvalidUtf8BecomesReplacementCharacters)
{
    // The literal is split so the hex escape xfe does not take the A with it. Bytes xff and xfe
    // are invalid UTF-8, while xc3 xa4 is the valid encoding of U+00E4.
    const QByteArray bytes("<mode>\xff\xfe" "ALL</mode><featSize>\xc3\xa4</featSize>");
    const QString text = readParameterTagText(write(bytes));
    EXPECT_EQ(ExtractTagValue("mode", text), QString(QChar(0xfffd)) + QChar(0xfffd) + "ALL");
    EXPECT_EQ(ExtractTagValue("featSize", text), QString(QChar(0xe4)));
}

TEST_F(CascadeTextFile, BinaryFileGivesNoValues)
{
    QByteArray bytes;
    // Each byte is between 1 and 251 and never zero, so the whole limit is read.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char((i * 7919) % 251 + 1)); // no zero byte, no valid tags
    EXPECT_EQ(parametersOf(write(bytes)), QStringList(QList<QString>(14, QString())));
}
