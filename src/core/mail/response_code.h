#pragma once

#include <string>
#include <string_view>

namespace postvane {

// The response code a server puts in brackets after "-ERR" (RFC 2449,
// RFC 3206), by what it means for a sign-in.
enum class ResponseCode {
    None,        // no code, or one the client does not know (RFC 2449 says to
                 // treat those as none)
    Auth,        // [AUTH]: the credentials were wrong
    InUse,       // [IN-USE]: another session holds the mailbox
    LoginDelay,  // [LOGIN-DELAY]: signed in again too soon
    SysTemp,     // [SYS/TEMP]: a passing problem on the server
    SysPerm,     // [SYS/PERM]: a lasting problem on the server
};

// The code of a status line such as "-ERR [IN-USE] locked": the bracket
// must follow the status word after one space. Codes compare without regard
// to case; a sub-code ("SYS/TEMP/QUOTA") counts as its parent.
ResponseCode responseCode(std::string_view statusLine);

// Why a server refused a sign-in, as the user must hear it.
enum class LoginRefusal {
    Credentials,  // the user name, password or token (no code, or [AUTH])
    TryLater,     // [IN-USE], [LOGIN-DELAY], [SYS/TEMP]: nothing wrong with them
    ServerFault,  // [SYS/PERM]: the server cannot sign anyone in
    NotOffered,   // the account's sign-in method is not one the server offers;
                  // nothing secret was sent
    // Nothing was refused: the greeting or the CAPA answer broke (cut, too
    // long, out of time) before any sign-in command was sent.
    BrokeBeforeSignIn,
};

LoginRefusal refusalFor(ResponseCode code);

// Longest server text kept to show the user.
inline constexpr std::size_t kMaxServerReason = 200;

// What the server said after its status word, blanks and line end trimmed,
// bytes outside printable ASCII dropped, at most kMaxServerReason bytes:
// "[IN-USE] Mailbox is locked" from "-ERR [IN-USE] Mailbox is locked\r\n".
std::string serverReason(std::string_view statusLine);

}  // namespace postvane
