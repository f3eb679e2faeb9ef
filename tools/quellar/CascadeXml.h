// The cascade XML file that OpenCV's CascadeClassifier loads and the analyzers read their
// training parameters from (the 14 tags before the stages). Reading goes through
// cv::FileStorage; writing produces the current layout (detection/CascadeXmlWriter.h).
#pragma once

#include "tools/quellar/CascadeModel.h"

#include "detection/CascadeXmlReader.h"
#include "detection/CascadeXmlWriter.h"

#include <string>

namespace quellar {

// Reading and validating a cascade file (detection/CascadeXmlReader.h).
using detection::readCascade;
using detection::readCascadeText;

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

// Float and double text that reads back as exactly the same number.
using detection::doubleText;
using detection::floatText;

} // namespace quellar
