// Brix Quellar: trains a boosted cascade stage by stage from a .vec file and a negative image
// list into the -data folder, printing the tagged lines the trainer charts.
#include "tools/common/ToolOptions.h"
#include "tools/common/ToolOutput.h"
#include "tools/common/ToolProtocol.h"
#include "tools/quellar/CascadeTraining.h"

#include <new>

int main(int argc, char** argv)
{
    toolcommon::ToolOutput output;
    try {
        return quellar::trainCascade(toolcommon::ToolOptions::argumentsOf(argc, argv),
                                     [&output](const std::string& text) { output.line(text); });
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the stages (reading the inputs): still a clear end, no abort.
        output.error("Out of memory.");
        output.line(toolcommon::protocol::kErrorTag);
        return toolcommon::kExitFailure;
    }
}
