#pragma once

// libsecret's header is for the keyring's files only: nothing else of the
// program sees GLib's types.
#include <libsecret/secret.h>

#include <string>

namespace postvane {

// The soname of the libsecret the program is built against.
inline constexpr const char* kSecretLibraryFile = "libsecret-1.so.0";

// The functions the keyring calls of libsecret and of the GIO and GObject it
// brings along (GLib's own the program links). libsecret is opened on the
// first use of the keyring, so that a run that never reaches the keyring
// never loads it, nor GIO, GObject and what they need.
struct SecretLibrary {
    decltype(&::secret_service_search) secret_service_search = nullptr;
    decltype(&::secret_service_search_finish) secret_service_search_finish = nullptr;
    decltype(&::secret_password_storev) secret_password_storev = nullptr;
    decltype(&::secret_password_store_finish) secret_password_store_finish = nullptr;
    decltype(&::secret_password_clearv) secret_password_clearv = nullptr;
    decltype(&::secret_password_clear_finish) secret_password_clear_finish = nullptr;
    decltype(&::secret_item_get_locked) secret_item_get_locked = nullptr;
    decltype(&::secret_item_get_secret) secret_item_get_secret = nullptr;
    decltype(&::secret_item_get_attributes) secret_item_get_attributes = nullptr;
    decltype(&::secret_value_get) secret_value_get = nullptr;
    decltype(&::secret_value_unref) secret_value_unref = nullptr;
    decltype(&::g_cancellable_new) g_cancellable_new = nullptr;
    decltype(&::g_cancellable_cancel) g_cancellable_cancel = nullptr;
    decltype(&::g_object_ref) g_object_ref = nullptr;
    decltype(&::g_object_unref) g_object_unref = nullptr;
    // Empty when the library opened with every function above; else why
    // not, in the loader's words.
    std::string failure;
};

// The library, opened and bound on the first call and kept for the process;
// its failure, when there is one, stays the answer of every later call.
const SecretLibrary& secretLibrary();

}  // namespace postvane
