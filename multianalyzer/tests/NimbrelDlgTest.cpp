// Nimbrel's main window, offscreen: its controls, first state, recent lists, closing, video
// area, strip charts and hover help. Toasts and dialogs are answered through the test hook.
#include "multianalyzer/ui/CNimbrelDlg.h"

#include "foundation/CPersist.h"
#include "foundation/RecentCombo.h"
#include "multianalyzer/ui/CHorizontalScrollChart.h"
#include "multianalyzer/ui/UpDownArrows.h"
#include "multianalyzer/ui/WindowLabels.h"
#include "multianalyzer/tests/NimbrelTestSupport.h"
#include "platform/DialogUnits.h"
#include "platform/Profile.h"
#include "platform/TextDraw.h"
#include "platform/testing/WindowTestSupport.h"
#include "widgets/ButtonHoverProc.h"
#include "widgets/ViewArea.h"
#include "widgets/tests/WidgetTestSupport.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <tuple>

using namespace nimbrel::testing;

namespace {

// Builds a QRect from left, top, right and bottom edges, so the width is r - l and the height is b
// - t. For example, edges(614, 496, 630, 512) gives a 16 by 16 rectangle at (614, 496). Per Qt's
// rules, QRect::right() then comes out as r - 1.
QRect edges(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

} // namespace

// Checks the window's title and size, then looks up each control by its id and checks its exact
// class name and its placement on the dialog that the NimbrelWindow fixture provides.
TEST_F(NimbrelWindow, ControlTable)
{
    EXPECT_EQ(dialog->windowTitle(), "Nimbrel");
    EXPECT_EQ(dialog->size(), QSize(990, 585));

    struct Expected {
        QString id;
        const char* kind;
        QRect rect;
    };
    // The controls outside the six cascade rows. Some are given in dialog units through dluRect
    // and others in pixels through edges, so both kinds of placement are compared.
    std::vector<Expected> expected = {
        {"2", "QPushButton", platform::dluRect(384, 342, 50, 14)},
        {"1001", "QPushButton", platform::dluRect(306, 342, 18, 14)},
        {"1003", "QRadioButton", platform::dluRect(42, 306, 35, 10)},
        {"1004", "QRadioButton", platform::dluRect(78, 306, 32, 10)},
        {"1024", "QPushButton", edges(614, 496, 630, 512)},
        {"1025", "QPushButton", edges(634, 496, 650, 512)},
        {"1112", "QPushButton", edges(10, 514, 32, 535)},
        {"1114", "QPushButton", edges(220, 513, 242, 534)},
        {"1121", "QPushButton", edges(220, 492, 242, 513)},
        {"1122", "QPushButton", edges(420, 492, 442, 513)},
    };
    // The six cascade rows repeat every 90 pixels down, and each id family is its base plus the
    // row. For example, row 2 adds 1028 at edges(656, 235, 678, 256), from 55 + 180 and 76 + 180.
    for (int k = 0; k < 6; ++k) {
        const int y = 90 * k;
        const auto add = [&](int id, const char* kind, QRect rect) { expected.push_back({QString::number(id), kind, rect}); };
        add(1026 + k, "QPushButton", edges(656, 55 + y, 678, 76 + y));
        add(1038 + k, "QLineEdit", edges(850, 67 + y, 890, 90 + y));
        add(1044 + k, "UpDownArrows", edges(892, 67 + y, 902, 92 + y));
        add(1050 + k, "QPushButton", edges(960, 92 + y, 972, 104 + y));
        add(1056 + k, "QPushButton", edges(946, 92 + y, 958, 104 + y));
        add(1062 + k, "QPushButton", edges(932, 92 + y, 944, 104 + y));
        add(1068 + k, "QPushButton", edges(918, 92 + y, 930, 104 + y));
        add(1074 + k, "QPushButton", edges(904, 92 + y, 916, 104 + y));
        add(1086 + k, "QPushButton", edges(890, 92 + y, 902, 104 + y));
        add(1092 + k, "QPushButton", edges(652, 76 + y, 682, 96 + y));
        add(1098 + k, "QLineEdit", edges(914, 67 + y, 954, 90 + y));
        add(1104 + k, "UpDownArrows", edges(956, 67 + y, 966, 92 + y));
        add(1115 + k, "QPushButton", edges(966, 35 + y, 982, 51 + y));
    }
    // The ASSERT ends this test at the first id with no control, before a null widget is used. The
    // id streamed into each message names the failing control, and className must match exactly,
    // so a subclass does not pass.
    for (const Expected& e : expected) {
        QWidget* widget = control(*dialog, e.id);
        ASSERT_NE(widget, nullptr) << e.id.toStdString();
        EXPECT_STREQ(widget->metaObject()->className(), e.kind) << e.id.toStdString();
        EXPECT_TRUE(platform::testing::placedAt(widget, e.rect)) << e.id.toStdString();
    }

    // Combo boxes: the template's or the Part's top, left and width, their own field height.
    auto* source = control<QComboBox>(*dialog, "1000");
    ASSERT_NE(source, nullptr);
    // Only the top-left corner and the width follow the template. The height is left to the combo
    // box itself.
    EXPECT_EQ(source->geometry().topLeft(), platform::dluRect(6, 342, 292, 30).topLeft());
    EXPECT_EQ(source->width(), platform::dluX(292));
    for (int k = 0; k < 6; ++k) {
        auto* combo = control<QComboBox>(*dialog, QString::number(1032 + k));
        ASSERT_NE(combo, nullptr) << k;
        // Cascade combos start at x 684 and y 67 + 90k and are 161 pixels wide. The height must
        // equal the box's own sizeHint height rather than a fixed number.
        EXPECT_EQ(combo->geometry().topLeft(), QPoint(684, 67 + 90 * k));
        EXPECT_EQ(combo->width(), 161);
        EXPECT_EQ(combo->height(), combo->sizeHint().height());
    }

    // The video area.
    EXPECT_EQ(dialog->videoArea()->geometry(), QRect(10, 10, 640, 480));

    // Labels are at least as wide as their texts.
    ASSERT_NO_FATAL_FAILURE(platform::testing::expectLabels(
        *dialog, {{"Source"}, {"Save To File"}, {"Text Color"}, {"Frame by Frame (spacebar for next)"},
                  {"Data to Desktop"}, {"Segmentation"}}));
}

// Walks every QPushButton under the dialog, not only the bitmap ones, and requires that none is
// default or auto-default, so none of them answers Enter.
TEST_F(NimbrelWindow, BitmapButtonsAreNeverDefaultAndShowTheirImages)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
    }
    // Spot checks across the id families. The 1056 + 5, 1086 + 3 and 1115 + 2 cases pick rows
    // other than the first, so row 0 is not the only one covered.
    EXPECT_EQ(dialog->bitmapOf(1024), 130);
    EXPECT_EQ(dialog->bitmapOf(1025), 131);
    EXPECT_EQ(dialog->bitmapOf(1050), 135);
    EXPECT_EQ(dialog->bitmapOf(1056 + 5), 139);
    EXPECT_EQ(dialog->bitmapOf(1062), 136);
    EXPECT_EQ(dialog->bitmapOf(1068), 141);
    EXPECT_EQ(dialog->bitmapOf(1074), 140);
    EXPECT_EQ(dialog->bitmapOf(1086 + 3), 138);
    EXPECT_EQ(dialog->bitmapOf(1092), 142);
    EXPECT_EQ(dialog->bitmapOf(1115 + 2), 146);
    auto* blue = control<QPushButton>(*dialog, "1050");
    // The colour button carries no text. Pixel (6, 6) is near the middle of its 12 by 12 square,
    // so the sample falls on the fill and not on an edge.
    EXPECT_TRUE(blue->text().isEmpty());
    // The colour square shows the slot colour's display colour.
    const QImage square = grabImage(*blue);
    EXPECT_EQ(square.pixel(6, 6), qRgb(8, 82, 158));
}

