#pragma once

#include <optional>
#include <vector>

#include "core/settings/extension_store.h"

namespace postvane {

// The largest width, height, position or column width a key may give, in
// pixels; a larger one (or a width or height below 1, a column below 0)
// reads as not stored.
inline constexpr int kMaxWindowExtent = 32767;

// Where the main window was and how wide its list's columns were when the
// last run ended. Each part is absent when none was stored (the first start)
// or what was stored is out of range; the window then keeps its own
// defaults for that part.
struct WindowPlacement {
    std::optional<int> x;
    std::optional<int> y;
    std::optional<int> width;
    std::optional<int> height;
    // One per column, in column order; empty unless a whole list was stored.
    std::vector<int> columnWidths;

    bool operator==(const WindowPlacement&) const = default;
};

// Reads the placement from the store's kWindowGroup: the keys x, y, width,
// height and column-widths (comma-separated, exactly `columnCount` of them).
WindowPlacement readWindowPlacement(const ExtensionStore& store, std::size_t columnCount);

// Writes every part that is present, and removes the key of a part that is
// absent, so that the store says no more than the placement.
void writeWindowPlacement(ExtensionStore& store, const WindowPlacement& placement);

}  // namespace postvane
