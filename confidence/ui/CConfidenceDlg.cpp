#include "confidence/ui/CConfidenceDlg.h"

#include "confidence/ui/CConfidenceChart.h"
#include "detection/SliderValues.h"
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
#include "widgets/SliderBar.h"
#include "widgets/ViewArea.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

namespace confidence {
namespace {

constexpr double kToastSeconds = 2.0;
constexpr int kComboTextLimit = 509;
constexpr int kHoverTimeMs = 1000;
constexpr int kHoverWidth = 80;

constexpr platform::WinRect kScaleBar{14, 400, 158, 408};
constexpr platform::WinRect kNeighboursBar{177, 400, 328, 408};
constexpr QPoint kScaleTextAt{14, 408};
constexpr QPoint kNeighboursTextAt{177, 408};
// What a change of the bars or their texts repaints.
constexpr QRect kSliderArea{0, 394, 360, 40};
// The parameter values, repainted when a cascade is picked.
constexpr QRect kParameterArea{340, 10, 410, 270};

QRect fromEdges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

// The neighbours text: always three characters, the number right-aligned, then a blank.
QString neighboursLabel(int p) { return QString::asprintf("%2d ", p); }
// The scale text, and both texts at start-up: the number and three blanks.
QString numberText(int p) { return QString::asprintf("%d   ", p); }

void toast(QWidget* window, const QString& text) { Toast::Show(text, kToastSeconds, window); }

// The scale factor slider: 1 + 0.02 p.
double scaleFactorAt(int position) { return detection::scaleFactorAt(position, 1, 0.02); }

} // namespace

// Hands the workers' results to the window without ever waiting for it. Several workers may
// call it at once: the view area and the chart keep their pictures under their own locks.
class CConfidenceDlg::WindowSink : public widgets::NoticesToWindow<ConfidenceSink, ConfidenceNotice> {
public:
    explicit WindowSink(CConfidenceDlg* window) : NoticesToWindow(window->m_notices, noticeText), m_window(window) {}
    void addChartPoint(double levelWeight) override { m_window->m_chart->AddPoint(levelWeight); }
    void showView(const cv::Mat& view) override { m_window->m_view->presentFrame(view); }

private:
    CConfidenceDlg* m_window;
};

CConfidenceDlg::CConfidenceDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_notices(this, "confidence run:", kToastSeconds),
      m_sink(std::make_unique<WindowSink>(this)),
      m_controller(*m_sink)
{
    setWindowTitle(QStringLiteral("Brix Confidence"));
    setWindowIcon(platform::programIcon(QStringLiteral("C"), QColor(0x8C, 0x47, 0x96)));
    resize(platform::dluSize(411, 272));

    m_view = new CViewArea(QSize(320, 240), this);
    m_view->move(10, 10);
    // The dialog owns the chart, so it goes on from run to run.
    m_chart = new CConfidenceChart(palette().color(QPalette::Window), this);

    createTemplateControls();
    createRunTimeButtons();

    const RecentCombo::Options options{kComboTextLimit, true};
    m_recentCascades =
        new RecentCombo(m_cascadeCombo, QStringLiteral("CConfidenceDlg_Cascade"), PersistShapes::Standard, options);
    m_recentSources = new RecentCombo(m_sourceCombo, QStringLiteral("CConfidenceDlg_Source"), PersistShapes::Standard, options);
    for (RecentCombo* recent : {m_recentCascades, m_recentSources}) {
        recent->fill();
        recent->box()->setCurrentIndex(-1);
        recent->box()->setEditText(QString());
    }
    // A cascade pick uses the picked item; a source pick remembers what stood there before.
    connect(m_cascadeCombo, qOverload<int>(&QComboBox::activated), this, &CConfidenceDlg::OnSelchangeCascade);
    connect(m_recentSources, &RecentCombo::picked, this, &CConfidenceDlg::OnSelchangeSource);

    QTimer::singleShot(0, this, &CConfidenceDlg::OnInitLabels);
}

CConfidenceDlg::~CConfidenceDlg()
{
    // The workers draw into this window: they end before anything here goes (at once when a
    // close has ended them already).
    m_notices.close([this] { m_controller.close(); });
}

void CConfidenceDlg::createTemplateControls()
{
    using platform::dluRect;
    connect(platform::makeButton(this, 1, QStringLiteral("OK"), dluRect(354, 246, 50, 14), platform::ButtonRole::Default),
            &QPushButton::clicked, this, &CConfidenceDlg::accept);

    for (std::size_t i = 0; i < cascade::CascadeFile::kTagCount; ++i) {
        const int column = i < 7 ? 228 : 318;
        const int row = 6 + 24 * int(i % 7);
        platform::makeLabel(this, QString::fromLatin1(cascade::CascadeFile::kTags[i]), dluRect(column, row, 1, 8));
    }

    const auto slider = [this](int id, QRect rect, int position) {
        auto* s = platform::placeControl(new QSlider(Qt::Horizontal, this), id, rect);
        s->setTickPosition(QSlider::NoTicks);
        // Set quietly: a program's move sends no notification.
        const QSignalBlocker quiet(s);
        s->setRange(1, 20);
        s->setValue(position);
        return s;
    };
    m_scaleSlider = slider(1000, dluRect(6, 234, 100, 12), 10);
    m_neighboursSlider = slider(1001, dluRect(114, 234, 100, 12), 3);
    m_speedSlider = slider(1006, dluRect(228, 240, 96, 12), 20);
    for (QSlider* s : {m_scaleSlider, m_neighboursSlider})
        connect(s, &QSlider::valueChanged, this, [this, s] { OnHScroll(s); });
    // The speed has no handler of its own: the workers read its mirror at every cycle.
    connect(m_speedSlider, &QSlider::valueChanged, this, [this](int value) { m_controller.state().speed = value; });
    m_controller.state().speed = m_speedSlider->value();

    platform::makeLabel(this, QStringLiteral("Cascade"), dluRect(228, 174, 1, 8));
    m_cascadeCombo = platform::makeCombo(this, 1002, dluRect(228, 186, 150, 30));
    platform::makeLabel(this, QStringLiteral("Source"), dluRect(228, 204, 1, 8));
    m_sourceCombo = platform::makeCombo(this, 1003, dluRect(228, 216, 150, 30));
    connect(platform::makeButton(this, 1004, QStringLiteral("..."), dluRect(384, 186, 20, 14)), &QPushButton::clicked,
            this, &CConfidenceDlg::OnFindCascade);
    connect(platform::makeButton(this, 1005, QStringLiteral("..."), dluRect(384, 216, 20, 14)), &QPushButton::clicked,
            this, &CConfidenceDlg::OnFindSource);

    platform::makeLabel(this, QStringLiteral("Scale Factor"), dluRect(6, 226, 1, 8));
    platform::makeLabel(this, QStringLiteral("Neighbors"), dluRect(114, 226, 1, 8));
    platform::makeLabel(this, QStringLiteral("Speed"), dluRect(231, 232, 1, 8));
    platform::makeLabel(this, QStringLiteral("ROI Color"), dluRect(150, 250, 1, 8));
    m_white = platform::makeRadioButton(this, 1007, QStringLiteral("White"), dluRect(150, 258, 30, 10));
    platform::makeRadioButton(this, 1008, QStringLiteral("Black"), dluRect(186, 258, 32, 10));
    m_white->setChecked(true);
    connect(m_white, &QRadioButton::toggled, this, [this](bool checked) { m_controller.state().white = checked; });
    platform::makeLabel(this, QStringLiteral("Slow"), dluRect(231, 251, 1, 8));
    platform::makeLabel(this, QStringLiteral("Fast"), dluRect(305, 251, 1, 8));
}

void CConfidenceDlg::createRunTimeButtons()
{
    auto* start = platform::makeImageButton(this, 1024, QIcon(widgets::startButtonImage()),
                                            fromEdges(492, 406, 508, 422), true);
    auto* stop = platform::makeImageButton(this, 1025, QIcon(widgets::stopButtonImage()),
                                           fromEdges(512, 406, 528, 422), false);
    connect(start, &QPushButton::clicked, this, &CConfidenceDlg::OnStartAnalyzer);
    connect(stop, &QPushButton::clicked, this, &CConfidenceDlg::OnStopAnalyzer);
    m_hover = new ButtonHoverProc(kHoverTimeMs, this);
    m_hover->watch(start, QStringLiteral("Start the analyzer"), kHoverWidth);
    m_hover->watch(stop, QStringLiteral("Stop the analyzer"), kHoverWidth);
}

QPoint CConfidenceDlg::parameterPosition(std::size_t index)
{
    return index < 7 ? QPoint(341, 28 + 39 * int(index)) : QPoint(480, 28 + 39 * int(index - 7));
}

QFont CConfidenceDlg::valueFont()
{
    return platform::pointFont(QStringLiteral("Segoe UI"), 8);
}

QFont CConfidenceDlg::valueTextFont()
{
    return platform::pointFont(QStringLiteral("Segoe UI"), 15);
}

// ---- sliders, bars and texts

void CConfidenceDlg::OnInitLabels()
{
    m_scaleBar = 10;
    m_neighboursBar = 3;
    m_controller.state().minNeighbours = 3;
    m_scaleText = numberText(10);
    m_neighboursText = numberText(3);
    update(kSliderArea);
}

void CConfidenceDlg::OnHScroll(QSlider* slider)
{
    const int p = slider->value();
    if (slider == m_scaleSlider) {
        m_scaleBar = p;
        m_scaleText = numberText(p);
        m_controller.state().scaleFactor = scaleFactorAt(p);
    } else {
        m_neighboursBar = p;
        m_neighboursText = neighboursLabel(p);
        m_controller.state().minNeighbours = detection::minNeighboursAt(p, 0);
    }
    update(kSliderArea);
}

void CConfidenceDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);

    painter.setFont(valueFont());
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < m_parameters.size(); ++i)
        platform::drawTextTopLeft(painter, parameterPosition(i), m_parameters[i]);
    const char* axis[] = {"3.0", "2.0", "1.0", "0.0"};
    for (int i = 0; i < 4; ++i)
        platform::drawTextTopLeft(painter, QPoint(10, 254 + 32 * i), QString::fromLatin1(axis[i]));
    // The base line lies under the chart, which draws its own.

    const QFont textFont = valueTextFont();
    const QFontMetrics metrics(textFont);
    painter.setFont(textFont);
    const auto valueText = [&](const QPoint& at, const QString& text) {
        if (text.isEmpty())
            return;
        // Black on a white box the size of the text, as an opaque text is drawn.
        painter.fillRect(QRect(at, metrics.size(Qt::TextSingleLine, text)), Qt::white);
        platform::drawTextTopLeft(painter, at, text);
    };
    valueText(kScaleTextAt, m_scaleText);
    valueText(kNeighboursTextAt, m_neighboursText);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0.5, 0.5); // pixel centres on whole coordinates
    if (m_scaleBar)
        rtChartFramework::DrawSliderBar(painter, kScaleBar, *m_scaleBar);
    if (m_neighboursBar)
        rtChartFramework::DrawSliderBar(painter, kNeighboursBar, *m_neighboursBar);
}

