/*
 * Turns the server's mechanism names into flags and picks one login command from those flags, the
 * chosen method and the connection's state.
 */
#include "core/mail/sign_in_plan.h"

#include <string_view>

#include "core/mail/sasl_mechanisms.h"
#include "core/text/ascii_case.h"

namespace postvane {

SaslOffer saslOfferFrom(const std::vector<std::string>& listed) {
    SaslOffer offer;
    for (const std::string& name : listed) {
        // A flag once set stays set, so duplicate or unknown names change nothing.
        offer.plain = offer.plain || equalsIgnoringAsciiCase(name, kSaslPlain);
        offer.xoauth2 = offer.xoauth2 || equalsIgnoringAsciiCase(name, kSaslXoauth2);
        offer.oauthbearer = offer.oauthbearer || equalsIgnoringAsciiCase(name, kSaslOauthbearer);
    }
    return offer;
}

LoginCommand chooseLoginCommand(SignInMethod method, const SignInContext& context) {
    switch (method) {
        case SignInMethod::UserPass:
            return LoginCommand::UserPass;
        case SignInMethod::Apop:
            return context.hasTimestamp ? LoginCommand::Apop : LoginCommand::NotOffered;
        case SignInMethod::SaslPlain:
            return context.offered.plain ? LoginCommand::AuthPlain : LoginCommand::NotOffered;
        case SignInMethod::OAuth2:
            // OAUTHBEARER wins when both are listed.
            if (context.offered.oauthbearer) return LoginCommand::AuthOauthbearer;
            return context.offered.xoauth2 ? LoginCommand::AuthXoauth2 : LoginCommand::NotOffered;
        case SignInMethod::Automatic:
            break;
    }
    // Automatic leaves the switch for here. Secured with PLAIN listed gives AuthPlain even if
    // `useApop` and `hasTimestamp` are both true; unsecured, the same flags give Apop.
    if (context.secured && context.offered.plain) return LoginCommand::AuthPlain;
    return context.useApop && context.hasTimestamp ? LoginCommand::Apop : LoginCommand::UserPass;
}

}  // namespace postvane
