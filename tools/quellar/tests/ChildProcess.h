// Runs a tool as a child process the way the trainer does: standard output and error on one
// pipe, no standard input, read as it comes. Shared by the tools' tests and benchmarks.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quellar::testing {

struct ChildRun {
    int exitCode = -1;       // -1 when killed
    std::string output;      // every byte read
    std::vector<std::string> lines; // split at CR LF
    std::vector<double> lineSeconds; // when each line arrived, from the start
    double seconds = 0;      // start to end
    long peakKiB = 0;        // the child's peak resident memory
    double cpuSeconds = 0;   // the child's processor time, user and system, all threads
};

// `stopAt` sees each whole line as it arrives; when it returns true the child is killed at once.
// A non-zero `addressSpaceKiB` caps the child's address space (ulimit -v), so that its
// allocations fail as they would on a machine without the memory.
ChildRun runChild(const std::string& program, const std::vector<std::string>& arguments,
                  const std::function<bool(const std::string&)>& stopAt = {}, long addressSpaceKiB = 0);

std::string quellarProgram();
std::string vestrelProgram();

} // namespace quellar::testing
