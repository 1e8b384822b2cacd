/*
 * Parses the start arguments and words the message for an instance already running.
 */
#include "CommandLine.h"

namespace tavlen {

std::variant<CommandLine, std::string> CommandLine::parse(const std::vector<std::string>& arguments)
{
    CommandLine line;
    for (const auto& argument : arguments) {
        if (argument == loginFlag && !line.launchedAtLogin) {
            line.launchedAtLogin = true;
        } else if (!argument.empty() && argument.front() != '-' && !line.url) {
            line.url = argument;
        } else {
            // Reached by an unknown option, an empty argument, a repeated flag or a second URL.
            return std::string(usage);
        }
    }
    return line;
}

std::string CommandLine::forwardedMessage() const
{
    if (url) {
        return "open " + *url;
    }
    return launchedAtLogin ? "login" : "reopen";
}

} // namespace tavlen
