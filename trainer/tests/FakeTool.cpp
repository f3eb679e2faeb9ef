// A stand-in for Brix Vestrel and Brix Quellar in the trainer's tests. Copied into a test's
// tool folder under a tool's name, it writes "<its path>.record" (working folder, process id,
// whether standard input is at its end, each argument) and then plays "<its path>.script":
//   write <text>    writes the text at once; \r \n \t \\ and \xHH are escapes
//   error <text>    the same on standard error
//   sleep <ms>      pauses
//   flood <n>       writes n lines "flood line <k>" (LF each)
//   ignoreterm      ignores TERM from here on
//   termdelay <ms>  on TERM, lingers that long before ending by it
//   exit <code>     ends with the code
//   signal <n>      ends by the signal
// Without exit or signal it ends with 0.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

long g_termDelayMs = 0;

void lingerThenEnd(int sig)
{
    const timespec pause{g_termDelayMs / 1000, (g_termDelayMs % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
    std::signal(sig, SIG_DFL);
    std::raise(sig); // delivered when this handler returns
}

void writeAll(const std::string& bytes, int fd = 1)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

const char* stdinState()
{
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return "error";
    if (!(p.revents & (POLLIN | POLLHUP)))
        return "open"; // nothing to read and not at its end: an idle pipe or terminal
    char c;
    return ::read(0, &c, 1) == 0 ? "eof" : "data";
}

} // namespace

int main(int argc, char** argv)
{
    const std::string self = argv[0];
    {
        std::ofstream record(self + ".record", std::ios::trunc);
        char cwd[4096] = {};
        record << "cwd " << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
        record << "pid " << ::getpid() << "\n";
        record << "stdin " << stdinState() << "\n";
        for (int i = 1; i < argc; ++i)
            record << "arg " << argv[i] << "\n";
    }
    std::ifstream script(self + ".script");
    std::string line;
    while (std::getline(script, line)) {
        const size_t blank = line.find(' ');
        const std::string command = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (command == "write") {
            writeAll(unescape(rest));
        } else if (command == "error") {
            writeAll(unescape(rest), 2);
        } else if (command == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
        } else if (command == "flood") {
            const int n = std::atoi(rest.c_str());
            std::string block;
            for (int k = 1; k <= n; ++k) {
                block += "flood line " + std::to_string(k) + "\n";
                if (block.size() > 60000) {
                    writeAll(block);
                    block.clear();
                }
            }
            writeAll(block);
        } else if (command == "ignoreterm") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (command == "termdelay") {
            g_termDelayMs = std::atol(rest.c_str());
            std::signal(SIGTERM, lingerThenEnd);
        } else if (command == "exit") {
            return std::atoi(rest.c_str());
        } else if (command == "signal") {
            const int sig = std::atoi(rest.c_str());
            std::signal(sig, SIG_DFL);
            std::raise(sig);
        }
    }
    return 0;
}