// Checks the values a freshly built window shows and holds, both in its controls and in
// liveSettings, before any input.
TEST_F(NimbrelWindow, FirstStartState)
{
    // Slot k starts with colour index k, and slotColour must name the colours in this order, e.g.
    // slot 5 is "blue".
    const char* colours[6] = {"purple", "yellow", "magenta", "green", "red", "blue"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_TRUE(dialog->cascadeCombo(k)->currentText().isEmpty()) << k;
        EXPECT_EQ(dialog->cascadeCombo(k)->count(), 0) << k;
        EXPECT_EQ(dialog->neighboursEdit(k)->text(), "3") << k;
        EXPECT_EQ(dialog->scaleEdit(k)->text(), "1.05") << k;
        // Every row's on/off button starts with bitmap 132, the same bitmap as the four mode
        // buttons checked below.
        EXPECT_EQ(dialog->bitmapOf(1026 + k), 132) << k;
        const nimbrel::SlotSettings& slot = dialog->liveSettings().slot(k);
        EXPECT_FALSE(slot.enabled);
        EXPECT_EQ(slot.colourIndex, k);
        EXPECT_STREQ(nimbrel::slotColour(slot.colourIndex).name, colours[k]);
        EXPECT_DOUBLE_EQ(slot.scaleFactor, 1.05);
        EXPECT_EQ(slot.minNeighbours, 3);
        // Each cascade box is limited to 128 typed characters and uses Segoe UI, while the scale
        // edit uses a 12-pixel font.
        EXPECT_EQ(RecentCombo::typingLimit(dialog->cascadeCombo(k)), 128);
        EXPECT_EQ(dialog->cascadeCombo(k)->font().family(), "Segoe UI");
        EXPECT_EQ(dialog->scaleEdit(k)->font().pixelSize(), 12);
    }
    for (int id : {1112, 1114, 1121, 1122})
        EXPECT_EQ(dialog->bitmapOf(id), 132) << id;
    EXPECT_TRUE(control<QRadioButton>(*dialog, "1003")->isChecked());
    EXPECT_FALSE(control<QRadioButton>(*dialog, "1004")->isChecked());
    const nimbrel::LiveSettings& live = dialog->liveSettings();
    EXPECT_TRUE(live.white);
    // Every run flag except white starts off.
    EXPECT_FALSE(live.running || live.recorder || live.frameByFrame || live.dataToDesktop || live.segmentation);
    EXPECT_DOUBLE_EQ(live.binaryThreshold, 40.0);
    EXPECT_DOUBLE_EQ(live.binarySetTo, 255.0);
    EXPECT_DOUBLE_EQ(live.peaksThreshold, 0.4);
    EXPECT_DOUBLE_EQ(live.peaksSetTo, 1.0);
    // The stats timer has a 5000 ms interval and is already running right after construction.
    EXPECT_EQ(dialog->statsTimer()->interval(), 5000);
    EXPECT_TRUE(dialog->statsTimer()->isActive());

    // Typing stops at 128 characters in a cascade box; the source box takes any length.
    QTest::keyClicks(dialog->cascadeCombo(1)->lineEdit(), QString(130, 'c'));
    EXPECT_EQ(dialog->cascadeCombo(1)->currentText().size(), 128);
    QTest::keyClicks(dialog->sourceCombo()->lineEdit(), QString(300, 's'));
    EXPECT_EQ(dialog->sourceCombo()->currentText().size(), 300);

    // Clicking 1004 clears white and clicking 1003 sets it again, so the pair drives the setting
    // in both directions.
    control<QRadioButton>(*dialog, "1004")->click();
    EXPECT_FALSE(dialog->liveSettings().white);
    control<QRadioButton>(*dialog, "1003")->click();
    EXPECT_TRUE(dialog->liveSettings().white);
}

