#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavlen {

// `tavlen [--launched-at-login] [URL]`: how this start was asked for. A start by the session manager's restore
// (`-session <id>`, which Qt takes off the arguments first) is a login start too.
struct CommandLine
{
    static constexpr const char* loginFlag = "--launched-at-login";
    static constexpr const char* usage = "Usage: tavlen [--launched-at-login] [URL]";

    bool launchedAtLogin = false;
    std::optional<std::string> url;

    // The arguments after the program's name; the usage sentence for anything else.
    static std::variant<CommandLine, std::string> parse(const std::vector<std::string>& arguments);

    // What a second start hands to the running Tavlen: "open <URL>"; for a login start without a URL "login",
    // which leaves the running one as it is; otherwise "reopen", which brings its window to the front.
    std::string forwardedMessage() const;

    bool operator==(const CommandLine&) const = default;
};

} // namespace tavlen
