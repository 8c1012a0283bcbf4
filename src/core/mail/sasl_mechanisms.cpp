/*
 * Builds the Base64 messages that carry credentials for three SASL mechanisms, and reads the
 * status out of an OAuth error challenge. Each builder assembles the raw message first and encodes
 * it whole; the caller adds the line end. oauthChallengeStatus goes the other way, decoding the
 * challenge and scanning the JSON for one member instead of parsing it all.
 */
#include "core/mail/sasl_mechanisms.h"

#include "core/mail/base64.h"

namespace postvane {
namespace {

constexpr char kSeparator = '\x01';
constexpr std::string_view kBearer = "auth=Bearer ";
constexpr std::string_view kStatusName = "\"status\"";

// The user name as a GS2 header carries it (RFC 5801).
std::string gs2Name(std::string_view userName) {
    std::string escaped;
    for (char c : userName) {
        // Both characters have a meaning in the header: "a,b=c" becomes "a=2Cb=3Dc". A single pass
        // keeps the equals signs written here from being escaped again.
        if (c == ',') {
            escaped += "=2C";
        } else if (c == '=') {
            escaped += "=3D";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

bool printable(char c) {
    return c >= ' ' && c <= '~';
}

}  // namespace

std::string plainResponse(std::string_view userName, std::string_view password) {
    std::string message;
    // Appended as a char because a "\0" literal would add nothing. The field before it, the
    // authorization identity, stays empty.
    message += '\0';
    message += userName;
    message += '\0';
    message += password;
    return base64Encode(message);
}

std::string xoauth2Response(std::string_view userName, std::string_view token) {
    std::string message = "user=";
    message += userName;
    message += kSeparator;
    message += kBearer;
    message += token;
    // The first separator closes the token's field, the second the whole message.
    message += kSeparator;
    message += kSeparator;
    return base64Encode(message);
}

std::string oauthbearerResponse(std::string_view userName, std::string_view token,
                                std::string_view host, int port) {
    std::string message = "n,a=" + gs2Name(userName) + ",";
    message += kSeparator;
    message += "host=";
    message += host;
    message += kSeparator;
    message += "port=" + std::to_string(port);
    message += kSeparator;
    message += kBearer;
    message += token;
    message += kSeparator;
    message += kSeparator;
    return base64Encode(message);
}

std::optional<std::string> oauthChallengeStatus(std::string_view challenge) {
    const std::optional<std::string> json = base64Decode(challenge);
    if (!json) return std::nullopt;
    std::string_view rest(*json);
    const std::size_t name = rest.find(kStatusName);
    if (name == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(name + kStatusName.size());
    const std::size_t value = rest.find_first_not_of(" \t\r\n:");
    // The skipped part must hold a colon, which tells a member name from a string value: in
    // {"x":"status","y":1} a comma follows at once, so there is no result.
    if (value == std::string_view::npos ||
        rest.substr(0, value).find(':') == std::string_view::npos) {
        return std::nullopt;
    }
    rest.remove_prefix(value);
    // A string value ends at its closing quote; a number at the next
    // delimiter.
    const bool quoted = rest.front() == '"';
    if (quoted) rest.remove_prefix(1);
    // Without a closing delimiter end is npos, and substr takes all that is left.
    const std::size_t end = rest.find_first_of(quoted ? "\"" : ",} \t\r\n");
    std::string status;
    for (char c : rest.substr(0, end)) {
        if (status.size() == kMaxChallengeStatus) break;
        if (printable(c)) status += c;
    }
    // A value with nothing printable counts as no status.
    if (status.empty()) return std::nullopt;
    return status;
}

}  // namespace postvane
