#pragma once
// The three training choices (mode, feature type, boost type): their combo entries, the
// index stored in the job record, and the word that goes to Quellar and into the log.
#include <QString>
#include <QStringList>

namespace trainer {

enum class Choice { Mode, FeatureType, BoostType };

// The combo entries in index order. The feature type's second entry reads "LPB" while its
// word is "LBP".
QStringList comboEntries(Choice choice);

// The word of a stored field: only a single digit that is an entry's index maps to a word;
// anything else ("02", "", "-1", "7") gives an empty word.
QString choiceWord(Choice choice, const QString& storedField);

// The combo index a stored field selects, read the C-runtime way ("02" -> 2, "x" -> 0,
// "" -> 0); -1 (no selection) when that is not an entry's index.
int comboIndexOf(Choice choice, const QString& storedField);

// What a combo selection stores: its index as decimal text ("-1" with no selection).
QString storedChoice(int comboIndex);

} // namespace trainer
