#include "core/mail/host_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {
namespace {

std::string nameNumber(int i) {
    return "host" + std::to_string(i) + ".example";
}

TEST(HostCache, FindsNamesByteForByteOnly) {
    HostCache cache(kHostCacheCapacity);
    cache.remember("mail.example.com", 0x0100007F);
    EXPECT_EQ(cache.find("mail.example.com"), 0x0100007Fu);
    EXPECT_EQ(cache.find("MAIL.example.com"), std::nullopt);
    EXPECT_EQ(cache.find("mail.example.co"), std::nullopt);
}

TEST(HostCache, WhenFullEachNewNameReplacesTheFirstSlotAndTheOthersStay) {
    HostCache cache(kHostCacheCapacity);
    for (int i = 0; i < 50; ++i) cache.remember(nameNumber(i), static_cast<std::uint32_t>(i));
    cache.remember("fifty-first", 51);
    EXPECT_EQ(cache.find(nameNumber(0)), std::nullopt);
    EXPECT_EQ(cache.find("fifty-first"), 51u);
    cache.remember("fifty-second", 52);
    EXPECT_EQ(cache.find("fifty-first"), std::nullopt);
    EXPECT_EQ(cache.find("fifty-second"), 52u);
    for (int i = 1; i < 50; ++i)
        EXPECT_EQ(cache.find(nameNumber(i)), static_cast<std::uint32_t>(i));
    EXPECT_EQ(cache.count(), 50u);
}

TEST(HostCache, CapacityZeroStoresNothing) {
    HostCache cache(0);
    cache.remember("mail.example.com", 1);
    EXPECT_EQ(cache.find("mail.example.com"), std::nullopt);
    EXPECT_EQ(cache.count(), 0u);
}

TEST(HostCache, ProcessCacheIsCreatedOnceAndGoneAfterDestroy) {
    destroyHostCache();
    rememberHost("before.example", 7);  // no cache yet: dropped
    createHostCache(kHostCacheCapacity);
    EXPECT_EQ(findHost("before.example"), std::nullopt);
    rememberHost("mail.example", 9);
    createHostCache(kHostCacheCapacity);  // exists already: keeps its entries
    EXPECT_EQ(findHost("mail.example"), 9u);
    destroyHostCache();
    EXPECT_FALSE(hostCacheExists());
    EXPECT_EQ(findHost("mail.example"), std::nullopt);
}

}  // namespace
}  // namespace postvane
