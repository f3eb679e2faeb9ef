/*
 * Starts Tolvane as a dialog program around a new CTolvaneDlg.
 */
#include "platform/Startup.h"
#include "vectortools/tolvane/CTolvaneDlg.h"

int main(int argc, char** argv)
{
    return platform::runDialogProgram(argc, argv, [] { return std::make_unique<CTolvaneDlg>(); });
}
