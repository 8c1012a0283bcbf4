// Any bytes as what a browser sends the loopback listener. Besides the
// sanitizers' checks: a complete request names a path, within the limit;
// what the bytes decide stays decided when more bytes follow (the listener
// reads a request in pieces); and the form encoding reads back what it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/oauth/form_encoding.h"
#include "core/oauth/redirect_request.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using postvane::RequestRead;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const postvane::RedirectRequest request = postvane::parseRedirectRequest(bytes);
    if (request.read == RequestRead::Complete) {
        check(request.path.starts_with('/'));
        check(request.path.find_first_of(" \r\n?") == std::string::npos);
    }
    if (request.read == RequestRead::TooLarge) {
        check(size >= postvane::kMaxRedirectRequestBytes);
    }
    if (request.read != RequestRead::Incomplete) {
        const postvane::RedirectRequest longer =
            postvane::parseRedirectRequest(std::string(bytes) + "\r\n\r\nGET / HTTP/1.1\r\n\r\n");
        check(longer.read == request.read || request.read == RequestRead::TooLarge);
        check(longer.path == request.path);
    }
    check(postvane::formDecoded(postvane::formEncoded(bytes)) == bytes);
    return 0;
}
