#include "stills/ui/CStillaraDlg.h"

#include "foundation/RecentCombo.h"
#include "foundation/Toast.h"
#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/Paths.h"
#include "platform/Startup.h"
#include "platform/TextDraw.h"
#include "platform/Threading.h"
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

// One Start's worker: its thread, and the sink through which it reaches the window without
// ever waiting for it.
class CStillaraDlg::Worker : public stills::ExtractionSink {
public:
    Worker(CStillaraDlg* window, quint64 id, const stills::ExtractionSettings& settings,
           const detection::FrameSourceFactory& openSource)
        : m_window(window), m_id(id), m_thread(settings, openSource, *this)
    {
    }

    void stillWritten(const cv::Mat& preview, long long count) override { m_window->keepNewestStill(preview, count); }
    void runEnded(const stills::ExtractionOutcome& outcome) override
    {
        platform::postTo(m_window, [window = m_window, id = m_id, outcome] { window->workerEnded(id, outcome); });
    }

    quint64 id() const { return m_id; }
    stills::ExtractionThread& thread() { return m_thread; }

private:
    CStillaraDlg* m_window;
    quint64 m_id;
    // Declared after everything the thread uses, so it is joined before they go.
    stills::ExtractionThread m_thread;
};

CStillaraDlg::CStillaraDlg(QWidget* parent, detection::FrameSourceFactory openSource)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_openSource(std::move(openSource))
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

    m_repaintTimer.setSingleShot(true);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        m_repaintPending = false;
        m_sinceRepaint.restart();
        update();
    });
    m_sinceRepaint.start();
}

CStillaraDlg::~CStillaraDlg()
{
    // The workers report into this window: they end before anything here goes.
    m_closing = true;
    for (auto& worker : m_workers)
        worker->thread().requestStop();
    m_workers.clear();
}

void CStillaraDlg::createControls()
{
    const auto place = [this](QWidget* control, int id, QRect rect) {
        if (id != 0)
            platform::setControlId(control, id, this);
        control->setGeometry(rect);
    };
    const auto label = [&](const QString& text, QRect rect) {
        auto* l = new QLabel(text, this);
        // At 8 points some texts are a few pixels wider than their boxes.
        rect.setWidth(std::max(rect.width(), l->fontMetrics().horizontalAdvance(text) + 1));
        place(l, 0, rect);
    };
    const auto combo = [&](int id, QRect rect) {
        auto* c = new QComboBox(this);
        c->setEditable(true);
        rect.setHeight(c->sizeHint().height()); // the given height is the drop list's
        place(c, id, rect);
        return c;
    };
    const auto button = [&](const QString& text, int id, QRect rect) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        place(b, id, rect);
        return b;
    };
    const auto edit = [&](int id, QRect rect) {
        auto* e = new QLineEdit(this);
        place(e, id, rect);
        return e;
    };

    label(QStringLiteral("Source"), platform::dluRect(6, 6, 23, 8));
    m_sourceBox = combo(1001, platform::dluRect(6, 18, 198, 30));
    connect(button(QStringLiteral("..."), 1002, platform::dluRect(210, 18, 18, 14)), &QPushButton::clicked, this,
            &CStillaraDlg::OnFindSource);
    label(QStringLiteral("Output Directory"), platform::dluRect(6, 36, 55, 8));
    m_outputBox = combo(1003, platform::dluRect(6, 48, 198, 30));
    connect(button(QStringLiteral("..."), 1004, platform::dluRect(210, 48, 18, 14)), &QPushButton::clicked, this,
            &CStillaraDlg::OnFindOutputDirectory);

    m_jpg = new QRadioButton(QStringLiteral("jpg"), this);
    place(m_jpg, 1005, platform::dluRect(6, 66, 26, 10));
    m_png = new QRadioButton(QStringLiteral("png"), this);
    place(m_png, 1006, platform::dluRect(6, 78, 28, 10));
    m_png->setChecked(true);
    m_grey = new QCheckBox(QStringLiteral("Gray"), this);
    place(m_grey, 1010, platform::dluRect(36, 67, 31, 10));
    m_blur = new QCheckBox(QStringLiteral("Blur"), this);
    place(m_blur, 1011, platform::dluRect(36, 78, 28, 10));

    label(QStringLiteral("Prefix"), platform::dluRect(72, 68, 20, 8));
    m_prefix = edit(1007, platform::dluRect(72, 78, 42, 12));
    label(QStringLiteral("Start Number"), platform::dluRect(126, 68, 48, 8));
    m_startNumber = edit(1008, platform::dluRect(126, 78, 42, 12));
    label(QStringLiteral("Frames To Skip"), platform::dluRect(180, 68, 49, 8));
    m_framesToSkip = edit(1009, platform::dluRect(180, 78, 42, 12));
    label(QStringLiteral("Frames Converted"), platform::dluRect(108, 95, 60, 8));

    // The template's default button: Enter presses OK.
    QPushButton* ok = button(QStringLiteral("OK"), 1, platform::dluRect(180, 120, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CStillaraDlg::OnBnClickedOk);
}

