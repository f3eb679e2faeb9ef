#include "filetools/NumberedName.h"

namespace filetools {

QString numberedName(const QString& destination, const QString& prefix, std::int64_t number,
                     const QString& entryName)
{
    const qsizetype dot = entryName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : entryName.mid(dot);
    return destination + u'/' + prefix + QString::number(static_cast<qlonglong>(number)) + extension;
}

} // namespace filetools
