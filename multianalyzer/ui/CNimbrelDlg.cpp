/*
 * Builds and drives the Nimbrel main window. The constructor lays out the video area, the fixed
 * controls, six slot rows of run-time controls and six strip charts, then fills the recent lists
 * and starts the statistics timer. The run controller reports back through WindowSink without
 * waiting: frames go to the view area, overlay lines to a hand-over that keeps only the newest,
 * and notices to a queue. The settings the run reads sit in liveSettings as atomics, which the
 * button and edit handlers change. Closing goes through done, which saves the recent lists, shuts
 * the runs down and deletes the extra windows; the destructor asks for the shutdown again through
 * the notice queue.
 */
#include "multianalyzer/ui/CNimbrelDlg.h"

#include "foundation/CPersist.h"
#include "foundation/RecentCombo.h"
#include "foundation/Toast.h"
#include "multianalyzer/core/SlotValues.h"
#include "multianalyzer/ui/CDisplayOnDesktop.h"
#include "multianalyzer/ui/CHorizontalScrollChart.h"
#include "multianalyzer/ui/CPerformance.h"
#include "multianalyzer/ui/CSegmentationControl.h"
#include "multianalyzer/ui/CShowStats.h"
#include "multianalyzer/ui/SlotColours.h"
#include "multianalyzer/ui/UpDownArrows.h"
#include "multianalyzer/ui/WindowLabels.h"
#include "platform/ControlIds.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "platform/TextDraw.h"
#include "platform/UiHooks.h"
#include "widgets/ButtonHoverProc.h"
#include "widgets/PictureHandOver.h"
#include "widgets/ViewArea.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using nimbrel::kSlotCount;

// The images live in this static library; they must be registered before the first use.
static void registerNimbrelImages() { Q_INIT_RESOURCE(nimbrel); }

namespace {

// Resource numbers of the button images, which bitmap() loads as :/nimbrel/<n>.png.
constexpr int kBitmapStart = 130, kBitmapStop = 131, kBitmapOff = 132, kBitmapOn = 133;
constexpr int kBitmapFolder = 142, kBitmapStats = 146;
constexpr int kHoverTimeMs = 1000;
constexpr int kRowStep = 90; // slot k's controls lie 90 k pixels below slot 0's
constexpr int kCascadeTextLimit = 128;
const QString kControlFont = QStringLiteral("Segoe UI");

// Control identifiers. A slot's control has the first id plus the slot number, so slot 2's toggle
// is 1026 + 2 = 1028.
constexpr int kStartId = 1024, kStopId = 1025, kFirstToggleId = 1026, kFirstCascadeId = 1032;
constexpr int kFirstScaleEditId = 1038, kFirstScaleSpinId = 1044, kFirstFolderId = 1092;
constexpr int kFirstNeighboursEditId = 1098, kFirstNeighboursSpinId = 1104;
constexpr int kRecorderId = 1112, kFrameByFrameId = 1114, kFirstStatsId = 1115;
constexpr int kDataToDesktopId = 1121, kSegmentationId = 1122;

// The strip charts: slot k's lies above its row (the rows are not evenly spaced at the top).
constexpr int kChartTop[kSlotCount] = {21, 114, 204, 294, 384, 474};
// With these values, slot 0's chart is 660, 21, 290, 30, and its backing image covers 658, 19 up
// to 964, 55.
constexpr int kChartLeft = 660, kChartWidth = 290, kChartHeight = 30;
constexpr float kChartMinimum = 0.0f, kChartMaximum = 2.5f;

// A rectangle given by its edges, as the window's run-time controls are.
QRect edges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

// The resource must be registered before the first call; the constructor does that before it loads
// the window icon.
QIcon bitmap(int id) { return QIcon(QStringLiteral(":/nimbrel/%1.png").arg(id)); }

// The colour buttons in the order they are made: blue, red, green, magenta, yellow, purple.
struct ColourButtons {
    // These fields hold the index into the slot colour table, the left edge shared by that
    // colour's buttons, the tooltip text and the tooltip width.
    int colourIndex;
    int left;
    const char* help;
    int tipWidth;
};
// The entries run right to left, 14 pixels apart, so the rightmost buttons are made first.
constexpr ColourButtons kColourButtons[] = {
    {5, 960, "Change cascade color to blue", 126},   {4, 946, "Change cascade color to red", 120},
    {3, 932, "Change cascade color to green", 130},  {2, 918, "Change cascade color to magenta", 144},
    {1, 904, "Change cascade color to yellow", 134}, {0, 890, "Change cascade color to purple", 134},
};

} // namespace

