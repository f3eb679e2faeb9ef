#include "platform/LineReader.h"

#include "platform/RegularFile.h"

#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <limits>

#include <unistd.h>

namespace platform {

LineReader::LineReader(std::istream& in, std::size_t limit)
    : m_in(in), m_limit(limit), m_buffer(std::make_unique<char[]>(limit + 2))
{
}

LineReader::Result LineReader::next(std::string& line)
{
    line.clear();
    if (!m_in.good())
        return Result::End;
    // getline with a count reads at most limit + 1 characters: one more means too long.
    m_in.getline(m_buffer.get(), static_cast<std::streamsize>(m_limit + 2));
    const std::streamsize got = m_in.gcount();
    if (got == 0 && m_in.eof())
        return Result::End;
    ++m_lineNumber;
    if (m_in.fail() && !m_in.eof() && !m_in.bad()) {
        // Filled without finding the LF: skip the rest of the line.
        m_in.clear();
        m_in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        return Result::TooLong;
    }
    // gcount() counts the LF when it was taken.
    const std::size_t length = static_cast<std::size_t>(got) - (m_in.eof() ? 0 : 1);
    if (length > m_limit) {
        return Result::TooLong;
    }
    line.assign(m_buffer.get(), length);
    return Result::Line;
}

RegularFileStream::RegularFileStream(const std::string& path) : m_stream(nullptr)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return;
    m_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in | std::ios::binary);
    m_stream.rdbuf(m_buffer.get());
}

RegularFileStream::~RegularFileStream() = default;

} // namespace platform
