#pragma once
// The time texts of a training run: total time and stage time.
#include <QString>
#include <cstdint>

namespace trainer {

// "0<days> HH:MM:SS": the leading zero is fixed text, so ten days give "010 00:00:00".
QString formatRunSpan(std::int64_t seconds);

} // namespace trainer
