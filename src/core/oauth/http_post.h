#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "core/oauth/form_encoding.h"
#include "core/run/run_context.h"

namespace postvane {

// One form POST to a token or device endpoint, over libcurl.

// A token endpoint's answer is a small JSON object; a longer one is not.
inline constexpr std::size_t kMaxTokenResponseBytes = std::size_t{64} * 1024;
// The inactivity limit of a request when the run has none (--timeout 0):
// the token requests are always bounded.
inline constexpr int kDefaultTokenWaitSeconds = 60;

struct HttpPost {
    std::string url;
    FormFields fields;
};

enum class HttpEnd {
    Answered,     // a status and a body came (any status: the caller reads it)
    BadAddress,   // not an https address (http only for a loopback host)
    Unreachable,  // the name was not found, or the connection was refused
    Certificate,  // the server's certificate was not trusted
    TimedOut,     // nothing came within the limit, or the whole answer took too long
    TooLarge,     // the answer grew past kMaxTokenResponseBytes
    Cancelled,    // the run's cancel flag was set
    Failed,       // any other fault of the transfer (`failure` says which)
};

struct HttpAnswer {
    HttpEnd end = HttpEnd::Failed;
    long status = 0;      // for Answered
    std::string body;     // for Answered
    std::string failure;  // libcurl's words, for the other ends; never holds a form value
};

// The one way a token request leaves the program; tests give their own.
using HttpTransport = std::function<HttpAnswer(const HttpPost&)>;

// Posts `post` as application/x-www-form-urlencoded and reads the answer.
// The certificate is verified as the POP3 TLS verifies it: the system's
// store, or SSL_CERT_FILE and SSL_CERT_DIR when set, and the host name.
// Redirects are not followed. The run's waitTimeoutSeconds (or
// kDefaultTokenWaitSeconds when it has none) bounds the connect and each
// silence, kReplyTimeFactor times that the whole request; the cancel check
// and the idle routine run on every round of the wait.
HttpAnswer postForm(const RunContext& context, const HttpPost& post);

// A transport that posts with postForm under `context`.
HttpTransport curlTransport(const RunContext& context);

}  // namespace postvane