// Everything goes to the window by a queued call or a latest-kept hand-over: nothing waits.
class CNimbrelDlg::WindowSink : public nimbrel::RunSink {
public:
    explicit WindowSink(CNimbrelDlg& window) : m_window(window) {}
    void showFrame(const cv::Mat& bgra) override { m_window.runFrame(bgra); }
    void showOverlayLines(const nimbrel::OverlayLines& lines) override { m_window.runOverlayLines(lines); }
    void notice(const nimbrel::RunNotice& notice) override
    {
        // An OpenCV error also goes to the program log with its message, in addition to the toast
        // every notice gets.
        if (notice.kind == nimbrel::RunNotice::Kind::OpenCvError)
            qCDebug(platform::programLog()) << "Nimbrel run ended on an OpenCV error:" << notice.openCvMessage;
        // The last argument marks a recording failure, which showRunNotice uses to turn the
        // recorder off.
        m_window.runNotice(nimbrel::noticeText(notice), nimbrel::noticeDurationMs(notice),
                           notice.kind == nimbrel::RunNotice::Kind::CannotRecord);
    }

private:
    CNimbrelDlg& m_window;
};

// m_runs is handed *m_sink, so m_sink must precede it in the member declarations, since they set
// the order of initialisation. m_overlayLines keeps only the newest lines and hands them on
// through deliverOverlayLines.
CNimbrelDlg::CNimbrelDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_overlayLines(this, {.handOn = [this] { deliverOverlayLines(); }}),
      m_notices(this, "Nimbrel run:", 2.0),
      m_sink(std::make_unique<WindowSink>(*this)),
      m_runs(std::make_unique<nimbrel::MultiCascadeController>(*m_sink))
{
    // This must come before any bitmap() call, including the window icon two lines below.
    registerNimbrelImages();
    setWindowTitle(QStringLiteral("Nimbrel"));
    setWindowIcon(bitmap(128));
    resize(kClientWidth, kClientHeight);

    m_video = new CViewArea(QSize(640, 480), this);
    m_video->move(10, 10);

    createTemplateControls();
    createRunTimeControls();
    // createStripCharts hands the charts to the controller, so it has to run before anything can
    // start a run.
    createStripCharts();
    // fillRecentLists uses the cascade boxes that createRunTimeControls made, so it runs after it.
    fillRecentLists();

    m_statsTimer = new QTimer(this);
    m_statsTimer->setInterval(kStatsTimerMs);
    connect(m_statsTimer, &QTimer::timeout, this, &CNimbrelDlg::OnStatsTimer);
    m_statsTimer->start();

    // The filter is application-wide, so the space bar reaches eventFilter whichever widget has
    // focus.
    qApp->installEventFilter(this);
}

CNimbrelDlg::~CNimbrelDlg()
{
    // The slot edits outlive this destructor, and a focused one says editingFinished as it goes.
    platform::disconnectChildrenFrom(this);
    // The filter is removed early so that no key reaches eventFilter while the members are being
    // destroyed.
    qApp->removeEventFilter(this);
    // At once when a close has ended the run already.
    m_notices.close([this] { m_runs->shutdown(); });
    closeWindows();
}

void CNimbrelDlg::createTemplateControls()
{
    // Done calls reject, which ends the dialog through done.
    connect(platform::makeButton(this, 2, QStringLiteral("Done"), platform::dluRect(384, 342, 50, 14)),
            &QPushButton::clicked, this, &QDialog::reject);
    m_sourceCombo = platform::makeCombo(this, 1000, platform::dluRect(6, 342, 292, 30));
    connect(platform::makeButton(this, 1001, QStringLiteral("..."), platform::dluRect(306, 342, 18, 14)),
            &QPushButton::clicked, this, &CNimbrelDlg::OnFindSource);
    platform::makeLabel(this, QStringLiteral("Source"), platform::dluRect(6, 330, 23, 8));
    platform::makeLabel(this, QStringLiteral("Save To File"), platform::dluRect(22, 319, 40, 8));
    QRadioButton* white = platform::makeRadioButton(this, 1003, QStringLiteral("White"), platform::dluRect(42, 306, 35, 10));
    platform::makeRadioButton(this, 1004, QStringLiteral("Black"), platform::dluRect(78, 306, 32, 10));
    platform::makeLabel(this, QStringLiteral("Text Color"), platform::dluRect(6, 306, 34, 8));
    platform::makeLabel(this, QStringLiteral("Frame by Frame (spacebar for next)"), platform::dluRect(162, 318, 118, 8));
    platform::makeLabel(this, QStringLiteral("Data to Desktop"), platform::dluRect(162, 306, 53, 8));
    platform::makeLabel(this, QStringLiteral("Segmentation"), platform::dluRect(296, 306, 45, 8));

    // White is the starting text colour. Its toggled handler writes the live setting, and Black
    // needs no handler because checking Black unchecks White.
    white->setChecked(true);
    connect(white, &QRadioButton::toggled, this, [this](bool checked) { liveSettings().white = checked; });
}