// Runs without the fixture because the stored lists must exist before the dialog is constructed
// and reads them.
TEST(NimbrelRecentLists, StoredEntriesFillTheBoxes)
{
    // Clears stored lists first, so entries saved by earlier tests do not show up here.
    clearRecentLists();
    {
        CPersist cascades("CNimbrelDlg_Cascade", PersistShapes::Nimbrel);
        for (const char* c : {"/c/zeta.xml", "/c/alpha.xml", "/c/mid.xml"})
            cascades.AddItem(c);
        ASSERT_TRUE(cascades.Save());
        CPersist sources("CNimbrelDlg_Source", PersistShapes::Nimbrel);
        for (const char* s : {"/v/b.avi", "/v/C.avi", "/v/a.avi"})
            sources.AddItem(s);
        ASSERT_TRUE(sources.Save());
    }
    CNimbrelDlg dialog;
    for (int k = 0; k < 6; ++k) {
        // Cascade entries keep their stored order (zeta, alpha, mid) in all six boxes.
        EXPECT_EQ(items(*dialog.cascadeCombo(k)), (QStringList{"/c/zeta.xml", "/c/alpha.xml", "/c/mid.xml"})) << k;
        // Filling the list does not select an entry, so each box's text stays empty.
        EXPECT_TRUE(dialog.cascadeCombo(k)->currentText().isEmpty());
    }
    // Source entries come back sorted ignoring case: "/v/C.avi" falls after "/v/b.avi", although
    // 'C' is below 'a' in plain character order.
    EXPECT_EQ(items(*dialog.sourceCombo()), (QStringList{"/v/a.avi", "/v/b.avi", "/v/C.avi"}));
    EXPECT_TRUE(dialog.sourceCombo()->currentText().isEmpty());
}

