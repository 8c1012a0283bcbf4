#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/mail/progress_sink.h"
#include "core/mail/socket_layer.h"
#include "core/mail/wait_control.h"

namespace postvane {

// The oldest protocol a secured connection accepts.
inline constexpr std::string_view kMinimumTlsProtocol = "TLSv1.2";

// What a handshake settled on, as OpenSSL names them ("TLSv1.3",
// "TLS_AES_256_GCM_SHA384").
struct TlsParameters {
    std::string protocol;
    std::string cipher;
};

// "<protocol>, <cipher>": the text of the Secured progress event.
std::string tlsParametersText(const TlsParameters& parameters);

// Runs a TLS client handshake on the connected `socket` inside the usual wait
// loop (idle routine, cancel check, short polls, the inactivity limit). The
// server's certificate must chain to the system's trust store (OpenSSL's
// default paths, so SSL_CERT_FILE and SSL_CERT_DIR apply) and name `hostName`
// (a dotted IPv4 address is checked against the certificate's IP addresses
// and is not sent as SNI; any other name is sent as SNI and checked as a DNS
// name); TLS 1.2 or newer. On success every later recvWhenReady,
// sendWhenReady and readUntil on `socket` goes through the secured channel
// until closeSocket, and Secured is reported with tlsParametersText. On
// failure returns false with lastNetFailure() saying why (a Certificate...
// value for a refused certificate, TlsVersionTooOld for a server that offers
// only TLS 1.0 or 1.1, TlsHandshakeFailed, Cancelled, TimedOut, ReplyTimedOut,
// SocketError); the socket is left open, unsecured, for its holder to close.
bool startTls(SocketHandle socket, std::string_view hostName, ProgressSink& sink);

// True when `socket` carries a secured channel made by startTls.
bool tlsActive(SocketHandle socket);

// The protocol and cipher of the secured channel on `socket`, or
// std::nullopt when there is none.
std::optional<TlsParameters> tlsParameters(SocketHandle socket);

// The failure to report for a certificate verification result (an X509_V_
// code); None for X509_V_OK.
NetFailure netFailureForVerifyResult(long verifyResult);

// Socket layer hooks. For a socket with a secured channel, one wait-loop read
// (`peek` leaves the bytes for the next read) or write of at most `size`
// bytes through it, with the results of recvWhenReady and sendWhenReady;
// std::nullopt when the socket has no secured channel.
std::optional<ssize_t> tlsReceive(SocketHandle socket, char* buffer, std::size_t size, bool peek);
std::optional<ssize_t> tlsSend(SocketHandle socket, const char* data, std::size_t length);

// Ends the secured channel of `socket`, if any: with `notifyPeer` a
// close_notify is offered without waiting (unless the channel already
// failed); the socket itself stays open.
void endTls(SocketHandle socket, bool notifyPeer);

}  // namespace postvane
