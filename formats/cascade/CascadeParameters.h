#pragma once
// The training parameters at the top of a cascade file, as the analyzers show them: not parsed
// as XML, but cut out of the beginning of the file's text by tag name. Qt Core text, in a
// library of its own (vorandel_cascade_parameters): the file's reader and writer stay plain C++
// for the tools.
#include <QString>

#include <array>
#include <cstddef>

namespace cascade {

namespace CascadeFile {
inline constexpr std::size_t kTagCount = 14;
// The parameter tags in display order (exact, case-sensitive names).
inline constexpr std::array<const char*, kTagCount> kTags = {
    "stageType",     "featureType",  "height",   "width",        "boostType",
    "minHitRate",    "maxFalseAlarm", "weightTrimRate", "maxDepth", "maxWeakCount",
    "maxCatCount",   "featSize",     "mode",     "stageNum",
};
// How much of a cascade file is searched.
inline constexpr qint64 kTextLimit = 65536;
} // namespace CascadeFile

// The text the parameter tags are cut from: the beginning of a cascade file, at most
// CascadeFile::kTextLimit bytes, cut at the first zero byte, decoded as UTF-8 (invalid bytes
// become replacement characters). The file is opened read-only; one that cannot be read gives
// an empty text.
QString readParameterTagText(const QString& cascadePath);

// The text between the first "<tag>" and the first "</tag>", unchanged; empty when either is
// missing or the closing tag comes before the end of the opening one.
QString ExtractTagValue(const QString& tag, const QString& cascadeText);

// The 14 parameter values of a cascade text, in the order of CascadeFile::kTags.
std::array<QString, CascadeFile::kTagCount> CascadeParameters(const QString& cascadeText);

} // namespace cascade
