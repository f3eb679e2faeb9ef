#include "widgets/PictureHandOver.h"

#include "platform/testing/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace pictureHandOver;
using namespace std::chrono_literals;

namespace {

// Counts the queued calls that reach it and the paints it gets; says on which thread the
// calls ran and what the last paint covered.
class CountingWidget : public QWidget {
public:
    int queuedCalls = 0;
    int paints = 0;
    QThread* callThread = nullptr;
    QRect painted;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall) {
            ++queuedCalls;
            callThread = QThread::currentThread();
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        painted = event->rect();
    }
};

// A shown widget with nothing left to paint.
void showAndSettle(CountingWidget& widget)
{
    widget.resize(40, 30);
    widget.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Lets the posted calls and the paints they ask for come round; true once a paint came.
bool paintArrives(CountingWidget& widget, int paintsBefore)
{
    for (int i = 0; i < 10 && widget.paints == paintsBefore; ++i)
        QCoreApplication::processEvents();
    return widget.paints > paintsBefore;
}

// Counts the queued calls the application delivers to any object.
class QueuedCallCounter : public QObject {
public:
    QueuedCallCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~QueuedCallCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int calls = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++calls;
        return QObject::eventFilter(watched, event);
    }
};

// Two halves that every change keeps equal: a read that saw half a change would differ.
struct Pair {
    int first = 0;
    int second = 0;
};

} // namespace

TEST(RepaintGate, ManyRequestsFromAThreadMakeOneQueuedRepaint)
{
    CountingWidget widget;
    widget.resize(20, 20);
    widget.show();
    QCoreApplication::processEvents();
    RepaintGate gate(&widget);

    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i)
            gate.request();
    });
    worker.join();
    EXPECT_TRUE(gate.pending());
    EXPECT_EQ(widget.queuedCalls, 0);

    const int paintsBefore = widget.paints;
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.queuedCalls, 1);
    EXPECT_FALSE(gate.pending());
    // The update it asked for paints once its own event comes round.
    for (int i = 0; i < 10 && widget.paints == paintsBefore; ++i)
        QCoreApplication::processEvents();
    EXPECT_GT(widget.paints, paintsBefore);

    // Once delivered, the next change asks again.
    gate.request();
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.queuedCalls, 2);
}

TEST(RepaintGate, ThePostedCallRunsOnTheWindowsThreadAndRepaintsItsArea)
{
    const struct {
        const char* name;
        QRect area;
        QRect painted;
    } cases[] = {{"the whole widget", QRect(), QRect(0, 0, 40, 30)},
                 {"one area", QRect(5, 4, 10, 8), QRect(5, 4, 10, 8)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingWidget widget;
        showAndSettle(widget);
        RepaintGate gate(&widget, {.area = c.area});
        QThread* workerThread = nullptr;
        std::thread worker([&] {
            workerThread = QThread::currentThread();
            gate.request();
        });
        worker.join();
        const int paintsBefore = widget.paints;
        ASSERT_TRUE(paintArrives(widget, paintsBefore));
        EXPECT_EQ(widget.queuedCalls, 1);
        EXPECT_EQ(widget.callThread, widget.thread());
        EXPECT_NE(widget.callThread, workerThread);
        EXPECT_EQ(widget.painted, c.painted);
    }
}

TEST(RepaintGate, NothingArrivesOnceTheWidgetIsGone)
{
    QueuedCallCounter counter;
    {
        // Asked for while the widget was there: the call goes with the widget.
        auto widget = std::make_unique<CountingWidget>();
        RepaintGate gate(widget.get());
        std::thread([&] { gate.request(); }).join();
        widget.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.calls, 0);
        EXPECT_TRUE(gate.pending()); // the posted call never ran
    }
    {
        // Asked for after the widget went: nothing is posted at all.
        auto widget = std::make_unique<CountingWidget>();
        RepaintGate gate(widget.get());
        widget.reset();
        std::thread([&] { gate.request(); }).join();
        gate.repaintNow();
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.calls, 0);
    }
}

