#pragma once
// Reading the lines of an outside text file (a sample list) with a bound on each line, so that
// a file without line ends (or /dev/zero behind a link) never grows one line until memory
// runs out. Plain C++, for the tools as well as the programs.
#include <cstddef>
#include <istream>
#include <memory>
#include <string>

namespace platform {

// Far beyond any path and its regions, far below any memory limit.
inline constexpr std::size_t kLongestListLine = 1024 * 1024;

class LineReader {
public:
    enum class Result {
        Line,    // `line` holds the next line, without its LF (a CR before it stays)
        TooLong, // the next line was longer than the limit; it was skipped and `line` is empty
        End,     // no more lines
    };

    explicit LineReader(std::istream& in, std::size_t limit = kLongestListLine);
    Result next(std::string& line);
    // The number of the line last returned (from 1), counting every line of the file.
    std::size_t lineNumber() const { return m_lineNumber; }
    // Reading stopped on an error rather than at the end.
    bool failed() const { return m_in.bad(); }

private:
    std::istream& m_in;
    std::size_t m_limit;
    std::size_t m_lineNumber = 0;
    std::unique_ptr<char[]> m_buffer;
};

// An input stream over a regular file opened without blocking (openRegularFile): a named pipe,
// a device or a folder is refused at once. isOpen() is false then, with errno set.
class RegularFileStream {
public:
    explicit RegularFileStream(const std::string& path);
    ~RegularFileStream();
    RegularFileStream(const RegularFileStream&) = delete;
    RegularFileStream& operator=(const RegularFileStream&) = delete;

    bool isOpen() const { return m_buffer != nullptr; }
    std::istream& stream() { return m_stream; }

private:
    std::unique_ptr<std::streambuf> m_buffer;
    std::istream m_stream;
};

} // namespace platform
