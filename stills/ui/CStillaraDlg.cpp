#include "stills/ui/CStillaraDlg.h"

#include "stills/core/ExtractionRun.h"

#include "foundation/RecentCombo.h"
#include "foundation/Toast.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/NumberedNames.h"
#include "platform/Paths.h"
#include "platform/Startup.h"
#include "platform/TextDraw.h"
#include "platform/UiHooks.h"
#include "widgets/ButtonHoverProc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

// The images live in this static library; they must be registered before the first use.
static void registerStillaraImages() { Q_INIT_RESOURCE(stillara); }

namespace {

constexpr double kToastSeconds = 2.0;
constexpr int kComboTextLimit = 509;
constexpr int kHoverTimeMs = 1000;
constexpr int kTooltipWidth = 90;

void toast(const QString& text, QWidget* asking) { Toast::Show(text, kToastSeconds, asking); }

// "Segoe UI" 15 points on a 96 DPI screen.
QFont countFont()
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(int(std::lround(15.0 * 96.0 / 72.0)));
    return font;
}

} // namespace

// What one run reports: each still goes straight to the window (which never waits), its
// outcome waits for the run's end notice on the window's thread.
class CStillaraDlg::RunSink : public stills::ExtractionSink {
public:
    explicit RunSink(CStillaraDlg* window) : m_window(window) {}
    void stillWritten(const cv::Mat& preview, long long count) override { m_window->keepNewestStill(preview, count); }
    void runEnded(const stills::ExtractionOutcome& outcome) override { m_outcome = outcome; }
    // Read once the run has returned.
    const stills::ExtractionOutcome& outcome() const { return m_outcome; }

private:
    CStillaraDlg* m_window;
    stills::ExtractionOutcome m_outcome;
};

CStillaraDlg::CStillaraDlg(QWidget* parent, detection::FrameSourceFactory openSource)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_openSource(std::move(openSource)),
      // However fast the stills come, the window is painted about 30 times a second at most.
      m_shown(this, {.spacing = std::chrono::milliseconds(kRepaintIntervalMs)})
{
    registerStillaraImages();
    setWindowTitle(QStringLiteral("Brix Stillara"));
    setWindowIcon(platform::programIcon(QStringLiteral("BS"), QColor(36, 140, 70)));
    resize(platform::dluSize(237, 143));

    createControls();
    createStartStop();

    const RecentCombo::Options options{kComboTextLimit, true};
    m_sourceList = new RecentCombo(m_sourceBox, QStringLiteral("CStillaraDlg_Source"), PersistShapes::Standard, options);
    m_outputList = new RecentCombo(m_outputBox, QStringLiteral("CStillaraDlg_OutputDirectory"),
                                   PersistShapes::Standard, options);
    for (RecentCombo* recent : {m_sourceList, m_outputList}) {
        recent->fill();
        recent->box()->setCurrentIndex(-1);
        recent->box()->setEditText(QString());
    }
    connect(m_sourceList, &RecentCombo::picked, this, &CStillaraDlg::OnSelchangeSource);
    connect(m_outputList, &RecentCombo::picked, this, &CStillaraDlg::OnSelchangeOutputDirectory);
}

CStillaraDlg::~CStillaraDlg()
{
    // The runs report into this window: they end before anything here goes.
    m_closing = true;
    m_workers.close();
}