TEST(RepaintGate, RequestsWithinTheSpacingAreFoldedIntoTheSpacedRepaint)
{
    CountingWidget widget;
    showAndSettle(widget);
    RepaintGate gate(&widget, {.spacing = std::chrono::hours(1)});
    const int paintsBefore = widget.paints;

    for (int burst = 0; burst < 3; ++burst) {
        std::thread([&] {
            for (int i = 0; i < 100; ++i)
                gate.request();
        }).join();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The first call arrived and waits for the spacing; nothing else was posted.
    EXPECT_EQ(widget.queuedCalls, 1);
    EXPECT_TRUE(gate.pending());
    EXPECT_EQ(widget.paints, paintsBefore);

    // A picture taken away is shown at once, spacing or not.
    gate.repaintNow();
    EXPECT_TRUE(paintArrives(widget, paintsBefore));
    EXPECT_TRUE(gate.pending());
}

TEST(RepaintGate, TheSpacedRepaintComesOnceTheSpacingHasPassed)
{
    constexpr auto kSpacing = 80ms;
    QElapsedTimer clock;
    clock.start();
    CountingWidget widget;
    showAndSettle(widget);
    RepaintGate gate(&widget, {.spacing = kSpacing});
    std::thread([&] { gate.request(); }).join();
    VORANDEL_WAIT_UNTIL(!gate.pending());
    // Spaced from the gate's start; Qt's (coarse) timers may fire up to 5 % early.
    EXPECT_GE(double(clock.elapsed()), double(kSpacing.count()) * 0.95);

    // The next request is repainted in its turn.
    std::thread([&] { gate.request(); }).join();
    EXPECT_TRUE(gate.pending());
    VORANDEL_WAIT_UNTIL(!gate.pending());
    EXPECT_EQ(widget.queuedCalls, 2);
}

TEST(NewestPicture, TheNewestOfABurstWinsWithOneRepaint)
{
    CountingWidget widget;
    showAndSettle(widget);
    NewestPicture<QImage> picture(&widget);
    const auto burst = [&](int first) {
        std::thread([&] {
            for (int i = first; i < first + 200; ++i) {
                QImage image(8, 4, QImage::Format_RGB32);
                image.fill(qRgb(i % 256, 0, 0));
                picture.put(image);
            }
        }).join();
    };

    burst(0);
    EXPECT_TRUE(picture.repaintPending());
    EXPECT_EQ(widget.queuedCalls, 0);
    const int paintsBefore = widget.paints;
    ASSERT_TRUE(paintArrives(widget, paintsBefore));
    EXPECT_EQ(widget.queuedCalls, 1);
    EXPECT_FALSE(picture.repaintPending());
    EXPECT_EQ(picture.get().pixel(3, 2), qRgb(199, 0, 0));

    // The next burst asks once more.
    burst(200);
    ASSERT_TRUE(paintArrives(widget, widget.paints));
    EXPECT_EQ(widget.queuedCalls, 2);
    EXPECT_EQ(picture.read([](const QImage& image) { return image.pixel(0, 0); }), qRgb(399 % 256, 0, 0));
}

TEST(NewestPicture, AChangeIsWholeToEveryReader)
{
    CountingWidget widget;
    NewestPicture<Pair> picture(&widget);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= 20000; ++i)
            picture.change([i](Pair& pair) {
                pair.first = i;
                pair.second = i;
            });
        done = true;
    });
    int reads = 0;
    while (!done.load() || reads == 0) {
        const Pair seen = picture.get();
        ASSERT_EQ(seen.first, seen.second) << "read " << reads;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(picture.read([](const Pair& pair) { return pair.second; }), 20000);
}

TEST(NewestPicture, ClearEmptiesThePictureAndRepaintsAtOnce)
{
    CountingWidget widget;
    showAndSettle(widget);
    // However long the spacing, the emptied picture is shown at once.
    NewestPicture<Pair> picture(&widget, {.spacing = std::chrono::hours(1)});
    picture.put({4, 4});
    QCoreApplication::processEvents();
    const int paintsBefore = widget.paints;
    EXPECT_EQ(picture.get().first, 4);

    picture.clear();
    EXPECT_EQ(picture.get().first, 0);
    EXPECT_EQ(picture.get().second, 0);
    EXPECT_TRUE(paintArrives(widget, paintsBefore));
}

