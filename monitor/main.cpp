/*
 * Starts the dialog program whose window is the monitor's, built on the "Monitor" profile store.
 */
#include "monitor/ui/CSkervaneDlg.h"
#include "platform/Profile.h"
#include "platform/Startup.h"

int main(int argc, char** argv)
{
    return platform::runDialogProgram(argc, argv, [] {
        return makeMonitorWindow(platform::ProfileStore(QStringLiteral("Monitor")));
    });
}
