#include "core/mail/host_cache.h"

#include <memory>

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

std::optional<std::uint32_t> HostCache::find(std::string_view name) const {
    for (const Entry& entry : entries_) {
        if (entry.name == name) return entry.address;
    }
    return std::nullopt;
}

void HostCache::remember(std::string_view name, std::uint32_t address) {
    if (capacity_ == 0) return;
    if (entries_.size() < capacity_) {
        entries_.push_back(Entry{std::string(name), address});
    } else {
        entries_.front() = Entry{std::string(name), address};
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

std::optional<std::uint32_t> findHost(std::string_view name) {
    if (!processCache()) return std::nullopt;
    return processCache()->find(name);
}

void rememberHost(std::string_view name, std::uint32_t address) {
    if (processCache()) processCache()->remember(name, address);
}

}  // namespace postvane
