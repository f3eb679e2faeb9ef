// The text of a cascade file in the current layout, the one OpenCV's CascadeClassifier reads
// from memory as well as from a file: what Brix Quellar writes, and what a cascade in the older
// layout is turned into before OpenCV sees it. The cascade file Brix Quellar writes holds a
// sound model of at least two stages, with only the features its trees use, and is replaced
// whole on the disk; the analyzers read their training parameters from its 14 tags before the
// stages.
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

// The cascade with only the features its trees use, renumbered from 0 in order of first use.
CascadeModel withUsedFeaturesOnly(const CascadeModel& model);

// The file's text for a sound model of at least two stages (see writeCascade); empty and an
// error otherwise.
std::string cascadeXmlText(const CascadeModel& model, std::string& error);

// Writes the cascade to `path` through platform::AtomicFile: a temporary file beside it, whose
// name does not end in ".xml" (so file dialogs looking for cascades never offer a half-written
// one), renamed over the target once it is whole on the disk. Refuses models that fail
// validation or pass the size limits (validateCascadeFile: what cannot be loaded is never
// written) and models of fewer than two stages (with reject levels on, OpenCV reports a
// one-stage Haar cascade's flat windows as detections). On any refusal or failure the target
// is left as it was and no temporary file.
bool writeCascade(const CascadeModel& model, const std::string& path, std::string& error);

} // namespace cascade
