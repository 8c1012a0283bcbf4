/*
 * Saves a filter set as one binary file and loads it back. The data carries no field names, so
 * saveFilters and loadFilters must go through the lists and switches in the same order. The
 * options and the learned model are not part of it, and loading leaves them alone.
 */
#include "core/filters/filters_file.h"

#include <cerrno>

#include "core/settings/record_file.h"

namespace postvane {

Attempt saveFilters(const FilterSet& filters, const std::string& path) {
    auto file = RecordFile::openForWriting(path, kPublicFileMode);
    // errno is read at once, before another call can change it.
    if (!file) return Attempt::failedWithError(errno);
    file->writeSignature(kFiltersSignature);
    filters.rules.writeAll(*file);
    filters.bannedDomains.writeAll(*file);
    filters.friendlyDomains.writeAll(*file);
    file->writeFlag(filters.rulesEnabled);
    file->writeFlag(filters.bannedEnabled);
    file->writeFlag(filters.friendlyEnabled);
    // Results of the single writes are not checked above; success is decided here.
    if (file->close()) return Attempt::success();
    return Attempt::failedWithError(file->error());
}

int loadFilters(FilterSet& filters, const std::string& path) {
    auto file = RecordFile::openForReading(path);
    if (!file) return 0;
    if (!file->checkSignature(kFiltersSignature)) return 0;
    // Clearing starts only after both checks have passed.
    filters.rules.clearList();
    filters.bannedDomains.clearList();
    filters.friendlyDomains.clearList();
    filters.rules.readAll(*file);
    filters.bannedDomains.readAll(*file);
    filters.friendlyDomains.readAll(*file);
    filters.rulesEnabled = file->readFlag();
    filters.bannedEnabled = file->readFlag();
    filters.friendlyEnabled = file->readFlag();
    file->close();
    return 1;
}

}  // namespace postvane
