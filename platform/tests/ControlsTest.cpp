#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/testing/Wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

// What a factory call must give: the name, the place (a label may only grow wider, a combo
// takes the height of its size hint) and whether Enter presses it.
struct ControlCase {
    const char* name;
    std::function<QWidget*(QDialog&)> make;
    QString objectName;
    QRect rect;
    enum class Size { Exact, AtLeastTextWide, AtLeastHintWide, ComboHintHigh } size = Size::Exact;
    bool pressedByEnter = false;
};

void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

const QRect kNarrow = dluRect(12, 306, 12, 8); // far narrower than the texts below

const ControlCase kCases[] = {
    {"LabelGrowsToItsText", [](QDialog& d) { return makeLabel(&d, "Record Directory", kNarrow); }, "", kNarrow,
     ControlCase::Size::AtLeastTextWide},
    {"LabelKeepsAWiderBox", [](QDialog& d) { return makeLabel(&d, "Ok", dluRect(6, 6, 80, 8), 1040); }, "1040",
     dluRect(6, 6, 80, 8)},
    {"EditableComboHasItsHintHeight", [](QDialog& d) { return makeCombo(&d, 1005, dluRect(12, 268, 162, 30)); },
     "1005", dluRect(12, 268, 162, 30), ControlCase::Size::ComboHintHigh},
    {"DropListComboHasItsHintHeight",
     [](QDialog& d) { return makeCombo(&d, 1006, dluRect(12, 291, 180, 30), ComboKind::DropList); }, "1006",
     dluRect(12, 291, 180, 30), ControlCase::Size::ComboHintHigh},
    {"PlainButtonIsNeverDefault", [](QDialog& d) { return makeButton(&d, 1008, "...", dluRect(180, 267, 18, 14)); },
     "1008", dluRect(180, 267, 18, 14)},
    {"DefaultButtonWhenAsked",
     [](QDialog& d) { return makeButton(&d, 1, "OK", dluRect(180, 120, 50, 14), ButtonRole::Default); }, "1",
     dluRect(180, 120, 50, 14), ControlCase::Size::Exact, true},
    {"ImageButtonIsNeverDefault",
     [](QDialog& d) {
         QPixmap image(16, 16);
         image.fill(Qt::green);
         return makeImageButton(&d, 1024, QIcon(image), QRect(10, 270, 16, 16), true);
     },
     "1024", QRect(10, 270, 16, 16)},
    {"Edit", [](QDialog& d) { return makeEdit(&d, 1007, dluRect(72, 78, 42, 12)); }, "1007", dluRect(72, 78, 42, 12)},
    // Indicator and text need more than the dialog font's template widths.
    {"CheckBox", [](QDialog& d) { return makeCheckBox(&d, 1010, "Gray", dluRect(36, 67, 31, 10)); }, "1010",
     dluRect(36, 67, 31, 10), ControlCase::Size::AtLeastHintWide},
    {"RadioButton", [](QDialog& d) { return makeRadioButton(&d, 1012, "White", dluRect(288, 318, 35, 10)); }, "1012",
     dluRect(288, 318, 35, 10), ControlCase::Size::AtLeastHintWide},
    {"NarrowRadioButtonGrows", [](QDialog& d) { return makeRadioButton(&d, 1009, "White", dluRect(12, 192, 30, 10)); },
     "1009", dluRect(12, 192, 30, 10), ControlCase::Size::AtLeastHintWide},
    {"NarrowCheckBoxGrows", [](QDialog& d) { return makeCheckBox(&d, 1018, "Spin", kNarrow); }, "1018", kNarrow,
     ControlCase::Size::AtLeastHintWide},
    {"WideCheckBoxKeepsItsBox",
     [](QDialog& d) { return makeCheckBox(&d, 1016, "Enforce Aspect Ratio", dluRect(432, 132, 160, 10)); }, "1016",
     dluRect(432, 132, 160, 10)},
    {"PixelRectangle", [](QDialog& d) { return makeEdit(&d, 1032, QRect(10, 230, 50, 22)); }, "1032",
     QRect(10, 230, 50, 22)},
};

class Controls : public ::testing::TestWithParam<ControlCase> {};

} // namespace

