/*
 * Searching is a linear scan from the first slot, and storing does not check whether the name is
 * already held, so callers look a name up before they store it.
 */
#include "core/mail/host_cache.h"

#include <utility>

namespace postvane {

HostCache::HostCache(std::size_t capacity) : capacity_(capacity) {
    entries_.reserve(capacity);
}

std::optional<AddressList> HostCache::find(std::string_view name) const {
    for (const Entry& entry : entries_) {
        if (entry.name == name) return entry.addresses;
    }
    return std::nullopt;
}

void HostCache::remember(std::string_view name, AddressList addresses) {
    // With capacity 0 the vector stays empty, and front() below would be undefined.
    if (capacity_ == 0) return;
    if (entries_.size() < capacity_) {
        entries_.push_back(Entry{std::string(name), std::move(addresses)});
    } else {
        entries_.front() = Entry{std::string(name), std::move(addresses)};
    }
}

}  // namespace postvane
