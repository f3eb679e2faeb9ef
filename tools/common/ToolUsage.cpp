/*
 * Decides whether a command line asks for help, and lays out the usage text as a synopsis line,
 * free text, then each option's name padded so that every meaning starts in one shared column,
 * with continuation lines blanked up to that column.
 */
#include "tools/common/ToolUsage.h"

#include "tools/common/ToolProtocol.h"

#include <algorithm>

namespace toolcommon {

bool asksForHelp(const std::vector<std::string>& arguments)
{
    // The height option alone has no value after it, so it cannot be setting the height and is
    // read as a request for help; "-h 24" is not.
    if (arguments.size() == 1 && arguments.front() == std::string("-") + protocol::option::kHeight)
        return true;
    // Options come in name-value pairs, so only every other argument can be an option's name;
    // a file really called "--help" stays a value.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        if (arguments[i] == "-help" || arguments[i] == "--help")
            return true;
    }
    return false;
}

std::vector<std::string> usageLines(const std::string& synopsis, const std::vector<std::string>& about,
                                    const std::vector<UsageOption>& options)
{
    std::vector<UsageOption> all = options;
    // The help entry joins the list before the width is measured, so its name also sets the
    // column: at 17 characters it is often the widest, putting the meanings at column 21 (two
    // spaces, 17, two spaces).
    all.push_back({"-help, --help, -h", "this text"});
    std::size_t width = 0;
    for (const UsageOption& option : all)
        width = std::max(width, option.name.size());

    std::vector<std::string> lines{"Usage: " + synopsis};
    lines.insert(lines.end(), about.begin(), about.end());
    for (const UsageOption& option : all) {
        // Two spaces go before the name and at least two after the widest name; "-a <x>" (6 long)
        // beside a 17-long widest name gets 13 spaces.
        std::string lead = "  " + option.name + std::string(width - option.name.size() + 2, ' ');
        std::size_t start = 0;
        for (;;) {
            // With no further break, end is npos and substr takes the rest of the meaning, so an
            // empty meaning still gives one line.
            const std::size_t end = option.meaning.find('\n', start);
            lines.push_back(lead + option.meaning.substr(start, end - start));
            if (end == std::string::npos)
                break;
            // Continuation lines keep the lead's length with every character a space, so they
            // start under the first line's meaning.
            lead.assign(lead.size(), ' ');
            start = end + 1;
        }
    }
    return lines;
}

} // namespace toolcommon
