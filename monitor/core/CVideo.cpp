#include "monitor/core/CVideo.h"

#include "monitor/core/MonitorLog.h"

namespace monitor {

CVideo::CVideo(const CameraRecord& record) : m_record(record)
{
    m_parts.openSource = [](const QString& connection) {
        return openCameraSource(connection, kOpenTimeoutMs, kReadTimeoutMs);
    };
}

CVideo::~CVideo()
{
    qCDebug(monitorLog(), "Thread Terminated");
    m_worker.close();
}

void CVideo::setRecord(const CameraRecord& record)
{
    std::lock_guard lock(m_settingsLock);
    m_record = record;
}

CameraRecord CVideo::snapshot() const
{
    std::lock_guard lock(m_settingsLock);
    return m_record;
}

bool CVideo::start()
{
    return m_worker.start([this](const platform::StopToken& stop) { CameraThreadProc(*this, stop); });
}

} // namespace monitor