// ---- cascade parameters and recent items

void CConfidenceDlg::readCascadeParameters()
{
    // Read-only, at most 64 KiB; a missing or unreadable file shows 14 empty values.
    m_parameters = cascade::CascadeParameters(cascade::readParameterTagText(m_cascadePath));
    update(kParameterArea);
}

void CConfidenceDlg::OnSelchangeCascade(int index)
{
    const QString text = m_cascadeCombo->itemText(index);
    if (text.isEmpty())
        return;
    m_recentCascades->remember(text, RecentCombo::Search::Prefix);
    m_cascadePath = text;
    readCascadeParameters();
}

void CConfidenceDlg::OnSelchangeSource(const QString& textBeforePick)
{
    m_recentSources->remember(textBeforePick, RecentCombo::Search::Prefix);
}

void CConfidenceDlg::OnFindCascade()
{
    const QString path = platform::askOpenFileName(nullptr, QStringLiteral("Select a cascade"), QString(),
                                                   QStringLiteral("Cascades (*.xml)"));
    if (path.isEmpty())
        return;
    m_cascadePath = path;
    m_cascadeCombo->setEditText(path);
    m_recentCascades->remember(m_cascadeCombo->currentText(), RecentCombo::Search::Prefix);
    readCascadeParameters();
}

