#include "core/session/session_warnings.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/text_table.h"

namespace postvane {
namespace {

// The box of a failed login says what the user can do about it: nothing
// about the password when it was never refused or never sent, and no "try
// again later" for a fault that the server calls lasting (RFC 3206).
TEST(LoginFailureMessage, SaysWhatTheUserCanDoForEachRefusal) {
    decipherTextTable();
    struct Case {
        LoginRefusal refusal;
        NetFailure failure;
        bool blamesTheCredentials;
        bool saysTryLater;
    };
    const Case cases[] = {
        {LoginRefusal::Credentials, NetFailure::None, true, false},
        {LoginRefusal::TryLater, NetFailure::None, false, true},
        {LoginRefusal::ServerFault, NetFailure::None, false, false},
        {LoginRefusal::BrokeBeforeSignIn, NetFailure::ReplyTooLong, false, true},
        {LoginRefusal::BrokeBeforeSignIn, NetFailure::PeerClosed, false, true},
    };
    for (const Case& c : cases) {
        const std::string message =
            loginFailureMessage(LoginOutcome(LoginResult::LoginFailed, c.failure, c.refusal));
        SCOPED_TRACE(message);
        EXPECT_EQ(message.find("check the user name") != std::string::npos, c.blamesTheCredentials);
        EXPECT_EQ(message.find("try again later") != std::string::npos, c.saysTryLater);
        if (c.failure != NetFailure::None) {
            EXPECT_NE(message.find(netFailureText(c.failure)), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace postvane
