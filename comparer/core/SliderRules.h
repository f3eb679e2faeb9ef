#pragma once
// Pelvane's four sliders: what a position means. Each slider's position gives the text shown
// beside its bar, the value the cascade runs with and the bar's length in pixels.
#include <QString>

namespace pelvane {

enum class SliderKind {
    Scale,      // scale factor, positions 0 to 10
    Neighbours, // minimum neighbours, positions 0 to 20
};

struct SliderReading {
    QString text;    // "1.10"; neighbours as three characters (" 3 ", "20 ")
    double value;    // scale 1 + 0.02 p (1.01 at p 0); neighbours p (1 at p 0)
    int barLength;   // scale 12 p + 2; neighbours 12 (p / 2) + 2
};

SliderReading sliderReading(SliderKind kind, int position);

int sliderMaximum(SliderKind kind);

// Where Start puts the sliders: scale 1.10 and 3 neighbours.
inline constexpr int kStartScalePosition = 5;
inline constexpr int kStartNeighboursPosition = 3;

} // namespace pelvane
