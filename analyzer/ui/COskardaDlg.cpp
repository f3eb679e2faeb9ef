/*
 * Builds the analysis window with two view areas, two sliders with meters, three combo boxes
 * backed by recent lists, and eight image buttons, and writes the user's choices into the
 * controller's run state, which the worker reads. WindowSink takes the worker's callbacks: frames
 * go straight to a view area, while failures are posted through m_notices so their handlers run
 * later on the window's thread. Turning a switch on needs text in the matching combo box, and
 * Start hands the source and cascade texts to the controller. Both closing and the destructor go
 * through m_notices with a callback that shuts the controller down.
 */
#include "analyzer/ui/COskardaDlg.h"

#include "analyzer/ui/CascadeDetails.h"
#include "detection/Recorder.h"
#include "detection/SliderValues.h"
#include "foundation/RecentCombo.h"
#include "foundation/Toast.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "platform/UiHooks.h"
#include "platform/WinRect.h"
#include "widgets/ButtonHoverProc.h"
#include "widgets/CMeterChart.h"
#include "widgets/ViewArea.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSlider>

using oskarda::View;

// The images live in this static library; they must be registered before the first use.
static void registerOskardaImages() { Q_INIT_RESOURCE(oskarda); }

namespace {

// How long each toast stays up; m_notices is given the same duration.
constexpr double kToastSeconds = 2.0;
constexpr int kComboTextLimit = 509;
// Resource ids: bitmap() turns each into ":/oskarda/<id>.png", and m_bitmaps records which one
// each run-time button shows.
constexpr int kBitmapOff = 132, kBitmapOn = 133, kBitmapStart = 134, kBitmapStop = 135;
// Button ids 1026 ... 1033 index m_buttons, m_bitmaps and the toggle rows by subtracting this, so
// 1031 maps to index 5.
constexpr int kFirstButton = 1026;
// Delay before a run-time button's help tip appears.
constexpr int kHoverTimeMs = 1000;

// For example, bitmap(134) loads ":/oskarda/134.png"; the resources must already be registered.
QPixmap bitmap(int id) { return QPixmap(QStringLiteral(":/oskarda/%1.png").arg(id)); }

// Spec of one run-time button: its id, its place in client pixels, the bitmap it starts with, its
// hover help text and the tip's width.
struct RunTimeButton {
    int id;
    QRect rect; // client pixels
    int bitmap;
    const char* help;
    int tipWidth;
};
// Turns edges into a QRect, so fromEdges(10, 250, 32, 271) gives x 10, y 250, width 22 and height
// 21.
QRect fromEdges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }
// Kept in id order: the small view's three switches, the large view's three, then Start and Stop.
// createRunTimeButtons connects handlers by this order, and toggleSwitch's rows follow it too.
const RunTimeButton kRunTimeButtons[] = {
    {1026, fromEdges(10, 250, 32, 271), kBitmapOff, "Start/Stop AI", 60},
    {1027, fromEdges(34, 250, 56, 271), kBitmapOff, "Activate/De-Activate Video", 120},
    {1028, fromEdges(58, 250, 80, 271), kBitmapOff, "Start/Stop Recording", 90},
    {1029, fromEdges(340, 490, 362, 511), kBitmapOff, "Start/Stop AI", 60},
    {1030, fromEdges(364, 490, 386, 511), kBitmapOff, "Activate/De-Activate Video", 120},
    {1031, fromEdges(386, 490, 408, 511), kBitmapOff, "Start/Stop Recording", 90},
    {1032, fromEdges(640, 514, 656, 530), kBitmapStart, "Start the analyzer", 80},
    {1033, fromEdges(660, 514, 676, 530), kBitmapStop, "Stop the analyzer", 80},
};

void toast(const QString& text) { Toast::Show(text, kToastSeconds); }

} // namespace

