/*
 * Tests the window helpers: dialog units to pixels, control ids kept as object names with suffixes
 * for repeats, and text placed by its top-left corner. It also covers point sizes to pixels at 96
 * dpi, and a recording hook that answers pointer and dialog questions in place of the screen. A
 * hook is in effect only while it exists, and is removed when its scope ends.
 */
#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/TextDraw.h"
#include "platform/UiHooks.h"
#include "platform/testing/RecordingUiHook.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace platform;

TEST(DialogUnits, MapEachEdgeAtSixByThirteenBaseUnits)
{
    // A horizontal unit is a quarter of 6 pixels (36 * 6 / 4 = 54), and a vertical unit an eighth
    // of 13 (192 * 13 / 8 = 312).
    EXPECT_EQ(dluX(36), 54);
    EXPECT_EQ(dluY(192), 312);
    // 18 * 13 / 8 = 29.25, which rounds to 29.
    EXPECT_EQ(dluY(18), 29); // 29.25
    EXPECT_EQ(dluX(1), 2);   // 1.5 rounds away from zero
    // The edges are mapped and the size is taken between them: the right edge 312 maps to 468, so
    // the width is 468 - 393 = 75. The bottom edge 210 maps to 341.
    const QRect r = dluRect(262, 192, 50, 18);
    EXPECT_EQ(r.left(), 393);
    EXPECT_EQ(r.top(), 312);
    EXPECT_EQ(r.width(), 75);
    EXPECT_EQ(r.height(), 341 - 312); // 210 * 13 / 8 = 341.25
}

TEST(ControlIds, RepeatedIdsGetSuffixesInCreationOrder)
{
    QDialog window;
    auto* first = new QPushButton(&window);
    // The id becomes the object name. Repeats under the same window get "-2", "-3" in the order
    // their ids are set.
    setControlId(first, 1024);
    auto* second = new QPushButton(&window);
    setControlId(second, 1024);
    auto* third = new QPushButton(&window);
    setControlId(third, 1024);
    auto* other = new QPushButton(&window);
    setControlId(other, 1025);
    EXPECT_EQ(first->objectName(), "1024");
    EXPECT_EQ(second->objectName(), "1024-2");
    EXPECT_EQ(third->objectName(), "1024-3");
    EXPECT_EQ(other->objectName(), "1025");
    // A repeated id is found by its suffixed name.
    EXPECT_EQ(window.findChild<QPushButton*>("1024-2"), second);
}

TEST(TextDraw, TopLeftCornerIsTheGivenPoint)
{
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&image);
        QFont f("Liberation Sans");
        f.setPixelSize(20);
        p.setFont(f);
        p.setPen(Qt::black);
        drawTextTopLeft(p, QPointF(10, 20), "HHH");
    }
    // top is the first row with a dark pixel, and bottom is the last.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    // Capitals start a little below the text's top (the internal leading), never above it.
    EXPECT_GE(top, 20);
    EXPECT_LE(top, 26);
    EXPECT_LE(bottom, 20 + 24);
}

TEST(TextDraw, PointFontsAreSizedAt96Dpi)
{
    const struct {
        double points;
        int pixels;
    } cases[] = {{7, 9}, {9, 12}, {10, 13}, {12, 16}, {16, 21}, {0.1, 1}};
    for (const auto& c : cases) {
        const QFont font = pointFont("Segoe UI", c.points);
        EXPECT_EQ(font.pixelSize(), c.pixels) << c.points;
        EXPECT_EQ(font.family(), "Segoe UI");
    }
}

TEST(UiHooks, PointerPositionComesFromTheHookWhenItAnswers)
{
    RecordingUiHook hook;
    // While the hook holds a pointer, pointerPosition reports it. After reset, the real cursor
    // position is used.
    hook.pointer = QPoint(321, 123);
    EXPECT_EQ(pointerPosition(), QPoint(321, 123));
    hook.pointer.reset();
    EXPECT_EQ(pointerPosition(), QCursor::pos());
}

TEST(UiHooks, AnswersComeFromTheHookWithoutShowingAnything)
{
    RecordingUiHook hook;
    // Each ask takes the next queued answer of its kind. Once none is left, the answer is an empty
    // string, as for Cancel.
    hook.fileAnswers.push_back("/tmp/a.xml");
    hook.folderAnswers.push_back("");
    hook.messageAnswers.push_back(QMessageBox::No);
    EXPECT_EQ(askOpenFileName(nullptr, "Open"), "/tmp/a.xml");
    EXPECT_EQ(askOpenFileName(nullptr, "Open"), ""); // nothing queued: Cancel
    EXPECT_EQ(askExistingFolder(nullptr, "Folder"), "");
    EXPECT_EQ(askMessageBox(nullptr, QMessageBox::Question, "T", "Save?", QMessageBox::Yes | QMessageBox::No),
              QMessageBox::No);
    // The hook records each message box it answers, so the test can check the text that was asked.
    ASSERT_EQ(hook.messages.size(), 1u);
    EXPECT_EQ(hook.messages[0].text, "Save?");
    EXPECT_EQ(uiHook(), &hook);
}

TEST(UiHooks, HookIsRemovedWithItsScope)
{
    {
        RecordingUiHook hook;
        // Constructing the hook installs it, and destroying it leaves no hook installed.
        EXPECT_EQ(uiHook(), &hook);
    }
    EXPECT_EQ(uiHook(), nullptr);
}
