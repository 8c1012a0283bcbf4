#include "core/session/operation_frame.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "core/mail/wait_control.h"
#include "core/session/operations.h"
#include "core/text/text_table.h"

namespace postvane {
namespace {

// Installs the display's event pump as the idle routine of the network waits
// for as long as it lives. Waits outside an operation call no idle routine.
class BlockingHook {
public:
    explicit BlockingHook(OperationHost& host) {
        setIdleRoutine([&host] { host.processPendingEvents(); });
    }
    ~BlockingHook() { setIdleRoutine({}); }
    BlockingHook(const BlockingHook&) = delete;
    BlockingHook& operator=(const BlockingHook&) = delete;
};

}  // namespace

bool runFramed(OperationHost& host, OperationHost::Worker worker) {
    setCancelRequested(false);
    BlockingHook hook(host);
    return host.runOperation(std::move(worker), [&host] { return askToCancel(host); });
}

ProgressSink progressSinkFor(OperationHost& host) {
    ProgressSink sink;
    sink.notify = [&host](ProgressSink& event) { showProgress(host, event); };
    return sink;
}

LoginOutcome logInShowingFailure(OperationHost& host, Pop3Client& client, const Account& account,
                                 const Settings& settings, ProgressSink& sink) {
    const LoginOutcome login = client.connectAndLogin(account.host, account.userName,
                                                      account.password, settings.useApop, sink);
    if (login.result != LoginResult::LoggedIn) {
        const Text message =
            login.result == LoginResult::ConnectFailed ? Text::ConnectFailed : Text::LoginFailed;
        host.showInformation(connectionFailureMessage(message, login.failure),
                             textEntry(Text::Title));
    }
    return login;
}

bool pipelinesCommands(const Pop3Client& client) {
    if (!client.capabilities().pipelining) return false;
    const char* setting = std::getenv(kPipeliningVariable);
    return setting == nullptr || std::string_view(setting) != "0";
}

ObtainedSecret obtainSecretShowingFailure(OperationHost& host, const Account& account,
                                          const SecretSettings& secretSettings) {
    ObtainedSecret secret = obtainAccountSecret(account, secretSettings);
    if (!secret.secret && !secret.cancelled) {
        host.showInformation(secretFailureMessage(secret.failure), textEntry(Text::Title));
    }
    return secret;
}

std::int32_t clampToInt32(long value) {
    return static_cast<std::int32_t>(std::clamp<long>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace postvane
