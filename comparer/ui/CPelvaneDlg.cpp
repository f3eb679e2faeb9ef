/*
 * Builds the comparer's main window and passes its input to a compare controller. It has two
 * 320x240 views side by side, four sliders, each with a bar and a painted value text, history
 * combos for two cascades and a source, and Start/Stop image buttons with hover help. Every slider
 * move goes through applySlider, which turns a position into a text, a bar length and a value in
 * the controller's state. Start hands the three combo texts to the controller and, once a run
 * starts, resets the sliders and remembers the source. Workers report through WindowSink, which
 * draws into the views and meter; closing and destruction both end the workers through m_notices,
 * and only OK saves the histories.
 */
#include "comparer/ui/CPelvaneDlg.h"

#include "foundation/RecentCombo.h"
#include "foundation/Toast.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "platform/TextDraw.h"
#include "platform/UiHooks.h"
#include "platform/WinRect.h"
#include "widgets/ButtonHoverProc.h"
#include "widgets/ButtonImages.h"
#include "widgets/CLegend.h"
#include "widgets/CMultiMeterChart.h"
#include "widgets/CProgressBar.h"
#include "widgets/ViewArea.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

using pelvane::Cascade;
using pelvane::SliderKind;

namespace {

// Used for the notices and every toast; the tests see it as 2000 ms.
constexpr double kToastSeconds = 2.0;
// Typing limit for the three history combos.
constexpr int kComboTextLimit = 509;
constexpr int kHoverTimeMs = 1000;
// Hover help shows after this many milliseconds, in a box this wide.
constexpr int kHoverWidth = 80;

// Takes exclusive right and bottom edges: (430, 452, 446, 468) gives a 16x16 rectangle at (430,
// 452).
QRect fromEdges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

// The bars' rectangles in the sliders' order.
const platform::WinRect kBarRects[] = {
    {10, 294, 140, 302},
    {162, 294, 292, 302},
    {342, 294, 472, 302},
    {496, 294, 626, 302},
};
// Top-left pixel of each slider's value text, in the same order as kBarRects, so index(which)
// picks both.
const QPoint kValueTextPositions[] = {{10, 302}, {272, 302}, {342, 302}, {606, 302}};

} // namespace

// Hands the workers' results to the window without ever waiting for it. Several workers may
// call it at once: the view areas and the meter keep their pictures under their own locks.
class CPelvaneDlg::WindowSink : public widgets::NoticesToWindow<pelvane::CompareSink, pelvane::CompareNotice> {
public:
    // The window owns this sink through m_sink, and the raw pointer stays valid because the
    // destructor ends the workers before any member goes.
    explicit WindowSink(CPelvaneDlg* window) : NoticesToWindow(window->m_notices, pelvane::noticeText), m_window(window) {}
    // Meter channel 0 counts A's detections and channel 1 B's, in the same order as the legend's
    // names.
    void showFrame(const pelvane::CompareFrame& frame) override
    {
        m_window->m_viewA->presentFrame(frame.viewA);
        m_window->m_viewB->presentFrame(frame.viewB);
        m_window->m_meter->SetValue(0, double(frame.detectionsA.size()));
        m_window->m_meter->SetValue(1, double(frame.detectionsB.size()));
    }

private:
    CPelvaneDlg* m_window;
};

// m_controller is built from *m_sink, so m_sink must be declared before m_controller in the class
// for this initialiser order to hold.
CPelvaneDlg::CPelvaneDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_notices(this, "compare run:", kToastSeconds),
      m_sink(std::make_unique<WindowSink>(this)),
      m_controller(*m_sink)
{
    setWindowTitle(QStringLiteral("Brix Pelvane"));
    setWindowIcon(platform::programIcon(QStringLiteral("P"), QColor(0x8C, 0x47, 0x96)));
    // Size in dialog units, the same conversion the controls below use.
    resize(platform::dluSize(447, 296));

    m_viewA = new CViewArea(QSize(320, 240), this);
    m_viewA->move(10, 10);
    m_viewB = new CViewArea(QSize(320, 240), this);
    m_viewB->move(340, 10);

    // Both must run before the RecentCombos below, which wrap the combos created here.
    createTemplateControls();
    createRunTimeControls();

    const RecentCombo::Options options{kComboTextLimit, true};
    m_recentA = new RecentCombo(m_cascadeACombo, QStringLiteral("CPelvaneADlg_Cascade"), PersistShapes::Standard, options);
    m_recentB = new RecentCombo(m_cascadeBCombo, QStringLiteral("CPelvaneBDlg_Cascade"), PersistShapes::Standard, options);
    m_recentSources = new RecentCombo(m_sourceCombo, QStringLiteral("CPelvaneDlg_Source"), PersistShapes::Standard, options);
    // Lists come back from the profile, but no item is selected and the edit text is cleared, so
    // every combo starts empty.
    for (RecentCombo* recent : {m_recentA, m_recentB, m_recentSources}) {
        recent->fill();
        recent->box()->setCurrentIndex(-1);
        recent->box()->setEditText(QString());
    }
}

