/*
 * Starts the Tallybrook program by handing the arguments to its application object.
 */
#include "filetools/tallybrook/CTallybrookDlg.h"

int main(int argc, char** argv)
{
    CTallybrookApp app;
    return app.run(argc, argv);
}
