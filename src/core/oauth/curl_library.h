#pragma once

// libcurl's header is for the token request's files only.
#include <curl/curl.h>

namespace postvane {

// The soname of the libcurl the program is built against.
inline constexpr const char* kCurlLibraryFile = "libcurl.so.4";

// The functions the token request calls of libcurl. libcurl is opened when a
// run first posts to a token or device endpoint, so that every other run
// (a listing, a check with a password) never loads it, nor the OpenSSL,
// name resolvers and protocol libraries it needs. curl_easy_setopt and
// curl_easy_getinfo take their argument through `...`: the table's pointers
// are called with the same arguments as the functions themselves.
struct CurlLibrary {
    decltype(&::curl_global_init) curl_global_init = nullptr;
    decltype(&::curl_easy_init) curl_easy_init = nullptr;
    decltype(&::curl_easy_cleanup) curl_easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) curl_easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) curl_easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) curl_easy_strerror = nullptr;
    decltype(&::curl_multi_init) curl_multi_init = nullptr;
    decltype(&::curl_multi_cleanup) curl_multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) curl_multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) curl_multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) curl_multi_perform = nullptr;
    decltype(&::curl_multi_info_read) curl_multi_info_read = nullptr;
    decltype(&::curl_multi_poll) curl_multi_poll = nullptr;
    decltype(&::curl_slist_append) curl_slist_append = nullptr;
    decltype(&::curl_slist_free_all) curl_slist_free_all = nullptr;
};

// libcurl, opened and bound on the first call and kept for the process. Null
// when it cannot be loaded (then never tried again): a token request then
// fails and says so.
const CurlLibrary* curlLibrary();

}  // namespace postvane