TEST(NewestPicture, ABackingImageStartsFilledAndIsDrawnUnderItsLock)
{
    constexpr QRgb kFill = 0xFF102030;
    int notices = 0;
    NewestPicture<QImage> image(filledImage(QSize(8, 4), QColor::fromRgba(kFill)), [&] { ++notices; });
    EXPECT_EQ(image.read([](const QImage& pixels) { return pixels.size(); }), QSize(8, 4));
    QImage copy = image.copy();
    EXPECT_EQ(copy.format(), kBackingFormat);
    EXPECT_EQ(copy.pixel(7, 3), kFill);

    const int width = image.change([](QImage& pixels) {
        pixels.setPixel(1, 1, qRgb(255, 0, 0));
        return pixels.width();
    });
    EXPECT_EQ(width, 8);
    image.change([](QImage& pixels) { pixels.setPixel(2, 1, qRgb(0, 255, 0)); });
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(image.read([](const QImage& pixels) { return pixels.pixel(2, 1); }), qRgb(0, 255, 0));
    EXPECT_EQ(notices, 2); // reading is no change

    // The copy taken before the draws is its own.
    EXPECT_EQ(copy.pixel(1, 1), kFill);
    copy = image.copy();
    EXPECT_EQ(copy.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(copy.pixel(2, 1), qRgb(0, 255, 0));

    QImage target(12, 8, QImage::Format_ARGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    image.paint(painter, QPointF(3, 2));
    painter.end();
    EXPECT_EQ(target.pixel(4, 3), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(10, 5), kFill);
}

TEST(NewestPicture, ACopyNeverShowsHalfADraw)
{
    NewestPicture<QImage> image(filledImage(QSize(64, 32), Qt::white), {});
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 400; ++i) {
            const QColor colour = (i % 2) ? QColor(Qt::red) : QColor(Qt::blue);
            // Row by row, so an unlocked reader would see two colours.
            image.change([&](QImage& pixels) {
                for (int y = 0; y < pixels.height(); ++y)
                    for (int x = 0; x < pixels.width(); ++x)
                        pixels.setPixel(x, y, colour.rgba());
            });
        }
        done = true;
    });
    int copies = 0;
    while (!done.load() || copies == 0) {
        const QImage copy = image.copy();
        const QRgb first = copy.pixel(0, 0);
        for (int y = 0; y < copy.height(); ++y)
            for (int x = 0; x < copy.width(); ++x)
                ASSERT_EQ(copy.pixel(x, y), first) << "copy " << copies;
        ++copies;
    }
    writer.join();
    EXPECT_EQ(image.copy().pixel(5, 5), QColor(Qt::red).rgba());
}

TEST(NewestPicture, WithoutAGateOfItsOwnItsNoticeHearsOfEveryChangeAndTheClear)
{
    QueuedCallCounter counter;
    int notices = 0;
    NewestPicture<Pair> picture(Pair{2, 2}, [&] { ++notices; });
    EXPECT_EQ(picture.get().first, 2);
    picture.put({5, 5});
    std::thread([&] { picture.change([](Pair& pair) { ++pair.second; }); }).join();
    EXPECT_EQ(notices, 2);
    EXPECT_FALSE(picture.repaintPending()); // nothing of its own is on its way
    picture.clear();
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(picture.get().first, 0);
    EXPECT_EQ(picture.get().second, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.calls, 0); // it posts nothing itself

    // An empty notice is allowed: the changes are kept all the same.
    NewestPicture<Pair> quiet(Pair{}, {});
    quiet.put({7, 7});
    quiet.clear();
    EXPECT_EQ(quiet.get().first, 0);
}

TEST(NewestPicture, AWidgetsPictureMayStartFromAFilledImage)
{
    CountingWidget widget;
    showAndSettle(widget);
    NewestPicture<QImage> picture(&widget, filledImage(QSize(6, 3), Qt::green), {.area = QRect(1, 1, 4, 2)});
    EXPECT_EQ(picture.copy().pixel(5, 2), QColor(Qt::green).rgba());
    EXPECT_FALSE(picture.repaintPending());
    const int paintsBefore = widget.paints;
    std::thread([&] { picture.change([](QImage& image) { image.setPixel(0, 0, qRgb(1, 2, 3)); }); }).join();
    EXPECT_TRUE(picture.repaintPending());
    ASSERT_TRUE(paintArrives(widget, paintsBefore));
    EXPECT_EQ(widget.painted, QRect(1, 1, 4, 2));
    EXPECT_EQ(picture.copy().pixel(0, 0), qRgb(1, 2, 3));
}

TEST(NewestPicture, HandedOnInPlaceOfARepaintTheNewestOnceOnTheWidgetsThread)
{
    CountingWidget widget;
    showAndSettle(widget);
    std::vector<Pair> handedOn;
    QThread* handedOnThread = nullptr;
    std::unique_ptr<NewestPicture<Pair>> picture;
    picture = std::make_unique<NewestPicture<Pair>>(&widget, RepaintOptions{.handOn = [&] {
        handedOn.push_back(picture->get());
        handedOnThread = QThread::currentThread();
    }});
    const int paintsBefore = widget.paints;
    std::thread([&] {
        for (int i = 1; i <= 200; ++i)
            picture->put({i, i});
    }).join();
    EXPECT_TRUE(handedOn.empty()); // not from the worker's thread
    VORANDEL_WAIT_UNTIL(!picture->repaintPending());
    ASSERT_EQ(handedOn.size(), 1u);
    EXPECT_EQ(handedOn[0].first, 200);
    EXPECT_EQ(handedOnThread, widget.thread());
    // The next change asks once more; the widget itself is never repainted for it.
    std::thread([&] { picture->put({201, 201}); }).join();
    VORANDEL_WAIT_UNTIL(handedOn.size() == 2);
    EXPECT_EQ(handedOn[1].first, 201);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.paints, paintsBefore);
}
