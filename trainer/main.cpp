/*
 * Starts the program with a CBrixtrainDlg as its dialog, through platform::runDialogProgram.
 */
#include "platform/Startup.h"
#include "trainer/ui/BrixtrainDlg.h"

int main(int argc, char** argv)
{
    return platform::runDialogProgram(argc, argv, [] { return std::make_unique<CBrixtrainDlg>(); });
}
