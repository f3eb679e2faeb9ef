#include "foundation/RecentCombo.h"
#include "platform/testing/Wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList items(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

class RecentComboTest : public ::testing::Test {
protected:
    RecentCombo* bind(const QStringList& stored, RecentCombo::Options options = {})
    {
        auto list = std::make_unique<CPersist>(QString("Test_%1").arg(++m_sections), PersistShapes::Standard,
                                               platform::ProfileStore("ComboTest"));
        for (const QString& s : stored)
            list->AddItem(s);
        auto* combo = new RecentCombo(&m_box, std::move(list), options);
        combo->fill();
        m_box.show();
        m_box.activateWindow();
        m_box.setFocus();
        return combo;
    }

    // The operator types into the edit field.
    void type(const QString& text)
    {
        m_box.lineEdit()->clear();
        QTest::keyClicks(m_box.lineEdit(), text);
    }

    // The operator opens the list and clicks row `row`.
    void pickWithMouse(int row)
    {
        m_box.showPopup();
        QAbstractItemView* view = m_box.view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
        const QRect rect = view->visualRect(m_box.model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QComboBox m_box;
    int m_sections = 0;
};

} // namespace

TEST_F(RecentComboTest, FillsOldestFirstWithoutChoosingAnything)
{
    RecentCombo* combo = bind({"/b/second", "/a/first", "/c/third"});
    EXPECT_EQ(items(m_box), (QStringList{"/b/second", "/a/first", "/c/third"}));
    EXPECT_EQ(m_box.currentText(), QString());
    EXPECT_EQ(m_box.currentIndex(), -1);
    EXPECT_TRUE(m_box.isEditable());
    EXPECT_EQ(m_box.insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(m_box.completer(), nullptr);
    EXPECT_EQ(combo->list().entries().size(), 3);
}

TEST_F(RecentComboTest, SortedBoxInsertsAlphabeticallyIgnoringCase)
{
    RecentCombo* combo = bind({"delta", "Bravo", "alpha"}, {.textLimit = 0, .sorted = true});
    EXPECT_EQ(items(m_box), (QStringList{"alpha", "Bravo", "delta"}));
    m_box.setEditText("typed");
    EXPECT_TRUE(combo->remember("Charlie", RecentCombo::Search::Exact));
    EXPECT_TRUE(combo->remember("ALPHA2", RecentCombo::Search::Exact));
    EXPECT_EQ(items(m_box), (QStringList{"alpha", "ALPHA2", "Bravo", "Charlie", "delta"}));
    EXPECT_EQ(m_box.currentText(), "typed"); // adding leaves the edit field alone
    EXPECT_EQ(combo->list().entries(), (QStringList{"delta", "Bravo", "alpha", "Charlie", "ALPHA2"}));
}

TEST_F(RecentComboTest, ListedIsTheCaseInsensitivePrefixOrWholeTextSearch)
{
    RecentCombo* combo = bind({"/data/AB"});
    struct Case {
        const char* text;
        RecentCombo::Search search;
        bool listed;
    };
    const Case cases[] = {
        {"/data/a", RecentCombo::Search::Prefix, true},
        {"/DATA/ab", RecentCombo::Search::Prefix, true},
        {"/data/ab", RecentCombo::Search::Exact, true},
        {"/data/a", RecentCombo::Search::Exact, false},
        {"/data/ABC", RecentCombo::Search::Prefix, false},
        {"", RecentCombo::Search::Prefix, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(combo->isListed(c.text, c.search), c.listed) << c.text;

    EXPECT_FALSE(combo->remember("/data/a", RecentCombo::Search::Prefix));
    EXPECT_FALSE(combo->remember("", RecentCombo::Search::Exact));
    EXPECT_EQ(items(m_box), QStringList{"/data/AB"});
    EXPECT_TRUE(combo->remember("/data/a", RecentCombo::Search::Exact));
    EXPECT_EQ(items(m_box), (QStringList{"/data/AB", "/data/a"}));
    EXPECT_EQ(combo->list().entries(), (QStringList{"/data/AB", "/data/a"}));
}

TEST_F(RecentComboTest, EnterInsertsNothingAndIsNoPick)
{
    RecentCombo* combo = bind({"/videos/a.avi"});
    QSignalSpy picks(combo, &RecentCombo::picked);
    type("/videos/new.avi");
    QTest::keyClick(m_box.lineEdit(), Qt::Key_Return);
    for (const char* listed : {"/videos/a.avi", "/VIDEOS/A.AVI"}) {
        type(listed);
        QTest::keyClick(m_box.lineEdit(), Qt::Key_Enter);
    }
    // Leaving the field after typing a listed text is no pick either.
    type("/videos/a.avi");
    QLineEdit other;
    other.show();
    other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(items(m_box), QStringList{"/videos/a.avi"});
    EXPECT_EQ(picks.count(), 0);
    EXPECT_EQ(m_box.currentIndex(), -1);
    EXPECT_EQ(combo->list().entries(), QStringList{"/videos/a.avi"});
}

TEST_F(RecentComboTest, APickCarriesTheTextFromBeforeThePick)
{
    RecentCombo* combo = bind({"/videos/a.avi", "/videos/b.avi"});
    QSignalSpy picks(combo, &RecentCombo::picked);

    type("/videos/typed.avi");
    pickWithMouse(1);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks.at(0).at(0).toString(), "/videos/typed.avi");
    EXPECT_EQ(m_box.currentText(), "/videos/b.avi");

    // Choosing again from the list reports the item chosen before.
    pickWithMouse(0);
    ASSERT_EQ(picks.count(), 2);
    EXPECT_EQ(picks.at(1).at(0).toString(), "/videos/b.avi");

    // The arrow keys choose too.
    type("/x");
    QTest::keyClick(m_box.lineEdit(), Qt::Key_Down);
    ASSERT_EQ(picks.count(), 3);
    EXPECT_EQ(picks.at(2).at(0).toString(), "/x");

    // A handler that remembers the reported text adds what the operator had typed.
    QObject::connect(combo, &RecentCombo::picked, combo,
            [combo](const QString& text) { combo->remember(text, RecentCombo::Search::Prefix); });
    type("/videos/c.avi");
    pickWithMouse(0);
    EXPECT_TRUE(combo->isListed("/videos/c.avi", RecentCombo::Search::Exact));
    EXPECT_EQ(combo->list().entries().last(), "/videos/c.avi");
}

TEST_F(RecentComboTest, TheTextLimitHoldsTypingOnly)
{
    RecentCombo* combo = bind({}, {.textLimit = 509, .sorted = false});
    EXPECT_EQ(RecentCombo::typingLimit(&m_box), 509);
    QLineEdit* edit = m_box.lineEdit();

    // Typing and pasting stop at the limit; a paste keeps its head.
    type(QString(600, 'a'));
    EXPECT_EQ(m_box.currentText(), QString(509, 'a'));
    edit->clear();
    QTest::keyClicks(edit, "ab");
    QApplication::clipboard()->setText(QString(600, 'p'));
    edit->paste();
    EXPECT_EQ(m_box.currentText(), "ab" + QString(507, 'p'));

    // Text from code reaches the field whole: a picked file and a list item alike.
    const QString picked = "/" + QString(900, 'f');
    m_box.setEditText(picked);
    EXPECT_EQ(m_box.currentText(), picked);
    ASSERT_TRUE(combo->remember(picked, RecentCombo::Search::Exact));
    m_box.setEditText("short");
    m_box.setCurrentIndex(0);
    EXPECT_EQ(m_box.currentText(), picked);

    // The operator may shorten such a text, but not make it longer.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(m_box.currentText(), picked.chopped(1));
    QTest::keyClicks(edit, "xyz");
    EXPECT_EQ(m_box.currentText(), picked.chopped(1) + "x");
    edit->selectAll();
    QTest::keyClicks(edit, "new");
    EXPECT_EQ(m_box.currentText(), "new");
}

TEST_F(RecentComboTest, NoLimitMeansNone)
{
    bind({});
    EXPECT_EQ(RecentCombo::typingLimit(&m_box), 0);
    type(QString(2000, 'a'));
    EXPECT_EQ(m_box.currentText().size(), 2000);
}

TEST_F(RecentComboTest, SaveStoresTheList)
{
    RecentCombo* combo = bind({"/one"});
    ASSERT_TRUE(combo->remember("/two", RecentCombo::Search::Prefix));
    ASSERT_TRUE(combo->save());
    CPersist reloaded(combo->list().section(), PersistShapes::Standard, platform::ProfileStore("ComboTest"));
    EXPECT_EQ(reloaded.entries(), (QStringList{"/one", "/two"}));
}

// A text too long for the list is shown whole for this run and never stored, so it is simply
// not remembered after a restart; nothing is ever cut.
TEST_F(RecentComboTest, ATextTooLongForTheListStaysInTheBoxOnly)
{
    RecentCombo* combo = bind({"/one"});
    const QString longPath = "/" + QString(PersistShapes::Standard.entryUnits, 'p');
    EXPECT_TRUE(combo->remember(longPath, RecentCombo::Search::Prefix));
    EXPECT_EQ(items(m_box), (QStringList{"/one", longPath}));
    EXPECT_FALSE(combo->remember(longPath, RecentCombo::Search::Prefix)); // listed already
    EXPECT_EQ(combo->list().entries(), QStringList{"/one"});
    ASSERT_TRUE(combo->save());
    CPersist reloaded(combo->list().section(), PersistShapes::Standard, platform::ProfileStore("ComboTest"));
    EXPECT_EQ(reloaded.entries(), QStringList{"/one"});
}

TEST(RecentComboShared, OneListServesSeveralBoxes)
{
    auto list = std::make_shared<CPersist>(QStringLiteral("Test_Shared"), PersistShapes::Nimbrel,
                                           platform::ProfileStore("ComboTest"));
    for (const char* entry : {"/c/second.xml", "/a/first.xml", "/b/third.xml"})
        list->AddItem(QString::fromLatin1(entry));
    QComboBox first, second;
    RecentCombo one(&first, list, {.textLimit = 128, .sorted = false});
    RecentCombo two(&second, list, {.textLimit = 128, .sorted = false});
    one.fill();
    two.fill();
    const QStringList oldestFirst{"/c/second.xml", "/a/first.xml", "/b/third.xml"};
    EXPECT_EQ(items(first), oldestFirst);
    EXPECT_EQ(items(second), oldestFirst);
    EXPECT_EQ(RecentCombo::typingLimit(&first), 128);
    EXPECT_EQ(RecentCombo::typingLimit(&second), 128);

    // An entry added through either binding is stored once, by either binding's save.
    ASSERT_TRUE(two.list().AddItem(QStringLiteral("/d/fourth.xml")));
    EXPECT_EQ(&one.list(), &two.list());
    ASSERT_TRUE(one.save());
    CPersist reloaded(QStringLiteral("Test_Shared"), PersistShapes::Nimbrel, platform::ProfileStore("ComboTest"));
    EXPECT_EQ(reloaded.entries(), oldestFirst + QStringList{"/d/fourth.xml"});
}
