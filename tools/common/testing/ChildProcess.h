// Runs a tool as a child process the way the trainer does: standard output and error on one
// pipe, no standard input, read as it comes. Shared by the tools' tests and the benchmarks.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace toolcommon::testing {

struct ChildRun {
    int exitCode = -1;       // -1 when killed (or never started)
    std::string output;      // every byte read
    std::vector<std::string> lines; // split at CR LF; a last line without one as it is
    std::vector<double> lineSeconds; // when each line arrived, from the start
    double seconds = 0;      // start to end
    long peakKiB = 0;        // the child's peak resident memory
    double cpuSeconds = 0;   // the child's processor time, user and system, all threads
};

struct ChildOptions {
    // The child's current folder; empty: this process's.
    std::string workingFolder;
    // Sees each whole line as it arrives; when it returns true the child is killed at once.
    std::function<bool(const std::string&)> stopAt;
    // Non-zero: caps the child's address space (ulimit -v), so that its allocations fail as
    // they would on a machine without the memory.
    long addressSpaceKiB = 0;
    // The reading end of the output pipe is closed before the child writes: a trainer that
    // has gone away.
    bool closedOutput = false;
};

// A child that runs while the caller does something else, such as waiting for its end with
// a deadline: ended() never blocks. A child still running when the object goes is killed.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& arguments, ChildOptions options = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return m_pid > 0; }
    // Takes the output that has come; true once the output has ended and the child is gone
    // (its figures are then in run()).
    bool ended();
    // Waits for the end.
    const ChildRun& finish();
    const ChildRun& run() const { return m_run; }

private:
    // False when nothing more can be read now (the pipe is empty or closed).
    bool readSome();
    bool reap(bool wait);

    ChildOptions m_options;
    ChildRun m_run;
    std::string m_pending;
    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_killed = false;
    bool m_reaped = false;
    std::chrono::steady_clock::time_point m_start;
};

// Runs the child to its end.
ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments, ChildOptions options = {});
// The same with a line that stops it and an address-space cap (see ChildOptions).
ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  const std::function<bool(const std::string&)>& stopAt, long addressSpaceKiB = 0);

std::string quellarProgram();
std::string vestrelProgram();

} // namespace toolcommon::testing