TEST_P(Controls, NamedPlacedAndPressedByEnterOnlyWhenAsked)
{
    const ControlCase& c = GetParam();
    QDialog dialog;
    dialog.resize(dluSize(660, 340));
    // Enter goes to a focused edit: only a default button may take it from there.
    auto* typing = new QLineEdit(&dialog);
    QWidget* control = c.make(dialog);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), &dialog);
    EXPECT_EQ(control->objectName(), c.objectName);
    EXPECT_EQ(control->pos(), c.rect.topLeft());

    switch (c.size) {
    case ControlCase::Size::Exact:
        EXPECT_EQ(control->size(), c.rect.size());
        break;
    case ControlCase::Size::AtLeastTextWide: {
        auto* label = qobject_cast<QLabel*>(control);
        ASSERT_NE(label, nullptr);
        EXPECT_GT(label->width(), c.rect.width());
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        EXPECT_EQ(label->height(), c.rect.height());
        break;
    }
    case ControlCase::Size::AtLeastHintWide:
        EXPECT_GE(control->width(), control->sizeHint().width());
        EXPECT_GE(control->width(), c.rect.width());
        EXPECT_EQ(control->height(), c.rect.height());
        break;
    case ControlCase::Size::ComboHintHigh: {
        auto* combo = qobject_cast<QComboBox*>(control);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->width(), c.rect.width());
        EXPECT_EQ(combo->height(), combo->sizeHint().height());
        EXPECT_LT(combo->height(), c.rect.height()); // the template height is the list's
        EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
        break;
    }
    }

    if (auto* button = qobject_cast<QPushButton*>(control)) {
        EXPECT_FALSE(button->autoDefault());
        bool pressed = false;
        QObject::connect(button, &QPushButton::clicked, [&] { pressed = true; });
        dialog.show();
        // A plain button that had focus once still does not become the default.
        button->setFocus();
        typing->setFocus();
        QTest::keyClick(typing, Qt::Key_Return);
        EXPECT_EQ(pressed, c.pressedByEnter);
    }
}

INSTANTIATE_TEST_SUITE_P(Factory, Controls, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole caption is painted: the last letter of "White" shows in the pixels, which a
// button cut to the template's 30 dialog units leaves out.
TEST(ControlsCaptions, ARadioButtonPaintsItsWholeText)
{
    QDialog dialog;
    dialog.resize(dluSize(207, 206));
    QRadioButton* white = makeRadioButton(&dialog, 1009, "White", dluRect(12, 192, 30, 10));
    QRadioButton* whit = makeRadioButton(&dialog, 1010, "Whit", dluRect(48, 170, 30, 10));
    dialog.show();
    // The columns the text paints in, from the button's left edge.
    const auto inkedColumns = [](QWidget* button) {
        const QImage image = button->grab().toImage();
        const QRgb background = image.pixel(image.width() - 1, 0);
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != background)
                    last = x;
        return last;
    };
    const int whiteEnd = inkedColumns(white);
    const int whitEnd = inkedColumns(whit);
    ASSERT_GT(whitEnd, 0);
    // "White" paints an "e" beyond where "Whit" ends, and it fits the button.
    EXPECT_GT(whiteEnd, whitEnd + white->fontMetrics().horizontalAdvance(QStringLiteral("e")) / 2);
    EXPECT_LT(whiteEnd, white->width());
}

TEST(ControlsIds, ARepeatedIdIsNumberedInCreationOrderWithinTheWindow)
{
    QDialog dialog;
    auto* page = new QWidget(&dialog); // controls of a child page count in its window
    QWidget* first = makeButton(&dialog, 1029, "...", QRect(0, 0, 10, 10));
    QWidget* second = makeLabel(page, "CPU %", QRect(0, 0, 10, 10), 1029);
    QWidget* third = makeEdit(&dialog, 1029, QRect(0, 0, 10, 10));
    QWidget* unnamed = makeLabel(&dialog, "static", QRect(0, 0, 10, 10));
    EXPECT_EQ(first->objectName(), "1029");
    EXPECT_EQ(second->objectName(), "1029-2");
    EXPECT_EQ(third->objectName(), "1029-3");
    EXPECT_EQ(unnamed->objectName(), "");
}

namespace {

// What a window's slot sees of its own teardown, kept outside the window: the slot below must
// not touch the half-destroyed window itself.
struct TeardownProbe {
    bool tearingDown = false;
    int slotsRunInTeardown = 0;
};

// A window whose edit reports to it when editing ends, as the program windows' edits do.
class EditWindow : public QDialog {
public:
    EditWindow(TeardownProbe& probe, bool disconnectFirst) : m_probe(probe), m_disconnectFirst(disconnectFirst)
    {
        m_edit = makeEdit(this, 1000, QRect(10, 10, 80, 20));
        connect(m_edit, &QLineEdit::editingFinished, this, [&probe] {
            if (probe.tearingDown)
                ++probe.slotsRunInTeardown;
        });
    }
    ~EditWindow() override
    {
        m_probe.tearingDown = true;
        if (m_disconnectFirst)
            disconnectChildrenFrom(this);
    }
    QLineEdit* edit() const { return m_edit; }

private:
    TeardownProbe& m_probe;
    bool m_disconnectFirst;
    QLineEdit* m_edit = nullptr;
};

} // namespace

// The edit outlives the window's destructor and, holding the focus, says editingFinished as
// it goes; without the cut the window's slot runs on a half-destroyed window.
TEST(ControlsTeardown, AFocusedEditNoLongerReachesItsWindowOnceCut)
{
    for (const bool disconnectFirst : {false, true}) {
        TeardownProbe probe;
        auto* window = new EditWindow(probe, disconnectFirst);
        window->show();
        window->activateWindow();
        window->edit()->setFocus();
        ASSERT_TRUE(platform::testing::waitUntil([&] { return window->edit()->hasFocus(); }, "the edit has the focus"));
        window->edit()->setText("12");
        delete window;
        EXPECT_EQ(probe.slotsRunInTeardown, disconnectFirst ? 0 : 1) << "cut first: " << disconnectFirst;
    }
}
