/*
 * Exercises the store that maps host names to address lists, with made-up addresses and no
 * look-up. Names go in through remember and come back through find, which gives nullopt for a name
 * not held. Together the cases fix exact matching, what a full cache gives up for a new name, and
 * that two contexts share no entries.
 */
#include "core/mail/host_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "core/mail/net_context.h"

namespace postvane {
namespace {

std::string nameNumber(int i) {
    return "host" + std::to_string(i) + ".example";
}

// One IPv4 address, as the cache keeps it.
AddressList v4(std::uint32_t networkOrder) {
    return {PeerAddress::ipv4(networkOrder)};
}

TEST(HostCache, FindsNamesByteForByteOnly) {
    HostCache cache(kHostCacheCapacity);
    cache.remember("mail.example.com", v4(0x0100007F));
    EXPECT_EQ(cache.find("mail.example.com"), v4(0x0100007Fu));
    // A change of letter case or a missing last letter makes it a different name.
    EXPECT_EQ(cache.find("MAIL.example.com"), std::nullopt);
    EXPECT_EQ(cache.find("mail.example.co"), std::nullopt);
}

TEST(HostCache, WhenFullEachNewNameReplacesTheFirstSlotAndTheOthersStay) {
    HostCache cache(kHostCacheCapacity);
    // host0 to host49 fill the fifty slots, so the next name takes the slot of host0 and the one
    // after it takes that same slot again, while the count stays at 50.
    for (int i = 0; i < 50; ++i) cache.remember(nameNumber(i), v4(static_cast<std::uint32_t>(i)));
    cache.remember("fifty-first", v4(51));
    EXPECT_EQ(cache.find(nameNumber(0)), std::nullopt);
    EXPECT_EQ(cache.find("fifty-first"), v4(51));
    cache.remember("fifty-second", v4(52));
    EXPECT_EQ(cache.find("fifty-first"), std::nullopt);
    EXPECT_EQ(cache.find("fifty-second"), v4(52));
    for (int i = 1; i < 50; ++i)
        EXPECT_EQ(cache.find(nameNumber(i)), v4(static_cast<std::uint32_t>(i)));
    EXPECT_EQ(cache.count(), 50u);
}

TEST(HostCache, CapacityZeroStoresNothing) {
    HostCache cache(0);
    cache.remember("mail.example.com", v4(1));
    EXPECT_EQ(cache.find("mail.example.com"), std::nullopt);
    EXPECT_EQ(cache.count(), 0u);
}

// Each session's context keeps a cache of its own, for the session's life.
TEST(HostCache, EachContextKeepsItsOwnCache) {
    NetContext first;
    NetContext second;
    first.hostCache().remember("mail.example", v4(9));
    EXPECT_EQ(first.hostCache().find("mail.example"), v4(9));
    EXPECT_EQ(second.hostCache().find("mail.example"), std::nullopt);
    EXPECT_EQ(first.hostCache().capacity(), kHostCacheCapacity);
}

}  // namespace
}  // namespace postvane
