#pragma once
// The settings dialog's trackbar positions and the detector values they stand for.

namespace monitor {

inline constexpr int kPositionMin = 1;
inline constexpr int kPositionMax = 20;
// What a camera without a connection string opens with.
inline constexpr int kNewCameraScalePosition = 10;
inline constexpr int kNewCameraNeighbours = 3;

// (20 - p) * 0.02 + 1 for p in 1..19 (1.38 down to 1.02); 1.01 at p = 20, as the detector
// accepts only scale factors above 1. Positions outside 1..20 are clamped first.
double scaleFromPosition(int position);

// 20 - (s - 1) / 0.02 rounded half up, clamped to 1..20; a value that is not finite gives 10.
int positionFromScale(double scaleFactor);

// A stored neighbour count as the trackbar shows it: clamped to 1..20.
int neighboursPosition(int minNeighbours);

} // namespace monitor
