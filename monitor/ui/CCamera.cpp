/*
 * Edits one camera's record in the store from a modeless dialog that deletes itself when closed.
 * The constructor builds the controls and the two image switches, whose on/off state it takes from
 * the record, and the first show queues OnFillControls, which loads the record into the controls
 * with signals blocked. After that, each slider move, colour click, switch toggle and folder pick
 * runs ApplySettings, which writes all the controls into the record and saves it with the flag
 * false. OK runs accept, which saves with the flag true and keeps the dialog open if that fails.
 * paintEvent draws the camera number and, once the controls are filled, the slider values and bars
 * read back from the sliders.
 */
#include "monitor/ui/CCamera.h"

#include "foundation/Toast.h"
#include "monitor/core/CameraRecord.h"
#include "monitor/core/CameraStore.h"
#include "monitor/core/MonitorLog.h"
#include "monitor/core/ScalePosition.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/TextDraw.h"
#include "platform/UiHooks.h"
#include "widgets/SliderBar.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

using monitor::CameraRecord;

namespace {

constexpr double kToastSeconds = 2.0;
constexpr int kRecordingOff = 144, kRecordingOn = 146, kUdpOn = 147, kUdpOff = 148;
constexpr int kRecordingButton = 1032, kUdpButton = 1028;

// Icons come from the monitor resource registered in the constructor, so this needs
// Q_INIT_RESOURCE to have run first.
QIcon bitmap(int id) { return QIcon(QStringLiteral(":/monitor/%1.png").arg(id)); }

// Converts edges to Qt's origin-and-size form, e.g. (30, 114, 80, 141) gives x 30, y 114, width
// 50, height 27.
QRect fromEdges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

void refuse(const QString& text, QWidget* window) { Toast::Show(text, kToastSeconds, window); }

// The neighbours number as the dialog shows it: always three characters.
QString neighboursText(int q) { return (q < 10 ? QStringLiteral(" ") : QString()) + QString::number(q) + u' '; }

} // namespace

