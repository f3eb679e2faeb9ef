#pragma once
// One slot's statistics window: the slot's colour, the frames processed, the counts of its
// detections by confidence and their mean weight. It shows its own copy of the slot's
// record; the main window's timer hands it fresh copies.
#include "multianalyzer/core/SlotStats.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <vector>

// One text the window draws: its top-left corner and its font size in points.
struct StatsText {
    QString text;
    QPoint topLeft;
    int points;

    bool operator==(const StatsText&) const = default;
};

// Every text of the window for a record, labels included, in drawing order.
std::vector<StatsText> statsTexts(const nimbrel::SlotStats& record);

class CShowStats : public QDialog {
    Q_OBJECT
public:
    // Titled with the record's name and placed with its frame's top-left corner at the
    // record's position. Closing it clears the slot's open flag in `table`, which must
    // outlive the window (the run controller owns the table; the main window owns the
    // controller and closes its statistics windows first).
    CShowStats(const nimbrel::SlotStats& record, nimbrel::SlotStatsTable& table, QWidget* parent);
    ~CShowStats() override;

    // Takes a fresh copy of the slot's record and repaints.
    void UpdateStats(const nimbrel::SlotStats& record);
    const nimbrel::SlotStats& record() const { return m_record; }

    static constexpr int kOkId = 1;

public slots:
    // OK, Esc and the close box: the slot's open flag is cleared and the window goes.
    void OnCloseStats();
    void accept() override { OnCloseStats(); }
    void reject() override { OnCloseStats(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    nimbrel::SlotStats m_record;
    nimbrel::SlotStatsTable& m_table;
    bool m_closing = false;
};
