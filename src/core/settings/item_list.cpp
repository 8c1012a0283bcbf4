/*
 * Supplies the byte order and the callbacks that turn the generic sorted list into a list of
 * texts.
 */
#include "core/settings/item_list.h"

namespace postvane {

int compareTexts(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Plain char may be signed, which would sort byte 0xE9 before 'a'.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // The common part is equal, so length decides: "ab" against "abc" gives -1.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

StringList createStringList(int initialCapacity, int growthStep, bool allowDuplicates) {
    return StringList(
        initialCapacity, growthStep, allowDuplicates, compareTexts,
        [](const std::string& text) { return std::string_view(text); },
        [](RecordFile& file, const std::string& text) { file.writeText(text); },
        [](RecordFile& file) {
            return std::make_unique<std::string>(file.readText(kStringListTextMaximum));
        });
}

}  // namespace postvane
