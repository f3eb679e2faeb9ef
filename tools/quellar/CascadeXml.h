// The cascade file Brix Quellar writes: the current layout (formats/cascade/CascadeXmlWriter.h)
// of a sound model, with only the features its trees use, replaced whole on the disk. The
// analyzers read their training parameters from its 14 tags before the stages.
#pragma once

#include "formats/cascade/CascadeModel.h"

#include <string>

namespace quellar {

// The cascade file's model is the one Brix Quellar trains.
using namespace cascade;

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

} // namespace quellar