namespace {

// The four ways of closing the window tried by ClosingRoutes.
enum class CloseRoute { Done, Esc, EnterInCascadeCombo, CloseBox };

class ClosingRoutes : public NimbrelWindow, public ::testing::WithParamInterface<CloseRoute> {};

// Gives each parameter a readable test name. CloseBox leaves the switch and reaches the final
// return, as any value outside the enum would.
std::string routeName(const ::testing::TestParamInfo<CloseRoute>& info)
{
    switch (info.param) {
    case CloseRoute::Done:
        return "Done";
    case CloseRoute::Esc:
        return "Esc";
    case CloseRoute::EnterInCascadeCombo:
        return "EnterInCascadeCombo";
    case CloseRoute::CloseBox:
        break;
    }
    return "CloseBox";
}

} // namespace

// Whichever route closes the window, both recent lists must be written to the profile with the
// entries added during this run.
TEST_P(ClosingRoutes, EveryRouteStoresBothLists)
{
    // Entries added during this run: a cascade by its lookup, a source by its lookup.
    hook.fileAnswers = {"/cascades/one.xml", "/videos/clip.avi"};
    control<QPushButton>(*dialog, "1092")->click();
    control<QPushButton>(*dialog, "1001")->click();
    // The ASSERT makes sure the lookup really filled row 0 before the close is tried.
    ASSERT_EQ(dialog->cascadeCombo(0)->currentText(), "/cascades/one.xml");

    switch (GetParam()) {
    case CloseRoute::Done:
        control<QPushButton>(*dialog, "2")->click();
        break;
    case CloseRoute::Esc:
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        break;
    // Return in a cascade box's edit closes the window, and the typed "/typed.xml" is neither
    // added to the box nor stored, as the blob check below shows.
    case CloseRoute::EnterInCascadeCombo: {
        QComboBox* combo = dialog->cascadeCombo(2);
        combo->setFocus();
        QTest::keyClicks(combo->lineEdit(), "/typed.xml");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(combo->count(), 0); // nothing inserted
        break;
    }
    case CloseRoute::CloseBox:
        // close() returning true means the close was accepted rather than ignored.
        EXPECT_TRUE(dialog->close());
        break;
    }
    EXPECT_FALSE(dialog->isVisible());

    platform::ProfileStore profile;
    const QByteArray cascades = profile.readBinary("CNimbrelDlg_Cascade", "Data").value_or(QByteArray());
    const QByteArray sources = profile.readBinary("CNimbrelDlg_Source", "Data").value_or(QByteArray());
    // Each blob is exactly 4096 bytes whatever the number of entries.
    ASSERT_EQ(cascades.size(), 4096);
    ASSERT_EQ(sources.size(), 4096);
    EXPECT_EQ(CPersist::entriesFromBlob(cascades, PersistShapes::Nimbrel), QStringList{"/cascades/one.xml"});
    EXPECT_EQ(CPersist::entriesFromBlob(sources, PersistShapes::Nimbrel), QStringList{"/videos/clip.avi"});
    // Slot 0 holds the text as UTF-16LE, then zeros; slot 1 is empty.
    const QString first = "/cascades/one.xml";
    // "/cascades/one.xml" is 17 units, so 34 bytes of UTF-16 open slot 0. The other 478 bytes of
    // that 512-byte slot are zero, and so are the next 512 bytes.
    EXPECT_EQ(cascades.left(first.size() * 2), QByteArray(reinterpret_cast<const char*>(first.utf16()), first.size() * 2));
    EXPECT_EQ(cascades.mid(first.size() * 2, 512 - first.size() * 2), QByteArray(512 - first.size() * 2, '\0'));
    EXPECT_EQ(cascades.mid(512, 512), QByteArray(512, '\0'));
}

