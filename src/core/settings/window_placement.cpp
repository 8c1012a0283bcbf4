/*
 * Carries a WindowPlacement to and from the extension store, one key for each number and one
 * comma-separated text for the column widths. Reading checks each number by itself, so one bad
 * value costs only its own part, while the widths stand or fall as a whole list. Writing removes
 * the keys of absent parts, so values from an earlier run do not come back.
 */
#include "core/settings/window_placement.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace postvane {
namespace {

constexpr std::string_view kXKey = "x";
constexpr std::string_view kYKey = "y";
constexpr std::string_view kWidthKey = "width";
constexpr std::string_view kHeightKey = "height";
constexpr std::string_view kColumnWidthsKey = "column-widths";
constexpr char kColumnSeparator = ',';

// A key's number when it lies within [lowest, kMaxWindowExtent].
std::optional<int> extent(const ExtensionStore& store, std::string_view key, int lowest) {
    // Out of range both ways: the fallback cannot be mistaken for a value.
    constexpr std::int64_t kNone = std::int64_t{kMaxWindowExtent} + 1;
    const std::int64_t value = store.number(kWindowGroup, key, kNone);
    // The comparison is made in 64 bits, before the cast, so a huge stored number cannot wrap into
    // the valid range.
    if (value < lowest || value > kMaxWindowExtent) return std::nullopt;
    return static_cast<int>(value);
}

// The widths of "43,160,70": empty unless every part is a plain number in
// range and there are `count` of them.
std::vector<int> parseColumnWidths(std::string_view text, std::size_t count) {
    std::vector<int> widths;
    std::size_t start = 0;
    // The test is <= so that the empty part after a trailing comma is still seen: "43," has size
    // 3, the second pass starts at 3, finds an empty part and refuses the list. An empty text is
    // refused in the same way on the first pass.
    while (start <= text.size()) {
        std::size_t end = text.find(kColumnSeparator, start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        int width = -1;
        auto [stop, error] = std::from_chars(part.data(), part.data() + part.size(), width);
        // from_chars skips no spaces and takes no plus sign, and stop must reach the end of the
        // part, so " 43", "+43" and "43px" all fail.
        if (part.empty() || error != std::errc() || stop != part.data() + part.size() ||
            width < 0 || width > kMaxWindowExtent) {
            return {};
        }
        widths.push_back(width);
        start = end + 1;
    }
    // A list stored for another number of columns is dropped whole, since its widths could not be
    // matched to columns.
    if (widths.size() != count) return {};
    return widths;
}

void writeExtent(ExtensionStore& store, std::string_view key, const std::optional<int>& value) {
    if (value) {
        store.setNumber(kWindowGroup, key, *value);
    } else {
        store.remove(kWindowGroup, key);
    }
}

}  // namespace

WindowPlacement readWindowPlacement(const ExtensionStore& store, std::size_t columnCount) {
    WindowPlacement placement;
    // Positions may be negative, down to -32767, while the sizes below start at 1.
    placement.x = extent(store, kXKey, -kMaxWindowExtent);
    placement.y = extent(store, kYKey, -kMaxWindowExtent);
    placement.width = extent(store, kWidthKey, 1);
    placement.height = extent(store, kHeightKey, 1);
    if (const std::optional<std::string> widths = store.text(kWindowGroup, kColumnWidthsKey)) {
        placement.columnWidths = parseColumnWidths(*widths, columnCount);
    }
    return placement;
}

void writeWindowPlacement(ExtensionStore& store, const WindowPlacement& placement) {
    writeExtent(store, kXKey, placement.x);
    writeExtent(store, kYKey, placement.y);
    writeExtent(store, kWidthKey, placement.width);
    writeExtent(store, kHeightKey, placement.height);
    // An empty list removes the key, since an empty text would not parse as a list anyway.
    if (placement.columnWidths.empty()) {
        store.remove(kWindowGroup, kColumnWidthsKey);
        return;
    }
    std::string widths;
    for (int width : placement.columnWidths) {
        if (!widths.empty()) widths += kColumnSeparator;
        widths += std::to_string(width);
    }
    store.setText(kWindowGroup, kColumnWidthsKey, widths);
}

}  // namespace postvane