void CStillaraDlg::createControls()
{
    const auto button = [this](const QString& text, int id, QRect rect) {
        return platform::makeButton(this, id, text, rect);
    };

    platform::makeLabel(this, QStringLiteral("Source"), platform::dluRect(6, 6, 23, 8));
    m_sourceBox = platform::makeCombo(this, 1001, platform::dluRect(6, 18, 198, 30));
    connect(button(QStringLiteral("..."), 1002, platform::dluRect(210, 18, 18, 14)), &QPushButton::clicked, this,
            &CStillaraDlg::OnFindSource);
    platform::makeLabel(this, QStringLiteral("Output Directory"), platform::dluRect(6, 36, 55, 8));
    m_outputBox = platform::makeCombo(this, 1003, platform::dluRect(6, 48, 198, 30));
    connect(button(QStringLiteral("..."), 1004, platform::dluRect(210, 48, 18, 14)), &QPushButton::clicked, this,
            &CStillaraDlg::OnFindOutputDirectory);

    m_jpg = platform::makeRadioButton(this, 1005, QStringLiteral("jpg"), platform::dluRect(6, 66, 26, 10));
    m_png = platform::makeRadioButton(this, 1006, QStringLiteral("png"), platform::dluRect(6, 78, 28, 10));
    m_png->setChecked(true);
    m_grey = platform::makeCheckBox(this, 1010, QStringLiteral("Gray"), platform::dluRect(36, 67, 31, 10));
    m_blur = platform::makeCheckBox(this, 1011, QStringLiteral("Blur"), platform::dluRect(36, 78, 28, 10));

    platform::makeLabel(this, QStringLiteral("Prefix"), platform::dluRect(72, 68, 20, 8));
    m_prefix = platform::makeEdit(this, 1007, platform::dluRect(72, 78, 42, 12));
    platform::makeLabel(this, QStringLiteral("Start Number"), platform::dluRect(126, 68, 48, 8));
    m_startNumber = platform::makeEdit(this, 1008, platform::dluRect(126, 78, 42, 12));
    platform::makeLabel(this, QStringLiteral("Frames To Skip"), platform::dluRect(180, 68, 49, 8));
    m_framesToSkip = platform::makeEdit(this, 1009, platform::dluRect(180, 78, 42, 12));
    platform::makeLabel(this, QStringLiteral("Frames Converted"), platform::dluRect(108, 95, 60, 8));

    // The template's default button: Enter presses OK.
    QPushButton* ok = platform::makeButton(this, 1, QStringLiteral("OK"), platform::dluRect(180, 120, 50, 14),
                                           platform::ButtonRole::Default);
    connect(ok, &QPushButton::clicked, this, &CStillaraDlg::OnBnClickedOk);
}

void CStillaraDlg::createStartStop()
{
    const auto image = [](const char* path) { return QIcon(QPixmap(QString::fromLatin1(path))); };
    // Client pixels, left 10 top 166 right 26 bottom 182, and left 30 to right 46; Stop is
    // no tab stop.
    m_start = platform::makeImageButton(this, 1024, image(":/stillara/start.png"), QRect(10, 166, 16, 16), true);
    m_stop = platform::makeImageButton(this, 1025, image(":/stillara/stop.png"), QRect(30, 166, 16, 16), false);
    connect(m_start, &QPushButton::clicked, this, &CStillaraDlg::OnStartExtraction);
    connect(m_stop, &QPushButton::clicked, this, &CStillaraDlg::OnStopExtraction);

    m_hover = new ButtonHoverProc(kHoverTimeMs, this);
    m_hover->watch(m_start, QStringLiteral("Start the Extraction"), kTooltipWidth);
    m_hover->watch(m_stop, QStringLiteral("Stop the Extraction"), kTooltipWidth);
}

// ---- sources and folders

void CStillaraDlg::OnFindSource()
{
    const QString path = platform::askOpenFileName(nullptr, QStringLiteral("Select a source file"), QString(),
                                                   platform::videoFileFilterWith(QStringLiteral("*.mp4")));
    if (path.isEmpty())
        return;
    m_sourceBox->setEditText(path);
    OnSelchangeSource(path);
}

void CStillaraDlg::OnFindOutputDirectory()
{
    qCDebug(platform::programLog()) << "CStillaraDlg::OnFindOutputDirectory";
    const QString folder = platform::askExistingFolder(this, QString());
    if (folder.isEmpty())
        return;
    m_outputBox->setEditText(folder);
    OnSelchangeOutputDirectory(folder);
}

void CStillaraDlg::OnSelchangeSource(const QString& textBeforePick)
{
    // A source counts as listed when an entry begins with it, ignoring case.
    m_sourceList->remember(textBeforePick, RecentCombo::Search::Prefix);
}

void CStillaraDlg::OnSelchangeOutputDirectory(const QString& textBeforePick)
{
    // A folder counts as listed only when an entry is the same text, ignoring case.
    m_outputList->remember(textBeforePick, RecentCombo::Search::Exact);
}

// ---- runs