QPushButton* CNimbrelDlg::makeBitmapButton(int id, const QRect& rect, int bitmapId, bool tabStop)
{
    QPushButton* button = platform::makeImageButton(this, id, bitmap(bitmapId), rect, tabStop);
    // The two maps let setBitmap find a button by id and let bitmapOf report which image a button
    // shows now.
    m_bitmapButtons.insert(id, button);
    m_bitmaps.insert(id, bitmapId);
    return button;
}

void CNimbrelDlg::setBitmap(int buttonId, int bitmapId)
{
    // An id that was never made gives a null button, and the call does nothing.
    if (QPushButton* button = m_bitmapButtons.value(buttonId)) {
        button->setIcon(bitmap(bitmapId));
        m_bitmaps.insert(buttonId, bitmapId);
    }
}

// Gives 0 for an id that was never made.
int CNimbrelDlg::bitmapOf(int buttonId) const { return m_bitmaps.value(buttonId, 0); }

void CNimbrelDlg::createRunTimeControls()
{
    // Made in this order, which is also the order the Tab key follows.
    m_hover = new ButtonHoverProc(kHoverTimeMs, this);
    // Registers the hover tip and returns the same button, so creating the button, adding its tip
    // and connecting it fit in one expression.
    const auto hover = [this](QPushButton* button, const char* help, int width) {
        m_hover->watch(button, QString::fromLatin1(help), width);
        return button;
    };

    connect(hover(makeBitmapButton(kStartId, edges(614, 496, 630, 512), kBitmapStart), "Start the Nimbrel", 130),
            &QPushButton::clicked, this, &CNimbrelDlg::OnStartAnalyzer);
    connect(hover(makeBitmapButton(kStopId, edges(634, 496, 650, 512), kBitmapStop), "Stop the Nimbrel", 130),
            &QPushButton::clicked, this, &CNimbrelDlg::OnStopAnalyzer);
    for (int k = 0; k < kSlotCount; ++k) {
        const int y = kRowStep * k;
        m_rows[k].toggle = hover(makeBitmapButton(kFirstToggleId + k, edges(656, 55 + y, 678, 76 + y), kBitmapOff),
                                 "Turn this cascade on/off", 110);
        connect(m_rows[k].toggle, &QPushButton::clicked, this, [this, k] { OnToggleSlot(k); });
    }

    const QFont controlFont = platform::pointFont(kControlFont, 9);
    for (int k = 0; k < kSlotCount; ++k) {
        const int y = kRowStep * k;
        QComboBox* combo = platform::makeCombo(this, kFirstCascadeId + k, edges(684, 67 + y, 845, 77 + y));
        combo->setFont(controlFont);
        // The combo keeps its position and width but takes its natural height, since the rectangle
        // from edges is only 10 pixels tall.
        combo->setGeometry(QRect(combo->pos(), QSize(combo->width(), combo->sizeHint().height())));
        m_rows[k].cascade = combo;
    }
    for (int k = 0; k < kSlotCount; ++k) {
        const int y = kRowStep * k;
        SlotRow& row = m_rows[k];
        row.neighbours = platform::makeEdit(this, kFirstNeighboursEditId + k, edges(914, 67 + y, 954, 90 + y));
        row.neighboursSpin = new UpDownArrows(this, edges(956, 67 + y, 966, 92 + y));
        platform::setControlId(row.neighboursSpin, kFirstNeighboursSpinId + k, this);
    }
    for (int k = 0; k < kSlotCount; ++k) {
        const int y = kRowStep * k;
        SlotRow& row = m_rows[k];
        row.scale = platform::makeEdit(this, kFirstScaleEditId + k, edges(850, 67 + y, 890, 90 + y));
        // Unlike the neighbours arrows, which keep the default options, the scale arrows are a tab
        // stop but take no arrow keys.
        row.scaleSpin = new UpDownArrows(this, edges(892, 67 + y, 902, 92 + y), {.arrowKeys = false, .tabStop = true});
        platform::setControlId(row.scaleSpin, kFirstScaleSpinId + k, this);
    }
    for (int k = 0; k < kSlotCount; ++k) {
        SlotRow& row = m_rows[k];
        for (QLineEdit* edit : {row.neighbours, row.scale}) {
            edit->setFont(controlFont);
            edit->setFocusPolicy(Qt::ClickFocus); // the edits are no tab stops
        }
        // The edits and the live settings start from the same values, 3 neighbours and a scale of
        // 1.05, so the first arrow step works from what the run uses.
        row.neighbours->setText(QStringLiteral("3"));
        row.scale->setText(QStringLiteral("1.05"));
        liveSettings().slot(k).minNeighbours = 3;
        liveSettings().slot(k).scaleFactor = 1.05;
        // The change comes from UpDownArrows: -1 for the up arrow and +1 for the down arrow.
        connect(row.scaleSpin, &UpDownArrows::deltaPos, this, [this, k](int change) { OnDeltaposScaleFactor(k, change); });
        connect(row.neighboursSpin, &UpDownArrows::deltaPos, this,
                [this, k](int change) { OnDeltaposNeighbors(k, change); });
        // editingFinished comes on Enter or on loss of focus; the typed text is passed through
        // typedScaleFactor, and applyStep writes the result back only when it reports a change.
        connect(row.scale, &QLineEdit::editingFinished, this, [this, k] { onScaleTyped(k); });
        connect(row.neighbours, &QLineEdit::editingFinished, this, [this, k] { onNeighboursTyped(k); });
    }

    // Colours form the outer loop and slots the inner one, so all six buttons of one colour are
    // made before any of the next, which fixes their tab order.
    for (const ColourButtons& group : kColourButtons) {
        const nimbrel::SlotColour& colour = nimbrel::slotColour(group.colourIndex);
        for (int k = 0; k < kSlotCount; ++k) {
            const int y = kRowStep * k;
            QPushButton* button = makeBitmapButton(colour.firstButton + k,
                                                   edges(group.left, 92 + y, group.left + 12, 104 + y), colour.bitmap);
            hover(button, group.help, group.tipWidth);
            // Both the slot and the colour index are captured by value, so each button keeps its
            // own pair.
            connect(button, &QPushButton::clicked, this, [this, k, index = group.colourIndex] { OnColor(k, index); });
        }
    }
    for (int k = 0; k < kSlotCount; ++k) {
        const int y = kRowStep * k;
        QPushButton* folder = makeBitmapButton(kFirstFolderId + k, edges(652, 76 + y, 682, 96 + y), kBitmapFolder);
        connect(hover(folder, "Lookup a cascade", 80), &QPushButton::clicked, this, [this, k] { OnFindCascade(k); });
    }

    connect(makeBitmapButton(kRecorderId, edges(10, 514, 32, 535), kBitmapOff), &QPushButton::clicked, this,
            &CNimbrelDlg::OnToggleRecorder);
    connect(makeBitmapButton(kFrameByFrameId, edges(220, 513, 242, 534), kBitmapOff), &QPushButton::clicked, this,
            &CNimbrelDlg::OnToggleFrameByFrame);
    connect(makeBitmapButton(kDataToDesktopId, edges(220, 492, 242, 513), kBitmapOff), &QPushButton::clicked, this,
            &CNimbrelDlg::OnToggleDataToDesktop);
    connect(makeBitmapButton(kSegmentationId, edges(420, 492, 442, 513), kBitmapOff), &QPushButton::clicked, this,
            &CNimbrelDlg::OnToggleSegmentation);

    for (int k = 0; k < kSlotCount; ++k) {
        const int y = kRowStep * k;
        QPushButton* stats = makeBitmapButton(kFirstStatsId + k, edges(966, 35 + y, 982, 51 + y), kBitmapStats);
        connect(hover(stats, "Current Stats", 60), &QPushButton::clicked, this, [this, k] { OnShowStats(k); });
    }
}

