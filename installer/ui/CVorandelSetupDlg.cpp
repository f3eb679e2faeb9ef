/*
 * Builds the setup dialog and runs the installation from it. The constructor lays out the banner,
 * the read-only agreement and the two buttons at dialog-unit positions. It also filters Enter on
 * the agreement and both buttons so that Enter rejects. OnIAgree copies the files through
 * installer::installFiles, whose callback writes a desktop shortcut for files that carry a
 * description, then stores exit code 0 or 1 and accepts. startVorandelSetup checks elevation
 * before anything is built and pairs the dialog with a function that reads its exit code.
 */
#include "installer/ui/CVorandelSetupDlg.h"

#include "foundation/Toast.h"
#include "installer/core/Agreement.h"
#include "installer/core/DesktopShortcut.h"
#include "installer/core/InstallFiles.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Elevation.h"
#include "platform/Paths.h"
#include "platform/UiHooks.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-scope function; the
// constructor calls it before loading ":/installer/134.png".
static void registerSetupImages() { Q_INIT_RESOURCE(installer); }

namespace {

// Shared by the elevation refusal and the list of install failures.
const QString kErrorCaption = QStringLiteral("Vorandel Setup Error");

// Return is the main keyboard's key and Enter the keypad's. The type test comes first, so the cast
// to QKeyEvent happens only for key presses.
bool isEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

CVorandelSetupDlg::CVorandelSetupDlg(QWidget* parent) : QDialog(parent)
{
    registerSetupImages();
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Vorandel Setup"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(platform::dluSize(279, 200));
    setSizeGripEnabled(true);

    auto* banner = platform::placeControl(new QLabel(this), 134, platform::dluRect(0, 0, 280, 37));
    banner->setPixmap(QPixmap(QStringLiteral(":/installer/134.png")));
    banner->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_agreement = platform::placeControl(new QPlainTextEdit(this), 1000, platform::dluRect(6, 42, 270, 132));
    m_agreement->setReadOnly(true);
    m_agreement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_agreement->setPlainText(installer::agreementText());
    // Filtered so that Enter inside the text box closes the dialog instead of reaching the editor.
    m_agreement->installEventFilter(this);

    m_agree = platform::makeButton(this, 1001, QStringLiteral("I Agree"), platform::dluRect(174, 180, 50, 14));
    auto* cancel = platform::makeButton(this, 2, QStringLiteral("Cancel"), platform::dluRect(228, 180, 50, 14));
    // With the buttons filtered too, Enter on a focused "I Agree" rejects rather than clicking it;
    // only a mouse click or Space reaches OnIAgree.
    m_agree->installEventFilter(this);
    cancel->installEventFilter(this);
    connect(m_agree, &QPushButton::clicked, this, &CVorandelSetupDlg::OnIAgree);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CVorandelSetupDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter closes without installing, whichever control has the focus.
    if (isEnter(event)) {
        reject();
        return true;
    }
    // Every event that is not Enter goes on unchanged; returning true above keeps Enter from the
    // watched control.
    return QDialog::eventFilter(watched, event);
}

// Covers Enter when the dialog itself has the key, where QDialog's default handling would press
// the default button; Escape still reaches QDialog and rejects.
void CVorandelSetupDlg::keyPressEvent(QKeyEvent* event)
{
    if (isEnter(event)) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CVorandelSetupDlg::OnIAgree()
{
    Toast::Show(QStringLiteral("This will take a while. Please be patient"), 2.0, this);
    QList<installer::InstallFailure> failures;
    {
        platform::WaitCursor wait;
        Toast::Show(QStringLiteral("Installing Vorandel"), 4.0, this);
        // Looked up once before the copies; the callback reads it by reference for every shortcut.
        const installer::DesktopFolder desktop = installer::currentDesktopFolder();
        failures = installer::installFiles(
            QDir::currentPath(), platform::installFolder(), installer::InstallFileList(),
            [&desktop](const installer::InstallFile& file, const QString& installed) -> std::optional<installer::InstallFailure> {
                // A file without a description gets no shortcut and adds no failure.
                if (file.description.isEmpty())
                    return std::nullopt;
                return installer::writeDesktopShortcut(desktop, installer::shortcutFileName(file.name), file.description,
                                                       installed);
            });
        if (failures.isEmpty()) {
            Toast::Show(QStringLiteral("Vorandel Setup Complete"), 6.0, this);
        } else {
            QStringList lines{QStringLiteral("Vorandel Setup could not install everything:")};
            for (const auto& failure : failures)
                lines << failure.text();
            // The override cursor is a stack: popping one level here and pushing it back
            // afterwards leaves the same depth for the wait cursor to undo at the end of the
            // block.
            QGuiApplication::restoreOverrideCursor(); // the box takes the normal pointer
            platform::askMessageBox(this, QMessageBox::Critical, kErrorCaption, lines.join(u'\n'), QMessageBox::Ok);
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }
    // Any single failure makes the exit code 1, even though the other files were installed.
    m_exitCode = failures.isEmpty() ? 0 : 1;
    // Accepts in both outcomes, so the dialog closes after the failure box has been dismissed.
    accept();
}

platform::ExitCodeDialog startVorandelSetup()
{
    if (!platform::processElevated()) {
        platform::askMessageBox(nullptr, QMessageBox::Critical, kErrorCaption,
                                QStringLiteral("The Vorandel Setup program must be run as an Administrator.\n"
                                               "The program cannot start!"),
                                QMessageBox::Ok);
        // No dialog is made, and the exit code is a constant 1.
        return {nullptr, [] { return 1; }};
    }
    auto dialog = std::make_unique<CVorandelSetupDlg>();
    // The raw pointer is taken before the unique_ptr moves into the result, so the exit-code
    // lambda reaches the dialog that the result owns.
    CVorandelSetupDlg* setup = dialog.get();
    return {std::move(dialog), [setup] { return setup->exitCode(); }};
}
