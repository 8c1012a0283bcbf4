/*
 * Opens libsecret when the keyring is first used and fills one table of function pointers, which
 * all callers then share by reference.
 */
#include "core/desktop/secret_library.h"

#include "core/libraries/shared_library.h"

namespace postvane {
namespace {

SecretLibrary bindSecretLibrary() {
    // Static, so that the library object outlives this call: the pointers bound from it are used
    // long after the table is returned.
    static SharedLibrary library(kSecretLibraryFile);
    SecretLibrary bound;
    // The table's member names are the functions' own, so one list binds
    // every one of them by its name.
#define POSTVANE_BIND(name) library.bind(#name, bound.name)
    POSTVANE_BIND(secret_service_search);
    POSTVANE_BIND(secret_service_search_finish);
    POSTVANE_BIND(secret_password_storev);
    POSTVANE_BIND(secret_password_store_finish);
    POSTVANE_BIND(secret_password_clearv);
    POSTVANE_BIND(secret_password_clear_finish);
    POSTVANE_BIND(secret_item_get_locked);
    POSTVANE_BIND(secret_item_get_secret);
    POSTVANE_BIND(secret_item_get_attributes);
    POSTVANE_BIND(secret_value_get);
    POSTVANE_BIND(secret_value_unref);
    POSTVANE_BIND(g_cancellable_new);
    POSTVANE_BIND(g_cancellable_cancel);
    POSTVANE_BIND(g_object_ref);
    POSTVANE_BIND(g_object_unref);
#undef POSTVANE_BIND
    // Taken after the last binding, so that it covers the opening and every function.
    bound.failure = library.failure();
    return bound;
}

}  // namespace

const SecretLibrary& secretLibrary() {
    // A local static is initialised once, even when several threads make the first call together.
    static const SecretLibrary library = bindSecretLibrary();
    return library;
}

}  // namespace postvane
