#pragma once

// OpenSSL's headers are for the secured connection's and the digest's files
// only.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace postvane {

// The soname of the OpenSSL the program is built against; libssl brings
// libcrypto along.
static_assert(OPENSSL_VERSION_MAJOR == 3, "the soname below is OpenSSL 3's");
inline constexpr const char* kOpenSslLibraryFile = "libssl.so.3";

// The functions the secured connection and APOP's digest call of libssl and
// libcrypto. OpenSSL is opened when a run first secures a connection or signs
// in with APOP, so that the others (a plain login) never load it. A function
// OpenSSL's headers give only as a macro is called by what the macro stands
// for (SSL_CTX_set_mode by SSL_CTX_ctrl).
struct OpenSslLibrary {
    decltype(&::TLS_client_method) TLS_client_method = nullptr;
    decltype(&::SSL_CTX_new) SSL_CTX_new = nullptr;
    decltype(&::SSL_CTX_free) SSL_CTX_free = nullptr;
    decltype(&::SSL_CTX_ctrl) SSL_CTX_ctrl = nullptr;
    decltype(&::SSL_CTX_set_default_verify_paths) SSL_CTX_set_default_verify_paths = nullptr;
    decltype(&::SSL_CTX_set_verify) SSL_CTX_set_verify = nullptr;
    decltype(&::SSL_new) SSL_new = nullptr;
    decltype(&::SSL_free) SSL_free = nullptr;
    decltype(&::SSL_set_bio) SSL_set_bio = nullptr;
    decltype(&::SSL_get0_param) SSL_get0_param = nullptr;
    decltype(&::SSL_set_hostflags) SSL_set_hostflags = nullptr;
    decltype(&::SSL_ctrl) SSL_ctrl = nullptr;
    decltype(&::SSL_set1_host) SSL_set1_host = nullptr;
    decltype(&::SSL_connect) SSL_connect = nullptr;
    decltype(&::SSL_get_error) SSL_get_error = nullptr;
    decltype(&::SSL_get_verify_result) SSL_get_verify_result = nullptr;
    decltype(&::SSL_get_current_cipher) SSL_get_current_cipher = nullptr;
    decltype(&::SSL_CIPHER_get_name) SSL_CIPHER_get_name = nullptr;
    decltype(&::SSL_get_version) SSL_get_version = nullptr;
    decltype(&::SSL_read_ex) SSL_read_ex = nullptr;
    decltype(&::SSL_write_ex) SSL_write_ex = nullptr;
    decltype(&::SSL_shutdown) SSL_shutdown = nullptr;
    decltype(&::BIO_get_data) BIO_get_data = nullptr;
    decltype(&::BIO_set_data) BIO_set_data = nullptr;
    decltype(&::BIO_set_init) BIO_set_init = nullptr;
    decltype(&::BIO_set_flags) BIO_set_flags = nullptr;
    decltype(&::BIO_clear_flags) BIO_clear_flags = nullptr;
    decltype(&::BIO_get_new_index) BIO_get_new_index = nullptr;
    decltype(&::BIO_meth_new) BIO_meth_new = nullptr;
    decltype(&::BIO_meth_set_write) BIO_meth_set_write = nullptr;
    decltype(&::BIO_meth_set_read) BIO_meth_set_read = nullptr;
    decltype(&::BIO_meth_set_ctrl) BIO_meth_set_ctrl = nullptr;
    decltype(&::BIO_meth_set_create) BIO_meth_set_create = nullptr;
    decltype(&::BIO_new) BIO_new = nullptr;
    decltype(&::X509_VERIFY_PARAM_set1_ip_asc) X509_VERIFY_PARAM_set1_ip_asc = nullptr;
    decltype(&::ERR_clear_error) ERR_clear_error = nullptr;
    decltype(&::ERR_peek_error) ERR_peek_error = nullptr;
    decltype(&::EVP_Digest) EVP_Digest = nullptr;
    decltype(&::EVP_md5) EVP_md5 = nullptr;
};

// OpenSSL, opened and bound on the first call and kept for the process. Null
// when it cannot be loaded (then never tried again): a secured connection
// or APOP then fails and says so.
const OpenSslLibrary* openSslLibrary();

}  // namespace postvane