CPelvaneDlg::~CPelvaneDlg()
{
    // The workers draw into this window: they end before anything here goes (at once when a
    // close has ended them already).
    m_notices.close([this] { m_controller.close(); });
}

void CPelvaneDlg::createTemplateControls()
{
    using platform::dluRect;
    // The range comes from the slider rules (0..10 for scale, 0..20 for neighbours); the value is
    // set before the connection, so no text exists until the first move.
    const auto slider = [this](Slider which, int id, QRect rect) {
        auto* s = platform::placeControl(new QSlider(Qt::Horizontal, this), id, rect);
        s->setTickPosition(QSlider::NoTicks);
        s->setRange(0, pelvane::sliderMaximum(kindOf(which)));
        s->setValue(0);
        // The operator's moves only; moves made here block the signal, as TBM_SETPOS sends none.
        connect(s, &QSlider::valueChanged, this, [this, which] { OnHScroll(which); });
        // The bar for the same index is added later by createRunTimeControls, so the Slider order
        // must match kBarRects and kValueTextPositions.
        m_sliders[index(which)].slider = s;
    };
    slider(Slider::ScaleA, 1007, dluRect(0, 168, 96, 12));
    slider(Slider::NeighboursA, 1008, dluRect(102, 168, 96, 12));
    slider(Slider::ScaleB, 1009, dluRect(222, 168, 96, 12));
    slider(Slider::NeighboursB, 1010, dluRect(324, 168, 96, 12));

    m_cascadeACombo = platform::makeCombo(this, 1001, dluRect(12, 216, 174, 30));
    connect(platform::makeButton(this, 1003, QStringLiteral("..."), dluRect(192, 216, 18, 14)), &QPushButton::clicked,
            this, &CPelvaneDlg::OnFindCascadeA);
    m_cascadeBCombo = platform::makeCombo(this, 1002, dluRect(12, 246, 174, 30));
    connect(platform::makeButton(this, 1004, QStringLiteral("..."), dluRect(192, 246, 18, 14)), &QPushButton::clicked,
            this, &CPelvaneDlg::OnFindCascadeB);
    m_sourceCombo = platform::makeCombo(this, 1005, dluRect(12, 276, 174, 30));
    connect(platform::makeButton(this, 1006, QStringLiteral("..."), dluRect(192, 276, 18, 14)), &QPushButton::clicked,
            this, &CPelvaneDlg::OnFindSource);

    m_white = platform::makeRadioButton(this, 1011, QStringLiteral("White"), dluRect(215, 279, 35, 10));
    platform::makeRadioButton(this, 1012, QStringLiteral("Black"), dluRect(252, 279, 32, 10));
    m_white->setChecked(true);
    // Black is not kept; it is a sibling radio button, so checking it unchecks White, and
    // toggled(false) stores the change.
    connect(m_white, &QRadioButton::toggled, this, [this](bool checked) { m_controller.state().white = checked; });

    // Id 1 is the default button; its click goes through accept(), which saves the histories.
    connect(platform::makeButton(this, 1, QStringLiteral("OK"), dluRect(390, 276, 50, 14), platform::ButtonRole::Default),
            &QPushButton::clicked, this, &CPelvaneDlg::accept);

    const struct {
        const char* text;
        int x, y;
    } labels[] = {
        {"Cascade A", 12, 204},      {"Cascade B", 12, 234},    {"Source", 12, 264},
        {"Scale Factor A", 6, 156},  {"Neighbors A", 108, 156}, {"Scale Factor B", 228, 156},
        {"Neighbors B", 330, 156},   {"ROI Color", 215, 268},   {"Hits/Frame", 312, 264},
    };
    for (const auto& label : labels)
        platform::makeLabel(this, QString::fromLatin1(label.text), dluRect(label.x, label.y, 1, 8));
}

