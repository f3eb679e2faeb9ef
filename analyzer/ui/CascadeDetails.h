#pragma once
// A modeless window with the 14 training parameters of one cascade file, read once when
// the window is made. OK, Esc and the window manager's close hide it.
#include "formats/cascade/CascadeParameters.h"

#include <QDialog>
#include <QFont>

class CCascadeDetails : public QDialog {
    Q_OBJECT
public:
    CCascadeDetails(const QString& cascadePath, QWidget* owner);

    // The value shown beside each tag, in display order.
    std::array<QString, cascade::CascadeFile::kTagCount> values() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_cascadeText;
    QFont m_font;
};
