/*
 * Splits a tool's arguments into name-value pairs kept in a map, taking them two at a time so an
 * option's next argument is always its value. parse clears earlier results and stops at the first
 * problem, leaving its message for error().
 */
#include "tools/common/ToolOptions.h"

#include <algorithm>

namespace toolcommon {

std::vector<std::string> ToolOptions::argumentsOf(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

bool ToolOptions::parse(const std::vector<std::string>& arguments, const std::vector<std::string>& known)
{
    m_values.clear();
    m_error.clear();
    // For "-w 24 -h" the loop stores w as "24", then finds -h with nothing after it.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& option = arguments[i];
        // A lone "-" is not an option, so it is reported as unknown.
        const bool isOption = option.size() > 1 && option[0] == '-';
        const std::string name = isOption ? option.substr(1) : std::string();
        if (!isOption || std::find(known.begin(), known.end(), name) == known.end()) {
            m_error = "Unknown option \"" + option + "\".";
            return false;
        }
        if (m_values.count(name)) {
            m_error = option + " is given more than once.";
            return false;
        }
        if (i + 1 >= arguments.size()) {
            m_error = option + " needs a value.";
            return false;
        }
        m_values.emplace(name, arguments[i + 1]);
    }
    return true;
}

std::optional<std::string> ToolOptions::value(const std::string& name) const
{
    const auto it = m_values.find(name);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

} // namespace toolcommon