void CPelvaneDlg::createRunTimeControls()
{
    // Start and Stop first: the bars and the legend share their ids and are named after them.
    auto* start = platform::makeImageButton(this, 1025, QIcon(widgets::startButtonImage()),
                                            fromEdges(430, 452, 446, 468), true);
    auto* stop = platform::makeImageButton(this, 1026, QIcon(widgets::stopButtonImage()),
                                           fromEdges(450, 452, 466, 468), false);
    connect(start, &QPushButton::clicked, this, &CPelvaneDlg::OnStartCompare);
    connect(stop, &QPushButton::clicked, this, &CPelvaneDlg::OnStopCompare);
    m_hover = new ButtonHoverProc(kHoverTimeMs, this);
    m_hover->watch(start, QStringLiteral("Start the compare"), kHoverWidth);
    m_hover->watch(stop, QStringLiteral("Stop the compare"), kHoverWidth);

    // Each bar starts empty at 0 and sits under the slider with the same index.
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        m_sliders[i].bar = new rtChartFramework::CProgressBar(kBarRects[i], this);
        m_sliders[i].bar->SetValue(0);
    }
    m_meter = new rtChartFramework::CMultiMeterChart(QPoint(500, 430), this);
    // Names A and B match the meter's channels 0 and 1 as WindowSink fills them.
    m_legend = new rtChartFramework::CLegend(platform::WinRect{370, 370, 392, 430}, {QStringLiteral("A"), QStringLiteral("B")},
                                             this);
}

QComboBox* CPelvaneDlg::combo(Cascade which) const { return which == Cascade::A ? m_cascadeACombo : m_cascadeBCombo; }

CViewArea* CPelvaneDlg::view(Cascade which) const { return which == Cascade::A ? m_viewA : m_viewB; }

SliderKind CPelvaneDlg::kindOf(Slider which)
{
    return (which == Slider::ScaleA || which == Slider::ScaleB) ? SliderKind::Scale : SliderKind::Neighbours;
}

QPoint CPelvaneDlg::valueTextPosition(Slider which) { return kValueTextPositions[index(which)]; }

QFont CPelvaneDlg::valueTextFont()
{
    // Both paintEvent and the repaint area in applySlider measure with this font, so the two stay
    // in step.
    return platform::pointFont(QStringLiteral("Segoe UI"), 15);
}

// ---- sliders

void CPelvaneDlg::OnHScroll(Slider which) { applySlider(which, slider(which)->value()); }

void CPelvaneDlg::applySlider(Slider which, int position)
{
    SliderParts& parts = m_sliders[index(which)];
    // A scale position of 0 gives the text "1.00" but the value 1.01, and a neighbours position of
    // 0 gives " 0 " with the value 1.
    const pelvane::SliderReading reading = pelvane::sliderReading(kindOf(which), position);
    // The bar only grows until cleared: a shorter or equal length starts from nothing.
    if (parts.position >= position)
        parts.bar->SetValue(0);
    parts.bar->SetValue(reading.barLength);
    parts.position = position;
    parts.text = reading.text;
    // Neighbour values are whole numbers, so the cast drops nothing.
    switch (which) {
    case Slider::ScaleA:
        m_controller.state().a.scaleFactor = reading.value;
        break;
    case Slider::NeighboursA:
        m_controller.state().a.minNeighbours = static_cast<int>(reading.value);
        break;
    case Slider::ScaleB:
        m_controller.state().b.scaleFactor = reading.value;
        break;
    case Slider::NeighboursB:
        m_controller.state().b.minNeighbours = static_cast<int>(reading.value);
        break;
    }
    const QSize size = QFontMetrics(valueTextFont()).size(Qt::TextSingleLine, reading.text);
    // Only the area around this slider's text is invalidated: the new text's box, grown by 2
    // pixels on each side and 40 more on the right.
    update(QRect(valueTextPosition(which), size).adjusted(-2, -2, 40, 2));
}

