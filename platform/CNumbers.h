#pragma once
// Numbers read the way the C runtime reads them (_wtoi, atof, "%d" scans): leading blanks
// skipped, an optional sign, the longest valid prefix; nothing valid gives 0. Never locale
// dependent.
#include <QString>
#include <QStringView>
#include <string_view>

namespace platform {

// "12ab" -> 12, "x" -> 0, "  -7" -> -7; out of range clamps to the int limits.
int toIntLikeC(QStringView text);
int toIntLikeC(std::string_view text);
long long toInt64LikeC(QStringView text);
long long toInt64LikeC(std::string_view text);

// "1.5e3x" -> 1500, ".5" -> 0.5, "x" -> 0; a decimal point only, never a comma.
double toDoubleLikeC(QStringView text);
double toDoubleLikeC(std::string_view text);

} // namespace platform
