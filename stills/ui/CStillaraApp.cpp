/*
 * Hands the shared dialog start-up a factory that builds CStillaraDlg as its window.
 */
#include "stills/ui/CStillaraApp.h"

#include "platform/Startup.h"
#include "stills/ui/CStillaraDlg.h"

int CStillaraApp::InitInstance(int argc, char** argv)
{
    return platform::runDialogProgram(argc, argv, [] { return std::make_unique<CStillaraDlg>(); });
}