// Hands the worker's results to the window without ever waiting for it.
class COskardaDlg::WindowSink : public oskarda::RunSink {
public:
    explicit WindowSink(COskardaDlg* window) : m_window(window) {}
    // Frames skip the notices and go straight to the view area, which the header allows from the
    // worker.
    void showView(View view, const cv::Mat& bgra) override { m_window->presentFrame(view, bgra); }
    void runFailed(oskarda::RunFailure failure, const QString& message) override
    {
        // The full message goes only to the log; the user sees failureText(failure).
        qCDebug(platform::programLog()) << "analysis run ended:" << message;
        const QString text = oskarda::failureText(failure);
        // Posted rather than called, because onRunFailed stops the controller and touches widgets,
        // which must happen on the window's thread.
        m_window->m_notices.post([w = m_window, text] { w->onRunFailed(text); });
    }
    // Only a fixed text goes to the user, with no handler in the window.
    void sourceDidNotOpen() override { m_window->m_notices.notice(oskarda::sourceDoesNotOpenText()); }
    void recordingFailed(View view, const QString& folder) override
    {
        // view and folder are captured by value because the lambda runs later, after this call has
        // returned.
        m_window->m_notices.post([w = m_window, view, folder] { w->onRecordingFailed(view, folder); });
    }

private:
    // m_sink is declared before m_controller, so the controller is destroyed first and never
    // outlives the sink it reports to.
    COskardaDlg* m_window;
};

COskardaDlg::COskardaDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_notices(this, "analysis run ended:", kToastSeconds),
      m_sink(std::make_unique<WindowSink>(this)),
      m_controller(std::make_unique<oskarda::AnalysisController>(*m_sink)),
      m_state(m_controller->state())
{
    // Must come before the first bitmap(), which the window icon two lines down already needs.
    registerOskardaImages();
    setWindowTitle(QStringLiteral("Brix Oskarda"));
    setWindowIcon(QIcon(bitmap(128)));
    resize(platform::dluSize(659, 338));
    // Kept so resizeEvent can shift the source combo box by how much the width has grown.
    m_initialWidth = width();

    // The view areas are placed in pixels (320x240 and 640x480), unlike the dialog-unit controls.
    m_smallView = new CViewArea(QSize(320, 240), this);
    m_smallView->move(10, 10);
    m_largeView = new CViewArea(QSize(640, 480), this);
    m_largeView->move(340, 10);

    // The combo boxes must exist before the RecentCombo objects below wrap them.
    createMeters();
    createTemplateControls();
    createRunTimeButtons();

    const RecentCombo::Options options{kComboTextLimit, true};
    m_recentCascades = new RecentCombo(m_cascadeCombo, QStringLiteral("COskardaDlg_Cascade"), PersistShapes::Standard, options);
    m_recentSources = new RecentCombo(m_sourceCombo, QStringLiteral("COskardaDlg_Source"), PersistShapes::Standard, options);
    m_recentRecordFolders = new RecentCombo(m_recordCombo, QStringLiteral("COskardaDlg_RecordDirectory"),
                                            PersistShapes::Standard, options);
    // Each combo box is filled from its saved list, then emptied so the window opens with no text
    // chosen. A pick sends the text that was in the box before it, and that earlier text goes into
    // history.
    for (Field field : {Field::Cascade, Field::Source, Field::RecordFolder}) {
        RecentCombo* recent = recentOf(field);
        recent->fill();
        comboOf(field)->setCurrentIndex(-1);
        comboOf(field)->setEditText(QString());
        connect(recent, &RecentCombo::picked, this,
                [this, field](const QString& textBeforePick) { onSelectionChange(field, textBeforePick); });
    }
}

COskardaDlg::~COskardaDlg()
{
    // The worker paints into this window: it ends before anything here goes (at once when a
    // close has ended it already).
    m_notices.close([this] { m_controller->shutdown(); });
}