void CStillaraDlg::OnStartExtraction()
{
    if (m_closing)
        return; // the window is waiting for its workers to end
    // The last run's still and count must not pass for this start's: with no other run
    // going they go now, so a start that is refused or fails at once shows none.
    if (m_runs == 0)
        clearShownStill();
    const QString source = m_sourceBox->currentText();
    if (source.isEmpty()) {
        toast(QStringLiteral("No can do! No source specified."), this);
        return;
    }
    const QString outputFolder = m_outputBox->currentText();
    if (outputFolder.isEmpty()) {
        toast(QStringLiteral("No can do! No output directory specified."), this);
        return;
    }
    // A prefix with a folder separator would write (and overwrite) stills outside the folder.
    if (const auto refused = platform::NumberedNames{m_prefix->text()}.refusal()) {
        toast(*refused, this);
        return;
    }
    // The run keeps what the window shows now; a further Start runs beside it.
    const stills::ExtractionSettings settings =
        stills::settingsFromForm(source, outputFolder, m_png->isChecked(), m_prefix->text(), m_startNumber->text(),
                                 m_framesToSkip->text(), m_grey->isChecked(), m_blur->isChecked());
    auto sink = std::make_shared<RunSink>(this);
    const bool started = m_workers.start(
        [settings, sink, openSource = m_openSource](const platform::StopToken& stop) {
            stills::runExtraction(settings, openSource, *sink, stop.stdToken());
        },
        [this, sink](const platform::WorkEnd& end) {
            --m_runs;
            stills::ExtractionOutcome outcome = sink->outcome();
            if (end.failed) {
                outcome.end = stills::ExtractionOutcome::End::LibraryError;
                outcome.detail = QString::fromStdString(end.error);
            }
            runEnded(outcome);
        });
    if (!started)
        return;
    ++m_runs;
    toast(QStringLiteral("Conversion is working!"), this);
}

void CStillaraDlg::OnStopExtraction()
{
    m_workers.requestStopAll();
    toast(QStringLiteral("Conversion has stopped!"), this);
}

void CStillaraDlg::runEnded(const stills::ExtractionOutcome& outcome)
{
    if (m_closing)
        return;

    using End = stills::ExtractionOutcome::End;
    switch (outcome.end) {
    case End::Stopped:
        break; // Stop has said so already
    case End::LibraryError:
        qCDebug(platform::programLog()) << "CStillaraDlg: extraction ended on an OpenCV error:" << outcome.detail;
        [[fallthrough]];
    case End::EndOfInput:
        // This worker's own Stop: the others run on.
        toast(QStringLiteral("Conversion has stopped!"), this);
        break;
    case End::WriteFailed:
        toast(QStringLiteral("No can do! Cannot write %1").arg(outcome.detail), this);
        break;
    }
}

void CStillaraDlg::stopAndJoinWorkers()
{
    m_closing = true;
    m_workers.close();
}

void CStillaraDlg::OnBnClickedOk()
{
    m_sourceList->save();
    m_outputList->save();
    stopAndJoinWorkers();
    QDialog::accept();
}

void CStillaraDlg::reject()
{
    stopAndJoinWorkers();
    QDialog::reject();
}

// ---- preview and count

void CStillaraDlg::keepNewestStill(const cv::Mat& preview, long long count)
{
    const QImage image(preview.data, preview.cols, preview.rows, int(preview.step), QImage::Format_RGB32);
    m_shown.put({image.copy(), count});
}

void CStillaraDlg::clearShownStill() { m_shown.clear(); }

long long CStillaraDlg::shownCount() const
{
    return m_shown.read([](const ShownStill& shown) { return shown.count; });
}

QImage CStillaraDlg::shownPreview() const
{
    return m_shown.read([](const ShownStill& shown) { return shown.preview; });
}

void CStillaraDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    ++m_paints;
    const auto [preview, count] = m_shown.get();
    if (preview.isNull())
        return; // nothing written yet
    QPainter painter(this);
    painter.drawImage(kPreviewAt, preview);
    // The count, black on an opaque white cell, placed by its top-left corner.
    const QString text = QString::number(count);
    painter.setFont(countFont());
    const QFontMetrics metrics(painter.font(), this);
    painter.fillRect(QRect(kCountAt, QSize(metrics.horizontalAdvance(text), metrics.height())), Qt::white);
    painter.setPen(Qt::black);
    platform::drawTextTopLeft(painter, kCountAt, text);
}
