#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/oauth/form_encoding.h"

namespace postvane {

// The one HTTP request a browser makes to the loopback listener when the
// authorization server sends it back (RFC 8252 7.3). Only the request line
// matters; the header lines are read to their end and skipped.

// A larger request is no redirect of ours: the listener answers it with an
// error and goes on waiting.
inline constexpr std::size_t kMaxRedirectRequestBytes = 8192;

enum class RequestRead {
    Incomplete,  // the blank line after the headers has not come yet
    Complete,    // a GET request, read to the end of its headers
    Malformed,   // not "GET <target> HTTP/1.x", or a target that is not a path
    TooLarge,    // more than kMaxRedirectRequestBytes before the blank line
};

struct RedirectRequest {
    RequestRead read = RequestRead::Incomplete;
    std::string path;  // the target before "?", not decoded
    FormFields query;  // the target's query, decoded
};

// What the bytes received so far (`bytes`) hold. Complete and Malformed are
// decided as soon as the bytes decide them; TooLarge once the bytes pass the
// limit without a complete request.
RedirectRequest parseRedirectRequest(std::string_view bytes);

}  // namespace postvane
