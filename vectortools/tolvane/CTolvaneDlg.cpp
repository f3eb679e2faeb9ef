#include "vectortools/tolvane/CTolvaneDlg.h"

#include "foundation/RecentCombo.h"
#include "foundation/Toast.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Startup.h"
#include "platform/UiHooks.h"
#include "formats/VecFile.h"
#include "widgets/ButtonHoverProc.h"

#include <QComboBox>
#include <QFile>
#include <QIcon>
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

QImage greyImage(const cv::Mat& grey)
{
    if (grey.empty())
        return {};
    return QImage(grey.data, grey.cols, grey.rows, static_cast<qsizetype>(grey.step), QImage::Format_Grayscale8)
        .copy();
}

} // namespace

CTolvaneDlg::CTolvaneDlg(QWidget* parent) : QDialog(parent), m_views(this)
{
    setWindowTitle("Brix Tolvane");
    setWindowIcon(platform::programIcon("TV", QColor(40, 120, 140)));
    setSizeGripEnabled(true);
    resize(platform::dluSize(309, 182));

    platform::makeLabel(this, "Vector File", platform::dluRect(6, 6, 34, 8));
    m_combo = platform::makeCombo(this, 1000, platform::dluRect(6, 18, 270, 30));
    m_recent = new RecentCombo(m_combo, QStringLiteral("CTolvaneDlg_Source"), PersistShapes::Standard,
                               RecentCombo::Options{kTextLimit, true});
    m_recent->fill();
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(QString());
    connect(m_recent, &RecentCombo::picked, this,
            [this](const QString& textBeforePick) { m_recent->remember(textBeforePick, RecentCombo::Search::Prefix); });

    connect(platform::makeButton(this, 1001, "...", platform::dluRect(282, 18, 18, 14)), &QPushButton::clicked, this,
            &CTolvaneDlg::OnBrowseVectorFile);
    connect(platform::makeButton(this, 1, "OK", platform::dluRect(252, 164, 50, 14), platform::ButtonRole::Default),
            &QPushButton::clicked, this, &CTolvaneDlg::OnClickedOk);

    // Client pixels, left 10 top 270 right 26 bottom 286, and left 30 to right 46; Stop is no tab stop.
    QPushButton* start = platform::makeImageButton(this, 1024, QIcon(discButtonImage(true)), QRect(10, 270, 16, 16), true);
    connect(start, &QPushButton::clicked, this, &CTolvaneDlg::OnStartAnalysis);
    QPushButton* stop = platform::makeImageButton(this, 1025, QIcon(discButtonImage(false)), QRect(30, 270, 16, 16), false);
    connect(stop, &QPushButton::clicked, this, &CTolvaneDlg::OnStopAnalysis);
    m_hover = new ButtonHoverProc(kHoverTimeMs, this);
    m_hover->watch(start, "Start the analysis", kTooltipWidth);
    m_hover->watch(stop, "Stop the analysis", kTooltipWidth);
}

CTolvaneDlg::~CTolvaneDlg()
{
    m_closing = true;
    m_workers.close();
}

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
    // The last run's sample must not pass for this one's: a refused start, or a file that
    // yields nothing, leaves the views empty.
    clearViews();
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
    // The worker takes its own copy of the path and the pace; it never touches the window
    // but to hand each set of views over.
    m_workers.start(
        [this, localPath, pace = m_pace](const platform::StopToken& stop) {
            tolvane::runAnalysis(localPath, stop, pace, [this](const tolvane::SampleViews& views) { showViews(views); });
        },
        [this](const platform::WorkEnd&) { workerStopAction(); });
    Toast::Show("Analysis is working!", kToastSeconds, this);
}

void CTolvaneDlg::OnStopAnalysis()
{
    m_running = false;
    m_workers.requestStopAll();
    Toast::Show("Analysis has stopped!", kToastSeconds, this);
}

void CTolvaneDlg::OnClickedOk()
{
    m_recent->save();
    accept();
}

void CTolvaneDlg::done(int result)
{
    // Closing stops every worker and waits for them with events flowing; their ends say
    // nothing then.
    m_closing = true;
    m_workers.stopAndJoinAll();
    m_closing = false;
    m_running = false;
    QDialog::done(result);
}

// A worker's end runs the Stop action: the flag is cleared and the other workers are asked to
// stop too.
void CTolvaneDlg::workerStopAction()
{
    m_running = false;
    m_workers.requestStopAll();
    if (!m_closing)
        Toast::Show("Analysis has stopped!", kToastSeconds, this);
}

void CTolvaneDlg::showViews(const tolvane::SampleViews& views)
{
    // Counted before the repaint is asked for, as the set is handed over.
    m_views.change([&](tolvane::SampleViews& shown) {
        shown = views;
        ++m_viewsShown;
    });
}

void CTolvaneDlg::clearViews() { m_views.clear(); }

tolvane::SampleViews CTolvaneDlg::lastViews() const { return m_views.get(); }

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
