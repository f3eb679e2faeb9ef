#include "foundation/CPersist.h"
#include "platform/testing/PipeInPlace.h"
#include "platform/testing/UnwritableProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

struct ShapeCase {
    const char* program;
    PersistShape shape;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.program; }

const ShapeCase kShapes[] = {
    {"Brixtrain", PersistShapes::Trainer},
    {"Nimbrel", PersistShapes::Nimbrel},
    {"Oskarda", PersistShapes::Standard},
};

// The stored form built by hand: entry k as UTF-16LE at byte k * S.
QByteArray handBuilt(const QStringList& entries, PersistShape shape)
{
    QByteArray blob(shape.count * shape.slotBytes, '\0');
    for (int k = 0; k < entries.size(); ++k) {
        const std::u16string text = entries[k].toStdU16String();
        for (size_t u = 0; u < text.size(); ++u) {
            blob[k * shape.slotBytes + 2 * u] = char(text[u] & 0xff);
            blob[k * shape.slotBytes + 2 * u + 1] = char(text[u] >> 8);
        }
    }
    return blob;
}

QByteArray storedValue(const QString& program, const QString& section)
{
    QSettings settings(platform::kProfileOrganisation, program);
    return settings.value(section + "/Data").toByteArray();
}

void store(const QString& program, const QString& section, const QByteArray& blob)
{
    ASSERT_TRUE(platform::ProfileStore(program).writeBinary(section, "Data", blob));
}

class Persist : public ::testing::TestWithParam<ShapeCase> {
protected:
    QString program() const { return GetParam().program; }
    PersistShape shape() const { return GetParam().shape; }
    platform::ProfileStore profile() const { return platform::ProfileStore(program()); }
};

} // namespace

TEST_P(Persist, KeepsTheNewestNAndRefusesDuplicates)
{
    CPersist list("Test_Field", shape(), profile());
    EXPECT_TRUE(list.entries().isEmpty());
    QStringList added;
    for (int i = 0; i < shape().count + 2; ++i) {
        added << QString("/data/item%1").arg(i);
        EXPECT_TRUE(list.AddItem(added.last()));
    }
    EXPECT_EQ(list.entries(), added.mid(2));

    const QStringList before = list.entries();
    EXPECT_FALSE(list.AddItem(before.first())); // even the oldest keeps its place
    EXPECT_EQ(list.entries(), before);
    EXPECT_FALSE(list.AddItem(QString()));
    EXPECT_EQ(list.entries(), before);

    // Case makes a difference here; the combo boxes do their own case-insensitive search.
    CPersist cases("Test_Case", shape(), profile());
    EXPECT_TRUE(cases.AddItem("/Data/Faces.xml"));
    EXPECT_TRUE(cases.AddItem("/data/faces.xml"));
    EXPECT_EQ(cases.entries().size(), 2);
}

TEST_P(Persist, SavesExactlyNSlotsOfSBytesInOneValue)
{
    QCoreApplication::setApplicationName(program());
    CPersist list("CTest_Source", shape()); // the running program's profile
    const QStringList entries{"0", "/videos/cam one.avi", QString(shape().entryUnits - 1, 'z')};
    for (const QString& e : entries)
        ASSERT_TRUE(list.AddItem(e));
    ASSERT_TRUE(list.Save());

    const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Local AppWizard-Generated Applications/"
                         + program() + ".conf";
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    const QByteArray value = storedValue(program(), "CTest_Source");
    ASSERT_EQ(value.size(), shape().count * shape().slotBytes);
    EXPECT_EQ(value, handBuilt(entries, shape()));
    EXPECT_EQ(value.mid(3 * shape().slotBytes), QByteArray((shape().count - 3) * shape().slotBytes, '\0'));

    CPersist reloaded("CTest_Source", shape());
    EXPECT_EQ(reloaded.entries(), entries);
}

