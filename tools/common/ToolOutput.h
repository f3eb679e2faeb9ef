#pragma once
// The tools' output: every line ends CR LF and goes out at once, so the trainer, which
// reads the pipe as the tool runs, sees each line as soon as it is made. A reader that has
// gone away (a closed pipe) does not stop the tool: the write fails quietly and the work
// goes on. Standard input is never read.
#include <mutex>
#include <string_view>

namespace toolcommon {

class ToolOutput {
public:
    // Writes to the given file descriptor (standard output by default). Ignores SIGPIPE
    // for the process, so a closed pipe gives a failed write instead of the end.
    explicit ToolOutput(int fd = 1);

    // The text, then CR LF, written whole before returning; a control character in the text
    // (CR, LF, tab, NUL, DEL ...) is written as "?". Safe from several threads.
    void line(std::string_view text);
    // "Error: " + text, as a line.
    void error(std::string_view text);

    // Whether a write has failed (the reader went away); the tool carries on regardless.
    bool writeFailed() const { return m_failed; }

private:
    int m_fd;
    bool m_failed = false;
    std::mutex m_mutex;
};

} // namespace toolcommon
