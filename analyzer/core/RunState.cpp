#include "analyzer/core/RunState.h"

namespace oskarda {

QString RunState::cascade() const
{
    std::lock_guard lock(m_textLock);
    return m_cascade;
}

QString RunState::source() const
{
    std::lock_guard lock(m_textLock);
    return m_source;
}

QString RunState::recordFolder() const
{
    std::lock_guard lock(m_textLock);
    return m_recordFolder;
}

void RunState::setCascade(const QString& text)
{
    std::lock_guard lock(m_textLock);
    m_cascade = text;
}

void RunState::setSource(const QString& text)
{
    std::lock_guard lock(m_textLock);
    m_source = text;
}

void RunState::setRecordFolder(const QString& text)
{
    std::lock_guard lock(m_textLock);
    m_recordFolder = text;
}

} // namespace oskarda
