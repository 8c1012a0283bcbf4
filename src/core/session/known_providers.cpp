/*
 * Recognizes host texts that name a well-known mail provider and returns the address and sign-in
 * to use instead. adviceForHost parses the text, normalizes the host name and looks it up in a
 * constant table, whose first matching entry decides.
 */
#include "core/session/known_providers.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

#include "core/mail/tls_host_form.h"

namespace postvane {
namespace {

// The names must be in lower case, because the lookup compares them exactly with a lowered name.
// The first one must be the host of secureAddress, since adviceForHost takes it as the sign that
// no advice is needed.
struct KnownProvider {
    ProviderAdvice advice;
    // The POP3 server's name first, then the mail domains a user may type.
    std::initializer_list<std::string_view> names;
};

// Every one of them takes POP3 over TLS only (2026); Microsoft takes no
// password sign-in any more, the others take an app password.
const KnownProvider kKnownProviders[] = {
    {{"Gmail", "pop3s://pop.gmail.com:995", SignInMethod::Automatic},
     {"pop.gmail.com", "gmail.com", "googlemail.com", "pop.googlemail.com"}},
    {{"Microsoft", "pop3s://outlook.office365.com:995", SignInMethod::OAuth2},
     {"outlook.office365.com", "outlook.com", "hotmail.com", "live.com", "office365.com",
      "pop-mail.outlook.com", "pop3.live.com"}},
    {{"Yahoo", "pop3s://pop.mail.yahoo.com:995", SignInMethod::Automatic},
     {"pop.mail.yahoo.com", "yahoo.com", "mail.yahoo.com"}},
    {{"GMX", "pop3s://pop.gmx.net:995", SignInMethod::Automatic},
     {"pop.gmx.net", "gmx.net", "gmx.de"}},
    {{"GMX", "pop3s://pop.gmx.com:995", SignInMethod::Automatic}, {"pop.gmx.com", "gmx.com"}},
    {{"web.de", "pop3s://pop3.web.de:995", SignInMethod::Automatic},
     {"pop3.web.de", "pop.web.de", "web.de"}},
    {{"Fastmail", "pop3s://pop.fastmail.com:995", SignInMethod::Automatic},
     {"pop.fastmail.com", "fastmail.com", "fastmail.fm"}},
};

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::optional<ProviderAdvice> adviceForHost(std::string_view hostText) {
    const std::optional<HostForm> form = parseHostForm(hostText);
    if (!form) return std::nullopt;
    std::string name = lowerCase(form->name);
    // A fully qualified name may end in a dot: "Gmail.com." is looked up as "gmail.com".
    if (name.ends_with('.')) name.pop_back();
    for (const KnownProvider& known : kKnownProviders) {
        if (std::find(known.names.begin(), known.names.end(), name) == known.names.end()) continue;
        // All three must hold. A mail domain such as gmail.com gets the advice even with TLS, as
        // does the right server on a port other than 995; a port left out counts as the POP3S one.
        const bool secureAlready = form->security == ConnectionSecurity::Tls &&
                                   name == *known.names.begin() &&
                                   form->port.value_or(kPop3sPort) == kPop3sPort;
        if (secureAlready) return std::nullopt;
        return known.advice;
    }
    return std::nullopt;
}

}  // namespace postvane