void COskardaDlg::createMeters()
{
    // Meters are created first; lower() puts them beneath every control made afterwards.
    platform::WinRect scaleRect{10, 265, 170, 395};
    m_scaleMeter = new rtChartFramework::CMeterChart(0.05, 0.01, scaleRect, this);
    platform::WinRect neighboursRect{180, 265, 340, 395};
    m_neighboursMeter = new rtChartFramework::CMeterChart(2, 1, neighboursRect, this);
    // The meters reach over buttons 1026-1028 and the trackbars' tops: kept beneath every
    // other control, their white background hides nothing.
    m_scaleMeter->lower();
    m_neighboursMeter->lower();
}

void COskardaDlg::createTemplateControls()
{
    const auto button = [this](const QString& text, int id, QRect rect) {
        return platform::makeButton(this, id, text, rect);
    };
    // Each slider runs 0 ... 10 and passes itself to onScroll, so one handler serves both sliders.
    const auto slider = [this](int id, QRect rect) {
        auto* s = new QSlider(Qt::Horizontal, this);
        s->setTickPosition(QSlider::TicksBothSides);
        s->setRange(0, 10);
        s->setValue(0);
        platform::placeControl(s, id, rect);
        connect(s, &QSlider::valueChanged, this, [this, s] { onScroll(s); });
        return s;
    };

    m_scaleSlider = slider(1001, platform::dluRect(6, 236, 108, 11));
    m_neighboursSlider = slider(1004, platform::dluRect(120, 236, 103, 11));
    m_cascadeCombo = platform::makeCombo(this, 1005, platform::dluRect(12, 268, 162, 30));
    connect(button(QStringLiteral("..."), 1008, platform::dluRect(180, 267, 18, 14)), &QPushButton::clicked, this,
            &COskardaDlg::OnFindCascade);
    connect(button(QStringLiteral("?"), 1011, platform::dluRect(202, 267, 12, 14)), &QPushButton::clicked, this,
            &COskardaDlg::OnCascadeDetails);
    m_sourceCombo = platform::makeCombo(this, 1006, platform::dluRect(12, 291, 180, 30));
    // The left edge after placement, which resizeEvent uses as its base.
    m_sourceComboLeft = m_sourceCombo->x();
    connect(button(QStringLiteral("..."), 1009, platform::dluRect(198, 291, 18, 14)), &QPushButton::clicked, this,
            &COskardaDlg::OnFindSource);
    m_recordCombo = platform::makeCombo(this, 1007, platform::dluRect(12, 315, 180, 30));
    connect(button(QStringLiteral("..."), 1010, platform::dluRect(198, 315, 18, 14)), &QPushButton::clicked, this,
            &COskardaDlg::OnFindRecordDirectory);

    m_white = platform::makeRadioButton(this, 1012, QStringLiteral("White"), platform::dluRect(288, 318, 35, 10));
    m_black = platform::makeRadioButton(this, 1013, QStringLiteral("Black"), platform::dluRect(330, 318, 32, 10));
    m_white->setChecked(true);
    // Only White is connected: the two radio buttons share a parent and are exclusive, so checking
    // Black unchecks White and sets white to false.
    connect(m_white, &QRadioButton::toggled, this, [this](bool checked) { m_state.white = checked; });

    // OK is the default: Enter stores the lists and closes, a live run ended first.
    connect(platform::makeButton(this, 1, QStringLiteral("OK"), platform::dluRect(594, 312, 50, 14),
                                 platform::ButtonRole::Default),
            &QPushButton::clicked, this, &COskardaDlg::accept);

    // Labels get no id; nothing looks them up.
    platform::makeLabel(this, QStringLiteral("Scale Factor"), platform::dluRect(12, 248, 40, 8));
    platform::makeLabel(this, QStringLiteral("Neighbors"), platform::dluRect(126, 248, 33, 8));
    platform::makeLabel(this, QStringLiteral("Cascade"), platform::dluRect(12, 258, 28, 8));
    platform::makeLabel(this, QStringLiteral("Source"), platform::dluRect(12, 282, 23, 8));
    platform::makeLabel(this, QStringLiteral("Record Directory"), platform::dluRect(12, 306, 55, 8));
    platform::makeLabel(this, QStringLiteral("ROI Color"), platform::dluRect(288, 306, 32, 8));
}

