/*
 * Starts Stillara by handing the arguments to CStillaraApp::InitInstance.
 */
#include "stills/ui/CStillaraApp.h"

int main(int argc, char** argv) { return CStillaraApp::InitInstance(argc, argv); }