void CConfidenceDlg::OnFindSource()
{
    const QString path = platform::askOpenFileName(nullptr, QStringLiteral("Select a source file"), QString(),
                                                   QString::fromLatin1(platform::kVideoFileFilter));
    if (path.isEmpty())
        return;
    m_sourceCombo->setEditText(path);
    m_recentSources->remember(m_sourceCombo->currentText(), RecentCombo::Search::Prefix);
}

// ---- run

void CConfidenceDlg::OnStartAnalyzer()
{
    if (m_notices.closing())
        return;
    const ConfidenceTexts texts{m_sourceCombo->currentText(), m_cascadeCombo->currentText()};
    // The run uses the scale the slider shows.
    const detection::StartOutcome outcome = m_controller.start(texts, scaleFactorAt(m_scaleSlider->value()));
    if (!outcome.detail.isEmpty())
        qCDebug(platform::programLog()).noquote() << outcome.detail;
    if (!outcome.refusal.isEmpty()) {
        toast(this, outcome.refusal);
        return;
    }
    if (!outcome.started)
        return;
    // A typed path is used, though the parameters shown may still be the last picked one's.
    m_cascadePath = texts.cascade;
    m_recentSources->remember(texts.source, RecentCombo::Search::Prefix);
    toast(this, QStringLiteral("Confidence is live!"));
}

void CConfidenceDlg::OnStopAnalyzer()
{
    // Every worker ends at its next check, a running speed wait cut short; nothing waits here.
    m_controller.stopAll();
    toast(this, QStringLiteral("Confidence has stopped!"));
}

// ---- closing

void CConfidenceDlg::closeWith(int result)
{
    m_notices.closeWith(*this, result, [this] { m_controller.close(); });
}

void CConfidenceDlg::accept()
{
    // A failed profile write is not reported.
    m_recentCascades->save();
    m_recentSources->save();
    closeWith(QDialog::Accepted);
}

void CConfidenceDlg::reject() { closeWith(QDialog::Rejected); }

} // namespace confidence
