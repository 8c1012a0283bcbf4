#pragma once

#include <cstddef>

namespace postvane {

// Every own text by its role, in the order of its table (own_text_table.cpp),
// which a build-time check holds to it. Grouped as the table is.
enum class OwnText : int {
    // Why a connection failed (netFailureText)
    FailureNone,
    FailureCancelled,
    FailureTimedOut,
    FailureNameNotFound,
    FailureConnectionRefused,
    FailureConnectFailed,
    FailurePeerClosed,
    FailureReplyTooLong,
    FailureBadReply,
    FailureSocketError,
    FailureTlsHandshake,
    FailureTlsVersionTooOld,
    FailureCertificateUntrusted,
    FailureCertificateExpired,
    FailureCertificateNotYetValid,
    FailureCertificateWrongHost,
    FailureCertificateInvalid,
    FailureTlsError,
    FailureStartTlsRefused,
    FailureUnsupportedHostForm,
    FailureMalformedAddress,
    FailureUnsendableCommand,
    // Why a login was refused, beside the original's LoginFailed
    LoginTryLater,
    LoginServerFault,
    SignInNotOffered,
    BrokeBeforeSignIn,
    // Removals, their undo and the deletion log
    UndoTitle,
    UndoFailed,
    NoDeletionLog,
    DeletionLogNotOpened,
    DeletionLogFailed,
    // How a session ended or what a listing left out
    DeletionsNotMade,
    DeletionDropped,
    ListLimitNote,
    DamagedStore,
    // The account's secret and what of the sign-in cannot be sent
    Unsendable,
    UnsendableUserName,
    UnsendableHost,
    UnsendableKeyringSecret,
    UnsendableCommandSecret,
    UnsendableStoredSecret,
    FixInAccountDialog,
    FixInKeyring,
    FixCommandOutput,
    FixStoredPassword,
    NoStoredPassword,
    SecretFailureBox,
    UnsendableSignInBox,
    // Not a text: how many there are.
    End,
};

inline constexpr std::size_t kOwnTextCount = static_cast<std::size_t>(OwnText::End);

}  // namespace postvane
