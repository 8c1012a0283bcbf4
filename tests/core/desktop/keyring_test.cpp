// The keyring against a real Secret Service. KeyringSession and
// LockedKeyring run under tests/support/keyring_session.sh (a private bus
// with GNOME Keyring on it, one session per test program run); NoKeyring
// runs without any bus; SilentKeyring on a private bus where the test itself
// is a Secret Service that never answers.

#include "core/desktop/keyring.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/run/run_context.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using namespace std::chrono_literals;

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// What `command` prints on standard output (run by the shell).
std::string outputOf(const std::string& command) {
    std::string output;
    // Only standard output comes through the pipe, so a caller who wants the error output as well
    // adds 2>&1 to the command.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        output += buffer.data();
    }
    pclose(pipe);
    return output;
}

// Stores `secret` the way a user does by hand.
void storeWithSecretTool(std::string_view host, std::string_view user, std::string_view secret) {
    // printf %s adds no line end, which would otherwise become part of the password. The secret
    // sits in single quotes and must not contain one; host and user are unquoted, so they must be
    // plain shell words. No account id is among the attributes, which the tests with ids rely on.
    const std::string command = "printf %s '" + std::string(secret) +
                                "' | secret-tool store --label=test service pop3 host " +
                                std::string(host) + " user " + std::string(user);
    // A failed ASSERT in a helper returns from the helper alone; the test that called it goes on.
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

class KeyringSession : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running at all, so without the variable
        // nothing is stored in whatever keyring the user's own bus offers.
        if (getenv("POSTVANE_KEYRING_SESSION") == nullptr) {
            GTEST_SKIP() << "needs the session of tests/support/keyring_session.sh";
        }
    }

    RunContext context_;
};

TEST_F(KeyringSession, FindsWhatSecretToolStoredByServiceHostAndUser) {
    storeWithSecretTool("mail.example", "bob", "s3cret with spaces!");
    storeWithSecretTool("mail.example", "carol", "carols");
    storeWithSecretTool("other.example", "bob", "others");

    const ObtainedSecret found = lookUpKeyringSecret(context_, "mail.example", "bob");
    ASSERT_TRUE(found.secret.has_value()) << found.failure;
    EXPECT_EQ(*found.secret, "s3cret with spaces!");
    EXPECT_EQ(lookUpKeyringSecret(context_, "other.example", "bob").secret, "others");

    // An absent item is a failure, not a cancel, and the text carries the secret-tool command that
    // would store it, filled in with the host and user asked for.
    const ObtainedSecret missing = lookUpKeyringSecret(context_, "mail.example", "dave");
    EXPECT_FALSE(missing.secret.has_value());
    EXPECT_FALSE(missing.cancelled);
    EXPECT_TRUE(contains(missing.failure, "no password for user dave at mail.example"))
        << missing.failure;
    EXPECT_TRUE(contains(missing.failure,
                         "secret-tool store --label=Postvane service pop3 host mail.example "
                         "user dave"))
        << missing.failure;
}

TEST_F(KeyringSession, StoredPasswordIsWhatSecretToolLooksUpAndAStoreReplacesIt) {
    const Attempt first = storeKeyringSecret(context_, "pop.example", "bob", "first-pw");
    ASSERT_TRUE(first.succeeded()) << first.reason();
    const Attempt second = storeKeyringSecret(context_, "pop.example", "bob", "second-pw");
    ASSERT_TRUE(second.succeeded()) << second.reason();
    EXPECT_EQ(outputOf("secret-tool lookup service pop3 host pop.example user bob"), "second-pw");
    // One item, not two: the second store replaced the first.
    const std::string listed =
        outputOf("secret-tool search --all service pop3 host pop.example user bob 2>&1");
    // First and last occurrence at the same place means one label at most. With no label at all
    // both would be npos and still equal, which is why the next line looks for the label itself.
    EXPECT_EQ(listed.find("label = "), listed.rfind("label = ")) << listed;
    EXPECT_TRUE(contains(listed, "label = Postvane: bob@pop.example")) << listed;
}

