#include "platform/Worker.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <exception>

namespace platform {

struct Worker::Run {
    StopToken token;
    std::thread thread;
    std::atomic<bool> returned{false};
    WorkEnd end;        // written by the thread before `returned`
    Finished finished;  // owner's thread only, like the two flags below
    bool delivered = false;
    bool dropped = false;
};

namespace {

// Waits for a thread that may still post or send to this one: events keep flowing.
template <class Done>
void waitServingEvents(Done done)
{
    if (QCoreApplication::instance())
        processEventsUntil(done);
}

} // namespace

Worker::Worker() : m_context(std::make_unique<QObject>()) {}

Worker::~Worker()
{
    m_closed = true;
    if (m_run)
        m_run->dropped = true;
    requestStop();
    finish(m_run);
    // Notices still queued for m_context go with it.
}

bool Worker::start(Work work, Finished finished)
{
    if (m_starting || m_closed)
        return false;
    m_starting = true;
    const unsigned stopsBefore = m_stopAndJoins;
    requestStop();
    finish(m_run);
    m_starting = false;
    if (m_closed || m_stopAndJoins != stopsBefore)
        return false;

    auto run = std::make_shared<Run>();
    run->finished = std::move(finished);
    m_run = run;
    QObject* context = m_context.get();
    run->thread = std::thread([this, run, context, work = std::move(work)] {
        try {
            work(run->token);
        } catch (const std::exception& e) {
            run->end.failed = true;
            run->end.error = e.what();
        } catch (...) {
            run->end.failed = true;
            run->end.error = "unknown exception";
        }
        run->end.stopRequested = run->token.stopRequested();
        run->returned = true;
        // Dropped unread when the Worker (and with it the context) is gone: its destructor
        // joins this thread first, so the context outlives this call.
        postTo(context, [this, run] { finish(run); });
    });
    return true;
}

void Worker::requestStop()
{
    if (!m_run)
        return;
    m_run->token.m_state->source.request_stop();
    m_run->token.m_state->sleeper.stop();
}

void Worker::wake()
{
    if (m_run)
        m_run->token.m_state->sleeper.wake();
}

void Worker::stopAndJoin()
{
    ++m_stopAndJoins;
    requestStop();
    finish(m_run);
}

void Worker::close()
{
    m_closed = true;
    stopAndJoin();
}

bool Worker::running() const { return m_run && !m_run->returned.load(); }

bool Worker::idle() const
{
    return m_finishing == 0 && (!m_run || (!m_run->thread.joinable() && m_run->delivered));
}

void Worker::finish(const std::shared_ptr<Run>& run)
{
    if (!run)
        return;
    const std::shared_ptr<Run> keep = run; // a notice may start the next run meanwhile
    // Not idle while here: a notice that starts more work must not get this Worker dropped.
    ++m_finishing;
    if (keep->thread.joinable()) {
        // A nested call (a close while a Start waits) may join it first.
        waitServingEvents([&] { return keep->returned.load() || !keep->thread.joinable(); });
        if (keep->thread.joinable())
            keep->thread.join();
        // What the work posted last (its final lines, its notices) arrives before this returns.
        if (QCoreApplication::instance() && QThread::currentThread() == m_context->thread())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    deliver(*keep);
    --m_finishing;
}

void Worker::deliver(Run& run)
{
    if (run.delivered)
        return;
    run.delivered = true;
    if (run.dropped || !run.finished)
        return;
    const Finished finished = std::move(run.finished);
    finished(run.end);
}

// ---- WorkerSet

WorkerSet::~WorkerSet()
{
    m_closed = true;
    requestStopAll();
    m_workers.clear(); // each joins with events flowing and drops its notice
}

bool WorkerSet::start(Worker::Work work, Worker::Finished finished)
{
    if (m_closed || m_joining)
        return false;
    dropIdle();
    auto worker = std::make_unique<Worker>();
    if (!worker->start(std::move(work), std::move(finished)))
        return false;
    m_workers.push_back(std::move(worker));
    return true;
}

void WorkerSet::requestStopAll()
{
    for (auto& worker : m_workers)
        worker->requestStop();
}

void WorkerSet::stopAndJoinAll()
{
    if (m_joining)
        return requestStopAll(); // the outer call joins them
    m_joining = true;
    // All stop together; then each is waited for in turn.
    requestStopAll();
    for (auto& worker : m_workers)
        worker->stopAndJoin();
    m_joining = false;
    dropIdle();
}

void WorkerSet::close()
{
    m_closed = true;
    stopAndJoinAll();
}

int WorkerSet::running() const
{
    int count = 0;
    for (const auto& worker : m_workers)
        count += worker->running() ? 1 : 0;
    return count;
}

int WorkerSet::unfinished() const
{
    int count = 0;
    for (const auto& worker : m_workers)
        count += worker->idle() ? 0 : 1;
    return count;
}

void WorkerSet::dropIdle()
{
    m_workers.remove_if([](const std::unique_ptr<Worker>& worker) { return worker->idle(); });
}

} // namespace platform