void CStillaraDlg::createStartStop()
{
    const auto make = [this](int id, QRect rect, const char* image) {
        auto* b = new QPushButton(this);
        platform::setControlId(b, id, this);
        b->setAutoDefault(false);
        b->setFlat(true);
        b->setGeometry(rect);
        b->setIcon(QIcon(QPixmap(QString::fromLatin1(image))));
        b->setIconSize(rect.size());
        return b;
    };
    // Client pixels, left 10 top 166 right 26 bottom 182, and left 30 to right 46.
    m_start = make(1024, QRect(10, 166, 16, 16), ":/stillara/start.png");
    m_stop = make(1025, QRect(30, 166, 16, 16), ":/stillara/stop.png");
    m_stop->setFocusPolicy(Qt::ClickFocus); // Stop is no tab stop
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
                                                   QStringLiteral("Videos (*.avi *.mpg *.mov *.mp4);;All Files (*)"));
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
    if (platform::holdsFolderSeparator(m_prefix->text())) {
        toast(QStringLiteral("No can do! The prefix cannot hold a folder separator."), this);
        return;
    }
    // The run keeps what the window shows now; a further Start runs beside it.
    const stills::ExtractionSettings settings =
        stills::settingsFromForm(source, outputFolder, m_png->isChecked(), m_prefix->text(), m_startNumber->text(),
                                 m_framesToSkip->text(), m_grey->isChecked(), m_blur->isChecked());
    m_workers.push_back(std::make_unique<Worker>(this, ++m_lastWorkerId, settings, m_openSource));
    toast(QStringLiteral("Conversion is working!"), this);
}

void CStillaraDlg::OnStopExtraction()
{
    for (auto& worker : m_workers)
        worker->thread().requestStop();
    toast(QStringLiteral("Conversion has stopped!"), this);
}

void CStillaraDlg::workerEnded(quint64 id, const stills::ExtractionOutcome& outcome)
{
    const auto it = std::find_if(m_workers.begin(), m_workers.end(), [id](const auto& w) { return w->id() == id; });
    if (it == m_workers.end())
        return;
    m_workers.erase(it); // joins a thread that has nothing left to do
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
    for (auto& worker : m_workers)
        worker->thread().requestStop();
    platform::processEventsUntil([this] {
        return std::all_of(m_workers.begin(), m_workers.end(), [](const auto& w) { return w->thread().finished(); });
    });
    m_workers.clear();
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
    QImage image(preview.data, preview.cols, preview.rows, int(preview.step), QImage::Format_RGB32);
    {
        std::lock_guard lock(m_shownMutex);
        m_shownPreview = image.copy();
        m_shownCount = count;
    }
    if (!m_repaintPending.exchange(true))
        platform::postTo(this, [this] { repaintSoon(); });
}

void CStillaraDlg::repaintSoon()
{
    // However fast the stills come, the window is painted about 30 times a second at most.
    if (!m_repaintTimer.isActive())
        m_repaintTimer.start(std::max<qint64>(0, kRepaintIntervalMs - m_sinceRepaint.elapsed()));
}

long long CStillaraDlg::shownCount() const
{
    std::lock_guard lock(m_shownMutex);
    return m_shownCount;
}

QImage CStillaraDlg::shownPreview() const
{
    std::lock_guard lock(m_shownMutex);
    return m_shownPreview;
}

void CStillaraDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    ++m_paints;
    QImage preview;
    long long count = 0;
    {
        std::lock_guard lock(m_shownMutex);
        preview = m_shownPreview;
        count = m_shownCount;
    }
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
