#include "monitor/core/CameraStore.h"

#include "foundation/CFlatFileEx.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

namespace monitor {
namespace {

constexpr int kSetAsideTries = 1000;

} // namespace

QString cameraFilePath()
{
    QString folder = platform::productDataFolder();
    if (folder.isEmpty()) // it cannot be made: the path still names where it would be
        folder = platform::applicationDataFolder() + QStringLiteral("/Vorandel");
    return folder + QStringLiteral("/Cameras.dat");
}

QString cameraLoadText(const CameraLoad& load)
{
    switch (load.outcome) {
    case CameraLoad::Outcome::SetAside:
        return QStringLiteral("Camera file could not be read. Kept as %1.").arg(load.setAsideName);
    case CameraLoad::Outcome::KeptBad:
    case CameraLoad::Outcome::CannotOpen:
        return QStringLiteral("No can do! Cannot open the camera file.");
    case CameraLoad::Outcome::Fresh:
    case CameraLoad::Outcome::Loaded:
        break;
    }
    return {};
}

QString cannotSaveCameraFileText() { return QStringLiteral("No can do! Cannot save the camera file."); }

CameraStore::CameraStore(QString path) : m_path(std::move(path)) {}

CameraStore::~CameraStore() = default;

bool CameraStore::writable() const { return m_file && m_file->isOpen(); }

void CameraStore::openRecordFile()
{
    m_file = std::make_unique<CFlatFileEx>(m_path, kPlainSize, CipherKeyKind::Default, CFlatFileEx::OpenMode::ReadWrite);
}

bool CameraStore::createPrivateFile()
{
    // Connection strings may carry passwords: nobody else may read the file, not even for a
    // moment, so it is created with owner-only rights rather than narrowed afterwards.
    QFile file(m_path);
    if (file.exists()) {
        // An empty file left behind: take it over, with the same rights.
        return QFileInfo(m_path).isFile() && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.close();
    return true;
}

bool CameraStore::writeSlots(const std::array<CameraRecord, kCameraCount>& records)
{
    bool whole = true;
    for (int k = 0; k < kCameraCount; ++k)
        whole = m_file->WriteRecord(k, std::span<const std::uint8_t>(records[static_cast<std::size_t>(k)].bytes()))
                && whole;
    return whole;
}

bool CameraStore::setAside(QString& newName)
{
    for (int n = 1; n <= kSetAsideTries; ++n) {
        const QString target = m_path + (n == 1 ? QStringLiteral(".bad") : QStringLiteral(".bad%1").arg(n));
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (platform::renameNoReplace(m_path, target)) {
            newName = platform::fileNameOf(target);
            return true;
        }
        // Nothing was there, yet the rename failed: it is not a matter of the name.
        if (!QFileInfo::exists(target))
            return false;
    }
    return false;
}

CameraLoad CameraStore::load()
{
    CameraLoad result;
    std::array<CameraRecord, kCameraCount> loaded{}; // blank where nothing could be read
    const QFileInfo info(m_path);
    const bool fresh = !info.exists() || (info.isFile() && info.size() == 0);

    if (fresh) {
        if (createPrivateFile()) {
            openRecordFile();
            if (writable() && writeSlots(loaded))
                result.outcome = CameraLoad::Outcome::Fresh;
        }
    } else if (info.isFile()) {
        openRecordFile();
        if (writable()) {
            const qint64 storedSize = m_file->storedSize();
            const qint64 length = m_file->size();
            const bool firstRead = m_file->ReadRecord(0, std::span<std::uint8_t>(loaded[0].bytes()));
            // A slot that holds bytes and does not read would be overwritten by the next save
            // of its camera; one past the end of the file holds nothing to lose.
            bool laterDamaged = false;
            for (int k = 1; k < kCameraCount; ++k) {
                CameraRecord& record = loaded[static_cast<std::size_t>(k)];
                if (!m_file->ReadRecord(k, std::span<std::uint8_t>(record.bytes())) && length > k * storedSize)
                    laterDamaged = true;
            }
            if (firstRead && !laterDamaged) {
                result.outcome = CameraLoad::Outcome::Loaded;
            } else {
                // Another key, damage or a foreign file: keep it whole under a new name and
                // start a new one, so that no camera file is ever overwritten unseen. Without
                // slot 0 the file is unusable and all four cameras start blank; otherwise the
                // cameras that did read keep their settings.
                if (!firstRead)
                    loaded = {};
                m_file.reset();
                QString newName;
                if (!setAside(newName)) {
                    result.outcome = CameraLoad::Outcome::KeptBad;
                } else if (createPrivateFile()) {
                    openRecordFile();
                    if (writable() && writeSlots(loaded)) {
                        result.outcome = CameraLoad::Outcome::SetAside;
                        result.setAsideName = newName;
                    }
                }
            }
        }
    }
    if (result.outcome == CameraLoad::Outcome::CannotOpen || result.outcome == CameraLoad::Outcome::KeptBad)
        m_file.reset();

    for (int k = 0; k < kCameraCount; ++k) {
        m_records[static_cast<std::size_t>(k)] = loaded[static_cast<std::size_t>(k)];
        if (m_follower)
            m_follower(k, m_records[static_cast<std::size_t>(k)]);
    }
    return result;
}

bool CameraStore::SaveCameraRecord(int index, const CameraRecord& source, bool persist)
{
    if (index < 0 || index >= kCameraCount)
        return false;
    CameraRecord& d = record(index);
    // Read everything first: the source is usually d itself.
    const double scale = source.scaleFactor();
    const std::int32_t neighbours = source.minNeighbours();
    const std::int32_t roi = source.roiColour();
    const bool recording = source.recording();
    const bool udp = source.udp();
    const QString name = source.cameraName();
    const QString connection = source.connectionString();
    const QString cascade = source.cascadePath();
    const QString folder = source.recordingFolder();

    d.setScaleFactor(scale);
    d.setMinNeighbours(neighbours);
    d.setRoiColour(roi);
    d.setRecording(recording);
    d.setUdp(udp);
    d.setStoredMark(1);
    d.setCameraNumber(index);
    d.setCameraName(name);
    d.setConnectionString(connection);
    d.setCascadePath(cascade);
    d.setRecordingFolder(folder);

    if (m_follower)
        m_follower(index, d);
    if (!persist)
        return true;
    return writable() && m_file->WriteRecord(index, std::span<const std::uint8_t>(d.bytes()));
}

bool CameraStore::saveAll()
{
    if (!writable())
        return false;
    bool whole = true;
    for (int k = 0; k < kCameraCount; ++k)
        whole = m_file->WriteRecord(k, std::span<const std::uint8_t>(record(k).bytes())) && whole;
    if (whole)
        m_file.reset(); // closes the file
    return whole;
}

} // namespace monitor
