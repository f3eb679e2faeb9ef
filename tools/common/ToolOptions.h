#pragma once
// The command line of a tool: "-name value" pairs. Every option takes exactly the next
// argument as its value, even an empty one or one that starts with "-"; options come in any
// order, each at most once.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace toolcommon {

// The tools' exit codes.
enum ExitCode : int { kExitSuccess = 0, kExitFailure = 1 };

class ToolOptions {
public:
    // The arguments after the program name.
    static std::vector<std::string> argumentsOf(int argc, char** argv);

    // Reads the pairs; `known` names the options without their "-". False on an unknown
    // option, a repeated one or a last option without its value; error() then says which.
    bool parse(const std::vector<std::string>& arguments, const std::vector<std::string>& known);

    bool has(const std::string& name) const { return m_values.count(name) != 0; }
    // The value as given (possibly empty), or nothing when the option is absent.
    std::optional<std::string> value(const std::string& name) const;

    // Why parse() failed, naming the option, without the "Error: " lead.
    const std::string& error() const { return m_error; }

private:
    std::map<std::string, std::string> m_values;
    std::string m_error;
};

} // namespace toolcommon
