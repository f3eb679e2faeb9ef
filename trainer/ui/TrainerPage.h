#pragma once
// What the three pages of the trainer's tab control share: a plain white child window, the page
// font, and labels painted at fixed positions. Pages talk to the dialog by signals only.
#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <vector>

class CTrainerPage : public QWidget {
    Q_OBJECT
public:
    explicit CTrainerPage(QWidget* parent);

    // "Segoe UI" at the given point size (9 for labels and controls).
    static QFont pageFont(int pointSize = 9);

protected:
    struct Label {
        QPoint at;
        QString text;
    };
    // Labels drawn by paintEvent in the page font, top-left at their points.
    void setLabels(std::vector<Label> labels) { m_labels = std::move(labels); }
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Label> m_labels;
};