void COskardaDlg::createRunTimeButtons()
{
    for (std::size_t i = 0; i < std::size(kRunTimeButtons); ++i) {
        const RunTimeButton& spec = kRunTimeButtons[i];
        // Stop is no tab stop.
        m_buttons[i] = platform::makeImageButton(this, spec.id, QIcon(bitmap(spec.bitmap)), spec.rect, spec.id != 1033);
        // Must follow the assignment above, since setBitmap reaches the button through m_buttons,
        // and it records the starting bitmap in m_bitmaps.
        setBitmap(spec.id, spec.bitmap);
    }
    // Set up after the loop so every watched button exists.
    m_hover = new ButtonHoverProc(kHoverTimeMs, this);
    for (std::size_t i = 0; i < std::size(kRunTimeButtons); ++i)
        m_hover->watch(m_buttons[i], QString::fromLatin1(kRunTimeButtons[i].help), kRunTimeButtons[i].tipWidth);

    // Same order as kRunTimeButtons: handlers[i] serves m_buttons[i].
    const std::array<void (COskardaDlg::*)(), 8> handlers = {
        &COskardaDlg::OnToggleDetectSmall, &COskardaDlg::OnToggleVideoSmall, &COskardaDlg::OnToggleRecordSmall,
        &COskardaDlg::OnToggleDetectLarge, &COskardaDlg::OnToggleVideoLarge, &COskardaDlg::OnToggleRecordLarge,
        &COskardaDlg::OnStartAnalyzer,     &COskardaDlg::OnStopAnalyzer,
    };
    for (std::size_t i = 0; i < handlers.size(); ++i)
        connect(m_buttons[i], &QPushButton::clicked, this, handlers[i]);
}

void COskardaDlg::setBitmap(int buttonId, int bitmapId)
{
    // Callers pass ids 1026 ... 1033; 1030 gives index 4.
    const std::size_t index = std::size_t(buttonId - kFirstButton);
    m_bitmaps[index] = bitmapId;
    m_buttons[index]->setIcon(QIcon(bitmap(bitmapId)));
}

int COskardaDlg::bitmapOf(int buttonId) const
{
    const int index = buttonId - kFirstButton;
    // Ids outside 1026 ... 1033 give 0, for example bitmapOf(1025).
    return index >= 0 && index < int(m_bitmaps.size()) ? m_bitmaps[std::size_t(index)] : 0;
}

// Any view other than Small gets the large area.
CViewArea* COskardaDlg::viewArea(View view) const { return view == View::Small ? m_smallView : m_largeView; }

void COskardaDlg::presentFrame(View view, const cv::Mat& bgra) { viewArea(view)->presentFrame(bgra); }

void COskardaDlg::setFrameSourceFactory(detection::FrameSourceFactory factory)
{
    m_controller->setFrameSourceFactory(std::move(factory));
}

bool COskardaDlg::workerActive() const { return m_controller->workerActive(); }

QComboBox* COskardaDlg::comboOf(Field field) const
{
    // RecordFolder breaks out to the return below, as does any value not listed.
    switch (field) {
    case Field::Cascade:
        return m_cascadeCombo;
    case Field::Source:
        return m_sourceCombo;
    case Field::RecordFolder:
        break;
    }
    return m_recordCombo;
}

RecentCombo* COskardaDlg::recentOf(Field field) const
{
    switch (field) {
    case Field::Cascade:
        return m_recentCascades;
    case Field::Source:
        return m_recentSources;
    case Field::RecordFolder:
        break;
    }
    return m_recentRecordFolders;
}

// ---- view switches

