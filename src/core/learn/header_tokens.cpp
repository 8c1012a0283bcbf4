/*
 * Turns a header block into tokens that describe its sender, wording and build. Both public
 * functions run collectTokens on a sink of their own form, which keeps texts and hashes in step.
 * collectTokens parses the fields, finds the From domain, and then passes each field through
 * addField to the reader for its name. Tokens about the header as a whole, such as the order of
 * names and the size, come last.
 */
#include "core/learn/header_tokens.h"

#include <array>
#include <bit>

#include "core/headers/display_decoding.h"
#include "core/learn/address_tokens.h"
#include "core/learn/header_fields.h"
#include "core/learn/received_tokens.h"
#include "core/learn/token_sink.h"
#include "core/text/ascii_case.h"

namespace postvane {
namespace {

constexpr std::size_t kMaxEncodedWordCharset = 20;
constexpr std::size_t kMaxBoundaryShape = 24;

void addFrom(TokenSink& sink, std::string_view value) {
    const Mailbox mailbox = firstMailbox(value);
    // A missing name gets a token of its own, so that its absence can count as well.
    if (mailbox.displayName.empty()) sink.add("fn", "(none)");
    sink.addWords("fn", mailbox.displayName);
    sink.add("fl", mailbox.local);
    sink.add("fl-shape", textShape(mailbox.local));
    addDomainTokens(sink, "fd", mailbox.domain);
}

// The Subject's words, and what its shape gives away: shouting, money, a
// reply's prefix, a subject without a word.
void addSubject(TokenSink& sink, std::string_view value) {
    const std::string decoded = decodeUnstructuredText(value);
    sink.addWords("s", decoded);
    std::size_t upper = 0;
    std::size_t lower = 0;
    for (const char c : decoded) {
        upper += c >= 'A' && c <= 'Z' ? 1 : 0;
        lower += c >= 'a' && c <= 'z' ? 1 : 0;
    }
    // Capitals must be more than twice the small letters and at least four. "WIN NOW ok" has 6
    // against 2 and counts; "URGENT offer" has 6 against 5 and does not.
    if (upper > lower * 2 && upper > 3) sink.add("s-shape", "shouting");
    if (decoded.find('!') != std::string::npos) sink.add("s-shape", "!");
    if (startsWithIgnoringAsciiCase(decoded, "re:")) sink.add("s-shape", "re:");
    // Only ASCII letters are counted, so an empty subject or one wholly in another script gets
    // this token too.
    if (upper + lower == 0) sink.add("s-shape", "no letters");
}

// The domain of an address field (Return-Path, Reply-To, Message-ID), and
// whether it is the sender's own.
void addDomainOf(TokenSink& sink, std::string_view kind, std::string_view value,
                 std::string_view fromDomain) {
    const Mailbox mailbox = firstMailbox(value);
    if (mailbox.domain.empty()) {
        // The null path "<>" leaves both parts empty and gives "(empty)"; a word without an '@'
        // gives "(no domain)".
        sink.add(kind, mailbox.local.empty() ? "(empty)" : "(no domain)");
        return;
    }
    addDomainTokens(sink, kind, mailbox.domain);
    std::string relation(kind);
    relation += "-from";
    // Both domains come lowered from firstMailbox, so a plain comparison will do. It is exact:
    // mail.example.org against example.org is "other".
    sink.add(relation, mailbox.domain == fromDomain ? "same" : "other");
}

void addContentType(TokenSink& sink, std::string_view value) {
    const std::string lower = asciiLowerCase(value);
    sink.add("ct", lower.substr(0, lower.find_first_of("; ")));
    const std::size_t charset = lower.find("charset=");
    if (charset != std::string::npos) {
        std::string_view name = std::string_view(lower).substr(charset + 8);
        name = name.substr(0, name.find_first_of("; "));
        // Takes what stands between the quotes: in "utf-8" with its quotes the closing one is at
        // 6, so 5 bytes are kept. If it is missing, the count is huge and substr keeps the rest.
        if (!name.empty() && name.front() == '"') name = name.substr(1, name.find('"', 1) - 1);
        sink.add("cs", name);
    }
    // Leaving out the first letter matches both "boundary=" and "Boundary=" in the value as sent.
    const std::size_t boundary = value.find("oundary=");
    if (boundary != std::string::npos) {
        std::string_view text = value.substr(boundary + 8);
        text = text.substr(0, text.find(';'));
        // Quotes stay in the shape: "----=_Part_12" in quotes becomes "----=_a_9" in quotes. The
        // cut is made on the shape, not on the boundary text.
        sink.add("cb", textShape(text).substr(0, kMaxBoundaryShape));
    }
}

// Each "method=result" of Authentication-Results (spf=pass, dkim=fail).
void addAuthentication(TokenSink& sink, std::string_view value) {
    const std::string lower = asciiLowerCase(value);
    for (const std::string_view method : {"spf=", "dkim=", "dmarc=", "arc="}) {
        // Only the first result of each method is read. When nothing ends it, `end` is npos and
        // substr takes the rest of the value.
        const std::size_t at = lower.find(method);
        if (at == std::string::npos) continue;
        const std::size_t end = lower.find_first_of(" ;()", at);
        sink.add("ar", std::string_view(lower).substr(at, end - at));
    }
}

// The charset and encoding of every encoded word in a raw value.
void addEncodedWordCharsets(TokenSink& sink, std::string_view value) {
    std::size_t at = 0;
    while ((at = value.find("=?", at)) != std::string_view::npos) {
        const std::size_t mark = value.find('?', at + 2);
        // The distance includes the "=?", so a charset name may have at most 18 bytes. A longer
        // one ends the search for the whole field, not just for this word.
        if (mark == std::string_view::npos || mark - at > kMaxEncodedWordCharset) return;
        std::string charset = asciiLowerCase(value.substr(at + 2, mark - at - 2));
        // Any encoding letter other than b or B is recorded as q, so "=?UTF-8?B?" gives "utf-8?b".
        if (mark + 1 < value.size()) charset += asciiLower(value[mark + 1]) == 'b' ? "?b" : "?q";
        sink.add("ew", charset);
        // `mark` lies at least two bytes past `at`, so each round moves forward and the loop ends.
        at = mark;
    }
}

// The tokens of one field, by what it is.
void addField(TokenSink& sink, const std::string& name, const HeaderField& field,
              const std::string& fromDomain) {
    // The comparisons below are exact and rely on collectTokens having lowered `name`.
    const std::string_view value = field.value;
    if (name == "from") return addFrom(sink, value);
    if (name == "subject") return addSubject(sink, value);
    if (name == "received") return addReceivedTokens(sink, value);
    if (name == "message-id") return addDomainOf(sink, "mi", value, fromDomain);
    if (name == "return-path") return addDomainOf(sink, "rp", value, fromDomain);
    if (name == "reply-to") return addDomainOf(sink, "rt", value, fromDomain);
    if (name == "list-id") return sink.add("li", asciiLowerCase(value));
    if (name == "x-mailer") return sink.addWords("xm", value);
    if (name == "user-agent") return sink.addWords("ua", value);
    if (name == "content-type") return addContentType(sink, value);
    if (name == "authentication-results") return addAuthentication(sink, value);
    // The prefix keeps a field's own name apart from the short kinds: a field called "fd" gives
    // the kind "g:fd", not the sender's domain.
    std::string kind = "g:";
    kind += name;
    sink.addWords(kind, value, kMaxWordsPerField);
}

// The domain of the first From field, looked up before the main pass because Return-Path and
// others may stand above From and are compared with it.
std::string fromDomainOf(const std::vector<HeaderField>& fields) {
    for (const HeaderField& field : fields) {
        if (equalsIgnoringAsciiCase(field.name, "from")) return firstMailbox(field.value).domain;
    }
    return {};
}

void addStructure(TokenSink& sink, const std::vector<std::string>& names) {
    // Writing the test as at + 1 keeps it right for an empty list, where size() - 1 would wrap
    // round. The names a, b, c give "a>b" and "b>c".
    for (std::size_t at = 0; at + 1 < names.size() && at < kOrderTokens; ++at) {
        std::string pair = names[at];
        pair += '>';
        pair += names[at + 1];
        sink.add("o", pair);
    }
    for (const std::string& name : names) sink.add("h", name);
    // The count goes in as a power-of-two bucket: 8 to 15 fields all give 4, so one field more or
    // less seldom changes the token.
    sink.add("hc", std::to_string(std::bit_width(names.size())));
}

void collectTokens(TokenSink& sink, std::string_view block, std::int64_t size) {
    const std::vector<HeaderField> fields = headerFields(block);
    const std::string fromDomain = fromDomainOf(fields);
    std::vector<std::string> names;
    names.reserve(fields.size());
    std::size_t received = 0;
    for (const HeaderField& field : fields) {
        // Recorded before the Received limit applies, so the order, name and count tokens still
        // cover fields whose values are skipped.
        names.push_back(asciiLowerCase(field.name));
        const std::string& name = names.back();
        if (name == "received" && received++ >= kMaxReceivedFields) continue;
        addField(sink, name, field, fromDomain);
        // Works on the value as sent, since decoding removes the charset marks.
        addEncodedWordCharsets(sink, field.value);
    }
    // addDomainTokens adds nothing for an empty domain, so a From without one, or no From at all,
    // is marked here.
    if (fromDomain.empty()) sink.add("fd", "(none)");
    addStructure(sink, names);
    // A negative size counts as 0 and falls in bucket 0. Sizes from 4096 to 8191 bytes share
    // bucket 13.
    const auto bytes = static_cast<std::uint64_t>(size > 0 ? size : 0);
    sink.add("sz", std::to_string(std::bit_width(bytes)));
}

}  // namespace

std::vector<std::string> headerTokens(std::string_view block, std::int64_t size) {
    TokenSink sink(TokenForm::Text);
    collectTokens(sink, block, size);
    return sink.take();
}

std::vector<std::uint64_t> headerTokenHashes(std::string_view block, std::int64_t size) {
    TokenSink sink(TokenForm::Hash);
    collectTokens(sink, block, size);
    return sink.takeHashes();
}

}  // namespace postvane
