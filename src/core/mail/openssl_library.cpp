/*
 * Opens libssl at run time and fills a table of function pointers that callers use in place of
 * linked calls. The table is handed out whole or not at all, and the outcome of the first attempt,
 * good or bad, serves every later call.
 */
#include "core/mail/openssl_library.h"

#include <optional>

#include "core/libraries/shared_library.h"

namespace postvane {
namespace {

std::optional<OpenSslLibrary> bindOpenSslLibrary() {
    // Static, so that the library object is not destroyed on return: the pointers in the table are
    // used long after this call.
    static SharedLibrary library(kOpenSslLibraryFile);
    OpenSslLibrary bound;
    // The table's member names are the functions' own, so one list binds
    // every one of them by its name.
#define POSTVANE_BIND(name) library.bind(#name, bound.name)
    // A table member without a line here stays null, and the check below does not notice it.
    POSTVANE_BIND(TLS_client_method);
    POSTVANE_BIND(SSL_CTX_new);
    POSTVANE_BIND(SSL_CTX_free);
    POSTVANE_BIND(SSL_CTX_ctrl);
    POSTVANE_BIND(SSL_CTX_set_default_verify_paths);
    POSTVANE_BIND(SSL_CTX_set_verify);
    POSTVANE_BIND(SSL_new);
    POSTVANE_BIND(SSL_free);
    POSTVANE_BIND(SSL_set_bio);
    POSTVANE_BIND(SSL_get0_param);
    POSTVANE_BIND(SSL_set_hostflags);
    POSTVANE_BIND(SSL_ctrl);
    POSTVANE_BIND(SSL_set1_host);
    POSTVANE_BIND(SSL_connect);
    POSTVANE_BIND(SSL_get_error);
    POSTVANE_BIND(SSL_get_verify_result);
    POSTVANE_BIND(SSL_get_current_cipher);
    POSTVANE_BIND(SSL_CIPHER_get_name);
    POSTVANE_BIND(SSL_get_version);
    POSTVANE_BIND(SSL_read_ex);
    POSTVANE_BIND(SSL_write_ex);
    POSTVANE_BIND(SSL_shutdown);
    POSTVANE_BIND(BIO_get_data);
    POSTVANE_BIND(BIO_set_data);
    POSTVANE_BIND(BIO_set_init);
    POSTVANE_BIND(BIO_set_flags);
    POSTVANE_BIND(BIO_clear_flags);
    POSTVANE_BIND(BIO_get_new_index);
    POSTVANE_BIND(BIO_meth_new);
    POSTVANE_BIND(BIO_meth_set_write);
    POSTVANE_BIND(BIO_meth_set_read);
    POSTVANE_BIND(BIO_meth_set_ctrl);
    POSTVANE_BIND(BIO_meth_set_create);
    POSTVANE_BIND(BIO_new);
    POSTVANE_BIND(X509_VERIFY_PARAM_set1_ip_asc);
    POSTVANE_BIND(ERR_clear_error);
    POSTVANE_BIND(ERR_peek_error);
    POSTVANE_BIND(EVP_Digest);
    POSTVANE_BIND(EVP_md5);
#undef POSTVANE_BIND
    // Checked once after the last bind, so a single failure discards the whole table.
    if (!library.failure().empty()) return std::nullopt;
    return bound;
}

}  // namespace

const OpenSslLibrary* openSslLibrary() {
    // Initialising a local static is thread-safe: simultaneous first callers wait for one attempt.
    static const std::optional<OpenSslLibrary> library = bindOpenSslLibrary();
    return library ? &*library : nullptr;
}

}  // namespace postvane
