#pragma once
// The one way work runs beside the user-interface thread. A Worker owns its thread, hands
// the work a stop token, joins it with events flowing and tells its owner how it ended.
// Windows own Workers (or a WorkerSet), never a std::thread.
#include "platform/Threading.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

class QObject;

namespace platform {

// What the work sees of its run: whether Stop was asked for, and waits that Stop cuts short.
class StopToken {
public:
    bool stopRequested() const { return m_state->source.stop_requested(); }
    // Waits up to `duration`; false when Stop came before or during the wait. Worker::wake()
    // ends the wait early (true).
    template <class Rep, class Period>
    bool sleepFor(std::chrono::duration<Rep, Period> duration) const
    {
        return m_state->sleeper.sleepFor(duration);
    }
    template <class Rep, class Period>
    SleepEnd waitFor(std::chrono::duration<Rep, Period> duration) const
    {
        return m_state->sleeper.waitFor(duration);
    }
    // For code that takes the standard library's token or a sleeper of its own.
    std::stop_token stdToken() const { return m_state->source.get_token(); }
    StopSleeper& sleeper() const { return m_state->sleeper; }

private:
    friend class Worker;
    struct State {
        std::stop_source source;
        StopSleeper sleeper;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// How a work ended, as its finished notice reports it.
struct WorkEnd {
    bool stopRequested = false; // Stop had been asked for when the work returned
    bool failed = false;        // the work threw; nothing escapes to std::terminate
    std::string error;          // what() of what it threw
};

class Worker {
public:
    using Work = std::function<void(const StopToken&)>;
    using Finished = std::function<void(const WorkEnd&)>;

    // The finished notices go to the thread that makes the Worker (the owner's).
    Worker();
    // Stops and joins with events flowing, and drops a notice not yet delivered: the owner
    // is going. Owners call close() first, while their members are still whole.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs `work` on a new thread; `finished` runs on the owner's thread once it returned.
    // Earlier work still under way is stopped and waited for first, with events flowing (so
    // two works never overlap) and its notice delivered. False, and nothing started, when
    // called again during that wait, when a stopAndJoin() or close() came during it, or
    // after close().
    bool start(Work work, Finished finished = {});
    // Asks the work to stop and cuts its waits short; never waits.
    void requestStop();
    // Ends the work's current (or next) wait without stopping it.
    void wake();
    // Stops the work and waits for it with events flowing (a work that posts or sends to
    // the owner meanwhile is served); its finished notice is delivered before this returns.
    void stopAndJoin();
    // stopAndJoin(), and no start from now on (the owner is closing).
    void close();

    // Work started and not yet returned.
    bool running() const;
    // No thread left to join and no notice left to deliver.
    bool idle() const;
    bool closed() const { return m_closed; }

private:
    struct Run;
    void finish(const std::shared_ptr<Run>& run);
    static void deliver(Run& run);

    std::unique_ptr<QObject> m_context; // lives on the owner's thread; notices are posted to it
    std::shared_ptr<Run> m_run;
    bool m_starting = false;
    bool m_closed = false;
    unsigned m_stopAndJoins = 0;
    int m_finishing = 0;
};

// Several works at once, each with its own stop token (a Start beside a running one; the
// cameras of the monitor). Stop and close reach every one of them.
class WorkerSet {
public:
    WorkerSet() = default;
    ~WorkerSet();
    WorkerSet(const WorkerSet&) = delete;
    WorkerSet& operator=(const WorkerSet&) = delete;

    // Starts one more worker beside those running. False after close(), or when called
    // while the set is joining.
    bool start(Worker::Work work, Worker::Finished finished = {});
    void requestStopAll();
    // Stops every worker, then waits for all of them with events flowing; their notices
    // are delivered before this returns.
    void stopAndJoinAll();
    void close();

    // Works started and not yet returned.
    int running() const;
    // Works started whose finished notice has not been delivered yet: once this is 0,
    // everything the works' ends do has been done.
    int unfinished() const;

private:
    void dropIdle();

    std::list<std::unique_ptr<Worker>> m_workers;
    bool m_joining = false;
    bool m_closed = false;
};

} // namespace platform
