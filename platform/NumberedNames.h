#pragma once
// The prefix and first-number fields of the tools that write files under consecutive numbers
// (Quindle's Copy and Rename, Tallybrook, Scrandle), read by one set of rules.
#include <QString>
#include <optional>

namespace platform {

struct NumberedNames {
    QString prefix;
    long long firstNumber = 0;

    // The two fields as typed: the prefix as it is, the first number read the C runtime's way
    // (leading blanks and a sign taken, up to the first other character: "" and "x" give 0,
    // "12ab" gives 12, a number past the 64-bit range its limit).
    static NumberedNames fromFields(const QString& prefixText, const QString& firstNumberText);

    // The refusal toast when the prefix holds "/" or "\": its names would leave the folder
    // they are meant for ("../" even reaching the originals being read). Nothing otherwise.
    std::optional<QString> refusal() const;

    // The name numbered `number`: the prefix, the number in decimal (a negative one keeps its
    // "-", no padding), then `extension` as given.
    QString fileName(long long number, const QString& extension) const;
};

} // namespace platform
