#pragma once
// The launcher bar: one frameless window, 90 x 354, above all others, showing the title, the
// red close dot and the thirteen program icons over a see-through background. Painted pixels
// act as the bar (the icons start programs, the dot ends the launcher); the gaps between them,
// almost invisible but still taking the mouse, start the item under them or drag the bar.
#include "launcher/core/LauncherItems.h"
#include "launcher/core/ProgramStart.h"
#include "launcher/ui/CDrawLogo.h"
#include "platform/Profile.h"
#include "widgets/ButtonHoverProc.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class CMenuSystem : public QWidget {
    Q_OBJECT
public:
    // Writes "DataInMotion", takes its place from the stored position and makes the splash
    // logo. `start` starts a program path (a test seam); `hoverMs` and `splashMs` are the
    // rest time of the tooltips and the splash's time on screen.
    explicit CMenuSystem(platform::ProfileStore profile, launcher::ProgramStarter start = launcher::RunProgram,
                         int hoverMs = 1000, int splashMs = CDrawLogo::kShowMs);
    // Stores the bar's place, as closing does.
    ~CMenuSystem() override;

    // The splash while it is up, else null.
    CDrawLogo* splash() const { return m_splash; }
    // The close dot's size as the last paint measured it (0 x 0 before the first paint).
    QSize dotSize() const { return m_dotSize; }
    bool dragging() const { return m_dragging; }
    ButtonHoverProc& hover() { return m_hover; }
    bool isPainted(const QPoint& point) const;

    // Stores the bar's top-left corner as "ScreenPosition"; false when the profile could not
    // be written.
    bool storePosition();

signals:
    // The close dot was pressed (or the window closed): the launcher should end.
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void render(const QColor& title);
    QColor sampledTitleColour() const;
    void start(int item);
    void endDrag();

    platform::ProfileStore m_profile;
    launcher::ProgramStarter m_start;
    ButtonHoverProc m_hover;
    QPointer<CDrawLogo> m_splash;
    std::array<QImage, launcher::kItemCount> m_icons;
    QImage m_bar;    // painted over opaque black
    QImage m_window; // what the window shows: painted pixels opaque, gaps at alpha 1
    QColor m_title;
    QSize m_dotSize;
    bool m_dragging = false;
    QPoint m_grab;
};

// The launcher as its main starts it: the application no longer ends when its last window
// closes (the splash closing must not end it), the bar's close dot ends the event loop, and
// the bar is shown with the splash above it.
std::unique_ptr<CMenuSystem> startLauncher(platform::ProfileStore profile);
