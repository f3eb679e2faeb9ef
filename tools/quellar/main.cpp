// Brix Quellar: trains a boosted cascade stage by stage from a .vec file and a negative image
// list into the -data folder, printing the tagged lines the trainer charts.
#include "tools/common/ToolOptions.h"
#include "tools/common/ToolOutput.h"
#include "tools/quellar/CascadeTraining.h"

int main(int argc, char** argv)
{
    toolcommon::ToolOutput output;
    return quellar::trainCascade(toolcommon::ToolOptions::argumentsOf(argc, argv),
                                [&output](const std::string& text) { output.line(text); });
}
