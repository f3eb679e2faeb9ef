#include "multianalyzer/ui/MultiCascadeWork.h"

#include "multianalyzer/ui/CHorizontalScrollChart.h"
#include "platform/Startup.h"

#include <QDebug>

namespace nimbrel {
namespace {

// Everything goes to the window by a queued call or a latest-kept hand-over: nothing waits.
class WindowSink : public RunSink {
public:
    explicit WindowSink(CNimbrelDlg& window) : m_window(window) {}
    void showFrame(const cv::Mat& bgra) override { m_window.runFrame(bgra); }
    void showOverlayLines(const OverlayLines& lines) override { m_window.runOverlayLines(lines); }
    void notice(const RunNotice& notice) override
    {
        if (notice.kind == RunNotice::Kind::OpenCvError)
            qCDebug(platform::programLog()) << "Nimbrel run ended on an OpenCV error:" << notice.openCvMessage;
        m_window.runNotice(noticeText(notice), noticeDurationMs(notice), notice.kind == RunNotice::Kind::CannotRecord);
    }

private:
    CNimbrelDlg& m_window;
};

} // namespace

CNimbrelDlg::RunWork multiCascadeWork(CNimbrelDlg& window, detection::FrameSourceFactory openSource,
                                      RecorderFactory openRecorder)
{
    // The charts live as long as the window; they are taken here, on the window's thread.
    std::array<ValueChart*, kSlotCount> charts{};
    for (int k = 0; k < kSlotCount; ++k)
        charts[std::size_t(k)] = window.stripChart(k);
    return [&window, charts, openSource = std::move(openSource), openRecorder = std::move(openRecorder)](
               const RunTexts& texts, const platform::StopToken& stop) {
        WindowSink sink(window);
        MultiCascadeRun run(texts, RunParts{window.liveSettings(), window.slotStats(), charts, window.runLoad()}, sink,
                            openSource, openRecorder,
                            [stop](std::chrono::milliseconds wait) { return stop.sleepFor(wait); });
        run.run();
    };
}

} // namespace nimbrel
