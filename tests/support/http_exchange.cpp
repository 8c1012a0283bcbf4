/*
 * Turns a connection's bytes into one HttpRequest and an HttpResponse into bytes, reaching the
 * connection only through the two callbacks. readHttpRequest gathers bytes up to the blank line,
 * parses the head, and takes from the parsed headers how much body to wait for. The query and a
 * form body both go through formFields, which splits the text before formDecoded touches it.
 * Nothing is kept between calls, so bytes read past the first request's body are dropped.
 */
#include "support/http_exchange.h"

#include <cstdlib>

namespace postvane::test {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kChunk = 4096;

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends one chunk of whatever size came. False also when the total has now passed
// kMaxHttpRequest, although the chunk is already appended; exactly kMaxHttpRequest bytes still
// pass.
bool receiveMore(const HttpReceive& receive, std::string& bytes) {
    char chunk[kChunk];
    const long got = receive(chunk, sizeof chunk);
    if (got <= 0) return false;
    bytes.append(chunk, static_cast<std::size_t>(got));
    return bytes.size() <= kMaxHttpRequest;
}

// The request line and header fields of `head` into `request`; false when
// the request line is not one.
bool parseHead(std::string_view head, HttpRequest& request) {
    std::size_t lineEnd = head.find(kLineEnd);
    const std::string_view requestLine = head.substr(0, lineEnd);
    const std::size_t firstBlank = requestLine.find(' ');
    const std::size_t lastBlank = requestLine.rfind(' ');
    // A line with no blank gives npos twice, and one with a single blank gives the same position
    // twice; both are turned down. "GET /a?b=1 HTTP/1.1" has them at 3 and 10, which leaves
    // "/a?b=1" as the target.
    if (firstBlank == std::string_view::npos || lastBlank == firstBlank ||
        !requestLine.substr(lastBlank + 1).starts_with("HTTP/1.")) {
        return false;
    }
    request.method = std::string(requestLine.substr(0, firstBlank));
    const std::string_view target = requestLine.substr(firstBlank + 1, lastBlank - firstBlank - 1);
    const std::size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request.query = formFields(target.substr(question + 1));
    // The head was cut before its closing blank line, so the last field has no line end. lineEnd
    // is then npos, the count for substr becomes huge and is clamped to the rest of the text, and
    // the loop stops after that field.
    while (lineEnd != std::string_view::npos) {
        const std::size_t start = lineEnd + kLineEnd.size();
        lineEnd = head.find(kLineEnd, start);
        const std::string_view line = head.substr(start, lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // emplace keeps the first value when a header is repeated.
        request.headers.emplace(lowerCase(line.substr(0, colon)),
                                std::string(trimmed(line.substr(colon + 1))));
    }
    return true;
}

std::string reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

}  // namespace

std::optional<HttpRequest> readHttpRequest(const HttpReceive& receive, const HttpSend& send) {
    std::string bytes;
    std::size_t headEnd = std::string::npos;
    while ((headEnd = bytes.find(kHeadEnd)) == std::string::npos) {
        if (!receiveMore(receive, bytes)) return std::nullopt;
    }
    HttpRequest request;
    if (!parseHead(std::string_view(bytes).substr(0, headEnd), request)) return std::nullopt;
    const auto length = request.headers.find("content-length");
    // strtoul gives 0 for a value without digits, and the largest unsigned long for one that
    // overflows, which the next check turns down.
    const std::size_t bodyLength =
        length == request.headers.end() ? 0 : std::strtoul(length->second.c_str(), nullptr, 10);
    // Must come before bodyStart + bodyLength is computed: with the length bounded here, that sum
    // cannot wrap around.
    if (bodyLength > kMaxHttpRequest) return std::nullopt;
    const std::size_t bodyStart = headEnd + kHeadEnd.size();
    // A client that asked to be told to continue may hold its body back until it is, so the answer
    // has to go out before the loop below waits for more bytes. It is left out when the whole body
    // came along with the head.
    const auto expect = request.headers.find("expect");
    if (expect != request.headers.end() && lowerCase(expect->second) == "100-continue" &&
        bytes.size() < bodyStart + bodyLength && !send("HTTP/1.1 100 Continue\r\n\r\n")) {
        return std::nullopt;
    }
    while (bytes.size() < bodyStart + bodyLength) {
        if (!receiveMore(receive, bytes)) return std::nullopt;
    }
    // The buffer may hold more than the declared length, since a chunk can run past the body's
    // end; the surplus is cut off here.
    request.body = bytes.substr(bodyStart, bodyLength);
    const auto type = request.headers.find("content-type");
    // Only the start is compared, because a parameter such as a charset may follow the media type.
    if (type != request.headers.end() &&
        lowerCase(type->second).starts_with("application/x-www-form-urlencoded")) {
        request.form = formFields(request.body);
    }
    return request;
}

std::string httpResponseBytes(const HttpResponse& response) {
    std::string bytes = "HTTP/1.1 ";
    bytes += std::to_string(response.status);
    bytes += ' ';
    bytes += reasonPhrase(response.status);
    bytes += "\r\nContent-Type: ";
    bytes += response.contentType;
    bytes += "\r\nContent-Length: ";
    bytes += std::to_string(response.body.size());
    if (!response.location.empty()) {
        bytes += "\r\nLocation: ";
        bytes += response.location;
    }
    bytes += "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    bytes += response.body;
    return bytes;
}

std::string formDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // Both digits must lie within the text and be hexadecimal; otherwise the '%' is kept
            // as it stands, as in "50%" or "%4". For "%41" the byte is 4 * 16 + 1 = 65, 'A', and i
            // skips the two digits.
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string formEncoded(std::string_view text) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        // Where char is signed, a byte above 0x7F would be negative and its shift would index
        // outside kHex. As unsigned, 0xE9 gives 14 and 9, hence "%E9".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::map<std::string, std::string> formFields(std::string_view text) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        // Splitting comes before decoding, so an encoded separator stays inside its value:
        // "a=x%26y&b" gives a as "x&y" and b as an empty string. Only the first '=' divides name
        // from value, and empty fields, as in "a=1&&b=2", are skipped.
        const std::string_view field = text.substr(start, end - start);
        const std::size_t equals = field.find('=');
        if (!field.empty()) {
            fields.emplace(formDecoded(field.substr(0, equals)),
                           equals == std::string_view::npos
                               ? std::string()
                               : formDecoded(field.substr(equals + 1)));
        }
        start = end + 1;
    }
    return fields;
}

}  // namespace postvane::test
