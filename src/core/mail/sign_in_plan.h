#pragma once

#include <string>
#include <vector>

#include "core/settings/sign_in_method.h"

namespace postvane {

// The SASL mechanisms among those the client speaks that the server listed
// (CAPA's SASL line).
struct SaslOffer {
    bool plain = false;
    bool xoauth2 = false;
    bool oauthbearer = false;
};

// Which of the client's mechanisms are among `listed` (the names of CAPA's
// SASL line, compared without regard to case).
SaslOffer saslOfferFrom(const std::vector<std::string>& listed);

// The login command a sign-in sends first.
enum class LoginCommand {
    UserPass,         // USER, then PASS
    Apop,             // APOP with the greeting's time-stamp
    AuthPlain,        // AUTH PLAIN
    AuthXoauth2,      // AUTH XOAUTH2
    AuthOauthbearer,  // AUTH OAUTHBEARER
    NotOffered,       // none: the server does not offer the chosen method
};

// What the connection offers a sign-in.
struct SignInContext {
    bool useApop = false;       // the preferences' APOP option
    bool hasTimestamp = false;  // the greeting carries an APOP time-stamp
    bool secured = false;       // TLS from the first byte, or after STLS
    SaslOffer offered;
};

// The command `method` signs in with. Automatic is what the program always
// did (APOP when the option is on and the greeting has a time-stamp, else
// USER/PASS) unless the connection is secured and the server lists PLAIN;
// it never sends a password in the clear where that did not. An explicit
// method is used as chosen or not at all: APOP without a time-stamp, or a
// SASL mechanism the server did not list, is NotOffered rather than a
// password sent some other way.
LoginCommand chooseLoginCommand(SignInMethod method, const SignInContext& context);

}  // namespace postvane
