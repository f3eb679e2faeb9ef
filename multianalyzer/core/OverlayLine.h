#pragma once
// One detection line as the desktop overlay shows it: the text, the colour of its slot's dot
// and whether the text is white (else near-black).
#include <QString>

#include <cstdint>
#include <vector>

namespace nimbrel {

struct OverlayLine {
    QString text;
    std::uint32_t dotColour = 0; // COLORREF, 0x00BBGGRR
    bool white = true;
};

using OverlayLines = std::vector<OverlayLine>;

} // namespace nimbrel
