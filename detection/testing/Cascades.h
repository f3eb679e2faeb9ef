#pragma once
// Debian's cascades, as the tests of the detecting programs use them (the tests' build names
// their folder).
#include <QString>

namespace detection::testing {

inline QString haarFaceCascade()
{
    return QStringLiteral(VORANDEL_OPENCV_DATA_DIR "/haarcascades/haarcascade_frontalface_default.xml");
}
inline QString lbpFaceCascade() { return QStringLiteral(VORANDEL_OPENCV_DATA_DIR "/lbpcascades/lbpcascade_frontalface.xml"); }
inline QString lbpImprovedFaceCascade()
{
    return QStringLiteral(VORANDEL_OPENCV_DATA_DIR "/lbpcascades/lbpcascade_frontalface_improved.xml");
}

} // namespace detection::testing
