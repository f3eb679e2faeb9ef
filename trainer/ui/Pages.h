#pragma once
// The three pages of the trainer's tab control.
#include <QString>
#include <QWidget>

class CBrixtrainDlg;

// A plain white child page that keeps a pointer back to the dialog.
class CTrainerPage : public QWidget {
    Q_OBJECT
public:
    CTrainerPage(CBrixtrainDlg* dialog, QWidget* parent);
    CBrixtrainDlg* dialog() const { return m_dialog; }

private:
    CBrixtrainDlg* m_dialog;
};

class CProject : public CTrainerPage {
    Q_OBJECT
public:
    using CTrainerPage::CTrainerPage;
    // Stores the recent-items lists of the page (when the dialog ends through Done).
    void SaveRecentLists() {}
};

class CProcess : public CTrainerPage {
    Q_OBJECT
public:
    using CTrainerPage::CTrainerPage;
    void DrawTotalTime(const QString& text);
    void SetStageTime(const QString& text);
    QString totalTimeText() const { return m_totalTime; }
    QString stageTimeText() const { return m_stageTime; }

private:
    QString m_totalTime;
    QString m_stageTime;
};

class CSettings : public CTrainerPage {
    Q_OBJECT
public:
    using CTrainerPage::CTrainerPage;
    void SetDefaults() {}
};
