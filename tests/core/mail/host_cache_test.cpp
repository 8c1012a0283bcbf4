#include "core/mail/host_cache.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(cache.find("MAIL.example.com"), std::nullopt);
    EXPECT_EQ(cache.find("mail.example.co"), std::nullopt);
}

TEST(HostCache, WhenFullEachNewNameReplacesTheFirstSlotAndTheOthersStay) {
    HostCache cache(kHostCacheCapacity);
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

TEST(HostCache, ProcessCacheIsCreatedOnceAndGoneAfterDestroy) {
    destroyHostCache();
    rememberHost("before.example", v4(7));  // no cache yet: dropped
    createHostCache(kHostCacheCapacity);
    EXPECT_EQ(findHost("before.example"), std::nullopt);
    rememberHost("mail.example", v4(9));
    createHostCache(kHostCacheCapacity);  // exists already: keeps its entries
    EXPECT_EQ(findHost("mail.example"), v4(9));
    destroyHostCache();
    EXPECT_FALSE(hostCacheExists());
    EXPECT_EQ(findHost("mail.example"), std::nullopt);
}

}  // namespace
}  // namespace postvane