// Runs the test once per route, named by routeName, e.g.
// Routes/ClosingRoutes.EveryRouteStoresBothLists/Esc.
INSTANTIATE_TEST_SUITE_P(Routes, ClosingRoutes,
                         ::testing::Values(CloseRoute::Done, CloseRoute::Esc, CloseRoute::EnterInCascadeCombo,
                                           CloseRoute::CloseBox),
                         routeName);

// A path longer than an entry is used whole for this run and never stored, cut or otherwise;
// one of 127 units is stored.
TEST_F(NimbrelWindow, LongPathsAreUsedWholeButNotRemembered)
{
    // The long paths are 200 units each, and fitting is 1 + 126 = 127 units. The answers go in
    // order to the cascade lookup, the source lookup and a second source lookup.
    const QString longSource = "/" + QString(199, 's');
    const QString longCascade = "/" + QString(199, 'c');
    const QString fitting = "/" + QString(126, 'f');
    hook.fileAnswers = {longCascade, longSource, fitting};
    control<QPushButton>(*dialog, "1092")->click();
    control<QPushButton>(*dialog, "1001")->click();
    EXPECT_EQ(dialog->cascadeCombo(0)->currentText(), longCascade);
    EXPECT_EQ(dialog->sourceCombo()->currentText(), longSource);
    // The long source stays in the box's own list for this run even though it will not be stored.
    EXPECT_EQ(items(*dialog->sourceCombo()), QStringList{longSource}); // for this run only
    // A second source lookup takes the 127-unit path, which does fit an entry.
    control<QPushButton>(*dialog, "1001")->click();

    control<QPushButton>(*dialog, "2")->click();
    platform::ProfileStore profile;
    const QByteArray sources = profile.readBinary("CNimbrelDlg_Source", "Data").value_or(QByteArray());
    const QByteArray cascades = profile.readBinary("CNimbrelDlg_Cascade", "Data").value_or(QByteArray());
    // Only the 127-unit source is stored; the 200-unit one is dropped, not shortened. The cascade
    // blob is still written at 4096 bytes, all zero, because its only entry was too long.
    EXPECT_EQ(CPersist::entriesFromBlob(sources, PersistShapes::Nimbrel), QStringList{fitting});
    EXPECT_EQ(cascades, QByteArray(4096, '\0'));
}

// Many frames handed over from another thread must end in one repaint that shows the last frame.
TEST_F(NimbrelWindow, VideoAreaShowsTheLastOfManyFramesWithOneRepaint)
{
    CViewArea* video = dialog->videoArea();
    PaintCounter paints(video);
    // Handed over while this thread is busy joining: the frames pile up behind one repaint.
    std::thread worker([video] {
        for (int i = 0; i < 200; ++i) {
            // Blue, green, red and a fourth byte of 0, as the run's frames are.
            cv::Mat frame(480, 640, CV_8UC4, cv::Scalar(i % 2 ? 10 : 200, 100, i, 0));
            video->presentFrame(frame);
        }
    });
    worker.join();
    // After the wait, one more round of event processing must still leave the count at 1, so no
    // second repaint was queued.
    VORANDEL_WAIT_UNTIL(paints.count == 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 1);

    const QImage window = grabImage(*dialog);
    // (11, 11) is just inside the area's top-left corner and (649, 489) is its last pixel. (651,
    // 300) lies to the right of the area, so the frame must not be drawn past it.
    EXPECT_EQ(window.pixel(11, 11), qRgb(199, 100, 10));
    EXPECT_EQ(window.pixel(649, 489), qRgb(199, 100, 10));
    EXPECT_NE(window.pixel(651, 300), qRgb(199, 100, 10));
}

