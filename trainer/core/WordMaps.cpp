/*
 * Maps the three training choices between stored index text, combo entries and words. words
 * fetches the protocol's word table for a choice, and comboEntries adjusts that table for display.
 * choiceWord and comboIndexOf read a stored field, and storedChoice writes one.
 */
#include "trainer/core/WordMaps.h"

#include "platform/CNumbers.h"
#include "tools/common/ToolProtocol.h"

namespace trainer {
namespace {

// N is the array's length, deduced at compile time, so every word in the table is copied.
template <std::size_t N>
QStringList wordList(const char* const (&words)[N])
{
    QStringList list;
    for (const char* word : words)
        list << QString::fromLatin1(word);
    return list;
}

QStringList words(Choice choice)
{
    namespace protocol = toolcommon::protocol;
    switch (choice) {
    case Choice::Mode:
        return wordList(protocol::kModeWords);
    case Choice::FeatureType:
        return wordList(protocol::kFeatureTypeWords);
    case Choice::BoostType:
        return wordList(protocol::kBoostTypeWords);
    }
    // Reached only for a value outside the enum's three.
    return {};
}

} // namespace

QStringList comboEntries(Choice choice)
{
    QStringList entries = words(choice);
    // The combo box has always read "LPB" here, though the word it stands for is "LBP".
    if (choice == Choice::FeatureType)
        entries[1] = QStringLiteral("LPB");
    return entries;
}

QString choiceWord(Choice choice, const QString& storedField)
{
    if (storedField.size() != 1 || storedField[0] < u'0' || storedField[0] > u'9')
        return {};
    const QStringList all = words(choice);
    // Example: "2" gives index 2, which maps to a word only if the table has at least three
    // entries.
    const int index = storedField[0].unicode() - '0';
    return index < all.size() ? all[index] : QString();
}

int comboIndexOf(Choice choice, const QString& storedField)
{
    const int index = platform::toIntLikeC(storedField);
    // The range is checked against comboEntries, which has as many entries as the word table.
    return index >= 0 && index < comboEntries(choice).size() ? index : -1;
}

QString storedChoice(int comboIndex) { return QString::number(comboIndex); }

} // namespace trainer
