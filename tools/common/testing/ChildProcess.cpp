/*
 * Starts a tool with posix_spawn, with standard input from /dev/null and both output streams on
 * one pipe, and collects that output into a ChildRun as it arrives. readSome splits the bytes into
 * CR LF lines, times each one from the start and offers it to stopAt, which may kill the child;
 * reap takes the exit status and resource usage from wait4. ended drains what is ready without
 * blocking and reports the end only once the pipe is closed and the child reaped. finish loops on
 * it with poll, and the destructor kills and reaps a child still running.
 */
#include "tools/common/testing/ChildProcess.h"

#include "tools/common/ToolProtocol.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace toolcommon::testing {

std::string quellarProgram()
{
    return std::string(VORANDEL_BIN_DIR) + "/" + protocol::kQuellarProgram;
}

std::string vestrelProgram()
{
    return std::string(VORANDEL_BIN_DIR) + "/" + protocol::kVestrelProgram;
}

Child::Child(const std::string& program, const std::vector<std::string>& arguments, ChildOptions options)
    : m_options(std::move(options))
{
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child except where dup2 copies the writing end
    // onto descriptors 1 and 2. If the pipe cannot be made, the constructor returns with no child
    // started.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads standard input sees end of file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    if (!m_options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, m_options.workingFolder.c_str());
    // posix_spawn sets no limits: a capped child goes through the shell, which sets the cap
    // and then becomes the program.
    static const std::string shell = "/bin/sh";
    // The shell gets the cap as $0 and the program with its arguments as $@. A failed ulimit exits
    // with 125, and exec replaces the shell, so the pid, the exit code and the resource figures
    // are the program's own.
    static const std::string capThenRun = "ulimit -v \"$0\" || exit 125; exec \"$@\"";
    // It is built before argv so that its c_str stays valid while argv points into it.
    const std::string cap = std::to_string(m_options.addressSpaceKiB);
    std::vector<char*> argv;
    if (m_options.addressSpaceKiB > 0) {
        argv.push_back(const_cast<char*>(shell.c_str()));
        argv.push_back(const_cast<char*>("-c"));
        argv.push_back(const_cast<char*>(capThenRun.c_str()));
        argv.push_back(const_cast<char*>(cap.c_str()));
    }
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Timing starts just before the spawn, so line times and seconds include the child's start-up.
    m_start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // With closedOutput the child writes into a pipe with no reader. Otherwise the reading end is
    // made non-blocking, so readSome returns false on an empty pipe instead of waiting.
    if (spawned != 0 || m_options.closedOutput) {
        ::close(fds[0]);
    } else {
        m_fd = fds[0];
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    if (spawned == 0)
        m_pid = pid;
    else
        m_reaped = true;
}

Child::~Child()
{
    // The kill comes first so that the blocking reap cannot wait on a child that would run on.
    if (!m_reaped && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        reap(true);
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Child::readSome()
{
    if (m_fd < 0)
        return false;
    char buffer[1023];
    const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
    // An interrupted read returns true, so the loop in ended() simply reads again.
    if (got < 0 && errno == EINTR)
        return true;
    if (got < 0 && errno == EAGAIN)
        return false;
    // Zero means end of file; any error other than EINTR or EAGAIN is treated as the end too.
    if (got <= 0) {
        // The end of the output: what is left is a last line without CR LF.
        if (!m_pending.empty()) {
            m_run.lines.push_back(m_pending);
            m_run.lineSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
            m_pending.clear();
        }
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_run.output.append(buffer, static_cast<std::size_t>(got));
    m_pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t end;
    // m_pending keeps a partial tail between reads, so a CR LF split across two reads is still
    // found. Each line is timed when its end arrives.
    while ((end = m_pending.find("\r\n")) != std::string::npos) {
        m_run.lines.push_back(m_pending.substr(0, end));
        m_run.lineSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
        m_pending.erase(0, end + 2);
        // stopAt is asked only until it first returns true. Later lines are still collected,
        // because the pipe can hold output written before the kill.
        if (!m_killed && m_options.stopAt && m_options.stopAt(m_run.lines.back())) {
            ::kill(m_pid, SIGKILL);
            m_killed = true;
        }
    }
    return true;
}

bool Child::reap(bool wait)
{
    if (m_reaped)
        return true;
    int status = 0;
    rusage usage{};
    pid_t done;
    // wait4 returns the resource usage with the status, and EINTR is retried. With WNOHANG, a
    // running child makes wait4 return 0, which differs from m_pid, so reap reports false.
    while ((done = ::wait4(m_pid, &status, wait ? 0 : WNOHANG, &usage)) < 0 && errno == EINTR) {
    }
    if (done != m_pid)
        return false;
    m_reaped = true;
    m_run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    // On Linux, ru_maxrss is in kilobytes.
    m_run.peakKiB = usage.ru_maxrss;
    m_run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child ended by a signal, including the SIGKILL from stopAt or from the destructor, gets
    // -1.
    m_run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool Child::ended()
{
    // Reads until the pipe is empty or closed.
    while (readSome()) {
    }
    // The output ends when the child goes (or closes it, which the tools do only at their end).
    return m_fd < 0 && reap(false);
}

const ChildRun& Child::finish()
{
    // While the pipe is open, poll blocks until data or a hangup arrives. Once it is closed, a
    // blocking reap lets the next ended() return true.
    while (!ended()) {
        if (m_fd >= 0) {
            pollfd ready{m_fd, POLLIN, 0};
            ::poll(&ready, 1, -1);
        } else {
            reap(true);
        }
    }
    return m_run;
}

ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments, ChildOptions options)
{
    Child child(program, arguments, std::move(options));
    // finish returns a reference into child, and it is copied into the result before child is
    // destroyed.
    return child.finish();
}

ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  const std::function<bool(const std::string&)>& stopAt, long addressSpaceKiB)
{
    ChildOptions options;
    options.stopAt = stopAt;
    options.addressSpaceKiB = addressSpaceKiB;
    return runChild(program, arguments, std::move(options));
}

} // namespace toolcommon::testing
