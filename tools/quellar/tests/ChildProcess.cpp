/*
 * Starts a program with posix_spawn, with its standard input on /dev/null and its standard output
 * and error sharing one pipe. It then reads that pipe to its end, cutting the bytes into CR LF
 * lines, each stamped with the seconds since the start. A caller's predicate can have the child
 * killed on the first line it accepts; reading still goes on until the pipe closes. wait4 then
 * reaps the child and gives its exit code, peak resident memory and processor time. A failed pipe
 * or spawn returns the default ChildRun, whose exit code of -1 is the same as a killed child's.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quellar::testing {

std::string quellarProgram()
{
    return std::string(VORANDEL_BIN_DIR) + "/Brix Quellar";
}

std::string vestrelProgram()
{
    return std::string(VORANDEL_BIN_DIR) + "/Brix Vestrel";
}

ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  const std::function<bool(const std::string&)>& stopAt, long addressSpaceKiB)
{
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // posix_spawn sets no limits: a capped child goes through the shell, which sets the cap
    // and then becomes the program.
    static const std::string shell = "/bin/sh";
    // $0 is the cap, the word after the script, and "$@" is the program with its arguments; exec
    // keeps the shell's process ID, so the pid waited on and killed is the program's.
    static const std::string capThenRun = "ulimit -v \"$0\" || exit 125; exec \"$@\"";
    const std::string cap = std::to_string(addressSpaceKiB);
    std::vector<char*> argv;
    if (addressSpaceKiB > 0) {
        argv.push_back(const_cast<char*>(shell.c_str()));
        argv.push_back(const_cast<char*>("-c"));
        argv.push_back(const_cast<char*>(capThenRun.c_str()));
        argv.push_back(const_cast<char*>(cap.c_str()));
    }
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    pid_t pid = 0;
    // Right after spawning, the parent closes its copy of the write end, or read would never
    // return 0 and the loop would not end.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return run;
    }
    std::string pending;
    bool killed = false;
    char buffer[1023];
    for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        run.output.append(buffer, static_cast<std::size_t>(got));
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        // Lines split only at CR LF: "a\r\nb\nc\r\n" gives "a" and "b\nc".
        while ((end = pending.find("\r\n")) != std::string::npos) {
            run.lines.push_back(pending.substr(0, end));
            run.lineSeconds.push_back(since());
            pending.erase(0, end + 2);
            if (!killed && stopAt && stopAt(run.lines.back())) {
                ::kill(pid, SIGKILL);
                killed = true;
            }
        }
    }
    if (!pending.empty()) {
        run.lines.push_back(pending);
        run.lineSeconds.push_back(since());
    }
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = since();
    run.peakKiB = usage.ru_maxrss;
    // Seconds and microseconds are summed apart: user 1.6 s and system 0.7 s give 1 + 0 + 1300000
    // / 1e6 = 2.3.
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child ended by a signal gives -1; a failing ulimit in the capped shell gives 125.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace quellar::testing