void CNimbrelDlg::createStripCharts()
{
    // One gate serves all six charts: a change notice from any chart asks it for a repaint, on
    // whichever thread made the change.
    m_chartRepaint = std::make_unique<pictureHandOver::RepaintGate>(this);
    for (int k = 0; k < kSlotCount; ++k) {
        m_rows[k].chart = std::make_unique<CHorizontalScrollChart>(
            QRect(kChartLeft, kChartTop[k], kChartWidth, kChartHeight), kChartMinimum, kChartMaximum,
            nimbrel::slotColour(k).display, [gate = m_chartRepaint.get()] { gate->request(); });
    }
    // The runs plot into them; they live as long as the window.
    std::array<nimbrel::ValueChart*, kSlotCount> charts{};
    for (int k = 0; k < kSlotCount; ++k)
        charts[std::size_t(k)] = m_rows[k].chart.get();
    m_runs->setCharts(charts);
}

void CNimbrelDlg::fillRecentLists()
{
    // One cascade list serves the six cascade boxes; each lists its entries oldest first.
    auto cascades = std::make_shared<CPersist>(QStringLiteral("CNimbrelDlg_Cascade"), PersistShapes::Nimbrel);
    // All six rows share one CPersist, so a path added from any slot enters the one list they all
    // save.
    for (SlotRow& row : m_rows) {
        row.recent = new RecentCombo(row.cascade, cascades, {.textLimit = kCascadeTextLimit, .sorted = false});
        row.recent->fill();
        // Each box starts with no item chosen and empty text, so no cascade is preselected from
        // the history.
        row.cascade->setCurrentIndex(-1);
        row.cascade->setEditText(QString());
    }
    // The source list has no text limit and is sorted, unlike the cascade list.
    m_recentSources = new RecentCombo(m_sourceCombo, QStringLiteral("CNimbrelDlg_Source"), PersistShapes::Nimbrel,
                                      {.textLimit = 0, .sorted = true});
    m_recentSources->fill();
    m_sourceCombo->setCurrentIndex(-1);
    m_sourceCombo->setEditText(QString());
}

