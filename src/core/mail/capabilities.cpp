#include "core/mail/capabilities.h"

#include <algorithm>

#include "core/text/ascii_case.h"

namespace postvane {
namespace {

constexpr std::string_view kPipeliningTag = "PIPELINING";
constexpr std::string_view kSaslTag = "SASL";
constexpr std::string_view kLoginDelayTag = "LOGIN-DELAY";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A line a capability can be read from: not empty, and no control byte
// other than tab (a server that sends NULs or escapes is not naming
// capabilities, and the text may reach a terminal).
bool isCapabilityLine(std::string_view line) {
    if (line.empty()) return false;
    return std::none_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

// The words of `line`, split at runs of blanks.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at])) ++at;
        std::size_t end = at;
        while (end < line.size() && !isBlank(line[end])) ++end;
        if (end > at) result.push_back(line.substr(at, end - at));
        at = end;
    }
    return result;
}

std::string_view firstWord(std::string_view line) {
    const std::vector<std::string_view> all = words(line);
    return all.empty() ? std::string_view() : all.front();
}

// The next line of `block` from `at`, without its line end (CR LF, or a
// lone LF); `at` moves past it.
std::string_view nextLine(std::string_view block, std::size_t& at) {
    const std::size_t start = at;
    std::size_t end = block.find('\n', start);
    if (end == std::string_view::npos) end = block.size();
    at = end < block.size() ? end + 1 : end;
    std::string_view line = block.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The seconds of a LOGIN-DELAY argument: digits only (a sign or a fraction
// is no delay), capped at kMaxLoginDelaySeconds; 0 for anything else.
std::int64_t loginDelayOf(std::string_view argument) {
    if (argument.empty()) return 0;
    std::int64_t seconds = 0;
    for (const char c : argument) {
        if (c < '0' || c > '9') return 0;
        seconds = std::min(seconds * 10 + (c - '0'), kMaxLoginDelaySeconds);
    }
    return seconds;
}

void takeLine(Capabilities& capabilities, std::string_view line) {
    const std::string_view tag = firstWord(line);
    if (tag.empty()) return;
    capabilities.lines.emplace_back(line);
    if (equalsIgnoringAsciiCase(tag, kPipeliningTag)) capabilities.pipelining = true;
    if (equalsIgnoringAsciiCase(tag, kLoginDelayTag) && capabilities.loginDelaySeconds == 0) {
        const std::vector<std::string_view> all = words(line);
        // "LOGIN-DELAY 900 USER": the delay may vary by user; the number
        // given is the one to keep until the server says otherwise.
        if (all.size() > 1) capabilities.loginDelaySeconds = loginDelayOf(all[1]);
    }
    if (equalsIgnoringAsciiCase(tag, kSaslTag) && capabilities.saslMechanisms.empty()) {
        const std::vector<std::string_view> all = words(line);
        for (std::size_t i = 1;
             i < all.size() && capabilities.saslMechanisms.size() < kMaxSaslMechanisms; ++i) {
            capabilities.saslMechanisms.emplace_back(all[i]);
        }
    }
}

}  // namespace

bool Capabilities::has(std::string_view tag) const {
    return std::any_of(lines.begin(), lines.end(), [tag](const std::string& line) {
        return equalsIgnoringAsciiCase(firstWord(line), tag);
    });
}

std::string Capabilities::summary() const {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += ' ';
        text += line;
    }
    return text;
}

Capabilities parseCapabilities(std::string_view block) {
    Capabilities capabilities;
    capabilities.listed = true;
    std::size_t at = 0;
    while (at < block.size() && capabilities.lines.size() < kMaxCapabilityLines) {
        std::string_view line = nextLine(block, at);
        if (line == ".") break;
        // A line that starts with the terminating octet is dot-stuffed.
        if (line.starts_with('.')) line.remove_prefix(1);
        if (isCapabilityLine(line)) takeLine(capabilities, line);
    }
    return capabilities;
}

}  // namespace postvane
