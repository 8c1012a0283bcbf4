/*
 * Takes address fields apart and reduces the pieces to values that similar messages share.
 * firstMailbox looks for an address in angle brackets, falls back to the word around an '@', and
 * hands what it finds to splitAddress, which fills in the local part and domain. addDomainTokens
 * and textShape work on plain text, such as those two parts. Nothing is kept between calls.
 */
#include "core/learn/address_tokens.h"

#include "core/headers/display_decoding.h"
#include "core/text/ascii_case.h"

namespace postvane {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '"')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '"')) text.remove_suffix(1);
    return text;
}

void splitAddress(std::string_view address, Mailbox& mailbox) {
    address = trimmed(address);
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos) {
        // Without an '@' the whole text becomes the local part and the domain stays empty, which
        // callers can tell from an empty address.
        mailbox.local = asciiLowerCase(address);
        return;
    }
    mailbox.local = asciiLowerCase(address.substr(0, at));
    std::string_view domain = address.substr(at + 1);
    while (!domain.empty() && (domain.back() == '.' || domain.back() == '>'))
        domain.remove_suffix(1);
    mailbox.domain = asciiLowerCase(domain);
}

// The blank-separated word of `value` that holds an '@'.
std::string_view bareAddress(std::string_view value) {
    const std::size_t at = value.find('@');
    if (at == std::string_view::npos) return {};
    std::size_t start = value.rfind(' ', at);
    start = start == std::string_view::npos ? 0 : start + 1;
    const std::size_t end = value.find_first_of(" ,;(", at);
    return value.substr(start, end == std::string_view::npos ? value.npos : end - start);
}

}  // namespace

Mailbox firstMailbox(std::string_view value) {
    Mailbox mailbox;
    const std::size_t open = value.find('<');
    // With no '<' this stays npos, and an unclosed '<' also gives npos, so both go on to the bare
    // address below.
    const std::size_t close = open == std::string_view::npos ? open : value.find('>', open);
    if (close != std::string_view::npos) {
        splitAddress(value.substr(open + 1, close - open - 1), mailbox);
        // Encoded words count only in a display name before an address, so
        // the whole value is decoded and the name taken from that.
        const std::string decoded = decodeAddressText(value.substr(0, close + 1));
        // The last '<' is the one that opens the address; an earlier one may come from the decoded
        // name itself.
        mailbox.displayName =
            std::string(trimmed(std::string_view(decoded).substr(0, decoded.rfind('<'))));
        return mailbox;
    }
    const std::string_view address = bareAddress(value);
    splitAddress(address, mailbox);
    const std::string decoded = decodeAddressText(value);
    const std::size_t comment = decoded.find('(');
    if (comment != std::string::npos) {
        std::string_view name = std::string_view(decoded).substr(comment + 1);
        name = name.substr(0, name.find(')'));
        mailbox.displayName = std::string(trimmed(name));
    }
    return mailbox;
}

void addDomainTokens(TokenSink& sink, std::string_view kind, std::string_view domain) {
    for (int level = 0; level < kMaxDomainLevels && !domain.empty(); ++level) {
        sink.add(kind, domain);
        const std::size_t dot = domain.find('.');
        // (none)
        if (dot == std::string_view::npos) break;
        domain.remove_prefix(dot + 1);
    }
}

std::string textShape(std::string_view text) {
    std::string shape;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char kind = c;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || byte >= 0x80) kind = 'a';
        if (c >= '0' && c <= '9') kind = '9';
        // Only letters and digits collapse into runs; bytes from 0x80 up count as letters.
        // "ab12--x" gives "a9--a", with both hyphens kept.
        if (shape.empty() || shape.back() != kind || (kind != 'a' && kind != '9')) shape += kind;
    }
    return shape;
}

}  // namespace postvane
