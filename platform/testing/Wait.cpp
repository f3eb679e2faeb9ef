#include "platform/testing/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdlib>

namespace platform::testing {

int timeScale()
{
    static const int scale = [] {
        const char* text = std::getenv("VORANDEL_TEST_TIME_SCALE");
        const int value = text ? std::atoi(text) : 1;
        return std::max(1, value);
    }();
    return scale;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds limit) { return limit * timeScale(); }

namespace {
void flowFor(std::chrono::milliseconds slice)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(slice.count()));
    // processEvents returns at once when nothing is queued; yield the slice instead of spinning.
    QThread::msleep(static_cast<unsigned long>(slice.count()));
}
} // namespace

::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const std::string& what,
                                     std::chrono::milliseconds limit)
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
        flowFor(std::chrono::milliseconds(5));
    }
    if (condition())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "gave up waiting after " << clock.elapsed() << " ms for: " << what;
}

void letEventsFlow(std::chrono::milliseconds period)
{
    QDeadlineTimer deadline(scaled(period).count());
    while (!deadline.hasExpired())
        flowFor(std::chrono::milliseconds(5));
}

} // namespace platform::testing
