#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace postvane {

// Proof Key for Code Exchange (RFC 7636) with the S256 method, and the
// `state` of an authorization request (RFC 6749 10.12).

// Random bytes behind a verifier: 32 give the 43 characters the RFC
// recommends. The same number behind a state.
inline constexpr std::size_t kPkceVerifierBytes = 32;
inline constexpr std::size_t kStateBytes = 32;

// `bytes` in Base64 with the URL and file name alphabet ("-", "_"), without
// padding (RFC 4648 5, as RFC 7636 appendix A writes it).
std::string base64UrlText(std::span<const unsigned char> bytes);

// The S256 challenge of `verifier`: base64UrlText(SHA-256(verifier)).
std::string pkceChallenge(std::string_view verifier);

// A verifier and its challenge.
struct PkcePair {
    std::string verifier;
    std::string challenge;
};

// A fresh verifier of kPkceVerifierBytes random bytes from the system's
// generator, and its challenge. None when the generator gives no bytes.
std::optional<PkcePair> makePkcePair();

// A fresh state of kStateBytes random bytes, Base64url; none when the
// generator gives no bytes.
std::optional<std::string> makeState();

}  // namespace postvane
