// The one set of rules a cascade must meet before it is read in or written out: everything
// OpenCV's loader and detector take on trust (feature indices, rectangles inside the window,
// well-formed trees, stages that can reject) is checked here, and so is its size.
#pragma once

#include "formats/cascade/CascadeModel.h"

#include <cstddef>
#include <string>

namespace cascade {

// How large a cascade file's cascade may be. Far above any real cascade (Debian's largest has
// 47 stages, 406 weak classifiers in a stage and 8,468 in all, trees of at most 3 nodes and
// 8,468 features; Brix Quellar trains at most 100 stages of trees at most 8 deep), and low
// enough that OpenCV reads the largest allowed one in about a second: its reader copies every
// weak classifier and node read so far for each tree it adds, so its time grows with the
// square of their counts (100,000 stages took minutes).
struct CascadeLimits {
    static constexpr std::size_t kStages = 1000;
    static constexpr std::size_t kWeakPerStage = 5000;
    static constexpr std::size_t kWeakClassifiers = 20000;
    static constexpr std::size_t kNodesPerTree = 1024;
    static constexpr std::size_t kNodes = 50000;
    static constexpr std::size_t kFeatures = 50000;
};

enum class StageRule { AtLeastOne, MayBeEmpty };

// Empty when the cascade is sound, otherwise a sentence naming the stage, tree, node or
// feature at fault. A cascade without stages (accepting every window) is sound only for
// training, which starts from one. Size is not checked: a model in training may grow past
// what a file may hold.
std::string validateCascade(const CascadeModel& model, StageRule stages = StageRule::AtLeastOne);

// Empty when the cascade keeps within CascadeLimits, otherwise a sentence saying which limit
// it passes.
std::string cascadeSizeFault(const CascadeModel& model);

// Both: the rule for a cascade read from a file or written into one.
std::string validateCascadeFile(const CascadeModel& model);

} // namespace cascade
