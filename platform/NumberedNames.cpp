/*
 * Reads the numbered-name fields, refuses a prefix holding a folder separator, and builds each
 * name from prefix, number and extension.
 */
#include "platform/NumberedNames.h"

#include "platform/CNumbers.h"
#include "platform/Paths.h"

namespace platform {

NumberedNames NumberedNames::fromFields(const QString& prefixText, const QString& firstNumberText)
{
    return {prefixText, toInt64LikeC(firstNumberText)};
}

std::optional<QString> NumberedNames::refusal() const
{
    if (holdsFolderSeparator(prefix))
        return QStringLiteral("No can do! The prefix cannot hold a folder separator.");
    return std::nullopt;
}

QString NumberedNames::fileName(long long number, const QString& extension) const
{
    // Prefix "scan", number 7 and extension ".png" give "scan7.png".
    return prefix + QString::number(number) + extension;
}

} // namespace platform