CHorizontalScrollChart* CNimbrelDlg::stripChart(int slot) const
{
    // An invalid slot gives null here, whereas the accessors below index with at().
    return nimbrel::SlotStatsTable::validSlot(slot) ? m_rows[slot].chart.get() : nullptr;
}
QComboBox* CNimbrelDlg::cascadeCombo(int slot) const { return m_rows.at(slot).cascade; }
QLineEdit* CNimbrelDlg::scaleEdit(int slot) const { return m_rows.at(slot).scale; }
QLineEdit* CNimbrelDlg::neighboursEdit(int slot) const { return m_rows.at(slot).neighbours; }
UpDownArrows* CNimbrelDlg::scaleSpin(int slot) const { return m_rows.at(slot).scaleSpin; }
UpDownArrows* CNimbrelDlg::neighboursSpin(int slot) const { return m_rows.at(slot).neighboursSpin; }
CShowStats* CNimbrelDlg::statsWindow(int slot) const { return m_rows.at(slot).stats.data(); }
nimbrel::CDisplayOnDesktop* CNimbrelDlg::overlay() const { return m_overlay.data(); }
nimbrel::CPerformance* CNimbrelDlg::performanceWindow() const { return m_performance.data(); }
nimbrel::CSegmentationControl* CNimbrelDlg::segmentationControl() const { return m_segmentation.data(); }
// All rows share one CPersist, so row 0's list is the cascade list.
CPersist& CNimbrelDlg::cascadeList() const { return m_rows[0].recent->list(); }
CPersist& CNimbrelDlg::sourceList() const { return m_recentSources->list(); }

void CNimbrelDlg::toast(const QString& text, double seconds) { Toast::Show(text, seconds, this); }

// ---- painting

void CNimbrelDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Each chart draws at its own image rectangle, and draws nothing before its first Reset.
    for (const SlotRow& row : m_rows)
        row.chart->paint(painter);

    painter.setFont(platform::pointFont(kControlFont, 7));
    painter.setPen(Qt::black);
    for (const nimbrel::WindowLabel& label : nimbrel::windowLabels())
        platform::drawTextTopLeft(painter, label.topLeft, label.text);
}

// ---- source and cascades

void CNimbrelDlg::rememberSource(const QString& text)
{
    // A text too long for the list stays in the box for this run of the program only.
    m_recentSources->remember(text, RecentCombo::Search::Prefix);
}

