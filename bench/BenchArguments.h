#pragma once
// The benchmarks' command line, one reading for all of them: --help (or -h) prints the usage
// (each argument's meaning and default) and ends the program with 0 before any work; an
// option nobody knows is refused on one line with 2, as is a value that does not suit its
// argument or one argument too many. Arguments are positional and may be left out from the
// end. A benchmark built on Google Benchmark takes that library's options as well.
//
//   const bench::Usage usage{"vec_merge", "Times ...", {bench::Argument::number("MB", ...)}};
//   const bench::Arguments arguments = bench::readArguments(usage, argc, argv);
//   if (arguments.exitCode)
//       return *arguments.exitCode;
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Argument {
    std::string name;        // as the usage shows it
    std::string meaning;
    std::string defaultText; // what stands when it is left out (a number's is its default value)
    bool isNumber = false;
    long long least = 0, most = 0, defaultNumber = 0;

    static Argument text(std::string name, std::string meaning, std::string defaultText);
    // A whole number from `least` to `most`.
    static Argument number(std::string name, std::string meaning, long long defaultNumber, long long least,
                           long long most);
};

struct Usage {
    std::string program;
    std::string summary; // what the benchmark times, in a line or two
    std::vector<Argument> arguments;
    // Google Benchmark's options are taken too (they are removed before the benchmark's own
    // arguments are read) and listed after the benchmark's own.
    bool googleBenchmark = false;
};

struct Arguments {
    enum class Outcome { Run, Help, Refused };
    Outcome outcome = Outcome::Run;
    std::vector<std::string> values; // the arguments given, in order
    std::string error;               // Refused: the one line that says why
    std::optional<int> exitCode;     // readArguments: what the program ends with at once

    bool given(std::size_t index) const { return index < values.size(); }
    // The value at `index`, or its argument's default when it was left out (a text argument
    // left out gives "").
    std::string text(std::size_t index) const { return given(index) ? values[index] : std::string(); }
    long long number(const Usage& usage, std::size_t index) const;
};

// Reads the arguments after the program's name. Google Benchmark's own options are expected
// to be gone already (see readArguments); what is left of them is unknown.
Arguments parseArguments(const Usage& usage, const std::vector<std::string>& arguments);

// Whether these arguments ask Google Benchmark for its list of cases only, as the library
// reads them: --benchmark_list_tests, or =<value> with a value other than 0, f, n, false, no,
// off (in any case) or one sign; the last one counts.
bool listsGoogleBenchmarkCases(const std::vector<std::string>& arguments);

// "usage: <program> [first [second]]", the summary, then a line per argument with its meaning
// and default.
std::string usageText(const Usage& usage);

// The whole reading for a benchmark's main: the usage on standard output and an exit code of 0
// for --help, the refusal on standard error and 2, no exit code when the benchmark is to run. For a Google
// Benchmark one it also hands the library its options (benchmark::Initialize), which are then
// removed from argc and argv, and when only the list of cases is asked for it prints that
// list and gives 0, before any preparing: such a benchmark registers its cases first.
Arguments readArguments(const Usage& usage, int& argc, char** argv);

// The folder a benchmark writes its files in: the one named, made when missing and left in
// place; else (no name, or "") a fresh folder under the system's temporary folder, removed with
// everything in it when this ends. When no folder can be had, it says why on standard error.
class WorkFolder {
public:
    WorkFolder(const std::string& program, const std::string& named);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool ok() const { return m_error.empty(); }
    // "<program>: cannot make ...", when no folder could be had.
    const std::string& error() const { return m_error; }
    const std::string& path() const { return m_path; }
    bool temporary() const { return m_temporary; }

private:
    void fail(std::string error);

    std::string m_path;
    std::string m_error;
    bool m_temporary = false;
};

// The start of a benchmark whose first argument names its work folder: the arguments read as
// readArguments reads them, then the folder had as WorkFolder has it.
//
//   const bench::FolderStart setUp = bench::startInFolder(usage, argc, argv);
//   if (setUp.exitCode)
//       return *setUp.exitCode;
//   const std::string& folder = setUp.folder();
struct FolderStart {
    Arguments arguments;
    std::unique_ptr<WorkFolder> work; // set when the benchmark is to run
    // What the program ends with at once: readArguments' code, or 1 when no folder could be had.
    std::optional<int> exitCode;

    const std::string& folder() const { return work->path(); }
};
FolderStart startInFolder(const Usage& usage, int& argc, char** argv);

} // namespace bench
