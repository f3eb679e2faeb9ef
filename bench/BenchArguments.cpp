/*
 * Reads a benchmark's command line into positional values, plus an exit code when the program must
 * end at once. readArguments is the entry point. For a Google Benchmark program it prints help
 * before the library can act on --help, lets benchmark::Initialize strip the library's flags from
 * argc and argv, and passes what is left to parseArguments, which matches each token to the
 * Usage's arguments in order. usageText lays out the help in wrapped columns. WorkFolder provides
 * a named or temporary folder, and startInFolder chains the two, taking argument 0 as the folder's
 * name.
 */
#include "bench/BenchArguments.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace bench {
namespace {

// Help lines are wrapped at this many columns.
constexpr std::size_t kLineWidth = 100;

bool isHelp(const std::string& token) { return token == "--help" || token == "-h" || token == "-help"; }

// The whole token must be consumed: "12x" gives nothing, and so does a value outside long long,
// which from_chars reports as an error. from_chars accepts a leading '-' but not '+', so "+5" is
// no number either.
std::optional<long long> wholeNumber(const std::string& token)
{
    long long value = 0;
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value);
    if (token.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// An option is a word that starts with '-', except a number such as "-5", which is a value
// (and refused as one if its argument takes no such number).
bool isOption(const std::string& token) { return !token.empty() && token[0] == '-' && !wholeNumber(token); }

// Google Benchmark's reading of a flag's value: false for "0", "f", "n", "false", "no", "off"
// (in any case) and a single character that is no letter or digit; else true, "" included.
bool truthy(std::string value)
{
    // Lower-casing first lets "OFF" and "No" match the words below.
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // For example, "-" or "." read as false.
    if (value.size() == 1 && !std::isalnum(static_cast<unsigned char>(value[0])))
        return false;
    // Every other text reads as true, for example "yes", "2" or "".
    return !(value == "0" || value == "f" || value == "n" || value == "false" || value == "no" || value == "off");
}

} // namespace

bool listsGoogleBenchmarkCases(const std::vector<std::string>& tokens)
{
    const std::string flag = "--benchmark_list_tests";
    bool list = false;
    // For example, "--benchmark_list_tests --benchmark_list_tests=off" gives false.
    for (const std::string& token : tokens) // the last one counts, as in the library
        if (token == flag)
            list = true;
        else if (token.rfind(flag + "=", 0) == 0)
            list = truthy(token.substr(flag.size() + 1));
    return list;
}

namespace {

// The message has the form "<program>: <what> (--help lists the arguments)".
std::string refusal(const Usage& usage, const std::string& what)
{
    return usage.program + ": " + what + " (--help lists the arguments)";
}

// `text` in lines of at most kLineWidth, every line after the first indented by `indent`.
std::string wrapped(const std::string& text, std::size_t firstColumn, std::size_t indent)
{
    // Greedy filling: column is where the current line starts on screen, so firstColumn accounts
    // for text already printed before it.
    std::string out, line;
    std::size_t column = firstColumn;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? text.size() : space + 1;
        // A break happens only when the line already holds a word, so a word wider than the limit
        // still gets a line of its own. Example: with column 14 and an 80-character line, a
        // 6-character word gives 14 + 80 + 1 + 6 = 101 > 100, so it starts a new line.
        if (!line.empty() && column + line.size() + 1 + word.size() > kLineWidth) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
            column = indent;
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line carries no newline; callers add it.
    return out + line;
}

} // namespace

Argument Argument::text(std::string name, std::string meaning, std::string defaultText)
{
    return Argument{std::move(name), std::move(meaning), std::move(defaultText)};
}

// defaultText is the default's decimal form, which the usage shows. The default is not checked
// against least and most.
Argument Argument::number(std::string name, std::string meaning, long long defaultNumber, long long least,
                          long long most)
{
    return Argument{std::move(name), std::move(meaning), std::to_string(defaultNumber), true, least, most,
                    defaultNumber};
}

long long Arguments::number(const Usage& usage, std::size_t index) const
{
    // A value that was given already passed parseArguments' range check. When it was left out,
    // at() throws std::out_of_range for an index past the usage's arguments.
    if (const auto value = given(index) ? wholeNumber(values[index]) : std::nullopt)
        return *value;
    return usage.arguments.at(index).defaultNumber;
}

Arguments parseArguments(const Usage& usage, const std::vector<std::string>& tokens)
{
    Arguments parsed;
    // --help anywhere wins, even over an unknown option placed before it.
    if (std::any_of(tokens.begin(), tokens.end(), isHelp)) {
        parsed.outcome = Arguments::Outcome::Help;
        return parsed;
    }
    // A refusal clears values, so a refused result never holds a partial list.
    const auto refuse = [&](const std::string& what) {
        parsed.outcome = Arguments::Outcome::Refused;
        parsed.error = refusal(usage, what);
        parsed.values.clear();
        return parsed;
    };
    for (const std::string& token : tokens) {
        // The option check comes before the count check, so "-x" is reported as an unknown option
        // even after all the arguments have been given.
        if (isOption(token))
            return refuse("unknown option '" + token + "'");
        if (parsed.values.size() == usage.arguments.size())
            return refuse(usage.arguments.empty() ? "takes no argument, not '" + token + "'"
                                                  : "one argument too many: '" + token + "'");
        // The token's position picks the argument that judges it.
        const Argument& argument = usage.arguments[parsed.values.size()];
        if (argument.isNumber) {
            const auto value = wholeNumber(token);
            // Both bounds are inclusive. For example, "-5" against 0 to 10 is refused with the
            // whole-number message.
            if (!value || *value < argument.least || *value > argument.most)
                return refuse(argument.name + " is a whole number from " + std::to_string(argument.least) + " to " +
                              std::to_string(argument.most) + ", not '" + token + "'");
        }
        parsed.values.push_back(token);
    }
    return parsed;
}

std::string usageText(const Usage& usage)
{
    std::string line = "usage: " + usage.program;
    std::string closing;
    // Each argument opens a bracket and all of them close at the end, so for a, b the line reads
    // "usage: p [a [b]]".
    for (const Argument& argument : usage.arguments) {
        line += " [" + argument.name;
        closing += "]";
    }
    line += closing;
    if (usage.googleBenchmark)
        line += " [Google Benchmark's options]";
    std::string text = line + "\n" + wrapped(usage.summary, 0, 0) + "\n";
    // The name column is at least as wide as "-h, --help" (10 characters).
    std::size_t nameWidth = std::string("-h, --help").size();
    for (const Argument& argument : usage.arguments)
        nameWidth = std::max(nameWidth, argument.name.size());
    // This is where meanings start; with a name width of 10 it is column 14, and wrapped lines are
    // indented to it.
    const std::size_t indent = 2 + nameWidth + 2;
    const auto row = [&](const std::string& name, const std::string& meaning) {
        text += "  " + name + std::string(nameWidth - name.size() + 2, ' ') + wrapped(meaning, indent, indent) + "\n";
    };
    for (const Argument& argument : usage.arguments) {
        std::string meaning = argument.meaning + " (default: " + argument.defaultText;
        if (argument.isNumber)
            meaning += "; " + std::to_string(argument.least) + " to " + std::to_string(argument.most);
        row(argument.name, meaning + ")");
    }
    row("-h, --help", "print this and end, doing nothing else");
    if (usage.googleBenchmark)
        text += "Google Benchmark's options:\n";
    return text;
}

Arguments readArguments(const Usage& usage, int& argc, char** argv)
{
    // argv[0] is left out; max(argc, 1) keeps the range from running backwards when argc is 0.
    std::vector<std::string> tokens(argv + 1, argv + std::max(argc, 1));
    Arguments arguments;
    // Help comes first, so that Google Benchmark's own reading of --help cannot end the program
    // before the benchmark's usage is printed.
    if (usage.googleBenchmark && std::any_of(tokens.begin(), tokens.end(), isHelp)) {
        std::fputs(usageText(usage).c_str(), stdout);
        benchmark::PrintDefaultHelp();
        std::fflush(stdout);
        arguments.outcome = Arguments::Outcome::Help;
        arguments.exitCode = 0;
        return arguments;
    }
    // This is read before Initialize, which takes the library's flags out of argv.
    const bool listOnly = usage.googleBenchmark && listsGoogleBenchmarkCases(tokens);
    if (usage.googleBenchmark) {
        benchmark::Initialize(&argc, argv);
        // The token list is rebuilt from what Initialize left, so parseArguments sees only the
        // benchmark's own arguments.
        tokens.assign(argv + 1, argv + std::max(argc, 1));
    }
    arguments = parseArguments(usage, tokens);
    switch (arguments.outcome) {
    case Arguments::Outcome::Help:
        std::fputs(usageText(usage).c_str(), stdout);
        std::fflush(stdout);
        arguments.exitCode = 0;
        break;
    case Arguments::Outcome::Refused:
        std::fprintf(stderr, "%s\n", arguments.error.c_str());
        arguments.exitCode = 2;
        break;
    case Arguments::Outcome::Run:
        // With no exit code set, the caller goes on to run; a list request is answered here and
        // ends with 0.
        if (listOnly) {
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            arguments.exitCode = 0;
        }
        break;
    }
    return arguments;
}

WorkFolder::WorkFolder(const std::string& program, const std::string& named)
{
    std::error_code error;
    if (!named.empty()) {
        m_path = named;
        // An existing folder is not an error; is_directory refuses a name that is a file.
        // m_temporary stays false, so the folder is kept.
        fs::create_directories(m_path, error);
        if (error || !fs::is_directory(m_path))
            fail(program + ": cannot make the work folder " + named + (error ? ": " + error.message() : ""));
        return;
    }
    // mkdtemp replaces XXXXXX in place in the buffer of pattern, which then names the folder it
    // made.
    std::string pattern = (fs::temp_directory_path(error) / ("vorandel-" + program + "-XXXXXX")).string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) {
        fail(program + ": cannot make a temporary work folder");
        return;
    }
    m_path = pattern;
    m_temporary = true;
}

void WorkFolder::fail(std::string error)
{
    // A non-empty m_error is what makes ok() false.
    m_error = std::move(error);
    std::fprintf(stderr, "%s\n", m_error.c_str());
}

FolderStart startInFolder(const Usage& usage, int& argc, char** argv)
{
    FolderStart start;
    start.arguments = readArguments(usage, argc, argv);
    start.exitCode = start.arguments.exitCode;
    // Help, a refusal and a finished case listing all end here, before any folder is made.
    if (start.exitCode)
        return start;
    // An argument 0 that is missing or "" gives a temporary folder.
    auto work = std::make_unique<WorkFolder>(usage.program, start.arguments.text(0));
    // A failed WorkFolder is destroyed here; it is not temporary, so nothing is removed.
    if (!work->ok())
        start.exitCode = 1;
    else
        start.work = std::move(work);
    return start;
}

WorkFolder::~WorkFolder()
{
    if (m_temporary) {
        std::error_code ignored;
        // Removal errors are ignored. A named folder is never removed.
        fs::remove_all(m_path, ignored);
    }
}

} // namespace bench
