#include "core/session/operation_frame.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "core/session/operation_display.h"

namespace postvane {
namespace {

// Installs the display's event pump as the idle routine of the context's
// waits for as long as it lives. Waits outside an operation call no idle
// routine.
class BlockingHook {
public:
    BlockingHook(OperationHost& host, RunContext& context) : context_(context) {
        context_.setIdleRoutine([&host] { host.processPendingEvents(); });
    }
    ~BlockingHook() { context_.setIdleRoutine({}); }
    BlockingHook(const BlockingHook&) = delete;
    BlockingHook& operator=(const BlockingHook&) = delete;

private:
    RunContext& context_;
};

}  // namespace

bool runFramed(OperationHost& host, RunContext& context, OperationHost::Worker worker) {
    context.setCancelRequested(false);
    BlockingHook hook(host, context);
    return host.runOperation(std::move(worker),
                             [&host, &context] { return askToCancel(host, context); });
}

ProgressSink progressSinkFor(OperationHost& host) {
    ProgressSink sink;
    sink.notify = [&host](ProgressSink& event) { showProgress(host, event); };
    return sink;
}

LoginOutcome logIn(Pop3Client& client, const Account& account, const Settings& settings,
                   ProgressSink& sink) {
    // The one place a secret is taken for a sign-in.
    const std::string_view secret = account.password;
    const SignInRequest request{account.userName, secret, account.signInMethod, settings.useApop};
    return client.connectAndLogin(account.host, request, sink);
}

bool pipelinesCommands(const Pop3Client& client) {
    if (!client.capabilities().pipelining) return false;
    const char* setting = std::getenv(kPipeliningVariable);
    return setting == nullptr || std::string_view(setting) != "0";
}

std::int32_t clampToInt32(long value) {
    return static_cast<std::int32_t>(std::clamp<long>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace postvane
