#include "platform/LineReader.h"

#include "platform/RegularFile.h"

#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <limits>

#include <unistd.h>

namespace platform {

namespace {
// Lines are read a piece at a time, so that a reader costs a small buffer whatever its limit.
constexpr std::size_t kPiece = 64 * 1024;
} // namespace

LineReader::LineReader(std::istream& in, std::size_t limit)
    : m_in(in), m_limit(limit), m_buffer(std::make_unique_for_overwrite<char[]>(kPiece))
{
}

LineReader::Result LineReader::next(std::string& line)
{
    line.clear();
    if (!m_in.good())
        return Result::End;
    bool readAny = false;
    for (;;) {
        m_in.getline(m_buffer.get(), static_cast<std::streamsize>(kPiece));
        const std::size_t got = static_cast<std::size_t>(m_in.gcount());
        readAny = readAny || got > 0;
        if (m_in.fail() && !m_in.eof() && !m_in.bad()) {
            // The piece filled up before the LF: keep it and read on, unless the line is
            // already too long, when the rest of it is skipped.
            m_in.clear();
            line.append(m_buffer.get(), got);
            if (line.size() > m_limit) {
                m_in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
                ++m_lineNumber;
                line.clear();
                return Result::TooLong;
            }
            continue;
        }
        if (!readAny && m_in.eof())
            return Result::End;
        ++m_lineNumber;
        // gcount() counts the LF when it was taken.
        line.append(m_buffer.get(), got - (m_in.eof() || got == 0 ? 0 : 1));
        if (line.size() > m_limit) {
            line.clear();
            return Result::TooLong;
        }
        return Result::Line;
    }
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
