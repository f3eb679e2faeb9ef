/*
 * Owns one CVideo per camera and feeds each one its record whenever the store loads or saves that
 * record. Cameras start in order, one pass at a time, with a single-shot timer calling the pass
 * again after the gap. Stopping asks every camera to stop before joining any of them.
 */
#include "monitor/core/CameraRuns.h"

#include "monitor/core/CVideo.h"
#include "monitor/core/CameraStore.h"

namespace monitor {

CameraRuns::CameraRuns(CameraStore& store, std::optional<DatagramTargets> targets, CameraViewSink* views)
    : m_store(store)
{
    for (auto& video : m_videos) {
        video = std::make_unique<CVideo>(CameraRecord());
        video->setTargets(targets);
        video->setViewSink(views);
    }
    m_starts.setSingleShot(true);
    QObject::connect(&m_starts, &QTimer::timeout, [this] { startNextCameras(); });
    // The store calls this on every load and save. The destructor clears it so the store never
    // calls into a destroyed object.
    m_store.setRecordFollower([this](int index, const CameraRecord& record) { applySettings(index, record); });
}

CameraRuns::~CameraRuns()
{
    stopAll();
    m_store.setRecordFollower({});
}

void CameraRuns::start()
{
    m_nextCamera = 0;
    startNextCameras();
}

void CameraRuns::startNextCameras()
{
    // Example: with a 250 ms gap, camera 0 starts now and the timer brings camera 1 in 250 ms. A
    // camera without a connection string is skipped but still takes its gap. With a gap of 0, all
    // four start in this one loop.
    while (!m_stopped && !m_stopping && m_nextCamera < kCameraCount) {
        const int k = m_nextCamera++;
        if (!video(k).snapshot().connectionString().isEmpty())
            video(k).start();
        // The pause the cameras have always had between them, on a timer: nobody sleeps.
        if (m_startGap.count() > 0 && m_nextCamera < kCameraCount) {
            m_starts.start(m_startGap);
            return;
        }
    }
}

void CameraRuns::applySettings(int index, const CameraRecord& record)
{
    if (index >= 0 && index < kCameraCount)
        video(index).setRecord(record);
}

void CameraRuns::stopAll()
{
    if (m_stopped || m_stopping)
        return;
    // Set before joining, so calls made while events flow, and a pending start pass, return at
    // once.
    m_stopping = true;
    m_starts.stop();
    for (auto& video : m_videos)
        video->requestStop();
    for (auto& video : m_videos)
        video->stopAndJoin();
    m_stopping = false;
    m_stopped = true;
}

} // namespace monitor
