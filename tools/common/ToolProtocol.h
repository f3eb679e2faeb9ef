#pragma once
// What the trainer and its two tools say to each other across the process boundary: the
// programs' names, the option names of their command lines, the words of the three training
// choices and the tagged lines of Brix Quellar's output. Both sides build and read these from
// here only, so the two cannot drift apart. Plain C++: the tools include it as the trainer does.
#include "formats/cascade/CascadeWords.h"

namespace toolcommon::protocol {

// The executables, as the trainer looks for them beside itself and on PATH.
inline constexpr const char* kVestrelProgram = "Brix Vestrel";
inline constexpr const char* kQuellarProgram = "Brix Quellar";

// Option names, without the "-" that leads them on the command line (see ToolOptions).
namespace option {
inline constexpr const char* kSafe = "safe";
inline constexpr const char* kNum = "num";
inline constexpr const char* kInfo = "info";
inline constexpr const char* kVec = "vec";
inline constexpr const char* kBg = "bg";
inline constexpr const char* kWidth = "w";
inline constexpr const char* kHeight = "h";
inline constexpr const char* kAcceptanceRatioBreakValue = "acceptanceRatioBreakValue";
inline constexpr const char* kMaxWeakCount = "maxWeakCount";
inline constexpr const char* kWeightTrimRate = "weightTrimRate";
inline constexpr const char* kMaxDepth = "maxDepth";
inline constexpr const char* kBoostType = "bt";
inline constexpr const char* kFeatureType = "featureType";
inline constexpr const char* kData = "data";
inline constexpr const char* kMinHitRate = "minHitRate";
inline constexpr const char* kNumPos = "numPos";
inline constexpr const char* kNumNeg = "numNeg";
inline constexpr const char* kMaxFalseAlarmRate = "maxFalseAlarmRate";
inline constexpr const char* kMode = "mode";
inline constexpr const char* kPrecalcValBufSize = "precalcValBufSize";
inline constexpr const char* kPrecalcIdxBufSize = "precalcIdxBufSize";
// Brix Quellar's own: the trainer never passes them.
inline constexpr const char* kNumStages = "numStages";
inline constexpr const char* kSeed = "seed";
inline constexpr const char* kNumThreads = "numThreads";
} // namespace option

// Brix Vestrel's options, in the order the trainer passes them.
inline constexpr const char* kVestrelOptions[] = {option::kSafe, option::kNum,   option::kInfo,  option::kVec,
                                                  option::kBg,   option::kWidth, option::kHeight};

// Brix Quellar's options, in the order the trainer passes them.
inline constexpr const char* kQuellarOptions[] = {
    option::kSafe,           option::kAcceptanceRatioBreakValue, option::kMaxWeakCount, option::kWeightTrimRate,
    option::kMaxDepth,       option::kBoostType,                 option::kFeatureType,  option::kData,
    option::kVec,            option::kBg,                        option::kMinHitRate,   option::kNumPos,
    option::kNumNeg,         option::kMaxFalseAlarmRate,         option::kWidth,        option::kHeight,
    option::kMode,           option::kPrecalcValBufSize,         option::kPrecalcIdxBufSize};

// What Brix Quellar takes besides.
inline constexpr const char* kQuellarOwnOptions[] = {option::kNumStages, option::kSeed, option::kNumThreads};

// The fixed values the trainer passes.
inline constexpr const char* kSafeValue = "1";
inline constexpr const char* kTrainerBreakValue = "4.12e-5"; // -acceptanceRatioBreakValue

// The words of the three training choices, as the cascade file holds them.
using cascade::kModeAll;
using cascade::kModeCore;
using cascade::kModeBasic;
using cascade::kModeWords;

using cascade::kFeatureHaar;
using cascade::kFeatureLbp;
using cascade::kFeatureTypeWords;

using cascade::kBoostGentle;
using cascade::kBoostDiscrete;
using cascade::kBoostReal;
using cascade::kBoostLogit;
using cascade::kBoostTypeWords;

// Brix Quellar's tagged output lines. The first three are whole lines; the last two lead a
// line and the rest of it is the value.
inline constexpr const char* kBeginTag = "<BEGIN>";                     // a stage starts
inline constexpr const char* kEndTag = "<END>";                         // the stage ended
inline constexpr const char* kErrorTag = "<ERROR>";                     // training failed
inline constexpr const char* kStageTag = "<STAGE>";                     // + the stage's number
inline constexpr const char* kAcceptanceRatioTag = "<ACCEPTANCERATIO>"; // + the stage's ratio

// The stage table's heading line. The trainer logs every line that begins with its lead as
// the whole heading; Brix Quellar prints the heading as it stands.
inline constexpr const char* kStageTableLead = "Hit Rate";
inline constexpr const char* kStageTableHeader =
    "Hit Rate       False Alarm        Positive True             Negative           Num False         Threshold";

} // namespace toolcommon::protocol
