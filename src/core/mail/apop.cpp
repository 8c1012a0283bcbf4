/*
 * Works out the digest for an APOP login. apopTimestamp cuts the time-stamp from the greeting;
 * apopDigest then joins it with the password through apopDigestInput and hashes the result with
 * md5Hex. An empty digest means that hashing failed, so it must be checked for before use.
 */
#include "core/mail/apop.h"

#include "core/mail/openssl_library.h"

namespace postvane {

std::optional<std::string> apopTimestamp(std::string_view greeting) {
    std::size_t open = greeting.find('<');
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t close = greeting.find('>', open + 1);
    std::size_t length =
        close == std::string_view::npos ? greeting.size() - open : close - open + 1;
    // This cut may drop the closing '>'.
    if (length > kMaxApopTimestamp) length = kMaxApopTimestamp;
    return std::string(greeting.substr(open, length));
}

std::string apopDigestInput(std::string_view timestamp, std::string_view password) {
    std::string input(timestamp);
    // Lengths of 50 + 147 = 197 still take the password in; 50 + 148 = 198 do not.
    if (timestamp.size() + password.size() < kApopInputLimit) input += password;
    return input;
}

std::string md5Hex(std::string_view bytes) {
    const OpenSslLibrary* openSsl = openSslLibrary();
    if (openSsl == nullptr) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (openSsl->EVP_Digest(bytes.data(), bytes.size(), digest, &length, openSsl->EVP_md5(),
                            nullptr) != 1) {
        return {};
    }
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * std::size_t{length});
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first: byte 0x3F gives "3f".
        hex += kHexDigits[digest[i] >> 4];
        hex += kHexDigits[digest[i] & 0x0F];
    }
    return hex;
}

std::string apopDigest(std::string_view timestamp, std::string_view password) {
    return md5Hex(apopDigestInput(timestamp, password));
}

}  // namespace postvane
