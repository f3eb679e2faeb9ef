#include "vectortools/tolvane/CTolvaneDlg.h"

#include "foundation/RecentCombo.h"
#include "foundation/Toast.h"
#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "platform/UiHooks.h"
#include "formats/VecFile.h"
#include "widgets/ButtonHoverProc.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr double kToastSeconds = 2.0;
constexpr int kTextLimit = 509;
constexpr int kHoverTimeMs = 1000;
constexpr int kTooltipWidth = 90;

// Bitmaps 132 (a green disc with a white plus) and 134 (a red disc with a white cross), 16 x 16.
QPixmap discButtonImage(bool start)
{
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(start ? QColor(30, 160, 60) : QColor(200, 30, 30));
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
    if (start) {
        painter.drawLine(QPointF(8, 4), QPointF(8, 12));
        painter.drawLine(QPointF(4, 8), QPointF(12, 8));
    } else {
        painter.drawLine(QPointF(5, 5), QPointF(11, 11));
        painter.drawLine(QPointF(11, 5), QPointF(5, 11));
    }
    return image;
}

QPushButton* makeBitmapButton(QDialog* dialog, int id, const QRect& where, bool start)
{
    auto* button = new QPushButton(dialog);
    platform::setControlId(button, id, dialog);
    button->setAutoDefault(false);
    button->setGeometry(where);
    button->setIcon(QIcon(discButtonImage(start)));
    button->setIconSize(QSize(16, 16));
    button->setFlat(true);
    button->setStyleSheet("QPushButton { border: none; padding: 0; }");
    button->setFocusPolicy(start ? Qt::TabFocus : Qt::NoFocus);
    return button;
}

QImage greyImage(const cv::Mat& grey)
{
    if (grey.empty())
        return {};
    return QImage(grey.data, grey.cols, grey.rows, static_cast<qsizetype>(grey.step), QImage::Format_Grayscale8)
        .copy();
}

} // namespace

CTolvaneDlg::CTolvaneDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Brix Tolvane");
    setWindowIcon(platform::programIcon("TV", QColor(40, 120, 140)));
    setSizeGripEnabled(true);
    resize(platform::dluSize(309, 182));

    (new QLabel("Vector File", this))->setGeometry(platform::dluRect(6, 6, 34, 8));
    m_combo = new QComboBox(this);
    platform::setControlId(m_combo, 1000, this);
    m_combo->setGeometry(platform::dluRect(6, 18, 270, 14));
    m_recent = new RecentCombo(m_combo, QStringLiteral("CTolvaneDlg_Source"), PersistShapes::Standard,
                               RecentCombo::Options{kTextLimit, true});
    m_recent->fill();
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(QString());
    connect(m_recent, &RecentCombo::picked, this,
            [this](const QString& textBeforePick) { m_recent->remember(textBeforePick, RecentCombo::Search::Prefix); });

    auto* browse = new QPushButton("...", this);
    platform::setControlId(browse, 1001, this);
    browse->setAutoDefault(false);
    browse->setGeometry(platform::dluRect(282, 18, 18, 14));
    connect(browse, &QPushButton::clicked, this, &CTolvaneDlg::OnBrowseVectorFile);

    auto* ok = new QPushButton("OK", this);
    platform::setControlId(ok, 1, this);
    ok->setAutoDefault(false);
    ok->setGeometry(platform::dluRect(252, 164, 50, 14));
    connect(ok, &QPushButton::clicked, this, &CTolvaneDlg::OnClickedOk);

    QPushButton* start = makeBitmapButton(this, 1024, QRect(10, 270, 16, 16), true);
    connect(start, &QPushButton::clicked, this, &CTolvaneDlg::OnStartAnalysis);
    QPushButton* stop = makeBitmapButton(this, 1025, QRect(30, 270, 16, 16), false);
    connect(stop, &QPushButton::clicked, this, &CTolvaneDlg::OnStopAnalysis);
    m_hover = new ButtonHoverProc(kHoverTimeMs, this);
    m_hover->watch(start, "Start the analysis", kTooltipWidth);
    m_hover->watch(stop, "Stop the analysis", kTooltipWidth);
}

CTolvaneDlg::~CTolvaneDlg() { stopAndJoinWorkers(); }

void CTolvaneDlg::OnBrowseVectorFile()
{
    const QString path = platform::askOpenFileName(nullptr, "Select a File, yo!", {}, "Vector Files (*.vec)");
    if (path.isEmpty())
        return;
    m_combo->setEditText(path);
    m_recent->remember(path, RecentCombo::Search::Prefix);
}

void CTolvaneDlg::OnStartAnalysis()
{
    const QString path = m_combo->currentText();
    if (path.isEmpty()) {
        Toast::Show("No can do! No vector file specified.", kToastSeconds, this);
        return;
    }
    const std::string localPath = QFile::encodeName(path).toStdString();
    if (vectortools::VecReader probe; !probe.open(localPath)) {
        Toast::Show("No can do! Cannot open the vector file.", kToastSeconds, this);
        return;
    }
    m_running = true;
    m_sleeper.reset();
    ++m_activeWorkers;
    m_workers.emplace_back([this, localPath] { analysisThreadProc(localPath); });
    Toast::Show("Analysis is working!", kToastSeconds, this);
}

void CTolvaneDlg::OnStopAnalysis()
{
    m_running = false;
    m_sleeper.stop();
    Toast::Show("Analysis has stopped!", kToastSeconds, this);
}

void CTolvaneDlg::OnClickedOk()
{
    m_recent->save();
    accept();
}

void CTolvaneDlg::done(int result)
{
    stopAndJoinWorkers();
    QDialog::done(result);
}

void CTolvaneDlg::stopAndJoinWorkers()
{
    m_closing = true;
    m_running = false;
    m_sleeper.stop();
    platform::processEventsUntil([this] { return m_activeWorkers == 0; });
    for (auto& worker : m_workers)
        worker.join();
    m_workers.clear();
    m_closing = false;
}

// The worker takes its own copy of the path Start read and never touches the window: it
// hands each set of views over and posts its stop toast.
void CTolvaneDlg::analysisThreadProc(std::string path)
{
    tolvane::runAnalysis(path, m_running, m_sleeper, m_pace,
                         [this](const tolvane::SampleViews& views) { showViews(views); });
    workerStopAction();
    --m_activeWorkers;
}

void CTolvaneDlg::workerStopAction()
{
    m_running = false;
    if (m_closing)
        return;
    platform::postTo(this, [this] {
        if (!m_closing)
            Toast::Show("Analysis has stopped!", kToastSeconds, this);
    });
}

void CTolvaneDlg::showViews(const tolvane::SampleViews& views)
{
    {
        std::lock_guard lock(m_viewsMutex);
        m_views = views;
    }
    ++m_viewsShown;
    if (!m_repaintPending.exchange(true))
        platform::postTo(this, [this] {
            m_repaintPending = false;
            update();
        });
}

tolvane::SampleViews CTolvaneDlg::lastViews() const
{
    std::lock_guard lock(m_viewsMutex);
    return m_views;
}

void CTolvaneDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    tolvane::SampleViews views = lastViews();
    if (views.sample.empty())
        return;
    const auto place = tolvane::viewPlacement(views.sample.cols);
    QPainter painter(this);
    const auto draw = [&](const cv::Rect& where, const cv::Mat& image) {
        painter.drawImage(QPoint(where.x, where.y), greyImage(image));
    };
    draw(place.sampleLarge, views.sampleLarge);
    draw(place.edgesLarge, views.edgesLarge);
    draw(place.sampleSmall, views.sample);
    draw(place.edgesSmall, views.edges);
}