void COskardaDlg::toggleSwitch(int buttonId)
{
    // flag is a pointer to member that picks the detection, video or recording switch within a
    // view's ViewSwitches.
    struct Row {
        View view;
        std::atomic<bool> oskarda::ViewSwitches::*flag;
        Field field;
        const char* refusal;
    };
    // Indexed by buttonId - 1026, so it covers 1026 ... 1031 only.
    static const Row rows[] = {
        {View::Small, &oskarda::ViewSwitches::detection, Field::Cascade, "No can do! No cascade specified."},
        {View::Small, &oskarda::ViewSwitches::video, Field::Source, "No can do! No Source specified."},
        {View::Small, &oskarda::ViewSwitches::recording, Field::RecordFolder,
         "No can do! No record directory specified."},
        {View::Large, &oskarda::ViewSwitches::detection, Field::Cascade, "No can do! No cascade specified."},
        {View::Large, &oskarda::ViewSwitches::video, Field::Source, "No can do! No Source specified."},
        {View::Large, &oskarda::ViewSwitches::recording, Field::RecordFolder,
         "No can do! No record directory specified."},
    };
    // For example, 1030 gives row 4: the large view's video switch, checked against the source
    // combo.
    const Row& row = rows[buttonId - kFirstButton];
    std::atomic<bool>& flag = m_state.switches(row.view).*row.flag;
    // Only turning a switch on needs text; turning it off always goes through.
    if (!flag.load()) {
        const QString text = comboOf(row.field)->currentText();
        // The record folder is read by the run whenever a recording opens; the cascade and the
        // source only by Start.
        if (row.field == Field::RecordFolder)
            m_state.setRecordFolder(text);
        if (text.isEmpty()) {
            toast(QString::fromLatin1(row.refusal));
            return;
        }
    }
    // The flag is atomic because the worker reads it; the bitmap follows its new value.
    flag = !flag.load();
    setBitmap(buttonId, flag.load() ? kBitmapOn : kBitmapOff);
}

void COskardaDlg::OnToggleDetectSmall() { toggleSwitch(1026); }
void COskardaDlg::OnToggleVideoSmall() { toggleSwitch(1027); }
void COskardaDlg::OnToggleRecordSmall() { toggleSwitch(1028); }
void COskardaDlg::OnToggleDetectLarge() { toggleSwitch(1029); }
void COskardaDlg::OnToggleVideoLarge() { toggleSwitch(1030); }
void COskardaDlg::OnToggleRecordLarge() { toggleSwitch(1031); }

// ---- sliders

void COskardaDlg::onScroll(QSlider* slider)
{
    // For p = 3, the scale meter shows 0.08 and the neighbours meter shows 5; the state gets what
    // scaleFactorAt and minNeighboursAt make of p.
    const int p = slider->value();
    if (slider == m_scaleSlider) {
        m_scaleMeter->SetValue(0.05 + 0.01 * p);
        m_state.scaleFactor = detection::scaleFactorAt(p, 1.05, 0.01);
    } else {
        m_neighboursMeter->SetValue(p + 2);
        m_state.minNeighbours = detection::minNeighboursAt(p, 2);
    }
}

// ---- recent items

void COskardaDlg::addToHistory(Field field, const QString& text)
{
    // "Already listed" is the combo box's case-insensitive prefix search.
    recentOf(field)->remember(text, RecentCombo::Search::Prefix);
}

// The text before the pick is remembered, not the item just picked.
void COskardaDlg::onSelectionChange(Field field, const QString& textBeforePick) { addToHistory(field, textBeforePick); }

void COskardaDlg::OnFindCascade()
{
    // An empty path means the user cancelled, and nothing changes.
    const QString path = platform::askOpenFileName(nullptr, QStringLiteral("Select a cascade"), QString(),
                                                   QStringLiteral("Cascades (*.xml)"));
    if (path.isEmpty())
        return;
    m_cascadeCombo->setEditText(path);
    addToHistory(Field::Cascade, path);
}

