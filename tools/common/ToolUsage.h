#pragma once
// The tools' usage text and when to print it. Both tools read "-name value" pairs, and -h is
// the sample height in both, so a request for help looks the same in each.
#include <string>
#include <vector>

namespace toolcommon {

// True for a command line that asks for the usage text: "-help" or "--help" in an option's
// place, or "-h" alone (followed by a value, -h is the sample height).
bool asksForHelp(const std::vector<std::string>& arguments);

struct UsageOption {
    std::string name;    // with its value: "-num <count>"
    std::string meaning; // its meaning and default; a "\n" starts a further line
};

// "Usage: " + synopsis, the lines of `about`, then one line per option, the meanings in one
// column, and last the help options themselves.
std::vector<std::string> usageLines(const std::string& synopsis, const std::vector<std::string>& about,
                                    const std::vector<UsageOption>& options);

} // namespace toolcommon
