#include "monitor/ui/CSkervaneDlg.h"

#include "foundation/Toast.h"
#include "monitor/core/Panes.h"
#include "monitor/ui/CCamera.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/HoverTracker.h"
#include "platform/Profile.h"
#include "platform/Startup.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {

constexpr int kHoverTimeMs = 2000;
constexpr double kRefusalSeconds = 2.0;
constexpr double kSetAsideSeconds = 3.0;

} // namespace

CSkervaneDlg::CSkervaneDlg(std::optional<monitor::DatagramTargets> targets, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinMaxButtonsHint),
      m_notices(this, "camera run:", kRefusalSeconds),
      m_panes(this),
      m_runs(m_store, targets, &m_panes)
{
    Q_INIT_RESOURCE(monitor);
    setWindowTitle(QStringLiteral("Vorandel Monitor"));
    setWindowIcon(QIcon(QStringLiteral(":/monitor/128.png")));
    resize(platform::dluSize(447, 332));
    setSizeGripEnabled(true);

    auto* ok = platform::makeButton(this, 1, QStringLiteral("OK"), platform::dluRect(390, 311, 50, 14));
    connect(ok, &QPushButton::clicked, this, &CSkervaneDlg::accept);

    // Panes are painted by the window itself, not child widgets, so it sees every move.
    m_hover = new platform::HoverTracker(kHoverTimeMs, this);
    m_hover->watch(this);
    connect(m_hover, &platform::HoverTracker::rested, this,
            [this](QWidget* widget, QPoint local, QPoint) { onRested(widget, local); });

    if (!targets)
        m_pendingToasts << monitor::datagramSettingsInvalidText();
}

CSkervaneDlg::~CSkervaneDlg()
{
    // The workers hand their views to this window: they end before any of it goes (at once
    // when a close has ended them already).
    closeSettings();
    m_notices.close([this] { m_runs.stopAll(); });
}

void CSkervaneDlg::startCameras()
{
    // The store hands each record it loads to its camera's run.
    const monitor::CameraLoad load = m_store.load();
    if (const QString text = monitor::cameraLoadText(load); !text.isEmpty())
        m_pendingToasts.prepend(text);
    m_runs.start();
}

void CSkervaneDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_pendingToasts.isEmpty())
        QTimer::singleShot(0, this, &CSkervaneDlg::showPendingToasts);
}

void CSkervaneDlg::showPendingToasts()
{
    const QStringList texts = std::exchange(m_pendingToasts, {});
    for (const QString& text : texts)
        Toast::Show(text, text.startsWith(QLatin1String("No can do!")) ? kRefusalSeconds : kSetAsideSeconds, this);
}

void CSkervaneDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    m_panes.paint(painter);
}

CCamera* CSkervaneDlg::settingsDialog(int camera) const
{
    if (!monitor::isPaneNumber(camera))
        return nullptr;
    CCamera* dialog = m_settings[static_cast<std::size_t>(camera)].data();
    // A dialog that has closed is only waiting to be deleted.
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

void CSkervaneDlg::openSettings(int camera, QPoint clientPoint)
{
    if (!monitor::isPaneNumber(camera) || m_notices.closing() || m_runs.stopping())
        return;
    // One dialog per camera: two would each apply all their fields and undo each other.
    if (CCamera* open = settingsDialog(camera)) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new CCamera(this, m_store, camera, frameGeometry().topLeft() + clientPoint);
    m_settings[static_cast<std::size_t>(camera)] = dialog;
    dialog->show();
}

void CSkervaneDlg::onRested(QWidget* widget, QPoint local)
{
    if (widget != this)
        return;
    if (const auto pane = monitor::paneAt(local))
        openSettings(*pane, local);
}

void CSkervaneDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (monitor::paneAt(point) == 0)
        openSettings(0, point);
    QDialog::mouseDoubleClickEvent(event);
}

void CSkervaneDlg::closeSettings()
{
    for (QPointer<CCamera>& dialog : m_settings) {
        if (dialog)
            dialog->close();
    }
}

void CSkervaneDlg::closeWith(int result)
{
    if (m_notices.closing())
        return;
    closeSettings();
    // All four are asked to stop at once, so their waits overlap, then each is joined.
    m_notices.closeWith(*this, result, [this] { m_runs.stopAll(); });
}

void CSkervaneDlg::accept()
{
    if (m_notices.closing())
        return;
    if (!m_store.saveAll()) {
        Toast::Show(monitor::cannotSaveCameraFileText(), kRefusalSeconds, this);
        return;
    }
    closeWith(QDialog::Accepted);
}

void CSkervaneDlg::reject() { closeWith(QDialog::Rejected); }

void CSkervaneDlg::closeEvent(QCloseEvent* event)
{
    // A close asked for while the cameras are being joined is the one under way.
    if (m_notices.closing()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

std::unique_ptr<CSkervaneDlg> makeMonitorWindow(const platform::ProfileStore& profile,
                                                const std::function<void(CSkervaneDlg&)>& prepare)
{
    auto window = std::make_unique<CSkervaneDlg>(monitor::readDatagramTargets(profile));
    if (prepare)
        prepare(*window);
    window->startCameras();
    return window;
}
