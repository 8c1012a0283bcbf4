#include "core/learn/lesson.h"

#include <openssl/evp.h>

#include <array>

#include "core/learn/header_fields.h"
#include "core/learn/header_tokens.h"
#include "core/text/ascii_case.h"

namespace postvane {
namespace {

std::string digestKey(std::string_view block) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(block.data(), block.size(), digest.data(), &length, EVP_sha256(), nullptr);
    constexpr std::string_view kHex = "0123456789abcdef";
    constexpr unsigned kNibble = 4;
    constexpr unsigned kLowNibble = 0xF;
    std::string key = "sha256:";
    for (unsigned int at = 0; at < length; ++at) {
        key += kHex[digest[at] >> kNibble];
        key += kHex[digest[at] & kLowNibble];
    }
    return key;
}

}  // namespace

Lesson lessonOf(std::string_view block, std::int64_t size) {
    Lesson lesson;
    lesson.tokens = headerTokens(block, size);
    for (const HeaderField& field : headerFields(block)) {
        if (!equalsIgnoringAsciiCase(field.name, "message-id") || field.value.empty()) continue;
        lesson.key = "id:";
        lesson.key += field.value.substr(0, kMaxLessonKeyBytes - lesson.key.size());
        return lesson;
    }
    lesson.key = digestKey(block);
    return lesson;
}

}  // namespace postvane
