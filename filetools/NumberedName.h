#pragma once
// The new name of a folder entry when the list tools renumber a folder.
#include "platform/NumberedNames.h"

#include <QString>
#include <cstdint>

namespace filetools {

// destination + "/" + the numbered name (prefix, number) with the entry's extension. The
// extension runs from the last "." of the entry's name; a name without "." gets none
// ("clip.jpeg" -> ".jpeg", "README" -> ""). A negative number keeps its "-".
QString numberedName(const QString& destination, const platform::NumberedNames& names, std::int64_t number,
                     const QString& entryName);

} // namespace filetools
