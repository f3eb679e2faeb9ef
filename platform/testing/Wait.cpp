#include "platform/testing/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace platform::testing {

int timeScale()
{
    static const int scale = [] {
        // The environment may ask for more (a machine slower still); the build's own is the default.
        const char* text = std::getenv("VORANDEL_TEST_TIME_SCALE");
        const int value = text && *text ? std::atoi(text) : VORANDEL_BUILD_TIME_SCALE;
        return std::max(1, value);
    }();
    return scale;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds limit) { return limit * timeScale(); }

int scaledMs(std::chrono::milliseconds limit)
{
    return int(std::min<long long>(scaled(limit).count(), std::numeric_limits<int>::max()));
}

namespace {
constexpr std::chrono::milliseconds kSlice{5};

void flowFor(std::chrono::milliseconds slice)
{
    if (QCoreApplication::instance()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(slice.count()));
        // Outside an event loop processEvents leaves deleteLater() undone; a wait for a window
        // that deletes itself needs it done.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // processEvents returns at once when nothing is queued; yield the slice instead of spinning.
    QThread::msleep(static_cast<unsigned long>(slice.count()));
}

::testing::AssertionResult waitWith(const std::function<void()>& pass, const std::function<bool()>& condition,
                                    const std::string& what, std::chrono::milliseconds limit)
{
    const auto total = scaled(limit);
    QElapsedTimer clock;
    clock.start();
    QDeadlineTimer deadline(total.count());
    while (true) {
        if (condition())
            return ::testing::AssertionSuccess();
        if (deadline.hasExpired())
            break;
        pass();
    }
    if (condition())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "gave up waiting after " << clock.elapsed() << " ms for: " << what;
}
} // namespace

::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const std::string& what,
                                     std::chrono::milliseconds limit)
{
    return waitWith([] { flowFor(kSlice); }, condition, what, limit);
}

::testing::AssertionResult waitUntilWithEventsHeld(const std::function<bool()>& condition, const std::string& what,
                                                   std::chrono::milliseconds limit)
{
    return waitWith([] { QThread::msleep(static_cast<unsigned long>(kSlice.count())); }, condition, what, limit);
}

void letEventsFlow(std::chrono::milliseconds period)
{
    QDeadlineTimer deadline(scaled(period).count());
    while (!deadline.hasExpired())
        flowFor(kSlice);
}

} // namespace platform::testing
