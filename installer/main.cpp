// Vorandel Setup: run as root in the folder of the built programs.
#include "installer/ui/CVorandelSetupDlg.h"
#include "platform/ExitCodeProgram.h"

int main(int argc, char** argv)
{
    return platform::runDialogProgramWithExitCode(argc, argv, startVorandelSetup);
}