// Two accounts of the same user at the same host each find their own item;
// one without an item of its own finds the one stored by hand (or by an
// earlier version, which stored no id), never another account's.
TEST_F(KeyringSession, EachAccountFindsItsOwnItemElseOneWithoutAnId) {
    storeWithSecretTool("shared.example", "bob", "by hand");
    EXPECT_EQ(lookUpKeyringSecret(context_, "shared.example", "bob", 5).secret, "by hand");
    ASSERT_TRUE(storeKeyringSecret(context_, "shared.example", "bob", 5, "five").succeeded());
    // Both stores carry the same host and user and differ only in the id and the secret; if the id
    // were not part of the match, this one would replace "five".
    ASSERT_TRUE(storeKeyringSecret(context_, "shared.example", "bob", 6, "six").succeeded());
    EXPECT_EQ(lookUpKeyringSecret(context_, "shared.example", "bob", 5).secret, "five");
    EXPECT_EQ(lookUpKeyringSecret(context_, "shared.example", "bob", 6).secret, "six");
    EXPECT_EQ(lookUpKeyringSecret(context_, "shared.example", "bob", 7).secret, "by hand");

    // Removing takes the account's own item only.
    const Attempt removed = removeKeyringSecret(context_, "shared.example", "bob", 5);
    EXPECT_TRUE(removed.succeeded()) << removed.reason();
    // With its own item gone, account 5 falls back to the hand-stored one again, so the removal
    // did not take that one along, although service, host and user match it too.
    EXPECT_EQ(lookUpKeyringSecret(context_, "shared.example", "bob", 5).secret, "by hand");
    EXPECT_EQ(lookUpKeyringSecret(context_, "shared.example", "bob", 6).secret, "six");
    EXPECT_TRUE(removeKeyringSecret(context_, "shared.example", "bob", 5)
                    .succeeded());  // none left: no failure

    // Here no item lacks an id, so account 8 has nothing to fall back to and must get the failure
    // rather than account 9's password.
    ASSERT_TRUE(storeKeyringSecret(context_, "solo.example", "bob", 9, "nine").succeeded());
    const ObtainedSecret other = lookUpKeyringSecret(context_, "solo.example", "bob", 8);
    EXPECT_FALSE(other.secret.has_value());
    EXPECT_TRUE(contains(other.failure, "no password for user bob at solo.example"))
        << other.failure;
}

// Locks the default collection, as a screen lock or a keyring manager does.
void lockDefaultCollection() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error != nullptr ? error->message : "no Secret Service");
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(collection, nullptr) << (error != nullptr ? error->message : "no default collection");
    // The list borrows the collection: g_list_free frees the list node alone, so the collection
    // needs its own unref.
    GList* objects = g_list_append(nullptr, collection);
    const int locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    ASSERT_TRUE(locked > 0) << (error != nullptr ? error->message : "nothing locked");
}

class LockedKeyring : public KeyringSession {};

TEST_F(LockedKeyring, LookupFailsSayingSoWhenNoOneUnlocksIt) {
    storeWithSecretTool("mail.example", "bob", "s3cret");
    lockDefaultCollection();
    // Without a display the keyring's unlock prompt cannot be shown.
    const auto start = std::chrono::steady_clock::now();
    // The limit of 20 seconds is above the 15 allowed below, so an end by timeout would fail the
    // test: the lookup has to notice the lock by itself.
    const ObtainedSecret result = lookUpKeyringSecret(context_, "mail.example", "bob", 20s);
    EXPECT_FALSE(result.secret.has_value());
    EXPECT_TRUE(contains(result.failure, "the keyring is locked")) << result.failure;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
}

