/*
 * Runs CQuorrelApp with the command-line arguments and returns its exit code.
 */
#include "selector/ui/CQuorrelDlg.h"

int main(int argc, char** argv)
{
    CQuorrelApp app;
    return app.run(argc, argv);
}
