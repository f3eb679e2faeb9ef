#include "detection/LibraryNoise.h"
#include "stills/ui/CStillaraApp.h"

int main(int argc, char** argv)
{
    detection::silenceLibraryNoise();
    return CStillaraApp::InitInstance(argc, argv);
}
