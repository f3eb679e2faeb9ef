#pragma once
// The four cameras' runs: each camera's CVideo (its record copy and its worker). The runs
// follow the camera store's records: every record the store loads or stores reaches its
// camera's copy at once. At start the cameras with a connection string start in camera order,
// a pause apart on a timer, so the caller's thread never sleeps; at close all are asked to
// stop and then joined.
#include "monitor/core/CameraRecord.h"
#include "monitor/core/DatagramTargets.h"
#include "monitor/core/Panes.h"

#include <QTimer>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace monitor {

class CVideo;
class CameraStore;
class CameraViewSink;

class CameraRuns {
public:
    // The pause the cameras have always had between them at start.
    static constexpr std::chrono::milliseconds kStartGap{250};

    // Four CVideos without workers, blank records; from now on they follow `store`'s records.
    // `targets` empty: the settings are not valid and the cameras send nothing. `views`
    // (the window's hand-over) outlives this object.
    explicit CameraRuns(CameraStore& store, std::optional<DatagramTargets> targets = {},
                        CameraViewSink* views = nullptr);
    // Stops and joins every camera (events flow), then leaves the store.
    ~CameraRuns();
    CameraRuns(const CameraRuns&) = delete;
    CameraRuns& operator=(const CameraRuns&) = delete;

    // The pause between the cameras at start (tests set 0, which starts all at once).
    void setStartGap(std::chrono::milliseconds gap) { m_startGap = gap; }
    // Starts the worker of every camera whose record copy has a connection string: the first
    // at once, each next one the pause later. Once stopping began, nothing starts any more.
    void start();
    // Camera `index` takes `record` as its new record copy: a running worker uses its detection
    // values and switches from its next frame, and one that waits for its stream looks at them
    // at once. A changed connection string or cascade path counts only from the next start of
    // the program (the worker opened and loaded them when it began), and a camera that had no
    // connection string at start gets no worker until then.
    void applySettings(int index, const CameraRecord& record);
    // A camera not started yet is not started any more; all are asked to stop first, so their
    // waits overlap, then each is joined with events flowing. Once is enough: later calls, and
    // calls while it joins, do nothing.
    void stopAll();
    // While stopAll() joins (events flow meanwhile), and once it has.
    bool stopping() const { return m_stopping; }
    bool stopped() const { return m_stopped; }

    CVideo& video(int index) { return *m_videos.at(static_cast<std::size_t>(index)); }

private:
    // Starts the cameras from the next one not started, up to the next pause.
    void startNextCameras();

    CameraStore& m_store;
    std::chrono::milliseconds m_startGap = kStartGap;
    int m_nextCamera = kCameraCount; // the next camera to start
    QTimer m_starts;
    bool m_stopping = false;
    bool m_stopped = false;
    std::array<std::unique_ptr<CVideo>, kCameraCount> m_videos; // last: the workers end first
};

} // namespace monitor
