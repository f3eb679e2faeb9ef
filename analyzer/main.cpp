#include "analyzer/ui/COskardaDlg.h"
#include "detection/LibraryNoise.h"
#include "platform/Startup.h"

int main(int argc, char** argv)
{
    detection::silenceLibraryNoise();
    return platform::runDialogProgram(argc, argv, [] { return std::make_unique<COskardaDlg>(); });
}