void CNimbrelDlg::UpdateSourceHistory()
{
    const QString text = m_sourceCombo->currentText();
    // An empty box leaves m_sourceText unchanged, so the last source stays in use.
    if (text.isEmpty())
        return;
    m_sourceText = text;
    rememberSource(text);
}

void CNimbrelDlg::OnFindSource()
{
    const QString path = platform::askOpenFileName(nullptr, QStringLiteral("Select a source file"), QString(),
                                                   QString::fromLatin1(platform::kVideoFileFilter));
    if (path.isEmpty())
        return;
    m_sourceText = path;
    m_sourceCombo->setEditText(path);
    // Going through UpdateSourceHistory puts the chosen file into the source history as well.
    UpdateSourceHistory();
}

void CNimbrelDlg::OnFindCascade(int slot)
{
    if (!nimbrel::SlotStatsTable::validSlot(slot))
        return;
    const QString path = platform::askOpenFileName(nullptr, QStringLiteral("Select a Cascade"), QString(),
                                                   QStringLiteral("Cascade (*.xml);;All Files (*)"));
    if (path.isEmpty())
        return;
    m_rows[slot].cascade->setEditText(path);
    // The list only: the boxes' items stay as they are until the program starts again.
    cascadeList().AddItem(path);
}

// ---- slot rows

void CNimbrelDlg::OnToggleSlot(int slot)
{
    if (!nimbrel::SlotStatsTable::validSlot(slot))
        return;
    std::atomic<bool>& enabled = liveSettings().slot(slot).enabled;
    // The flag is atomic because the run reads it; the flip here is a load followed by a separate
    // store.
    enabled = !enabled.load();
    setBitmap(kFirstToggleId + slot, enabled ? kBitmapOn : kBitmapOff);
}

// A step's result reaches the field and the value in use together, or not at all.
template <class Value>
static void applyStep(QLineEdit* field, std::atomic<Value>& inUse, const nimbrel::SpinStep<Value>& step)
{
    // When the step reports no change, neither the field nor the setting is touched.
    if (!step.changed)
        return;
    // The field is updated first, then the atomic value the run reads.
    field->setText(step.text);
    inUse = step.value;
}

void CNimbrelDlg::OnDeltaposScaleFactor(int slot, int change)
{
    if (nimbrel::SlotStatsTable::validSlot(slot))
        applyStep(m_rows[slot].scale, liveSettings().slot(slot).scaleFactor,
                  nimbrel::stepScaleFactor(m_rows[slot].scale->text(), change));
}

void CNimbrelDlg::OnDeltaposNeighbors(int slot, int change)
{
    if (nimbrel::SlotStatsTable::validSlot(slot))
        applyStep(m_rows[slot].neighbours, liveSettings().slot(slot).minNeighbours,
                  nimbrel::stepNeighbours(m_rows[slot].neighbours->text(), change));
}

// There is no slot check here; the slot comes from the connect loop, which covers only valid
// slots.
void CNimbrelDlg::onScaleTyped(int slot)
{
    applyStep(m_rows[slot].scale, liveSettings().slot(slot).scaleFactor,
              nimbrel::typedScaleFactor(m_rows[slot].scale->text()));
}

void CNimbrelDlg::onNeighboursTyped(int slot)
{
    applyStep(m_rows[slot].neighbours, liveSettings().slot(slot).minNeighbours,
              nimbrel::typedNeighbours(m_rows[slot].neighbours->text()));
}

void CNimbrelDlg::OnColor(int slot, int colourIndex)
{
    if (!nimbrel::SlotStatsTable::validSlot(slot))
        return;
    // The stored index decides the chart colour at the next Reset and the colour the stats windows
    // show.
    liveSettings().slot(slot).colourIndex = colourIndex;
    // The chart changes colour at once, and the lines and dots already drawn keep theirs.
    m_rows[slot].chart->SetColor(nimbrel::slotColour(colourIndex).display);
}

// ---- run