CCamera::CCamera(QWidget* mainDialog, monitor::CameraStore& store, int cameraIndex, QPoint placement)
    : QDialog(mainDialog, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_store(store),
      m_index(cameraIndex),
      m_placement(placement)
{
    Q_INIT_RESOURCE(monitor);
    // Closing deletes the dialog, so a camera's settings dialog lives only from open to close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Camera"));
    setFixedSize(platform::dluSize(207, 206));
    createControls();
    move(m_placement);
}

CCamera::~CCamera() = default;

CameraRecord& CCamera::record() const { return m_store.record(m_index); }

// Values are not loaded here; only the switch states are read from the record, and the rest waits
// for OnFillControls.
void CCamera::createControls()
{
    using platform::dluRect;
    platform::makeLabel(this, QStringLiteral("Scale Factor"), dluRect(12, 6, 40, 8));
    platform::makeLabel(this, QStringLiteral("Neighbors"), dluRect(108, 6, 33, 8));
    platform::makeLabel(this, QStringLiteral("Camera Number"), dluRect(12, 60, 52, 8));
    platform::makeLabel(this, QStringLiteral("Camera Name"), dluRect(126, 60, 46, 8));
    platform::makeLabel(this, QStringLiteral("Connection String"), dluRect(12, 90, 58, 8));
    platform::makeLabel(this, QStringLiteral("Cascade"), dluRect(12, 120, 28, 8));
    platform::makeLabel(this, QStringLiteral("Recording Directory"), dluRect(12, 150, 64, 8));
    platform::makeLabel(this, QStringLiteral("ROI Color"), dluRect(12, 180, 32, 8));

    const auto makeSlider = [this](int id, QRect rect) {
        auto* slider = platform::placeControl(new QSlider(Qt::Horizontal, this), id, rect);
        slider->setTickPosition(QSlider::NoTicks);
        slider->setRange(monitor::kPositionMin, monitor::kPositionMax);
        // Only the operator's moves get here: every setting from code is made with signals
        // blocked (a trackbar set from code sends nothing either).
        connect(slider, &QSlider::valueChanged, this, [this] {
            update();
            ApplySettings();
        });
        return slider;
    };
    m_scale = makeSlider(1000, dluRect(12, 18, 90, 12));
    m_neighbours = makeSlider(1001, dluRect(108, 18, 90, 12));

    m_name = platform::makeEdit(this, 1004, dluRect(126, 72, 72, 12));
    m_connection = platform::makeEdit(this, 1006, dluRect(12, 102, 186, 12));
    m_cascade = platform::makeEdit(this, 1007, dluRect(12, 132, 156, 12));
    m_folder = platform::makeEdit(this, 1011, dluRect(12, 162, 156, 12));
    // The record's fields less their NUL, counted in UTF-16 units as Qt counts them.
    m_name->setMaxLength(CameraRecord::Layout::kNameUnits - 1);
    m_connection->setMaxLength(CameraRecord::Layout::kConnectionUnits - 1);
    m_cascade->setMaxLength(CameraRecord::Layout::kCascadeUnits - 1);
    m_folder->setMaxLength(CameraRecord::Layout::kRecordingFolderUnits - 1);

    auto* findCascade = platform::makeButton(this, 1008, QStringLiteral("..."), dluRect(174, 131, 24, 14));
    connect(findCascade, &QPushButton::clicked, this, &CCamera::OnSelectCascade);
    auto* findFolder = platform::makeButton(this, 1012, QStringLiteral("..."), dluRect(174, 161, 24, 14));
    connect(findFolder, &QPushButton::clicked, this, &CCamera::OnSelectRecordingDirectory);

    m_white = platform::makeRadioButton(this, 1009, QStringLiteral("White"), dluRect(12, 192, 30, 10));
    m_black = platform::makeRadioButton(this, 1010, QStringLiteral("Black"), dluRect(48, 192, 32, 10));
    connect(m_white, &QRadioButton::clicked, this, &CCamera::ApplySettings);
    connect(m_black, &QRadioButton::clicked, this, &CCamera::ApplySettings);

    auto* ok = platform::makeButton(this, 1, QStringLiteral("OK"), dluRect(90, 186, 50, 14), platform::ButtonRole::Default);
    connect(ok, &QPushButton::clicked, this, &CCamera::accept);
    auto* cancel = platform::makeButton(this, 2, QStringLiteral("Cancel"), dluRect(144, 186, 50, 14));
    connect(cancel, &QPushButton::clicked, this, &CCamera::reject);

    const CameraRecord& rec = record();
    // From here on these two flags, not the record, hold the switch states; ApplySettings copies
    // them back.
    m_recordingOn = rec.recording();
    m_udpOn = rec.udp();
    m_recordingButton = platform::makeImageButton(this, kRecordingButton, bitmap(m_recordingOn ? kRecordingOn : kRecordingOff),
                                                  fromEdges(30, 114, 80, 141), true);
    m_udpButton = platform::makeImageButton(this, kUdpButton, bitmap(m_udpOn ? kUdpOn : kUdpOff),
                                            fromEdges(81, 114, 131, 141), true);
    // The icon is already set, but this also records the "bitmap" property that bitmapOf reads.
    showSwitch(m_recordingButton, m_recordingOn);
    showSwitch(m_udpButton, m_udpOn);
    connect(m_recordingButton, &QPushButton::clicked, this, &CCamera::OnToggleRecording);
    connect(m_udpButton, &QPushButton::clicked, this, &CCamera::OnToggleUdp);
}

int CCamera::bitmapOf(const QPushButton* button) const
{
    // A null button, or one that showSwitch never set, reads as 0.
    return button ? button->property("bitmap").toInt() : 0;
}

void CCamera::showSwitch(QPushButton* button, bool on)
{
    // Any button other than the recording switch is taken as the UDP switch.
    const int id = button == m_recordingButton ? (on ? kRecordingOn : kRecordingOff) : (on ? kUdpOn : kUdpOff);
    button->setIcon(bitmap(id));
    button->setProperty("bitmap", id);
}

void CCamera::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero-time shot fills the controls after the show has been processed, and m_filled keeps
    // a later show from overwriting what the operator has changed.
    if (!m_filled)
        QTimer::singleShot(0, this, &CCamera::OnFillControls);
}

void CCamera::OnFillControls()
{
    const CameraRecord& rec = record();
    // A record with no connection string counts as a new camera and starts the sliders at the
    // new-camera defaults.
    int p = monitor::kNewCameraScalePosition;
    int q = monitor::kNewCameraNeighbours;
    if (!rec.connectionString().isEmpty()) {
        // Values from the file may lie anywhere: the controls show them clamped, and the
        // record keeps them until the operator changes something.
        p = monitor::positionFromScale(rec.scaleFactor());
        q = monitor::neighboursPosition(rec.minNeighbours());
    }
    // Without blocking, the first setValue would fire valueChanged and run ApplySettings, which
    // stores every control while the edits are still empty and would blank the record's name,
    // connection, cascade and folder.
    const QSignalBlocker blockScale(m_scale), blockNeighbours(m_neighbours), blockWhite(m_white),
        blockBlack(m_black);
    m_scale->setValue(p);
    m_neighbours->setValue(q);
    m_name->setText(rec.cameraName());
    m_connection->setText(rec.connectionString());
    m_cascade->setText(rec.cascadePath());
    m_folder->setText(rec.recordingFolder());
    (rec.roiColour() == 0 ? m_white : m_black)->setChecked(true);
    // The record's colour 0 reads as White above, and any other value as Black.
    m_filled = true;
    update();
}

