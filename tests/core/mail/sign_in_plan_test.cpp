/*
 * Checks the choice of login command as a pure decision, with no connection involved. A table
 * gives chooseLoginCommand a method and a context and names the expected command; a second test
 * covers saslOfferFrom, which builds the offer part of that context from the mechanism names a
 * server lists.
 */
#include "core/mail/sign_in_plan.h"

#include <gtest/gtest.h>

namespace postvane {
namespace {

// The flags stand in the order plain, xoauth2, oauthbearer.
constexpr SaslOffer kNone{};
constexpr SaslOffer kPlain{true, false, false};
constexpr SaslOffer kXoauth2{false, true, false};
constexpr SaslOffer kAll{true, true, true};

struct PlanCase {
    SignInMethod method;
    SignInContext context;  // useApop, hasTimestamp, secured, offered
    LoginCommand command;
};

// With everything available on a secured line, Automatic prefers AUTH PLAIN even to a requested
// APOP. Explicit methods ignore useApop and secured: SaslPlain goes ahead on an unsecured line if
// offered. OAuth2 takes OAUTHBEARER before XOAUTH2.
constexpr PlanCase kPlanCases[] = {
    // Automatic is the old choice unless PLAIN is offered on a secured line.
    {SignInMethod::Automatic, {false, true, false, kNone}, LoginCommand::UserPass},
    {SignInMethod::Automatic, {true, true, false, kNone}, LoginCommand::Apop},
    {SignInMethod::Automatic, {true, false, false, kNone}, LoginCommand::UserPass},
    {SignInMethod::Automatic, {false, false, false, kAll}, LoginCommand::UserPass},
    {SignInMethod::Automatic, {true, true, false, kAll}, LoginCommand::Apop},
    {SignInMethod::Automatic, {false, false, true, kXoauth2}, LoginCommand::UserPass},
    {SignInMethod::Automatic, {false, false, true, kPlain}, LoginCommand::AuthPlain},
    {SignInMethod::Automatic, {true, true, true, kAll}, LoginCommand::AuthPlain},
    // An explicit method as chosen or not at all.
    {SignInMethod::UserPass, {true, true, true, kAll}, LoginCommand::UserPass},
    {SignInMethod::Apop, {false, true, false, kNone}, LoginCommand::Apop},
    {SignInMethod::Apop, {true, false, false, kNone}, LoginCommand::NotOffered},
    {SignInMethod::SaslPlain, {false, false, false, kPlain}, LoginCommand::AuthPlain},
    {SignInMethod::SaslPlain, {false, false, true, kXoauth2}, LoginCommand::NotOffered},
    {SignInMethod::OAuth2, {false, false, true, kAll}, LoginCommand::AuthOauthbearer},
    {SignInMethod::OAuth2, {false, false, true, kXoauth2}, LoginCommand::AuthXoauth2},
    {SignInMethod::OAuth2, {false, false, true, kPlain}, LoginCommand::NotOffered},
};

TEST(SignInPlan, EachMethodInEachContext) {
    // Counts from zero, to find the failing entry in the table.
    int row = 0;
    for (const PlanCase& c : kPlanCases) {
        EXPECT_EQ(chooseLoginCommand(c.method, c.context), c.command) << "row " << row;
        ++row;
    }
}

TEST(SignInPlan, TheOfferIsReadFromTheListedNamesWithoutRegardToCase) {
    // Names must match whole: "XOAUTH" does not count as XOAUTH2, and the unknown "login" is
    // passed over.
    const SaslOffer offer = saslOfferFrom({"login", "Plain", "XOAUTH", "OAUTHBEARER"});
    EXPECT_TRUE(offer.plain);
    EXPECT_FALSE(offer.xoauth2);  // XOAUTH is another mechanism
    EXPECT_TRUE(offer.oauthbearer);
    const SaslOffer none = saslOfferFrom({});
    EXPECT_FALSE(none.plain || none.xoauth2 || none.oauthbearer);
}

}  // namespace
}  // namespace postvane
