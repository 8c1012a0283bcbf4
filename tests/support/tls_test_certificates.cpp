#include "support/tls_test_certificates.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace postvane::test {
namespace {

constexpr const char* kOpenssl = "openssl";
constexpr const char* kValidDays = "2";

// Every key is a P-256 key: quick to make.
const std::vector<std::string> kNewKey = {"-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes"};

std::vector<std::string> joined(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace

TlsTestCertificates::TlsTestCertificates() {
    if (!make() && error_.empty()) error_ = "openssl failed";
}

bool TlsTestCertificates::run(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = joined({kOpenssl}, arguments);
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string output = dir_.file("openssl.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.path().c_str());
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, kOpenssl, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        error_ = "openssl " + arguments.front() + " failed:\n" + readFileBytes(output);
        return false;
    }
    return true;
}

bool TlsTestCertificates::make() {
    std::filesystem::create_directories(dir_.path() / "empty");
    writeFileBytes(dir_.file("server.ext"),
                   "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n"
                   "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    // `openssl ca` is the one command that takes arbitrary validity dates.
    std::string dir = dir_.path().string();
    writeFileBytes(dir_.file("ca.cnf"),
                   "[ca]\ndefault_ca = test\n[test]\ndatabase = " + dir +
                       "/index.txt\nnew_certs_dir = " + dir + "\ncertificate = " + dir +
                       "/ca.pem\nprivate_key = " + dir + "/ca.key\nserial = " + dir +
                       "/serial\ndefault_md = sha256\npolicy = any\n"
                       "[any]\ncommonName = supplied\n");
    writeFileBytes(dir_.file("index.txt"), "");
    writeFileBytes(dir_.file("serial"), "10\n");
    return run(joined({"req", "-x509", "-keyout", "ca.key", "-out", "ca.pem", "-subj",
                       "/CN=Postvane Test Authority", "-days", kValidDays},
                      kNewKey)) &&
           run(joined({"req", "-x509", "-keyout", "stranger.key", "-out", "stranger.pem", "-subj",
                       "/CN=Postvane Stranger Authority", "-days", kValidDays},
                      kNewKey)) &&
           run(joined({"req", "-new", "-keyout", "server.key", "-out", "server.csr", "-subj",
                       "/CN=localhost"},
                      kNewKey)) &&
           run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-set_serial", "2", "-days", kValidDays, "-extfile", "server.ext", "-out",
                "server.pem"}) &&
           run({"ca", "-config", "ca.cnf", "-batch", "-notext", "-startdate", "20200101000000Z",
                "-enddate", "20200102000000Z", "-extfile", "server.ext", "-in", "server.csr",
                "-out", "expired.pem"});
}

void trustOnly(const std::string& authorityFile, const std::string& emptyDirectory) {
    ::setenv("SSL_CERT_FILE", authorityFile.c_str(), 1);
    ::setenv("SSL_CERT_DIR", emptyDirectory.c_str(), 1);
}

}  // namespace postvane::test