void CCamera::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(15);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // A window's own device context draws text on an opaque white box.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    // The number is 1-based: index 0 shows "1".
    platform::drawTextTopLeft(painter, QPointF(16, 110), QString::number(m_index + 1));
    // Before the fill, the sliders do not yet hold the record's values, so only the number is
    // drawn.
    if (!m_filled)
        return;
    // From the sliders as they stand, so bars and numbers survive being covered.
    platform::drawTextTopLeft(painter, QPointF(20, 60), QString::number(m_scale->value()) + QStringLiteral("   "));
    // For example, 7 draws " 7 " and 12 draws "12 ".
    platform::drawTextTopLeft(painter, QPointF(160, 60), neighboursText(m_neighbours->value()));
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel shift puts one-pixel antialiased lines on pixel centres instead of spreading
    // them over two pixels.
    painter.translate(0.5, 0.5);
    rtChartFramework::DrawSliderBar(painter, kScaleBar, m_scale->value());
    rtChartFramework::DrawSliderBar(painter, kNeighboursBar, m_neighbours->value());
}

void CCamera::storeControls()
{
    CameraRecord& rec = record();
    // The scale slider holds a position that is converted back to a scale, while the neighbours
    // position is stored as the count itself.
    rec.setScaleFactor(monitor::scaleFromPosition(m_scale->value()));
    rec.setMinNeighbours(m_neighbours->value());
    // Mirrors OnFillControls: White is 0 and Black is 1.
    rec.setRoiColour(m_white->isChecked() ? 0 : 1);
    rec.setCameraName(m_name->text());
    rec.setConnectionString(m_connection->text());
    rec.setCascadePath(m_cascade->text());
    rec.setRecordingFolder(m_folder->text());
}

// This also stores any text edited since the last apply, because storeControls takes every
// control; the result of the save is not checked here.
void CCamera::ApplySettings()
{
    CameraRecord& rec = record();
    storeControls();
    rec.setRecording(m_recordingOn);
    rec.setUdp(m_udpOn);
    m_store.SaveCameraRecord(m_index, rec, false);
}

// The switch states are not written here; the record already has them from the ApplySettings each
// toggle ran.
void CCamera::accept()
{
    storeControls();
    // If the save fails, the dialog stays open with the operator's edits so that OK can be tried
    // again.
    if (!m_store.SaveCameraRecord(m_index, record(), true)) {
        refuse(monitor::cannotSaveCameraFileText(), this);
        return;
    }
    QDialog::accept();
}

void CCamera::OnToggleRecording()
{
    // Without a folder a recording would land in the root folder.
    if (!m_recordingOn && m_folder->text().isEmpty()) {
        refuse(QStringLiteral("No can do! No record directory specified."), this);
        return;
    }
    m_recordingOn = !m_recordingOn;
    showSwitch(m_recordingButton, m_recordingOn);
    ApplySettings();
}

void CCamera::OnToggleUdp()
{
    m_udpOn = !m_udpOn;
    showSwitch(m_udpButton, m_udpOn);
    ApplySettings();
}

void CCamera::OnSelectCascade()
{
    const QString path = platform::askOpenFileName(this, QStringLiteral("Select a cascade"), {},
                                                   QStringLiteral("Cascades (*.xml)"));
    // An empty path means the operator cancelled the file dialog.
    if (path.isEmpty())
        return;
    // A cut path would name another file.
    if (path.size() > CameraRecord::Layout::kCascadeUnits - 1) {
        refuse(QStringLiteral("No can do! Cascade path is longer than 63 characters."), this);
        return;
    }
    // Only the edit changes; the record gets the path at the next ApplySettings or at OK.
    m_cascade->setText(path);
}

void CCamera::OnSelectRecordingDirectory()
{
    qCDebug(monitor::monitorLog(), "CCamera::OnSelectRecordingDirectory\n");
    const QString folder = platform::askExistingFolder(this, QStringLiteral("Recording Directory"));
    if (folder.isEmpty())
        return;
    // The same rule as the edit's maximum length: the record's units less the NUL.
    if (folder.size() > CameraRecord::Layout::kRecordingFolderUnits - 1) {
        refuse(QStringLiteral("No can do! Folder path is longer than 127 characters."), this);
        return;
    }
    m_folder->setText(folder);
    // Unlike the cascade, a chosen folder reaches the record at once.
    ApplySettings();
}
