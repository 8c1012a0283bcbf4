#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/mail/peer_address.h"

namespace postvane {

// Capacity of the cache each mail session keeps (net_context.h).
inline constexpr std::size_t kHostCacheCapacity = 50;

// A fixed-capacity table of (host name, the addresses the resolver gave for it,
// IPv4 and IPv6, in its order). Entries never expire. Once the table is full, each new name
// replaces the one in the first slot; the other slots never change again.
class HostCache {
public:
    explicit HostCache(std::size_t capacity);

    // The addresses of the first entry whose name equals `name` byte for byte.
    std::optional<AddressList> find(std::string_view name) const;
    // Stores a copy of `name` with `addresses` (nothing with capacity 0).
    void remember(std::string_view name, AddressList addresses);

    std::size_t capacity() const { return capacity_; }
    std::size_t count() const { return entries_.size(); }

private:
    struct Entry {
        std::string name;
        AddressList addresses;
    };
    std::vector<Entry> entries_;
    std::size_t capacity_;
};

}  // namespace postvane
