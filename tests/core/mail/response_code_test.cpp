/*
 * Checks how a refused login's reply line becomes a response code, then a refusal, and which part
 * of its text is kept for the user. One table drives responseCode and passes its result on to
 * refusalFor; a separate test covers serverReason, which works on the raw line.
 */
#include "core/mail/response_code.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {
namespace {

struct CodeCase {
    const char* line;
    ResponseCode code;
    LoginRefusal refusal;
};

// Codes match in either case, and a slash may add a sub-code: "sys/temp/quota" counts as SysTemp,
// while "IN-USEFUL" has no slash after IN-USE and counts as none.
constexpr CodeCase kCodeCases[] = {
    {"-ERR [IN-USE] Mailbox is locked by another session\r\n", ResponseCode::InUse,
     LoginRefusal::TryLater},
    {"-ERR [LOGIN-DELAY] Wait 5 minutes between logins\r\n", ResponseCode::LoginDelay,
     LoginRefusal::TryLater},
    {"-ERR [SYS/TEMP] Try again later\r\n", ResponseCode::SysTemp, LoginRefusal::TryLater},
    {"-ERR [sys/temp/quota] lower case and a sub-code\r\n", ResponseCode::SysTemp,
     LoginRefusal::TryLater},
    {"-ERR [SYS/PERM] Mailbox is broken\r\n", ResponseCode::SysPerm, LoginRefusal::ServerFault},
    {"-ERR [AUTH] Authentication failed.\r\n", ResponseCode::Auth, LoginRefusal::Credentials},
    {"-ERR Authentication failed.\r\n", ResponseCode::None, LoginRefusal::Credentials},
    // Unknown codes count as none; a code must follow the status word.
    {"-ERR [XYZZY] something\r\n", ResponseCode::None, LoginRefusal::Credentials},
    {"-ERR [IN-USEFUL] not a sub-code\r\n", ResponseCode::None, LoginRefusal::Credentials},
    {"-ERR no code [IN-USE] later in the text\r\n", ResponseCode::None, LoginRefusal::Credentials},
    {"-ERR [IN-USE without its bracket\r\n", ResponseCode::None, LoginRefusal::Credentials},
    {"-ERR\r\n", ResponseCode::None, LoginRefusal::Credentials},
};

TEST(ResponseCode, OnlyAuthOrNoCodeMeansTheCredentials) {
    for (const CodeCase& c : kCodeCases) {
        EXPECT_EQ(responseCode(c.line), c.code) << c.line;
        // Passes on the parsed code, not c.code, so the whole chain from line to refusal is
        // tested.
        EXPECT_EQ(refusalFor(responseCode(c.line)), c.refusal) << c.line;
    }
}

TEST(ResponseCode, ServerReasonIsTheTextAfterTheStatusWordPrintableAndBounded) {
    EXPECT_EQ(serverReason("-ERR [IN-USE] Mailbox locked  \r\n"), "[IN-USE] Mailbox locked");
    EXPECT_EQ(serverReason("-ERR\r\n"), "");
    // Only the ESC byte is dropped; the rest stays as ordinary text.
    EXPECT_EQ(serverReason("-ERR bad\x1b[31m red\r\n"), "bad[31m red");
    EXPECT_EQ(serverReason("-ERR " + std::string(1000, 'x') + "\r\n").size(), kMaxServerReason);
}

}  // namespace
}  // namespace postvane
