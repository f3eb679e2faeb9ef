#include "launcher/ui/CMenuSystem.h"

#include "launcher/core/BarPosition.h"
#include "launcher/core/LauncherItems.h"
#include "launcher/ui/Artwork.h"
#include "platform/TextDraw.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// The close dot: a filled circle about 12 pixels across in a 15 x 22 box at the bar's right
// edge, top at y 10 (the size the dot glyph measures on the bar).
constexpr QSize kDotBox(15, 22);
constexpr int kDotTop = 10;
constexpr double kDotDiameter = 12.0;
const QColor kDotColour(200, 0, 0);
// Where the title is drawn and where the surroundings are sampled for its colour.
constexpr QPoint kTitleAt(0, 10);
constexpr QPoint kTitleSample(4, 9);
// A gap's alpha: invisible, yet still a part of the window that takes the mouse.
constexpr int kGapAlpha = 1;

launcher::ScreenLayout currentScreens()
{
    launcher::ScreenLayout layout;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        layout.primaryGeometry = primary->geometry();
        layout.primaryAvailable = primary->availableGeometry();
    }
    for (const QScreen* screen : QGuiApplication::screens())
        layout.availableGeometries << screen->availableGeometry();
    return layout;
}

} // namespace

CMenuSystem::CMenuSystem(platform::ProfileStore profile, launcher::ProgramStarter start, int hoverMs, int splashMs)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_profile(std::move(profile))
    , m_start(std::move(start))
    , m_hover(hoverMs)
{
    setObjectName(QStringLiteral("CMenuSystem"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(launcher::kBarWidth, launcher::kBarHeight);

    if (!launcher::writeDataInMotion(m_profile))
        qCDebug(launcher::launcherLog) << "CMenuSystem: cannot write DataInMotion";
    move(launcher::startPosition(launcher::readScreenPosition(m_profile), currentScreens()));

    launcher::registerArtwork();
    for (int n = 1; n <= launcher::kItemCount; ++n) {
        m_icons[static_cast<std::size_t>(n - 1)] =
            QImage(QString::fromLatin1(launcher::launcherItem(n).icon)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    render(QColor(255, 255, 255));

    m_splash = new CDrawLogo(splashMs);

    // A zone is an item together with whether the pointer is on painted pixels or on a gap:
    // crossing from one to the other ends a rest, as leaving one window for another would.
    m_hover.watchZones(
        this,
        [](const QPoint& p) -> std::optional<HoverHelp> {
            const int item = launcher::HitTestMenuItem(p);
            if (item == 0)
                return std::nullopt;
            const auto& entry = launcher::launcherItem(item);
            return HoverHelp{QString::fromLatin1(entry.label), entry.tooltipWidth};
        },
        [this](const QPoint& p) { return launcher::HitTestMenuItem(p) * 2 + (isPainted(p) ? 1 : 0); });
}

CMenuSystem::~CMenuSystem()
{
    m_hover.unwatch(this);
    storePosition();
    delete m_splash;
}

bool CMenuSystem::isPainted(const QPoint& point) const
{
    if (!m_bar.rect().contains(point))
        return false;
    return (m_bar.pixel(point) & 0x00FFFFFFu) != 0;
}

bool CMenuSystem::storePosition()
{
    const bool stored = launcher::storeScreenPosition(m_profile, pos());
    if (!stored)
        qCDebug(launcher::launcherLog) << "CMenuSystem: cannot store ScreenPosition";
    return stored;
}

void CMenuSystem::render(const QColor& title)
{
    m_title = title;
    m_bar = QImage(launcher::kBarWidth, launcher::kBarHeight, QImage::Format_ARGB32_Premultiplied);
    m_bar.fill(QColor(0, 0, 0));
    {
        QPainter painter(&m_bar);
        // Solid text: a soft edge would blend into the black that becomes see-through and
        // leave a dark fringe over a light desktop.
        QFont titleFont = font();
        titleFont.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(titleFont);
        painter.setPen(title);
        platform::drawTextTopLeft(painter, kTitleAt, QStringLiteral("Vorandel"));

        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kDotColour);
        const QRectF box(launcher::kBarWidth - kDotBox.width(), kDotTop, kDotBox.width(), kDotBox.height());
        painter.drawEllipse(box.center(), kDotDiameter / 2, kDotDiameter / 2);
        painter.setRenderHint(QPainter::Antialiasing, false);

        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (int n = 1; n <= launcher::kItemCount; ++n)
            painter.drawImage(launcher::launcherItem(n).drawn.topLeft(), m_icons[static_cast<std::size_t>(n - 1)]);
    }

    m_window = m_bar;
    const QRgb gap = qPremultiply(qRgba(0, 0, 0, kGapAlpha));
    for (int y = 0; y < m_window.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_window.scanLine(y));
        for (int x = 0; x < m_window.width(); ++x) {
            if ((line[x] & 0x00FFFFFFu) == 0)
                line[x] = gap;
        }
    }
}

QColor CMenuSystem::sampledTitleColour() const
{
    // One pixel of the screen under the bar; without a grab (the offscreen platform only
    // shows our own windows, or any failure) the surroundings count as dark.
    QScreen* screen = this->screen();
    if (!screen || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return QColor(255, 255, 255);
    const QPoint at = mapToGlobal(kTitleSample) - screen->geometry().topLeft();
    const QImage sample = screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    if (sample.isNull() || sample.width() < 1 || sample.height() < 1)
        return QColor(255, 255, 255);
    return launcher::titleColour(sample.pixelColor(0, 0));
}

void CMenuSystem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown after the bar, so that it lies above it.
    if (m_splash)
        m_splash->show();
}

void CMenuSystem::paintEvent(QPaintEvent*)
{
    const QColor title = sampledTitleColour();
    if (title != m_title)
        render(title);
    m_dotSize = kDotBox;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_window);
}

void CMenuSystem::start(int item)
{
    if (!launcher::startItem(item, m_start))
        qCDebug(launcher::launcherLog) << "CMenuSystem: item" << item << "did not start";
}

void CMenuSystem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_dragging)
        return;
    const QPoint p = event->position().toPoint();
    const int item = launcher::HitTestMenuItem(p);
    if (isPainted(p)) {
        if (launcher::onCloseDot(p, m_dotSize)) {
            storePosition();
            emit quitRequested();
        } else if (item != 0) {
            start(item);
        }
        return;
    }
    if (item != 0) {
        start(item);
        return;
    }
    m_dragging = true;
    m_grab = p;
    setCursor(Qt::SizeAllCursor);
}

void CMenuSystem::mouseDoubleClickEvent(QMouseEvent*)
{
    // The second press of a double click does nothing: neither a second start nor a new drag.
}

void CMenuSystem::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        endDrag(); // the release went elsewhere
        return;
    }
    move(pos() + event->position().toPoint() - m_grab);
}

void CMenuSystem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void CMenuSystem::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    unsetCursor();
}

void CMenuSystem::closeEvent(QCloseEvent* event)
{
    // Closed from outside (the window manager): the launcher ends as through the dot.
    endDrag();
    storePosition();
    emit quitRequested();
    event->accept();
}

std::unique_ptr<CMenuSystem> startLauncher(platform::ProfileStore profile)
{
    QApplication::setQuitOnLastWindowClosed(false);
    auto bar = std::make_unique<CMenuSystem>(std::move(profile));
    QObject::connect(bar.get(), &CMenuSystem::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    bar->show();
    return bar;
}
