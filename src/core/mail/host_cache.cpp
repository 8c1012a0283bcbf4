#include "core/mail/host_cache.h"

#include <memory>
#include <utility>

namespace postvane {
namespace {

std::unique_ptr<HostCache>& processCache() {
    static std::unique_ptr<HostCache> cache;
    return cache;
}

}  // namespace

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
    if (capacity_ == 0) return;
    if (entries_.size() < capacity_) {
        entries_.push_back(Entry{std::string(name), std::move(addresses)});
    } else {
        entries_.front() = Entry{std::string(name), std::move(addresses)};
    }
}

void createHostCache(std::size_t capacity) {
    if (!processCache()) processCache() = std::make_unique<HostCache>(capacity);
}

void destroyHostCache() {
    processCache().reset();
}

bool hostCacheExists() {
    return processCache() != nullptr;
}

std::optional<AddressList> findHost(std::string_view name) {
    if (!processCache()) return std::nullopt;
    return processCache()->find(name);
}

void rememberHost(std::string_view name, AddressList addresses) {
    if (processCache()) processCache()->remember(name, std::move(addresses));
}

}  // namespace postvane
