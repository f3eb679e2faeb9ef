#include "trainer/core/WordMaps.h"

#include "platform/CNumbers.h"

namespace trainer {
namespace {

QStringList words(Choice choice)
{
    switch (choice) {
    case Choice::Mode:
        return {QStringLiteral("ALL"), QStringLiteral("CORE"), QStringLiteral("BASIC")};
    case Choice::FeatureType:
        return {QStringLiteral("HAAR"), QStringLiteral("LBP")};
    case Choice::BoostType:
        return {QStringLiteral("GAB"), QStringLiteral("DAB"), QStringLiteral("RAB"), QStringLiteral("LB")};
    }
    return {};
}

} // namespace

QStringList comboEntries(Choice choice)
{
    if (choice == Choice::FeatureType)
        return {QStringLiteral("HAAR"), QStringLiteral("LPB")};
    return words(choice);
}

QString choiceWord(Choice choice, const QString& storedField)
{
    if (storedField.size() != 1 || storedField[0] < u'0' || storedField[0] > u'9')
        return {};
    const QStringList all = words(choice);
    const int index = storedField[0].unicode() - '0';
    return index < all.size() ? all[index] : QString();
}

int comboIndexOf(Choice choice, const QString& storedField)
{
    const int index = platform::toIntLikeC(storedField);
    return index >= 0 && index < comboEntries(choice).size() ? index : -1;
}

QString storedChoice(int comboIndex) { return QString::number(comboIndex); }

} // namespace trainer
