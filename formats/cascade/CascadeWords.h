#pragma once
// The words of a cascade's three training choices, as the file's boostType, featureType and
// mode tags hold them: what Brix Quellar takes on its command line and writes into the file,
// what the trainer passes and what the reader gives back. Plain C++, without even OpenCV, so
// that the tools' protocol can name them without the rest of the format.
namespace cascade {

// Each list is in the order of the index the trainer stores for the choice: word k is the
// choice stored as "k".
inline constexpr const char* kModeAll = "ALL";
inline constexpr const char* kModeCore = "CORE";
inline constexpr const char* kModeBasic = "BASIC";
inline constexpr const char* kModeWords[] = {kModeAll, kModeCore, kModeBasic};

inline constexpr const char* kFeatureHaar = "HAAR";
inline constexpr const char* kFeatureLbp = "LBP";
inline constexpr const char* kFeatureTypeWords[] = {kFeatureHaar, kFeatureLbp};

inline constexpr const char* kBoostGentle = "GAB";
inline constexpr const char* kBoostDiscrete = "DAB";
inline constexpr const char* kBoostReal = "RAB";
inline constexpr const char* kBoostLogit = "LB";
inline constexpr const char* kBoostTypeWords[] = {kBoostGentle, kBoostDiscrete, kBoostReal, kBoostLogit};

} // namespace cascade
