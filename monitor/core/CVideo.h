#pragma once
// One camera's worker data: its own copy of the camera record (the only copy its worker
// reads, guarded by the settings lock), where its datagrams go, where its views go, and the
// worker itself.
#include "monitor/core/CameraRecord.h"
#include "monitor/core/CameraRun.h"
#include "monitor/core/DatagramTargets.h"
#include "platform/Worker.h"

#include <mutex>
#include <optional>

namespace monitor {

class CVideo {
public:
    explicit CVideo(const CameraRecord& record);
    // Writes the trace "Thread Terminated", stops the worker and waits for it (events flow).
    virtual ~CVideo();
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;

    // Replaces the record copy (SaveCameraRecord); the worker uses its detection values and
    // switches from its next frame, and a worker that waits for its stream looks at them at
    // once. The connection string and the cascade path were taken when the worker began: a
    // change of them counts from the next start of the program.
    void setRecord(const CameraRecord& record);
    // A copy of the record copy, taken under the lock (the top of every frame).
    CameraRecord snapshot() const;

    // Set before start(). No targets (settings that are not valid): nothing is sent.
    void setTargets(std::optional<DatagramTargets> targets) { m_targets = std::move(targets); }
    const std::optional<DatagramTargets>& targets() const { return m_targets; }
    void setViewSink(CameraViewSink* sink) { m_viewSink = sink; }
    CameraViewSink* viewSink() const { return m_viewSink; }
    // The stream, the recorder, the clock, the feed's policy and pauses; tests replace them.
    CameraRunParts& runParts() { return m_parts; }

    // Starts the camera's run (CameraThreadProc) on the worker. False when it could not start.
    bool start();
    // Asks the worker to stop and cuts its waits short; never waits.
    void requestStop() { m_worker.requestStop(); }
    // Waits for the worker with events flowing.
    void stopAndJoin() { m_worker.stopAndJoin(); }
    bool running() const { return m_worker.running(); }

private:
    mutable std::mutex m_settingsLock;
    CameraRecord m_record;
    std::optional<DatagramTargets> m_targets;
    CameraViewSink* m_viewSink = nullptr;
    CameraRunParts m_parts;
    platform::Worker m_worker; // last: it is closed first, while the rest is whole
};

} // namespace monitor
