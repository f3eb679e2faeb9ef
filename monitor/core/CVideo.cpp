#include "monitor/core/CVideo.h"

#include "monitor/core/MonitorLog.h"

namespace monitor {

CVideo::CVideo(const CameraRecord& record) : m_record(record) {}

CVideo::~CVideo()
{
    qCDebug(monitorLog(), "Thread Terminated");
    m_worker.close();
}

void CVideo::setRecord(const CameraRecord& record)
{
    {
        std::lock_guard lock(m_settingsLock);
        m_record = record;
    }
    // A worker waiting for a dropped stream follows the new settings (the recording switch)
    // at once rather than after its pause.
    m_worker.wake();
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
