/*
 * Both accessors take m_textLock, so the worker never reads a half-written folder text.
 */
#include "analyzer/core/RunState.h"

namespace oskarda {

QString RunState::recordFolder() const
{
    std::lock_guard lock(m_textLock);
    return m_recordFolder;
}

void RunState::setRecordFolder(const QString& text)
{
    std::lock_guard lock(m_textLock);
    m_recordFolder = text;
}

} // namespace oskarda
