#pragma once
// The texts a run works with, taken from the window when Start is pressed: a cascade or
// source chosen during the run is used from the next Start.
#include "multianalyzer/core/ColourTable.h"

#include <QString>

#include <array>

namespace nimbrel {

struct RunTexts {
    QString source;                          // the source box's text
    std::array<QString, kSlotCount> cascades; // each slot's cascade box text, empty when none
};

} // namespace nimbrel
