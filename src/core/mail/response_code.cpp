/*
 * Turns a server's status line into a response code, the kind of refusal that code stands for, and
 * text fit to show. responseCode and serverReason both start from afterStatusWord, so they agree
 * on where the server's text begins; refusalFor then maps the code. The status word itself is not
 * checked here, so callers settle success or failure first.
 */
#include "core/mail/response_code.h"

#include <utility>

#include "core/mail/pop3_replies.h"
#include "core/text/ascii_case.h"

namespace postvane {
namespace {

// No entry is a parent of another, so the order of the search does not affect the result. A bare
// "SYS" matches nothing.
constexpr std::pair<std::string_view, ResponseCode> kKnownCodes[] = {
    {"AUTH", ResponseCode::Auth},
    {"IN-USE", ResponseCode::InUse},
    {"LOGIN-DELAY", ResponseCode::LoginDelay},
    {"SYS/TEMP", ResponseCode::SysTemp},
    {"SYS/PERM", ResponseCode::SysPerm},
};

// True when `code` is `known` or one of its sub-codes.
bool isCodeOrSubcode(std::string_view code, std::string_view known) {
    if (code.size() < known.size() || !equalsIgnoringAsciiCase(code.substr(0, known.size()), known))
        return false;
    // The slash keeps longer names apart: "SYS/TEMP/QUOTA" matches "SYS/TEMP", "SYS/TEMPORARY"
    // does not. The index is in range because code is longer than known by then.
    return code.size() == known.size() || code[known.size()] == '/';
}

// The status line after its status word and the one space that follows it.
std::string_view afterStatusWord(std::string_view statusLine) {
    const std::string_view word = statusWord(statusLine);
    const std::size_t end = static_cast<std::size_t>(word.data() - statusLine.data()) + word.size();
    std::string_view rest = statusLine.substr(end);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return rest;
}

}  // namespace

ResponseCode responseCode(std::string_view statusLine) {
    std::string_view rest = afterStatusWord(statusLine);
    if (!rest.starts_with('[')) return ResponseCode::None;
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return ResponseCode::None;
    // For "[IN-USE] locked" close is 7, so the 6 characters after the bracket are taken.
    const std::string_view code = rest.substr(1, close - 1);
    for (auto [known, meaning] : kKnownCodes) {
        if (isCodeOrSubcode(code, known)) return meaning;
    }
    return ResponseCode::None;
}

LoginRefusal refusalFor(ResponseCode code) {
    switch (code) {
        case ResponseCode::InUse:
        case ResponseCode::LoginDelay:
        case ResponseCode::SysTemp:
            return LoginRefusal::TryLater;
        case ResponseCode::SysPerm:
            return LoginRefusal::ServerFault;
        default:
            return LoginRefusal::Credentials;
    }
}

std::string serverReason(std::string_view statusLine) {
    std::string_view rest = afterStatusWord(statusLine);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' ')) {
        rest.remove_suffix(1);
    }
    std::string reason;
    for (char c : rest) {
        // The limit counts bytes kept, so dropped ones use up none of it.
        if (reason.size() == kMaxServerReason) break;
        if (c >= ' ' && c <= '~') reason += c;
    }
    return reason;
}

}  // namespace postvane
