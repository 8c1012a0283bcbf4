#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace postvane::test {

// A throw-away public key infrastructure made with the openssl command in a
// temporary directory: a test authority, a second authority nobody trusts,
// and server certificates signed by the test authority.
class TlsTestCertificates {
public:
    // Makes every file; ok() is false (with error()) when openssl failed.
    TlsTestCertificates();

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // The test authority's certificate: the trust file a client is given.
    std::string authorityFile() const { return dir_.file("ca.pem"); }
    // An authority that signed none of the server certificates.
    std::string strangerAuthorityFile() const { return dir_.file("stranger.pem"); }
    // An empty directory, for SSL_CERT_DIR, so that only the trust file counts.
    std::string emptyDirectory() const { return dir_.file("empty"); }

    // For "localhost", 127.0.0.1 and ::1, valid now.
    std::string serverCertificate() const { return dir_.file("server.pem"); }
    // For the same names, valid only on 1 and 2 January 2020.
    std::string expiredCertificate() const { return dir_.file("expired.pem"); }
    // The key of both server certificates.
    std::string serverKey() const { return dir_.file("server.key"); }

private:
    bool make();
    bool run(const std::vector<std::string>& arguments);

    TempDir dir_;
    std::string error_;
};

// Points OpenSSL's default trust paths at `authorityFile` alone for the rest
// of the process (SSL_CERT_FILE, and SSL_CERT_DIR at an empty directory).
void trustOnly(const std::string& authorityFile, const std::string& emptyDirectory);

}  // namespace postvane::test
