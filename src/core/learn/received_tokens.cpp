/*
 * Turns one Received value into tokens for a TokenSink. addReceivedTokens lowers the value once,
 * and the helpers cut their words out of that copy and add what they find straight to the sink.
 * Sender hosts and bracketed addresses come from the text before the first " by "; the receiving
 * host and the protocol are each the word after a keyword. A full sink drops further tokens, so
 * the order of the calls decides which are kept.
 */
#include "core/learn/received_tokens.h"

#include <string>

#include "core/learn/address_tokens.h"
#include "core/text/ascii_case.h"

namespace postvane {
namespace {

// Upper-case letters are left out because the value has been lowered before it gets here.
bool isHostByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// The word after `keyword` (" by ", " with ") in the lowered value, which
// may also begin with the keyword (without its first blank).
std::string_view wordAfter(std::string_view value, std::string_view keyword) {
    std::size_t at = value.find(keyword);
    std::size_t skip = keyword.size();
    // A keyword at the very start wins over a later match: "by mx.a.org with smtp" skips 3 bytes
    // instead of 4 and gives "mx.a.org".
    if (value.starts_with(keyword.substr(1))) {
        at = 0;
        skip = keyword.size() - 1;
    }
    if (at == std::string_view::npos) return {};
    std::string_view rest = value.substr(at + skip);
    std::size_t end = 0;
    while (end < rest.size() && isHostByte(rest[end])) ++end;
    return rest.substr(0, end);
}

// Dotted quads in `text` give their /16 and /24 prefixes.
void addAddressPrefixes(TokenSink& sink, std::string_view text) {
    std::size_t at = 0;
    while ((at = text.find('[', at)) != std::string_view::npos) {
        const std::size_t close = text.find(']', at);
        if (close == std::string_view::npos) return;
        const std::string_view quad = text.substr(at + 1, close - at - 1);
        // When a dot is missing, npos + 1 wraps to 0 and the next search starts over, so the three
        // results count only when judged together.
        const std::size_t first = quad.find('.');
        const std::size_t second = quad.find('.', first + 1);
        const std::size_t third = quad.find('.', second + 1);
        if (first != quad.npos && second != quad.npos && third != quad.npos) {
            sink.add("ri", quad.substr(0, second));
            sink.add("ri", quad.substr(0, third));
        }
        at = close;
    }
}

// The host names of the "from" part: the name the sender gave and those in
// its comment, up to " by ".
void addSenderHosts(TokenSink& sink, std::string_view value) {
    if (!value.starts_with("from ")) return;
    std::string_view part = value.substr(0, value.find(" by "));
    std::size_t at = 0;
    while (at < part.size()) {
        while (at < part.size() && !isHostByte(part[at])) ++at;
        std::size_t end = at;
        while (end < part.size() && isHostByte(part[end])) ++end;
        const std::string_view word = part.substr(at, end - at);
        // A dotted word right after '[' is taken for an address and left to addAddressPrefixes.
        const bool bracketed = at > 0 && part[at - 1] == '[';
        if (word.find('.') != std::string_view::npos && !bracketed) {
            addDomainTokens(sink, "rh", word);
        } else if (word == "unknown" || word == "localhost") {
            sink.add("rh", word);
        }
        at = end;
    }
}

}  // namespace

void addReceivedTokens(TokenSink& sink, std::string_view value) {
    const std::string lower = asciiLowerCase(value);
    addSenderHosts(sink, lower);
    addAddressPrefixes(sink, lower.substr(0, lower.find(" by ")));
    const std::string_view by = wordAfter(lower, " by ");
    if (!by.empty()) sink.add("rb", by);
    const std::string_view with = wordAfter(lower, " with ");
    if (!with.empty()) sink.add("rw", with);
}

}  // namespace postvane
