/*
 * Checks how the main window's position, size and column widths pass between a WindowPlacement and
 * the [window] group of an ExtensionStore. Each part is optional and stands alone: a missing or
 * unusable value reads as not stored, and writing a missing part removes its key. The number of
 * columns is given to the reader, since a width list counts only if it has exactly that many
 * entries.
 */
#include "core/settings/window_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace postvane {
namespace {

constexpr std::size_t kColumns = 3;

// Goes through a real file so that the values arrive as loaded text. The directory goes away on
// return; the loaded store does not need it.
ExtensionStore storeHolding(std::string_view windowGroup) {
    test::TempDir dir;
    const std::string path = dir.file("postvane.ini");
    test::writeFileBytes(path, "[window]\n" + std::string(windowGroup));
    return ExtensionStore::load(path);
}

TEST(WindowPlacement, AFirstStartHasNoneAndWritesNone) {
    ExtensionStore store;
    const WindowPlacement none = readWindowPlacement(store, kColumns);
    EXPECT_EQ(none, WindowPlacement{});
    writeWindowPlacement(store, none);
    EXPECT_FALSE(store.hasGroup(kWindowGroup));
}

TEST(WindowPlacement, WhatIsWrittenReadsBackAndKeepsTheGroupsOtherKeys) {
    ExtensionStore store = storeHolding("why-column=false\n");
    // A negative position and a column of width 0 are valid and must not be taken for missing.
    const WindowPlacement placement{-20, 40, 1100, 620, {43, 0, 300}};
    writeWindowPlacement(store, placement);
    EXPECT_EQ(store.text(kWindowGroup, "column-widths"), "43,0,300");
    EXPECT_EQ(readWindowPlacement(store, kColumns), placement);
    EXPECT_FALSE(store.flag(kWindowGroup, "why-column", true));
    // A part gone since is removed, not left behind.
    writeWindowPlacement(store, WindowPlacement{std::nullopt, 40, 1100, 620, {}});
    EXPECT_EQ(store.text(kWindowGroup, "x"), std::nullopt);
    EXPECT_EQ(store.text(kWindowGroup, "column-widths"), std::nullopt);
}

// Each value a hand or another program may have left: out of range, not a
// number, a list of the wrong length. That part only reads as not stored.
TEST(WindowPlacement, AValueOutOfRangeOrMalformedReadsAsNotStored) {
    struct Case {
        std::string_view line;
        WindowPlacement expected;
    };
    // The limits are tested on both sides: 32767 is kept and 32768 dropped, -32767 kept and -32768
    // dropped. One bad entry, even a space, discards the whole width list.
    const Case cases[] = {
        {"width=0\nheight=-5\n", {}},
        {"width=32768\nheight=32767\n", {std::nullopt, std::nullopt, std::nullopt, 32767, {}}},
        {"x=-32768\ny=-32767\n", {std::nullopt, -32767, std::nullopt, std::nullopt, {}}},
        {"width=wide\n", {}},
        {"column-widths=43,160\n", {}},
        {"column-widths=43,160,70,100\n", {}},
        {"column-widths=43,,70\n", {}},
        {"column-widths=43,-1,70\n", {}},
        {"column-widths=43, 160,70\n", {}},
        {"column-widths=43,160,70,\n", {}},
        {"column-widths=43,160,99999\n", {}},
        {"column-widths=43,160,70\n",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {43, 160, 70}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readWindowPlacement(storeHolding(c.line), kColumns), c.expected) << c.line;
    }
}

}  // namespace
}  // namespace postvane
