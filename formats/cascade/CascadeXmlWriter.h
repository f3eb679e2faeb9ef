// The text of a cascade file in the current layout, the one OpenCV's CascadeClassifier reads
// from memory as well as from a file: what Brix Quellar writes, and what a cascade in the older
// layout is turned into before OpenCV sees it.
#pragma once

#include "formats/cascade/CascadeModel.h"

#include <string>

namespace cascade {

// The model as written, every feature it holds in its order, the 14 training-parameter tags
// first. The model must be sound (CascadeValidation.h) and its boost type and mode plain words;
// nothing is checked here.
std::string currentLayoutXml(const CascadeModel& model);

// Float and double text that reads back as exactly the same number.
std::string floatText(float value);
std::string doubleText(double value);

} // namespace cascade
