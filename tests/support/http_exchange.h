#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace postvane::test {

// One HTTP/1.1 request as a test server received it.
struct HttpRequest {
    std::string method;  // "GET", "POST"
    std::string path;    // the target before '?'
    // The query's fields and, for a form body, the body's; form-decoded.
    // A field given twice keeps its first value.
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> form;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string location;  // a redirect's Location, when not empty
    // Sent instead of a response: a fault for a client to meet.
    bool stall = false;  // nothing at all until the client gives up
};

// Reads from a connection: up to `size` bytes into `buffer`; 0 at its end,
// negative on an error or when nothing came within the connection's time.
using HttpReceive = std::function<long(char* buffer, std::size_t size)>;
// Writes all of `bytes`; false when the connection broke.
using HttpSend = std::function<bool(std::string_view bytes)>;

// The most a test server reads of one request, head and body.
inline constexpr std::size_t kMaxHttpRequest = std::size_t{64} * 1024;

// Reads one request. Answers "Expect: 100-continue" before reading the
// body. std::nullopt when the connection ends or fails first, the request
// line is not "METHOD TARGET HTTP/1.x", or the request outgrows
// kMaxHttpRequest.
std::optional<HttpRequest> readHttpRequest(const HttpReceive& receive, const HttpSend& send);

// The response's bytes, with Content-Length and "Connection: close".
std::string httpResponseBytes(const HttpResponse& response);

// application/x-www-form-urlencoded: '+' is a space, %XX a byte.
std::string formDecoded(std::string_view text);
// Every byte but the unreserved ones (RFC 3986) as %XX.
std::string formEncoded(std::string_view text);
// "a=1&b=2" into its fields, form-decoded.
std::map<std::string, std::string> formFields(std::string_view text);

}  // namespace postvane::test
