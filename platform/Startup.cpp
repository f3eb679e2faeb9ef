/*
 * Holds the start-up state that the suite's programs share: the program's logging category and a
 * guarded pointer to its main window, both in file-level globals. applyApplicationDefaults must
 * run after the application object exists; it names the application, sets numbers to the C form,
 * substitutes fonts and makes the category that programLog returns. runDialogProgram creates the
 * QApplication and hands over to runMainDialog, which registers the dialog as the main window for
 * the duration of exec().
 */
#include "platform/Startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <clocale>

namespace platform {
namespace {
QByteArray g_categoryName = "vorandel";
std::unique_ptr<QLoggingCategory> g_category;
// QPointer turns to null when the window is destroyed, so mainWindow() does not hand out a pointer
// to a deleted widget.
QPointer<QWidget> g_mainWindow;
} // namespace

void installFontSubstitutions()
{
    QFont::insertSubstitution("Segoe UI", "Liberation Sans");
    QFont::insertSubstitution("MS Shell Dlg", "Liberation Sans");
    QFont::insertSubstitution("MS Shell Dlg 2", "Liberation Sans");
    // Nimbrel's desktop overlay writes its lines in a condensed face.
    QFont::insertSubstitution("Arial Nova Cond", "DejaVu Sans Condensed");
}

void applyApplicationDefaults(const QString& applicationName)
{
    QCoreApplication::setOrganizationName(kProfileOrganisation);
    QCoreApplication::setApplicationName(applicationName);
    // Qt has set the locale from the environment by now; numbers stay in the C form.
    std::setlocale(LC_NUMERIC, "C");

    installFontSubstitutions();
    // Only a widget application gets the dialog font; a tool that runs with a plain
    // QCoreApplication skips it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QFont dialogFont("MS Shell Dlg");
        dialogFont.setPointSize(8);
        QApplication::setFont(dialogFont);
    }

    // The category suffix is the lower-cased application name without blanks; for example, "Load
    // Meter" gives "loadmeter".
    QString id = applicationName.toLower();
    id.remove(' ');
    g_categoryName = QByteArray("vorandel.") + id.toLatin1();
    // g_categoryName keeps the bytes alive, because QLoggingCategory keeps the name pointer it is
    // given.
    g_category = std::make_unique<QLoggingCategory>(g_categoryName.constData());
    g_category->setEnabled(QtDebugMsg, false);
}

const QLoggingCategory& programLog()
{
    static QLoggingCategory fallback("vorandel");
    return g_category ? *g_category : fallback;
}

QWidget* mainWindow() { return g_mainWindow.data(); }
void setMainWindow(QWidget* window) { g_mainWindow = window; }

QIcon programIcon(const QString& initials, const QColor& colour)
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont f("Liberation Sans");
        f.setBold(true);
        // The text height follows the icon size: 9, 18 and 27 pixels for 16, 32 and 48.
        f.setPixelSize(size * 9 / 16);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, initials);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

int runDialogProgram(int argc, char** argv,
                     const std::function<std::unique_ptr<QDialog>()>& makeMainDialog)
{
    QApplication app(argc, argv);
    return runMainDialog(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), makeMainDialog);
}

int runMainDialog(const QString& applicationName, const std::function<std::unique_ptr<QDialog>()>& makeMainDialog)
{
    applyApplicationDefaults(applicationName);
    {
        std::unique_ptr<QDialog> dialog = makeMainDialog();
        setMainWindow(dialog.get());
        dialog->exec(); // the dialog's result does not change the exit code
        setMainWindow(nullptr);
    } // destroyed while the application still exists: its destructor joins its workers
    return 0;
}

} // namespace platform
