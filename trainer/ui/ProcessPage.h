#pragma once
// The Process page: every message and tool line of the runs, the acceptance-ratio chart of
// Quellar's stages, the stage text, the total and stage times, and the activity bar.
#include "trainer/ui/TrainerPage.h"

#include <QImage>
#include <QPointF>
#include <QStringList>
#include <QTimer>
#include <vector>

class QListWidget;

namespace trainer {
// One step of the activity bar: it sweeps right up to 420, turns, sweeps left down to 322,
// turns; each turn takes a tick of its own.
struct ActivityBarState {
    int x = 322;
    bool movingRight = true;
    bool operator==(const ActivityBarState&) const = default;
};
ActivityBarState stepActivityBar(ActivityBarState state);
} // namespace trainer

class CProcess : public CTrainerPage {
    Q_OBJECT
public:
    explicit CProcess(QWidget* parent);

    // The total time at (340, 12), kept for repainting.
    void DrawTotalTime(const QString& text);
    // The stage time at (340, 66), kept for repainting.
    void SetStageTime(const QString& text);

    // What the runs and the status listener ask for (user-interface thread).
    void AddLines(const QStringList& lines);
    void AddLine(const QString& line) { AddLines({line}); }
    void StartActivityBar();
    void StopActivityBar();
    void SetStageText(const QString& text);
    void AddChartValue(double ratio);

    QString totalTimeText() const { return m_totalTime; }
    QString stageTimeText() const { return m_stageTime; }
    QString stageText() const { return m_stageText; }
    const std::vector<QPointF>& chartPoints() const { return m_points; }
    bool activityBarRunning() const { return m_activityTimer.isActive(); }
    trainer::ActivityBarState activityBar() const { return m_bar; }
    QListWidget* listBox() const { return m_list; }

    // The chart's geometry.
    static constexpr QPointF kChartOrigin{26.0, 96.0};
    static constexpr double kChartStep = 12.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnTimer();
    QRect activityStrip() const;

    QListWidget* m_list = nullptr;
    QImage m_barImage;
    QTimer m_activityTimer;
    trainer::ActivityBarState m_bar;
    bool m_barDrawn = false; // the bar shows once a run's timer has moved it, never before

    QString m_totalTime = QStringLiteral("00 00:00:00");
    QString m_stageTime = QStringLiteral("00 00:00:00");
    QString m_stageText = QStringLiteral("     ");
    std::vector<QPointF> m_points; // every chart point, kept for repainting
};
