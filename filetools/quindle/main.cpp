/*
 * Creates the Quindle application object and returns whatever its run() gives back.
 */
#include "filetools/quindle/CQuindleDlg.h"

int main(int argc, char** argv)
{
    CQuindleApp app;
    return app.run(argc, argv);
}
