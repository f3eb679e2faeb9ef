// The lines Brix Quellar prints for the trainer: tags it acts on and the stage table it logs.
#pragma once

#include "tools/common/ToolProtocol.h"
#include "tools/quellar/StageTrainer.h"

#include <string>

namespace quellar::protocol {

inline constexpr const char* kBegin = toolcommon::protocol::kBeginTag;
inline constexpr const char* kEnd = toolcommon::protocol::kEndTag;
inline constexpr const char* kError = toolcommon::protocol::kErrorTag;

std::string stageTag(int stage);                 // <STAGE>k
std::string acceptanceRatioTag(double ratio);    // <ACCEPTANCERATIO>r, up to 6 significant digits

// The table header, 106 characters, exactly as the trainer logs it.
std::string stageTableHeader();
// One row: hit rate and false alarm with 6 decimals, positives accepted, negatives rejected,
// negatives accepted and the threshold, starting under the headings (columns 0, 15, 34, 60, 79, 97).
std::string stageTableRow(const StageRow& row);

} // namespace quellar::protocol
