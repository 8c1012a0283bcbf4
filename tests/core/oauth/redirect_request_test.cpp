/*
 * Feeds raw bytes to parseRedirectRequest and checks its verdict: complete, still incomplete,
 * malformed or too large. The parser judges what has arrived so far, so the line between "wait for
 * more" and "refuse now" matters as much as the path and query it reads out.
 */
#include "core/oauth/redirect_request.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {
namespace {

TEST(RedirectRequest, ReadsTheRequestLineOfEachKindOfRequest) {
    struct Case {
        std::string_view bytes;
        RequestRead read;
        std::string_view path;
    };
    // "GE" can still grow into a GET and is therefore Incomplete, while bytes that can no longer
    // become a valid request are Malformed. A request line without the blank line after the
    // headers has to wait as well.
    constexpr Case kCases[] = {
        {"GET /?code=abc&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", RequestRead::Complete, "/"},
        {"GET /favicon.ico HTTP/1.1\r\n\r\n", RequestRead::Complete, "/favicon.ico"},
        {"GET /?code=1 HTTP/1.0\n\n", RequestRead::Complete, "/"},  // bare line ends
        {"GET /?code=1 HTTP/1.1\r\nHost: x\r\n", RequestRead::Incomplete, ""},
        {"GE", RequestRead::Incomplete, ""},
        {"", RequestRead::Incomplete, ""},
        {"POST / HTTP/1.1\r\n\r\n", RequestRead::Malformed, ""},
        {"GET http://127.0.0.1/ HTTP/1.1\r\n\r\n", RequestRead::Malformed, ""},
        {"GET / HTTP/2.0\r\n\r\n", RequestRead::Malformed, ""},
        {"GET / HTTP/1.1 x\r\n\r\n", RequestRead::Malformed, ""},
        {"GET /\r\n\r\n", RequestRead::Malformed, ""},
        {"GET /?code=a\rb HTTP/1.1\r\n\r\n", RequestRead::Malformed, ""},
        {"\x16\x03\x01\x02", RequestRead::Malformed, ""},  // a TLS hello to a plain listener
    };
    for (const auto& [bytes, read, path] : kCases) {
        const RedirectRequest request = parseRedirectRequest(bytes);
        EXPECT_EQ(request.read, read) << bytes;
        // The path is filled in only for a complete request; the other verdicts leave it empty.
        EXPECT_EQ(request.path, path) << bytes;
    }
}

TEST(RedirectRequest, QueryIsDecodedAndAFragmentIsNotPartOfIt) {
    // "%2B" stands for a real plus and a bare "+" for a space, so "a%2Bb" gives "a+b" and "c+d"
    // gives "c d". If the fragment were kept, the code would end in "#frag".
    const RedirectRequest request =
        parseRedirectRequest("GET /?state=a%2Bb&code=c+d#frag HTTP/1.1\r\n\r\n");
    ASSERT_EQ(request.read, RequestRead::Complete);
    EXPECT_EQ(*formValue(request.query, "state"), "a+b");
    EXPECT_EQ(*formValue(request.query, "code"), "c d");
}

TEST(RedirectRequest, RequestThatDoesNotEndWithinTheLimitIsTooLarge) {
    std::string head = "GET /?state=s HTTP/1.1\r\nCookie: ";
    // The filling brings the head to one byte below the limit, which may still be completed. One
    // more "x" reaches the limit without a blank line, and that is already too large.
    head.append(kMaxRedirectRequestBytes - head.size() - 1, 'x');
    EXPECT_EQ(parseRedirectRequest(head).read, RequestRead::Incomplete);
    EXPECT_EQ(parseRedirectRequest(head + "x").read, RequestRead::TooLarge);
    // Exactly at the limit with its end it still counts.
    std::string fitting = "GET / HTTP/1.1\r\nA: ";
    // The 4 leaves room for the closing "\r\n\r\n", so the whole request is exactly as long as the
    // limit.
    fitting.append(kMaxRedirectRequestBytes - fitting.size() - 4, 'y');
    fitting += "\r\n\r\n";
    ASSERT_EQ(fitting.size(), kMaxRedirectRequestBytes);
    EXPECT_EQ(parseRedirectRequest(fitting).read, RequestRead::Complete);
    // Bytes after the blank line do not count towards the limit, so this longer input is still
    // complete.
    EXPECT_EQ(parseRedirectRequest(fitting + "more").read, RequestRead::Complete);
}

}  // namespace
}  // namespace postvane
