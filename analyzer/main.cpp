/*
 * Hands the Oskarda dialog to the platform's dialog-program runner.
 */
#include "analyzer/ui/COskardaDlg.h"
#include "platform/Startup.h"

int main(int argc, char** argv)
{
    return platform::runDialogProgram(argc, argv, [] { return std::make_unique<COskardaDlg>(); });
}