TEST_P(Persist, LoadsOnlyWholeSlotsUpToTheFirstEmptyOne)
{
    const PersistShape s = shape();
    const QByteArray full = handBuilt({"a", "b", "c", "d"}, s);

    struct Case {
        const char* name;
        QByteArray blob;
        QStringList expected;
    };
    QByteArray gap = handBuilt({"a", "b", "", "d"}, s);
    const Case cases[] = {
        {"missing", QByteArray(), {}},
        {"short", full.left(2 * s.slotBytes + 10), {"a", "b"}},
        {"odd length", full.left(3 * s.slotBytes + 1), {"a", "b", "c"}},
        {"gap at slot 2", gap, {"a", "b"}},
        {"longer than N slots", full + handBuilt({"e"}, s), {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.blob.isNull())
            store(program(), "Test_Load", c.blob);
        CPersist list(QString("Test_Load%1").arg(c.blob.isNull() ? "Missing" : ""), s, profile());
        EXPECT_EQ(list.entries(), c.expected);
    }

    // A slot whose text is longer than an entry (here one without any NUL, filling the slot)
    // is passed over, never read past its slot and never cut; the slots after it still load.
    QByteArray noNul = handBuilt({"", "b", "", QString(s.entryUnits - 1, 'd')}, s);
    for (int u = 0; u < s.slotBytes / 2; ++u)
        noNul[2 * u] = 'A';
    store(program(), "Test_NoNul", noNul);
    CPersist list("Test_NoNul", s, profile());
    EXPECT_EQ(list.entries(), QStringList{"b"});
}

// A text longer than an entry is never stored, cut or otherwise: a cut path would name
// something else. What fits is stored whole.
TEST_P(Persist, TextsThatDoNotFitAreRefusedNotCut)
{
    const int keep = shape().entryUnits - 1;
    CPersist list("Test_Long", shape(), profile());
    ASSERT_TRUE(list.AddItem("/first"));
    const QString fitting = "/" + QString(keep - 1, 'p');
    const QStringList refused{
        "/" + QString(keep, 'p'),                             // one unit too many
        QString(keep - 1, 'x') + QString::fromUtf8("😀"),     // a pair that would straddle the end
        QStringLiteral("/a") + QChar(u'\0') + QStringLiteral("b"), // a NUL would end it early
    };
    for (const QString& text : refused) {
        SCOPED_TRACE(text.size());
        EXPECT_FALSE(list.fitsRecentList(text));
        EXPECT_FALSE(list.AddItem(text));
    }
    EXPECT_EQ(list.entries(), QStringList{"/first"});
    EXPECT_TRUE(list.fitsRecentList(fitting));
    ASSERT_TRUE(list.AddItem(fitting));
    // A path of 200 characters: kept whole where entries hold 511, not at all where they hold 127.
    const QString path200 = "/" + QString(199, 'q');
    EXPECT_EQ(list.AddItem(path200), keep >= 200);
    QStringList expected{"/first", fitting};
    if (keep >= 200)
        expected << path200;
    EXPECT_EQ(list.entries(), expected);
    ASSERT_TRUE(list.Save());

    CPersist reloaded("Test_Long", shape(), profile());
    EXPECT_EQ(reloaded.entries(), expected);
    EXPECT_EQ(storedValue(program(), "Test_Long"), handBuilt(expected, shape()));

    // A stored slot with such a text is passed over the same way.
    store(program(), "Test_Stored", handBuilt({QString(keep - 1, 'y') + QString::fromUtf8("😀"), "/next"}, shape()));
    CPersist stored("Test_Stored", shape(), profile());
    EXPECT_EQ(stored.entries(), QStringList{"/next"});
}

TEST_P(Persist, NonAsciiTextsRoundTrip)
{
    const QStringList texts{QString::fromUtf8("/vidéos/é.avi"), QString::fromUtf8("/データ/日本.xml"),
                            QString::fromUtf8("/😀/cascade.xml")};
    {
        CPersist list("Test_Unicode", shape(), profile());
        for (const QString& t : texts)
            ASSERT_TRUE(list.AddItem(t));
        ASSERT_TRUE(list.Save());
    }
    CPersist second("Test_Unicode", shape(), profile());
    EXPECT_EQ(second.entries(), texts);
    EXPECT_EQ(storedValue(program(), "Test_Unicode"), handBuilt(texts, shape()));
}

INSTANTIATE_TEST_SUITE_P(Shapes, Persist, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.program); });

TEST(PersistSave, FailsWhenTheProfileCannotBeWritten)
{
    ASSERT_TRUE(platform::makeProfileUnwritable());
    CPersist list("CProject_Name", PersistShapes::Trainer, platform::ProfileStore("Brixtrain"));
    ASSERT_TRUE(list.AddItem("first"));
    EXPECT_FALSE(list.Save());
}

// A named pipe as the program's profile: the list starts empty, saving fails at once, and the
// pipe is neither opened nor replaced.
TEST(PersistSave, APipeAsTheProfileGivesAnEmptyListAndStaysAsItIs)
{
    const platform::ProfileStore profile("Brixtrain");
    platform::testing::PipeInPlace pipe(profile.filePath());
    ASSERT_TRUE(pipe.made());
    CPersist list("CProject_Name", PersistShapes::Trainer, profile);
    EXPECT_TRUE(list.entries().isEmpty());
    ASSERT_TRUE(list.AddItem("first"));
    EXPECT_FALSE(list.Save());
    EXPECT_FALSE(pipe.openedForReading());
    EXPECT_TRUE(pipe.stillAPipe());
}