void CNimbrelDlg::OnStartAnalyzer()
{
    // No new run is started once closing has begun.
    if (m_notices.closing())
        return;
    // takeRunTexts supplies the texts and resets the charts, and onRunEnded is called when this
    // run ends.
    const detection::StartOutcome outcome =
        m_runs->start([this] { return takeRunTexts(); }, [this](const platform::WorkEnd& end) { onRunEnded(end); });
    // A refusal text is shown whether or not the run started, so it is checked before started.
    if (!outcome.refusal.isEmpty())
        toast(outcome.refusal, 2.0);
    if (!outcome.started)
        return;
    // One performance window: one left from a run that ended by itself goes first.
    removePerformanceWindow();
    m_performance = new nimbrel::CPerformance(m_loadMeasurement, this);
    m_performance->show();
    toast(QStringLiteral("Nimbrel is live!"), 1.0);
}

// The window's part of Start, once the last run has finished: the source enters its history,
// the texts are taken from the boxes, and each strip chart starts again in its slot's colour.
nimbrel::RunTexts CNimbrelDlg::takeRunTexts()
{
    UpdateSourceHistory();
    nimbrel::RunTexts texts;
    texts.source = m_sourceText;
    for (int k = 0; k < kSlotCount; ++k) {
        texts.cascades[k] = m_rows[k].cascade->currentText();
        m_rows[k].chart->Reset(nimbrel::slotColour(liveSettings().slot(k).colourIndex).display);
    }
    return texts;
}

void CNimbrelDlg::OnStopAnalyzer()
{
    m_runs->stop(); // cuts its waits short, a frame-by-frame wait too; never waits
    removePerformanceWindow();
    toast(QStringLiteral("Nimbrel has stopped!"), 2.0);
}

// When data() is null the delete does nothing, so this can run whether or not a window exists.
void CNimbrelDlg::removePerformanceWindow() { delete m_performance.data(); }

void CNimbrelDlg::onRunEnded(const platform::WorkEnd& end)
{
    // A failed run is only logged; no toast is shown here.
    if (end.failed)
        qCDebug(platform::programLog()) << "Nimbrel run failed:" << end.error.c_str();
}

// ---- what the run hands over

void CNimbrelDlg::runFrame(const cv::Mat& bgra) { m_video->presentFrame(bgra); }

void CNimbrelDlg::runOverlayLines(nimbrel::OverlayLines lines)
{
    // A delivery already on its way takes these.
    m_overlayLines.put(std::move(lines));
}

// Called by the hand-over with the newest lines; lines replaced before it runs are never shown.
void CNimbrelDlg::deliverOverlayLines()
{
    // Lines of a frame made while data to desktop was on may arrive after it was turned
    // off: with no overlay they go nowhere.
    if (!m_notices.closing() && m_overlay)
        m_overlay->ShowLines(m_overlayLines.get());
}

void CNimbrelDlg::runNotice(const QString& text, int durationMs, bool recorderFailed)
{
    // Nothing of the run is shown once the window is closing.
    m_notices.post([this, text, durationMs, recorderFailed] { showRunNotice(text, durationMs, recorderFailed); });
}

void CNimbrelDlg::showRunNotice(const QString& text, int durationMs, bool recorderFailed)
{
    if (recorderFailed) {
        // "Recorder is Active" must not stand over a run that records nothing.
        liveSettings().recorder = false;
        setBitmap(kRecorderId, kBitmapOff);
    }
    // Toast::Show takes seconds, so 3000 ms becomes 3.0.
    toast(text, durationMs / 1000.0);
}

// ---- modes

void CNimbrelDlg::OnToggleRecorder()
{
    const bool on = !liveSettings().recorder.load();
    liveSettings().recorder = on;
    toast(on ? QStringLiteral("Nimbrel Recorder is Active") : QStringLiteral("Nimbrel Recorder has Stopped"), 2.0);
    setBitmap(kRecorderId, on ? kBitmapOn : kBitmapOff);
}

void CNimbrelDlg::OnToggleFrameByFrame()
{
    const bool on = !liveSettings().frameByFrame.load();
    liveSettings().frameByFrame = on;
    m_runs->wake(); // a run waiting for the space bar goes on at once when the mode ends
    setBitmap(kFrameByFrameId, on ? kBitmapOn : kBitmapOff);
    toast(on ? QStringLiteral("Go Frame by Frame") : QStringLiteral("Go Frame by Frame  Cancelled"), 2.0);
    setBitmap(kFrameByFrameId, on ? kBitmapOn : kBitmapOff);
}

