// The one set of rules a cascade must meet before it is read in or written out: everything
// OpenCV's loader and detector take on trust (feature indices, rectangles inside the window,
// well-formed trees, stages that can reject) is checked here.
#pragma once

#include "detection/CascadeModel.h"

#include <string>

namespace detection {

enum class StageRule { AtLeastOne, MayBeEmpty };

// Empty when the cascade is sound, otherwise a sentence naming the stage, tree, node or
// feature at fault. A cascade without stages (accepting every window) is sound only for
// training, which starts from one.
std::string validateCascade(const CascadeModel& model, StageRule stages = StageRule::AtLeastOne);

} // namespace detection
