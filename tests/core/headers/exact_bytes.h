#pragma once

#include <cstring>
#include <memory>
#include <string_view>

namespace postvane::test {

// A copy of some bytes in a heap block of exactly their size, with no NUL
// after them, so that AddressSanitizer reports any read past the end.
class ExactBytes {
public:
    explicit ExactBytes(std::string_view bytes)
        : bytes_(new char[bytes.size()]), size_(bytes.size()) {
        std::memcpy(bytes_.get(), bytes.data(), bytes.size());
    }
    std::string_view view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

}  // namespace postvane::test
