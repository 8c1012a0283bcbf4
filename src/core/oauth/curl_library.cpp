/*
 * Loads libcurl at run time and hands out one table of its functions, shared by the whole process.
 * It is all or nothing: callers test a single pointer and may then call each function in the
 * table.
 */
#include "core/oauth/curl_library.h"

#include <optional>

#include "core/libraries/shared_library.h"

namespace postvane {
namespace {

std::optional<CurlLibrary> bindCurlLibrary() {
    // Static because the pointers in the table lead into this library and are used long after this
    // call.
    static SharedLibrary library(kCurlLibraryFile);
    CurlLibrary bound;
    // The table's member names are the functions' own, so one list binds
    // every one of them by its name.
#define POSTVANE_BIND(name) library.bind(#name, bound.name)
    POSTVANE_BIND(curl_global_init);
    POSTVANE_BIND(curl_easy_init);
    POSTVANE_BIND(curl_easy_cleanup);
    POSTVANE_BIND(curl_easy_setopt);
    POSTVANE_BIND(curl_easy_getinfo);
    POSTVANE_BIND(curl_easy_strerror);
    POSTVANE_BIND(curl_multi_init);
    POSTVANE_BIND(curl_multi_cleanup);
    POSTVANE_BIND(curl_multi_add_handle);
    POSTVANE_BIND(curl_multi_remove_handle);
    POSTVANE_BIND(curl_multi_perform);
    POSTVANE_BIND(curl_multi_info_read);
    POSTVANE_BIND(curl_multi_poll);
    POSTVANE_BIND(curl_slist_append);
    POSTVANE_BIND(curl_slist_free_all);
#undef POSTVANE_BIND
    if (!library.failure().empty()) return std::nullopt;
    return bound;
}

}  // namespace

const CurlLibrary* curlLibrary() {
    // Concurrent first calls wait for one binding, and an empty result is kept too.
    static const std::optional<CurlLibrary> library = bindCurlLibrary();
    return library ? &*library : nullptr;
}

}  // namespace postvane