// Strip charts must be painted in their own places, with labels drawn over them.
TEST_F(NimbrelWindow, StripChartsArePaintedAtTheirPlacesUnderTheLabels)
{
    const QImage before = grabImage(*dialog);
    // A chart that was never reset leaves the window's background.
    EXPECT_EQ(before.pixel(700, 40), before.pixel(5, 540));

    // Each chart is reset with its slot's display colour, then fed five values of 1.25 from a
    // separate thread.
    for (int k = 0; k < 6; ++k)
        dialog->stripChart(k)->Reset(nimbrel::slotColour(k).display);
    std::thread worker([this] {
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < 6; ++k)
                dialog->stripChart(k)->AddValue(1.25);
    });
    worker.join();
    // Waits until a chart pixel differs from the first grab, showing the charts have repainted.
    VORANDEL_WAIT_UNTIL(grabImage(*dialog).pixel(711, 36) != before.pixel(711, 36));

    const QImage window = grabImage(*dialog);
    // Chart tops per row: the first gap is 93 pixels and the rest are 90.
    const int chartTop[6] = {21, 114, 204, 294, 384, 474};
    for (int k = 0; k < 6; ++k) {
        const nimbrel::ColorRef colour = nimbrel::slotColour(k).display;
        // The first value's dot at (671, top + 15): 1.25 on a 30-pixel chart of 0 to 2.5.
        EXPECT_EQ(window.pixel(671, chartTop[k] + 15), qRgb(nimbrel::redOf(colour), nimbrel::greenOf(colour),
                                                            nimbrel::blueOf(colour)))
            << k;
        // Ten rows below the top, away from the dot, the chart stays white. Two rows above the top
        // lies its border colour. The later dark-pixel count shows row 1's label painted over that
        // chart.
        EXPECT_EQ(window.pixel(800, chartTop[k] + 5), qRgb(255, 255, 255)) << k;
        EXPECT_EQ(window.pixel(800, chartTop[k] - 2), CHorizontalScrollChart::kBorderColour) << k;
    }
    // Row 1's "Cascade" label at (684, 145) is drawn over the chart's lowest rows.
    EXPECT_GT(platform::testing::darkPixels(window, QRect(684, 145, 36, 10), kDarkGrey), 15);
}

// windowLabels must hold exactly these 24 labels: six row headings plus three labels for each of
// the six rows.
TEST(NimbrelWindowLabels, EveryLabelWithItsTextAndPlace)
{
    std::vector<nimbrel::WindowLabel> expected = {
        {"Cascade One Confidence Level", {660, 7}},    {"Cascade Two Confidence Level", {660, 100}},
        {"Cascade Three Confidence Level", {660, 190}}, {"Cascade Four Confidence Level", {660, 280}},
        {"Cascade Five Confidence Level", {660, 370}},  {"Cascade Six Confidence Level", {660, 460}},
    };
    for (int k = 0; k < 6; ++k) {
        expected.push_back({"Cascade", {684, 55 + 90 * k}});
        expected.push_back({"Scale Factor", {850, 55 + 90 * k}});
        expected.push_back({"Neighbors", {913, 55 + 90 * k}});
    }
    // "text at x,y", in the order of their places: the order of painting does not matter.
    const auto described = [](const std::vector<nimbrel::WindowLabel>& labels) {
        // Tuples sort by y, then x, then text, so two labels at one place still come out in a
        // fixed order.
        std::vector<std::tuple<int, int, std::string>> places;
        for (const nimbrel::WindowLabel& l : labels)
            places.emplace_back(l.topLeft.y(), l.topLeft.x(), l.text.toStdString());
        std::sort(places.begin(), places.end());
        std::vector<std::string> out;
        for (const auto& [y, x, text] : places)
            out.push_back(text + " at " + std::to_string(x) + "," + std::to_string(y));
        return out;
    };
    // Sorted lists are compared, so the order of painting is ignored, but a missing, extra or
    // duplicated label still fails.
    EXPECT_EQ(described(nimbrel::windowLabels()), described(expected));
}

