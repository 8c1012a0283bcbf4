#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace postvane {

// What the user says a message is.
enum class Teaching : std::uint8_t {
    Junk = 0,
    Good = 1,
};

// One message to teach: the key it is remembered by (its Message-ID, or a
// digest of its header block when it has none, so that the same message
// taught twice counts once) and its tokens.
struct Lesson {
    std::string key;
    std::vector<std::string> tokens;
};

// The longest key kept; a longer Message-ID is cut (a digest is shorter).
inline constexpr std::size_t kMaxLessonKeyBytes = 250;

// The lesson of a header block and the message's size in bytes: "id:" and
// the Message-ID as written, else "sha256:" and the block's digest in hex.
Lesson lessonOf(std::string_view block, std::int64_t size);

}  // namespace postvane
