#include "core/oauth/redirect_request.h"

#include <algorithm>
#include <optional>

namespace postvane {
namespace {

constexpr std::string_view kMethod = "GET ";
constexpr std::string_view kVersionPrefix = " HTTP/1.";
constexpr std::string_view kHeadersEnd = "\r\n\r\n";
constexpr std::string_view kBareHeadersEnd = "\n\n";

// The length of the request up to the blank line after its headers (a
// browser ends lines with CRLF; a bare LF is taken too); none before it.
std::optional<std::size_t> headersEnd(std::string_view bytes) {
    const std::size_t crlf = bytes.find(kHeadersEnd);
    const std::size_t lf = bytes.find(kBareHeadersEnd);
    if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::nullopt;
    return crlf < lf ? crlf + kHeadersEnd.size() : lf + kBareHeadersEnd.size();
}

// Whether the request line so far can still become "GET <target> HTTP/1.x".
bool mayBecomeGet(std::string_view bytes) {
    const std::size_t compared = std::min(bytes.size(), kMethod.size());
    return bytes.substr(0, compared) == kMethod.substr(0, compared);
}

RedirectRequest malformed() {
    RedirectRequest request;
    request.read = RequestRead::Malformed;
    return request;
}

// The target of the request line `line` (without its line end).
RedirectRequest readRequestLine(std::string_view line) {
    if (!line.starts_with(kMethod)) return malformed();
    line.remove_prefix(kMethod.size());
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return malformed();
    const std::string_view target = line.substr(0, blank);
    const std::string_view version = line.substr(blank);
    if (!version.starts_with(kVersionPrefix) || version.size() != kVersionPrefix.size() + 1)
        return malformed();
    if (!target.starts_with('/')) return malformed();
    // A browser escapes what it sends; a bare control byte is no redirect.
    for (const char byte : target) {
        if (static_cast<unsigned char>(byte) < 0x21 || byte == 0x7f) return malformed();
    }
    RedirectRequest request;
    request.read = RequestRead::Complete;
    const std::size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) {
        std::string_view query = target.substr(question + 1);
        query = query.substr(0, query.find('#'));
        request.query = formFieldsOf(query);
    }
    return request;
}

}  // namespace

RedirectRequest parseRedirectRequest(std::string_view bytes) {
    if (!mayBecomeGet(bytes)) return malformed();
    const std::optional<std::size_t> end = headersEnd(bytes);
    if (!end || *end > kMaxRedirectRequestBytes) {
        RedirectRequest request;
        request.read = bytes.size() >= kMaxRedirectRequestBytes ? RequestRead::TooLarge
                                                                : RequestRead::Incomplete;
        return request;
    }
    std::string_view line = bytes.substr(0, bytes.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    return readRequestLine(line);
}

}  // namespace postvane