void COskardaDlg::OnFindSource()
{
    const QString path = platform::askOpenFileName(
        nullptr, QStringLiteral("Select a source file"), QString(), QString::fromLatin1(platform::kVideoFileFilter));
    if (path.isEmpty())
        return;
    m_sourceCombo->setEditText(path);
    addToHistory(Field::Source, path);
}

void COskardaDlg::OnFindRecordDirectory()
{
    qCDebug(platform::programLog()) << "COskardaDlg::OnFindRecordDirectory";
    const QString folder = platform::askExistingFolder(this, QString());
    if (folder.isEmpty())
        return;
    // The folder goes into the run state at once. The cascade and source are read from their combo
    // boxes only at Start.
    m_state.setRecordFolder(folder);
    m_recordCombo->setEditText(folder);
    addToHistory(Field::RecordFolder, folder);
}

// ---- run

void COskardaDlg::OnStartAnalyzer()
{
    // No new run may start while the window is closing.
    if (m_notices.closing())
        return;
    const oskarda::RunTexts texts{m_sourceCombo->currentText(), m_cascadeCombo->currentText()};
    // texts is captured by reference, so the callback is valid only while start runs.
    const detection::StartOutcome outcome = m_controller->start(texts, [this, &texts] {
        // The source enters its history here, before the worker starts; both views show video.
        addToHistory(Field::Source, texts.source);
        // 1030 and 1027 are the two video buttons.
        setBitmap(1030, kBitmapOn);
        setBitmap(1027, kBitmapOn);
    });
    if (!outcome.refusal.isEmpty())
        toast(outcome.refusal);
    if (!outcome.started)
        return; // refused, or a Start pressed while the previous worker was still finishing, or closing
    toast(QStringLiteral("Analyzer is live!"));
}

void COskardaDlg::goIdle()
{
    // Only the video switches and their bitmaps are reset; detection and recording keep their
    // state.
    m_controller->stop();
    m_state.small.video = false;
    m_state.large.video = false;
    setBitmap(1030, kBitmapOff);
    setBitmap(1027, kBitmapOff);
}

void COskardaDlg::OnStopAnalyzer()
{
    goIdle();
    toast(QStringLiteral("Analyzer has stopped!"));
}

void COskardaDlg::onRunFailed(const QString& text)
{
    goIdle();
    toast(text);
}

void COskardaDlg::onRecordingFailed(View view, const QString& folder)
{
    // Only the failing view's recording switch goes off.
    m_state.switches(view).recording = false;
    setBitmap(view == View::Small ? 1028 : 1031, kBitmapOff);
    toast(detection::cannotRecordText(folder));
}

void COskardaDlg::OnCascadeDetails()
{
    const QString cascade = m_cascadeCombo->currentText();
    if (cascade.isEmpty()) {
        toast(QStringLiteral("No can do! No cascade specified."));
        return;
    }
    // Each click opens another details window owned by this one; m_details only grows.
    auto* details = new CCascadeDetails(cascade, this);
    m_details.push_back(details);
    details->show();
}

// ---- closing

void COskardaDlg::closeWith(int result)
{
    // m_notices handles the close and calls the given shutdown, ending the worker.
    m_notices.closeWith(*this, result, [this] { m_controller->shutdown(); });
}

void COskardaDlg::accept()
{
    // A failed profile write is not reported, as before.
    m_recentCascades->save();
    m_recentSources->save();
    m_recentRecordFolders->save();
    closeWith(QDialog::Accepted);
}

void COskardaDlg::reject() { closeWith(QDialog::Rejected); }

void COskardaDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The resize() call in the constructor arrives before the combo boxes exist, hence this guard.
    // For example, a window 50 pixels wider than its initial width moves the source combo box 50
    // pixels right of where it started.
    if (!m_sourceCombo)
        return;
    // Only the source combo box follows the right edge.
    m_sourceCombo->move(m_sourceComboLeft + (width() - m_initialWidth), m_sourceCombo->y());
}