// What a Secret Service that hangs looks like: it owns the bus name and takes
// every call of the methods a lookup uses, but never answers one. It runs on
// a thread of its own, with its own main context.
class SilentSecretService {
public:
    SilentSecretService() : thread_([this] { run(); }) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The constructor returns once the name is owned or has failed, or after ten seconds. The
        // predicate covers a thread that settles before the wait starts, and spurious wake-ups.
        ready_.wait_for(lock, std::chrono::seconds(10),
                        [this] { return state_ != State::Starting; });
    }
    ~SilentSecretService() {
        // The quit is queued on the service's own context and so runs inside its loop. A direct
        // g_main_loop_quit from here could come before g_main_loop_run and be lost, leaving the
        // join waiting for ever.
        g_main_context_invoke(
            context_,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
    }
    SilentSecretService(const SilentSecretService&) = delete;
    SilentSecretService& operator=(const SilentSecretService&) = delete;

    bool owned() {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_ == State::Owned;
    }
    int callsTaken() const { return calls_.load(); }

private:
    enum class State { Starting, Owned, Failed };
    // GDBus checks incoming calls against this description: a listed method called with these
    // argument types reaches takeCall, while a method missing here would be answered with an error
    // by GDBus itself, and the service would no longer be silent.
    static constexpr const char* kInterface =
        "<node><interface name='org.freedesktop.Secret.Service'>"
        "<method name='OpenSession'><arg type='s' direction='in'/><arg type='v' direction='in'/>"
        "<arg type='v' direction='out'/><arg type='o' direction='out'/></method>"
        "<method name='SearchItems'><arg type='a{ss}' direction='in'/>"
        "<arg type='ao' direction='out'/><arg type='ao' direction='out'/></method>"
        "<method name='Unlock'><arg type='ao' direction='in'/><arg type='ao' direction='out'/>"
        "<arg type='o' direction='out'/></method>"
        "<method name='GetSecrets'><arg type='ao' direction='in'/><arg type='o' direction='in'/>"
        "<arg type='a{o(oayays)}' direction='out'/></method>"
        "</interface></node>";

    static void takeCall(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                         const gchar* /*interface*/, const gchar* /*method*/,
                         GVariant* /*parameters*/, GDBusMethodInvocation* invocation,
                         gpointer self) {
        auto* service = static_cast<SilentSecretService*>(self);
        // The handler owns the invocation and has to answer it in the end; it is kept here for run
        // to do so. Calls arrive in the service's loop, so held_ needs no lock, while the count is
        // atomic because the test reads it from another thread.
        service->held_.push_back(invocation);
        ++service->calls_;
    }

    void settle(State state) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first outcome stands, so losing the name later does not turn Owned into Failed.
        if (state_ == State::Starting) state_ = state;
        ready_.notify_all();
    }

    void run() {
        context_ = g_main_context_new();
        // GDBus delivers method calls and name callbacks to the context that is the thread default
        // at registration. Without this push they would go to the global default context, which no
        // one iterates here.
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
        static const GDBusInterfaceVTable vtable = {&takeCall, nullptr, nullptr, {}};
        guint owner = 0;
        // The object is registered before the name is claimed, so a client that finds the name
        // also finds the object.
        if (bus != nullptr && node != nullptr &&
            g_dbus_connection_register_object(bus, "/org/freedesktop/secrets", node->interfaces[0],
                                              &vtable, this, nullptr, nullptr) != 0) {
            // Without queueing, a name already held by another service is reported through the
            // lost callback, and the state becomes Failed. Both callbacks run from the loop below,
            // so on this path nothing is settled until it runs.
            owner = g_bus_own_name_on_connection(
                bus, "org.freedesktop.secrets", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                [](GDBusConnection*, const gchar*, gpointer self) {
                    static_cast<SilentSecretService*>(self)->settle(State::Owned);
                },
                [](GDBusConnection*, const gchar*, gpointer self) {
                    static_cast<SilentSecretService*>(self)->settle(State::Failed);
                },
                this, nullptr);
        } else {
            settle(State::Failed);
        }
        g_main_loop_run(loop_);
        // Every held call gets its answer at last, so that none is leaked.
        for (GDBusMethodInvocation* invocation : held_) {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.Failed", "the test is over");
        }
        if (owner != 0) g_bus_unown_name(owner);
        if (node != nullptr) g_dbus_node_info_unref(node);
        if (bus != nullptr) {
            // The replies above are only queued; the flush sends them before the connection is let
            // go.
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    State state_ = State::Starting;
    // Both are set on the service's thread before it settles; the constructor's wait under the
    // mutex makes them visible to the destructor.
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::vector<GDBusMethodInvocation*> held_;  // touched on the service's thread only
    std::atomic<int> calls_{0};
    // Declared last: members are initialised in this order, and the thread starts using the others
    // as soon as it exists.
    std::thread thread_;
};

class SilentKeyring : public KeyringSession {};

TEST_F(SilentKeyring, ALookupNoOneAnswersEndsAtTheTimeLimitOrAtCancel) {
    SilentSecretService service;
    ASSERT_TRUE(service.owned());
    const auto start = std::chrono::steady_clock::now();
    const ObtainedSecret timedOut = lookUpKeyringSecret(context_, "mail.example", "bob", 500ms);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(timedOut.secret.has_value());
    EXPECT_FALSE(timedOut.cancelled);
    EXPECT_EQ(timedOut.failure, "the keyring did not answer within 500 ms");
    // The lower bound shows that the limit was waited out and the lookup did not fail early; the
    // count of calls shows that it got as far as the service.
    EXPECT_GE(took, 500ms);
    EXPECT_LT(took, 5s);
    EXPECT_GT(service.callsTaken(), 0);

    int rounds = 0;
    // The idle routine runs while the lookup waits. Its third turn asks for cancel, and the count
    // of exactly 3 below shows that the lookup did not go round again after that.
    context_.setIdleRoutine([this, &rounds] {
        if (++rounds == 3) context_.setCancelRequested(true);
    });
    const ObtainedSecret cancelled = lookUpKeyringSecret(context_, "mail.example", "bob");
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.secret.has_value());
    EXPECT_EQ(rounds, 3);
}