void CNimbrelDlg::OnToggleDataToDesktop()
{
    const bool on = !liveSettings().dataToDesktop.load();
    if (on) // each turn-on makes a new overlay, at the first place
        m_overlay = new nimbrel::CDisplayOnDesktop(nimbrel::CDisplayOnDesktop::placeFor(*this), this);
    liveSettings().dataToDesktop = on;
    if (on) {
        setBitmap(kDataToDesktopId, kBitmapOn);
        toast(QStringLiteral("Data To Desktop"), 2.0);
    } else {
        setBitmap(kDataToDesktopId, kBitmapOff);
        // Deletes the overlay, so lines delivered after this point find none and are dropped.
        OnCloseOverlay();
        toast(QStringLiteral("Data To Desktop  Cancelled"), 2.0);
    }
}

void CNimbrelDlg::OnCloseOverlay() { delete m_overlay.data(); }

void CNimbrelDlg::OnToggleSegmentation()
{
    const bool on = !liveSettings().segmentation.load();
    liveSettings().segmentation = on;
    if (on) {
        setBitmap(kSegmentationId, kBitmapOn);
        // It shows the four values in use, whatever an earlier control was left at.
        m_segmentation = new nimbrel::CSegmentationControl(liveSettings(), this);
        m_segmentation->show();
        toast(QStringLiteral("Segmentation Started"), 1.0);
    } else {
        setBitmap(kSegmentationId, kBitmapOff);
        delete m_segmentation.data();
        toast(QStringLiteral("Segmentation  Cancelled"), 2.0);
    }
}

// Installed on the application, so every widget's key presses pass through here first.
bool CNimbrelDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Matching the text rather than the key code catches the space bar, but only while
    // frame-by-frame mode is on.
    if (event->type() == QEvent::KeyPress && liveSettings().frameByFrame.load()
        && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(" ")) {
        // The flag is set before the wake, so the woken run sees the request to advance.
        liveSettings().frameAdvance = true;
        m_runs->wake(); // ends the run's frame-by-frame wait
        return true;     // the space goes no further
    }
    return QDialog::eventFilter(watched, event);
}

// ---- statistics

void CNimbrelDlg::OnShowStats(int slot)
{
    if (!nimbrel::SlotStatsTable::validSlot(slot))
        return;
    // The stats window opens with the slot's current colour and frame count.
    const nimbrel::ColorRef colour = nimbrel::slotColour(liveSettings().slot(slot).colourIndex).display;
    const nimbrel::StatsOpening opening =
        nimbrel::openSlotStats(slotStats(), slot, m_rows[slot].cascade->currentText(), liveSettings().frameCounter.load(),
                               platform::pointerPosition(), colour);
    if (opening != nimbrel::StatsOpening::Open)
        return;
    // The window starts from a copy of the slot's statistics; m_rows keeps track of it for the
    // timer and for closeWindows.
    auto* window = new CShowStats(slotStats().copy(slot), slotStats(), this);
    m_rows[slot].stats = window;
    window->show();
}

void CNimbrelDlg::OnStatsTimer()
{
    for (int k = 0; k < kSlotCount; ++k) {
        CShowStats* window = m_rows[k].stats.data();
        // A slot is skipped when its window is gone or the table reports it closed.
        if (!window || !slotStats().windowOpen(k))
            continue;
        // The frame count and colour are written to the table before the copy is taken, so the
        // window gets current values.
        slotStats().setFrames(k, liveSettings().frameCounter.load());
        slotStats().setColour(k, nimbrel::slotColour(liveSettings().slot(k).colourIndex).display);
        window->UpdateStats(slotStats().copy(k));
    }
}

// ---- closing

void CNimbrelDlg::keyPressEvent(QKeyEvent* event)
{
    // No button is the default one: Enter ends the program as "Done" does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CNimbrelDlg::closeWindows()
{
    // Each delete goes through data(), so a window that is already gone is skipped.
    OnCloseOverlay();
    removePerformanceWindow();
    delete m_segmentation.data();
    for (SlotRow& row : m_rows)
        delete row.stats.data();
}

void CNimbrelDlg::saveRecentLists()
{
    // A failed profile write is not reported, as the recent lists never are.
    cascadeList().Save();
    sourceList().Save();
}

// accept from Enter and reject from Done both end up here.
void CNimbrelDlg::done(int result)
{
    // A second done while the first close is still under way does nothing.
    if (m_notices.closing())
        return;
    saveRecentLists();
    // Every wait of the run cut short, joined with events flowing behind the hidden windows.
    m_notices.closeWith(*this, result, [this] {
        m_runs->shutdown();
        closeWindows();
    });
}