void CPelvaneDlg::paintEvent(QPaintEvent* event)
{
    // The base dialog paints first, so the texts are drawn over it.
    QDialog::paintEvent(event);
    QPainter painter(this);
    const QFont font = valueTextFont();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        // A slider that has never been moved has no text and draws nothing.
        if (!m_sliders[i].text)
            continue;
        const QString& text = *m_sliders[i].text;
        // Black on a white box the size of the text, as an opaque text is drawn.
        const QPoint at = kValueTextPositions[i];
        painter.fillRect(QRect(at, metrics.size(Qt::TextSingleLine, text)), Qt::white);
        platform::drawTextTopLeft(painter, at, text);
    }
}

// ---- recent items

void CPelvaneDlg::findCascade(Cascade which)
{
    const QString path = platform::askOpenFileName(nullptr, QStringLiteral("Select a cascade"), QString(),
                                                   QStringLiteral("Cascades (*.xml)"));
    // An empty path means the dialog was cancelled; the combo and its list stay as they were.
    if (path.isEmpty())
        return;
    QComboBox* box = combo(which);
    box->setEditText(path);
    // Only when no item begins with it.
    (which == Cascade::A ? m_recentA : m_recentB)->remember(box->currentText(), RecentCombo::Search::Prefix);
}

void CPelvaneDlg::OnFindCascadeA() { findCascade(Cascade::A); }
void CPelvaneDlg::OnFindCascadeB() { findCascade(Cascade::B); }

void CPelvaneDlg::OnFindSource()
{
    const QString path = platform::askOpenFileName(nullptr, QStringLiteral("Select a source file"), QString(),
                                                   QString::fromLatin1(platform::kVideoFileFilter));
    if (path.isEmpty())
        return;
    m_sourceCombo->setEditText(path);
    UpdateSourceHistory();
}

void CPelvaneDlg::UpdateSourceHistory()
{
    // Called after a browse and after each successful Start, never after a refused one.
    m_recentSources->remember(m_sourceCombo->currentText(), RecentCombo::Search::Prefix);
}

// ---- run

void CPelvaneDlg::OnStartCompare()
{
    // Once a close has begun, Start does nothing, so no new worker can outlive the window.
    if (m_notices.closing())
        return;
    const detection::StartOutcome outcome = m_controller.start(
        {m_sourceCombo->currentText(), m_cascadeACombo->currentText(), m_cascadeBCombo->currentText()});
    if (!outcome.detail.isEmpty())
        qCDebug(platform::programLog()).noquote() << outcome.detail;
    // A refusal returns before the sliders or history change, so a refused Start leaves ScaleB at
    // position 8 (1.16) rather than at 1.10.
    if (!outcome.refusal.isEmpty()) {
        Toast::Show(outcome.refusal, kToastSeconds, this);
        return;
    }
    // A run that is neither refused nor started changes nothing and shows no toast.
    if (!outcome.started)
        return;

    // Both scale sliders to 1.10, both neighbours sliders to 3, where the runs have them now.
    for (Slider which : {Slider::ScaleA, Slider::NeighboursA, Slider::ScaleB, Slider::NeighboursB}) {
        const int position = kindOf(which) == SliderKind::Scale ? pelvane::kStartScalePosition
                                                                 : pelvane::kStartNeighboursPosition;
        {
            // With the signal blocked, applySlider runs exactly once below, even when the value is
            // unchanged; that clears and redraws the bar, for example from 10 down to 5 (length
            // 62).
            const QSignalBlocker quiet(slider(which));
            slider(which)->setValue(position);
        }
        applySlider(which, position);
    }
    UpdateSourceHistory();
    Toast::Show(QStringLiteral("Compare is live!"), kToastSeconds, this);
}

void CPelvaneDlg::OnStopCompare()
{
    // Every worker ends after its current frame; nothing waits for them here.
    m_controller.stopAll();
    // The toast shows even when no worker was running.
    Toast::Show(QStringLiteral("Compare has stopped!"), kToastSeconds, this);
}

// ---- closing

void CPelvaneDlg::closeWith(int result)
{
    // The tests see no workers running and the window hidden as soon as this returns.
    m_notices.closeWith(*this, result, [this] { m_controller.close(); });
}

void CPelvaneDlg::accept()
{
    // A failed profile write is not reported.
    m_recentA->save();
    m_recentB->save();
    m_recentSources->save();
    // The histories are saved before the close; reject skips this, so Esc or Cancel writes nothing
    // to the profile.
    closeWith(QDialog::Accepted);
}

void CPelvaneDlg::reject() { closeWith(QDialog::Rejected); }
