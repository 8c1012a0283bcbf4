#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace postvane {

// Bounds on the part of a header block the tokeniser reads, so that a
// hostile block costs bounded time and memory whatever its size.
inline constexpr std::size_t kMaxTokenisedBlockBytes = std::size_t{64} * 1024;
inline constexpr std::size_t kMaxTokenisedFields = 200;
inline constexpr std::size_t kMaxTokenisedValueBytes = 4096;

// One field of a header block: its name as written and its value with the
// folded lines joined by single blanks, trimmed.
struct HeaderField {
    std::string_view name;
    std::string value;
};

// The fields of `block` in their order, up to the empty line that ends the
// header. Lines may end in LF or CR LF. A line that is neither a field nor a
// continuation (an mbox "From " line, a name with blanks) is passed over.
// Reads at most kMaxTokenisedBlockBytes, gives at most kMaxTokenisedFields
// fields, each value cut to kMaxTokenisedValueBytes.
std::vector<HeaderField> headerFields(std::string_view block);

}  // namespace postvane
