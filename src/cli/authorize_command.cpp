/*
 * Signs an OAuth account in and stores the grant, reporting each outcome as an exit status. The
 * account's settings are checked first, then the sign-in runs by the device flow or in a browser
 * over one shared HTTP transport. Only a reply that carries a grant goes on to be kept, and
 * success is announced after that.
 */
#include "cli/authorize_command.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/message_table.h"
#include "core/desktop/browser_command.h"
#include "core/desktop/obtained_secret.h"
#include "core/oauth/authorization.h"
#include "core/oauth/oauth_texts.h"
#include "core/oauth/token_requests.h"

// POSIX leaves it to the program to declare this; it hands the browser the same environment as
// this process.
extern char** environ;

namespace postvane {
namespace {

constexpr std::string_view kProgramName = "postvane";

// Returns the status it was given, so a caller can report and leave in one statement. The text may
// come from a server, so it is made safe for the terminal here.
ExitStatus fail(std::ostream& err, ExitStatus status, std::string_view text) {
    err << kProgramName << ": " << terminalSafeText(text) << '\n' << std::flush;
    return status;
}

// The exit status of a sign-in that got no grant.
ExitStatus statusOf(TokenError error) {
    // Errors not named here, now or added later, count as a refused login.
    switch (error) {
        case TokenError::Cancelled:
            return ExitStatus::Interrupted;
        case TokenError::NotReached:
            return ExitStatus::ServerUnreachable;
        default:
            return ExitStatus::LoginRefused;
    }
}

// The browser $BROWSER names, started on `address` without a shell and not
// waited for: it must not hold the wait that its own request ends. `started`
// gets its process id.
std::string startBrowser(const std::string& commandTemplate, std::string_view address,
                         pid_t& started) {
    // `arguments` owns the strings that argv points into, so it must live until the spawn call has
    // returned.
    const std::vector<std::string> arguments = browserArguments(commandTemplate, address);
    if (arguments.empty()) return "no browser command";
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // posix_spawnp returns the error number itself and does not set errno. An empty string tells
    // the caller that the browser was started.
    const int error = posix_spawnp(&started, argv[0], nullptr, nullptr, argv.data(), environ);
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

void showDeviceCode(std::ostream& out, const DeviceAuthorization& authorization) {
    // The complete address is optional. When the server sends one it is shown first, with the
    // plain address and the code still given after it.
    if (authorization.verificationUriComplete.empty()) {
        out << oauthText(OAuthText::DevicePrompt, {terminalSafeText(authorization.verificationUri),
                                                   terminalSafeText(authorization.userCode)});
    } else {
        out << oauthText(OAuthText::DevicePromptComplete,
                         {terminalSafeText(authorization.verificationUriComplete),
                          terminalSafeText(authorization.verificationUri),
                          terminalSafeText(authorization.userCode)});
    }
    // Flushed because the user must see the code while the polling waits for it to be entered.
    out << '\n' << std::flush;
}

// The sign-in itself, by the device flow or, without one, in the browser.
std::optional<TokenReply> signIn(NetContext& context, const OAuthClient& client,
                                 const Account& account, const HttpTransport& transport,
                                 std::ostream& out) {
    // A device endpoint takes precedence, even when $BROWSER is set.
    if (!client.endpoints.device.empty()) {
        return authorizeOnDevice(
            client, transport,
            [&out](const DeviceAuthorization& authorization) {
                showDeviceCode(out, authorization);
            },
            runPollingClock(context));
    }
    const char* browser = std::getenv("BROWSER");
    // An empty optional means that no sign-in could be tried at all, unlike a reply without a
    // grant, which is a sign-in that failed. runAuthorize reports the two differently.
    if (browser == nullptr || *browser == '\0') return std::nullopt;
    const std::string commandTemplate = browserCommandTemplate(std::string(browser));
    out << oauthText(OAuthText::BrowserPrompt, {timeLimitText(kRedirectTimeLimit)}) << '\n'
        << std::flush;
    // The -1 stays when no browser command is run, and the test below then skips waitpid, which
    // would take -1 to mean any child process.
    pid_t started = -1;
    TokenReply reply = authorizeInBrowser(
        context, client, account.userName,
        [&](std::string_view address) { return startBrowser(commandTemplate, address, started); },
        transport);
    // A browser that is done by now is reaped; one that stays open is not ours to end.
    if (started > 0) waitpid(started, nullptr, WNOHANG);
    return reply;
}

}  // namespace

ExitStatus runAuthorize(NetContext& context, const Account& account, std::ostream& out,
                        std::ostream& err, std::ostream* progress) {
    if (account.secret.source != SecretSource::OAuth) {
        return fail(err, ExitStatus::SettingsProblem, oauthText(OAuthText::NotOAuthAccount));
    }
    if (std::string problem = oauthSettingsProblem(account.oauth); !problem.empty()) {
        return fail(err, ExitStatus::SettingsProblem, problem);
    }
    const HttpTransport transport =
        notingTransport(curlTransport(context), [progress](std::string_view text) {
            // `progress` may be null, and the notes on token requests are then dropped.
            if (progress != nullptr) {
                *progress << oauthText(OAuthText::TokenRequestLine, {text}) << '\n' << std::flush;
            }
        });
    const std::optional<TokenReply> reply =
        signIn(context, clientOf(account.oauth), account, transport, out);
    if (!reply)
        return fail(err, ExitStatus::SettingsProblem, oauthText(OAuthText::NoWayToAuthorize));
    // Must come before the grant is dereferenced below; a reply without one carries the error and
    // its text instead.
    if (!reply->grant) return fail(err, statusOf(reply->error), reply->failure);
    const Attempt kept = keepAuthorization(context, account, *reply->grant);
    if (!kept.succeeded()) return fail(err, ExitStatus::SecretUnavailable, kept.reason());
    out << oauthText(OAuthText::Authorized) << '\n';
    // The grant is already kept at this point, so a failure status here means only that the output
    // could not be written.
    return out ? ExitStatus::Success : ExitStatus::ServerFailed;
}

}  // namespace postvane
