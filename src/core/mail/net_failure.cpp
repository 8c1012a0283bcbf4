/*
 * Turns a failure into its display text in two steps: a switch picks an OwnText identifier, and
 * ownText supplies the words for it. No wording is held here, so a new failure needs an
 * enumerator, a case in the switch, and an OwnText entry of its own or a shared one.
 */
#include "core/mail/net_failure.h"

#include "core/text/own_texts.h"

namespace postvane {

namespace {

OwnText failureText(NetFailure failure) {
    switch (failure) {
        case NetFailure::None:
            return OwnText::FailureNone;
        case NetFailure::Cancelled:
            return OwnText::FailureCancelled;
        // Both time-outs give the same text, so code that must tell a passed inactivity limit from
        // an overrun reply has to compare the enumerators, not the texts.
        case NetFailure::TimedOut:
        case NetFailure::ReplyTimedOut:
            return OwnText::FailureTimedOut;
        case NetFailure::NameNotFound:
            return OwnText::FailureNameNotFound;
        case NetFailure::ConnectionRefused:
            return OwnText::FailureConnectionRefused;
        case NetFailure::ConnectFailed:
            return OwnText::FailureConnectFailed;
        case NetFailure::PeerClosed:
            return OwnText::FailurePeerClosed;
        case NetFailure::ReplyTooLong:
            return OwnText::FailureReplyTooLong;
        case NetFailure::BadReply:
            return OwnText::FailureBadReply;
        case NetFailure::SocketError:
            return OwnText::FailureSocketError;
        case NetFailure::TlsHandshakeFailed:
            return OwnText::FailureTlsHandshake;
        case NetFailure::TlsVersionTooOld:
            return OwnText::FailureTlsVersionTooOld;
        case NetFailure::CertificateUntrusted:
            return OwnText::FailureCertificateUntrusted;
        case NetFailure::CertificateExpired:
            return OwnText::FailureCertificateExpired;
        case NetFailure::CertificateNotYetValid:
            return OwnText::FailureCertificateNotYetValid;
        case NetFailure::CertificateWrongHost:
            return OwnText::FailureCertificateWrongHost;
        case NetFailure::CertificateInvalid:
            return OwnText::FailureCertificateInvalid;
        case NetFailure::TlsError:
            return OwnText::FailureTlsError;
        case NetFailure::StartTlsRefused:
            return OwnText::FailureStartTlsRefused;
        case NetFailure::NoTlsLibrary:
            return OwnText::FailureNoTlsLibrary;
        case NetFailure::UnsupportedHostForm:
            return OwnText::FailureUnsupportedHostForm;
        case NetFailure::MalformedAddress:
            return OwnText::FailureMalformedAddress;
        case NetFailure::UnsendableCommand:
            return OwnText::FailureUnsendableCommand;
    }
    // Every enumerator returns above, so only a value outside the enumeration, such as one cast
    // from an integer, gets here. Leaving out a default case lets compilers that check enum
    // switches warn when a new enumerator has no case.
    return OwnText::FailureSocketError;
}

}  // namespace

const char* netFailureText(NetFailure failure) {
    return ownText(failureText(failure));
}

}  // namespace postvane
