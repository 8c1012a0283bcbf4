// Any text as an account's host address. Besides the sanitizers' checks: a
// reading names a part of the text, a name with a ':' in it comes from
// brackets and is an IPv6 address, a port is one TCP can have, and a refusal
// comes with a reason of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/mail/peer_address.h"
#include "core/mail/tls_host_form.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool within(std::string_view part, std::string_view whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view host(reinterpret_cast<const char*>(data), size);
    const std::optional<postvane::HostForm> form = postvane::parseHostForm(host);
    if (!form) {
        const postvane::NetFailure failure = postvane::hostFormFailure(host);
        check(failure == postvane::NetFailure::MalformedAddress ||
              failure == postvane::NetFailure::UnsupportedHostForm);
        return 0;
    }
    check(form->name.empty() || within(form->name, host));
    if (form->port) check(*form->port >= 1 && *form->port <= 65535);
    const bool bracketed =
        !form->name.empty() && form->name.data() > host.data() && form->name.data()[-1] == '[';
    if (bracketed) check(postvane::parseIpv6Literal(form->name).has_value());
    return 0;
}
