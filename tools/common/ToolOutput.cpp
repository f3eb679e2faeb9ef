#include "tools/common/ToolOutput.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <unistd.h>

namespace toolcommon {

ToolOutput::ToolOutput(int fd) : m_fd(fd) { std::signal(SIGPIPE, SIG_IGN); }

void ToolOutput::line(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() + 2);
    bytes.append(text);
    // Names the tools print (folders, files) may hold control characters: a CR or LF would
    // split the line, and a name such as "x\n<ERROR>" would put a tag of its own before the
    // trainer. Every one of them is shown as "?".
    for (char& c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    bytes.append("\r\n");

    std::lock_guard lock(m_mutex);
    if (m_failed)
        return;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            m_failed = true;
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void ToolOutput::error(std::string_view text)
{
    std::string message = "Error: ";
    message.append(text);
    line(message);
}

} // namespace toolcommon