// Every listed label must leave ink in its box, more than three dark pixels per character.
TEST_F(NimbrelWindow, EveryLabelIsPaintedAtItsPlace)
{
    const QImage window = grabImage(*dialog);
    // The box size comes from the metrics of 7-point Segoe UI built through pointFont.
    const QFontMetrics metrics(platform::pointFont(QStringLiteral("Segoe UI"), 7));
    for (const nimbrel::WindowLabel& label : nimbrel::windowLabels()) {
        // The ink of the text's letters lies within its width and the font's height.
        const QRect box(label.topLeft, QSize(metrics.horizontalAdvance(label.text), metrics.height()));
        EXPECT_GT(platform::testing::darkPixels(window, box, kDarkGrey), 3 * label.text.size())
            << label.text.toStdString();
    }
}

// Each bitmap button's hover help must show the right text at the right width.
TEST_F(NimbrelWindow, HoverHelpOfTheBitmapButtons)
{
    ButtonHoverProc* hover = dialog->hoverHelp();
    ASSERT_NE(hover, nullptr);
    // The tracker's hover time is 1000 ms. The test calls restNow after each move rather than
    // sleeping that long.
    EXPECT_EQ(hover->tracker().hoverTimeMs(), 1000);
    struct Help {
        int id;
        const char* text;
        int width;
    };
    // Each expected text comes with its tooltip width, e.g. 130 pixels for both start and stop.
    std::vector<Help> helps = {{1024, "Start the Nimbrel", 130}, {1025, "Stop the Nimbrel", 130}};
    for (int k = 0; k < 6; ++k) {
        helps.push_back({1026 + k, "Turn this cascade on/off", 110});
        helps.push_back({1050 + k, "Change cascade color to blue", 126});
        helps.push_back({1056 + k, "Change cascade color to red", 120});
        helps.push_back({1062 + k, "Change cascade color to green", 130});
        helps.push_back({1068 + k, "Change cascade color to magenta", 144});
        helps.push_back({1074 + k, "Change cascade color to yellow", 134});
        helps.push_back({1086 + k, "Change cascade color to purple", 134});
        helps.push_back({1092 + k, "Lookup a cascade", 80});
        helps.push_back({1115 + k, "Current Stats", 60});
    }
    // The pointer goes back to (300, 300) on the dialog between buttons, so it leaves one button
    // before the next is entered.
    QTest::mouseMove(dialog.get(), QPoint(300, 300));
    for (const Help& h : helps) {
        QWidget* button = control(*dialog, QString::number(h.id));
        // (4, 4) is in the button's own coordinates, inside even the smallest 12 by 12 buttons.
        // The ASSERT ends the test if no tooltip appears, before its text is read.
        QTest::mouseMove(button, QPoint(4, 4));
        hover->tracker().restNow();
        ASSERT_NE(hover->tooltip(), nullptr) << h.id;
        EXPECT_EQ(hover->tooltip()->text(), h.text) << h.id;
        EXPECT_EQ(hover->tooltip()->width(), h.width) << h.id;
        QTest::mouseMove(dialog.get(), QPoint(300, 300));
    }
    // The mode buttons show no help.
    for (int id : {1112, 1114, 1121, 1122}) {
        QTest::mouseMove(control(*dialog, QString::number(id)), QPoint(4, 4));
        hover->tracker().restNow();
        // The four mode buttons give no tooltip at all after the same move and rest.
        EXPECT_EQ(hover->tooltip(), nullptr) << id;
        QTest::mouseMove(dialog.get(), QPoint(300, 300));
    }
}