// No bus at all: no address, no display to start one for, no runtime
// directory where a bus of the user's session would be found.
class NoKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("DISPLAY");
        // The directory is new and empty, so it holds no bus socket to fall back to.
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    test::TempDir runtime_;
    RunContext context_;
};

TEST_F(NoKeyring, LookupAndStoreFailPromptlySayingTheKeyringCannotBeReached) {
    const auto start = std::chrono::steady_clock::now();
    const ObtainedSecret lookup = lookUpKeyringSecret(context_, "mail.example", "bob");
    EXPECT_FALSE(lookup.secret.has_value());
    EXPECT_FALSE(lookup.cancelled);
    EXPECT_TRUE(contains(lookup.failure, "the keyring could not be reached: ")) << lookup.failure;
    const Attempt store = storeKeyringSecret(context_, "mail.example", "bob", "Xy9-secret-Zq");
    EXPECT_FALSE(store.succeeded());
    EXPECT_FALSE(store.reason().empty());
    EXPECT_FALSE(contains(store.reason(), "Xy9-secret-Zq")) << store.reason();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// Spellings of one server must come to one text, because the host is part of what an item is found
// by: with and without port, or with scheme and slash, mail.example stays mail.example.
TEST(KeyringHost, IsTheServersNameWithoutSchemeOrPort) {
    EXPECT_EQ(keyringHost("mail.example"), "mail.example");
    EXPECT_EQ(keyringHost("mail.example:1110"), "mail.example");
    EXPECT_EQ(keyringHost("pop3s://pop.gmail.com:995"), "pop.gmail.com");
    EXPECT_EQ(keyringHost("pop3+starttls://mail.example/"), "mail.example");
    EXPECT_EQ(keyringHost("ftp://odd"), "ftp://odd");  // not a host text: taken as it stands
}

}  // namespace
}  // namespace postvane
