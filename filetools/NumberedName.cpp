/*
 * Joins the destination, a slash and the numbered name, with the extension taken from the last
 * dot, so "a.b.jpg" keeps ".jpg".
 */
#include "filetools/NumberedName.h"

namespace filetools {

QString numberedName(const QString& destination, const platform::NumberedNames& names, std::int64_t number,
                     const QString& entryName)
{
    const qsizetype dot = entryName.lastIndexOf(u'.');
    return destination + u'/' + names.fileName(number, dot < 0 ? QString() : entryName.mid(dot));
}

} // namespace filetools
