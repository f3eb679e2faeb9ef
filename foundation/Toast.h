#pragma once
// A small grey window without caption that shows one line of text for a given time and
// closes itself. The caller waits until it has closed.
#include <QDialog>
#include <QString>

class Toast : public QDialog {
    Q_OBJECT
public:
    // The toast is owned by the program's main window (or the asking window when there is
    // none) and centred over it.
    Toast(const QString& text, double seconds, QWidget* askingWindow = nullptr);
    ~Toast() override;

    // Shows the toast modally until its time is up; returns 0. With a test hook installed
    // the hook records it and nothing is shown.
    int DoModal();

    // Builds a toast and shows it: the usual one-line way to tell the operator something.
    static void Show(const QString& text, double seconds, QWidget* askingWindow = nullptr);

    // Text extent in "Helvetica" 10 pt, plus 40 x 30 pixels.
    static QSize WindowSizeFor(const QString& text);

    QString text() const { return m_text; }
    int durationMs() const { return m_durationMs; }
    QWidget* askingWindow() const { return m_asking; }

    static constexpr int kFontSizeTenths = 100;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QString m_text;
    int m_durationMs;
    QWidget* m_asking;
    int m_timerId = 0;
};
