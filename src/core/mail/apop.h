#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace postvane {

// Longest APOP time-stamp taken from a greeting.
inline constexpr std::size_t kMaxApopTimestamp = 199;
// From this combined length of time-stamp and password on, the digest covers
// the time-stamp alone.
inline constexpr std::size_t kApopInputLimit = 198;

// The APOP time-stamp of a greeting: from its first '<' up to and including
// the next '>', or to the end of the greeting when no '>' follows, at most
// kMaxApopTimestamp characters. std::nullopt when the greeting has no '<'.
std::optional<std::string> apopTimestamp(std::string_view greeting);

// The bytes the APOP digest covers: the time-stamp followed by the password,
// or the time-stamp alone when together they reach kApopInputLimit.
std::string apopDigestInput(std::string_view timestamp, std::string_view password);

// MD5 (RFC 1321) of `bytes` as 32 lower-case hexadecimal digits, through
// OpenSSL (opened on the first call); empty when OpenSSL cannot be loaded.
std::string md5Hex(std::string_view bytes);

// The digest an APOP command carries for this time-stamp and password;
// empty as md5Hex.
std::string apopDigest(std::string_view timestamp, std::string_view password);

}  // namespace postvane
