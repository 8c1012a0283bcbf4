#include "core/desktop/keyring.h"

#include <optional>
#include <string>

#include "core/desktop/secret_library.h"
#include "core/mail/command_text.h"
#include "core/mail/tls_host_form.h"
#include "core/run/wait.h"
#include "core/text/own_texts.h"

namespace postvane {
namespace {

// The items this program stores carry this schema name; lookups match any
// item with the three attributes, whoever stored it.
constexpr const char* kSchemaName = "org.postvane.Password";
constexpr const char* kItemLabelPrefix = "Postvane: ";

const SecretSchema* passwordSchema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = kSchemaName;
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {kKeyringServiceAttribute.data(), SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {kKeyringHostAttribute.data(), SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[2] = {kKeyringUserAttribute.data(), SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[3] = {kKeyringAccountAttribute.data(), SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

// The attribute table of one account's item; freed with it.
class Attributes {
public:
    Attributes(std::string_view host, std::string_view userName, std::int16_t account)
        : Attributes({kKeyringServiceValue, host, userName, account}) {}
    explicit Attributes(const KeyringItem& item)
        : table_(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {
        add(kKeyringServiceAttribute, item.service);
        add(kKeyringHostAttribute, item.host);
        add(kKeyringUserAttribute, item.userName);
        if (item.account != kNoKeyringAccount) {
            add(kKeyringAccountAttribute, std::to_string(item.account));
        }
    }
    ~Attributes() { g_hash_table_unref(table_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    GHashTable* table() const { return table_; }

private:
    void add(std::string_view name, std::string_view value) {
        g_hash_table_insert(table_, g_strndup(name.data(), name.size()),
                            g_strndup(value.data(), value.size()));
    }
    GHashTable* table_;
};

// Every keyring call runs on this context of ours, never on the one the
// desktop's event loop runs, so that waiting for the keyring dispatches
// nothing else of the program. Created once, kept for the process.
GMainContext* keyringContext() {
    static GMainContext* context = g_main_context_new();
    return context;
}

// One asynchronous call in flight. Its callback may come after we stopped
// waiting (a time-out whose cancellation the keyring answers late); the
// call's state then frees itself when it does.
struct PendingCall {
    GAsyncResult* result = nullptr;
    bool abandoned = false;

    ~PendingCall() {
        if (result != nullptr) secretLibrary().g_object_unref(result);
    }
};

void keepResult(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<PendingCall*>(data);
    if (call->abandoned) {
        delete call;
        return;
    }
    call->result = static_cast<GAsyncResult*>((secretLibrary().g_object_ref)(result));
}

gboolean keepTicking(gpointer /*data*/) {
    return G_SOURCE_CONTINUE;
}

enum class CallEnd { Finished, TimedOut, Cancelled };

// The end of one call and, when it finished, its result (owned).
struct CallOutcome {
    CallEnd end = CallEnd::Finished;
    GAsyncResult* result = nullptr;
};

// Starts one call through `start` (given the cancellable, the callback and
// its data) on the keyring's context and waits for it: at most `timeLimit`,
// and only while stillWanted(). A call that did not finish is cancelled and
// left to free itself.
template <typename Start>
CallOutcome runCall(const RunContext& run, Start start, std::chrono::milliseconds timeLimit) {
    const SecretLibrary& library = secretLibrary();
    GMainContext* context = keyringContext();
    GCancellable* cancellable = library.g_cancellable_new();
    auto* call = new PendingCall;
    // The context stays the thread's default for the whole wait, so that
    // the calls the library makes from its own callbacks answer on it too.
    g_main_context_push_thread_default(context);
    start(cancellable, &keepResult, call);
    // The tick bounds each round, so that the idle routine and the cancel
    // check run while the keyring is silent.
    GSource* tick = g_timeout_source_new(static_cast<guint>(kPollSliceMs));
    g_source_set_callback(tick, &keepTicking, nullptr, nullptr);
    g_source_attach(tick, context);
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    CallOutcome outcome;
    while (call->result == nullptr) {
        if (!stillWanted(run)) {
            outcome.end = CallEnd::Cancelled;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome.end = CallEnd::TimedOut;
            break;
        }
        g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(tick);
    g_source_unref(tick);
    g_main_context_pop_thread_default(context);
    if (call->result != nullptr) {
        outcome.result = call->result;
        call->result = nullptr;
        delete call;
    } else {
        call->abandoned = true;
        library.g_cancellable_cancel(cancellable);
    }
    library.g_object_unref(cancellable);
    return outcome;
}

// The words for an error of the Secret Service or of the bus; frees it.
std::string errorText(GError* error) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : "";
    if (error != nullptr) g_error_free(error);
    return text.empty() ? std::string(ownText(OwnText::KeyringNoReason)) : text;
}

ObtainedSecret lookupFailure(std::string text, bool cancelled = false) {
    ObtainedSecret result;
    result.failure = std::move(text);
    result.cancelled = cancelled;
    return result;
}

// What the keyring's answer to a search holds: the first item's secret.
ObtainedSecret secretOfFirstItem(GList* items, std::string_view host, std::string_view userName) {
    if (items == nullptr) {
        ObtainedSecret none = lookupFailure(ownText(OwnText::KeyringNoItem, {userName, host}));
        none.notFound = true;
        return none;
    }
    const SecretLibrary& library = secretLibrary();
    auto* item = static_cast<SecretItem*>(items->data);
    ObtainedSecret result;
    SecretValue* value = library.secret_item_get_locked(item) != FALSE
                             ? nullptr
                             : library.secret_item_get_secret(item);
    if (value == nullptr) {
        result.failure = ownText(OwnText::KeyringLocked);
    } else {
        gsize length = 0;
        const gchar* bytes = library.secret_value_get(value, &length);
        // What `echo pw | secret-tool store ...` stores ends in a line end.
        result.secret = std::string(withoutFinalLineEnd(std::string_view(bytes, length)));
        library.secret_value_unref(value);
        if (result.secret->empty()) {
            result.secret.reset();
            result.failure = ownText(OwnText::KeyringEmptyItem, {userName, host});
        }
    }
    g_list_free_full(items, library.g_object_unref);
    return result;
}

// What a search found: the items (owned), or why it failed.
struct Search {
    GList* items = nullptr;
    std::optional<ObtainedSecret> failure;
};

// The first item that matches `attributes`; every one with `all`.
Search searchItems(const RunContext& context, const Attributes& attributes, bool all,
                   std::chrono::milliseconds timeLimit) {
    const SecretLibrary& library = secretLibrary();
    const auto flags = static_cast<SecretSearchFlags>(
        SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS | (all ? SECRET_SEARCH_ALL : 0));
    const CallOutcome outcome = runCall(
        context,
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            library.secret_service_search(nullptr, passwordSchema(), attributes.table(), flags,
                                          cancellable, callback, data);
        },
        timeLimit);
    Search found;
    if (outcome.end == CallEnd::Cancelled) {
        found.failure = lookupFailure(ownText(OwnText::KeyringLookupCancelled), true);
    } else if (outcome.end == CallEnd::TimedOut) {
        found.failure =
            lookupFailure(ownText(OwnText::KeyringNoAnswer, {timeLimitText(timeLimit)}));
    } else {
        GError* error = nullptr;
        found.items = library.secret_service_search_finish(nullptr, outcome.result, &error);
        library.g_object_unref(outcome.result);
        if (error != nullptr) {
            g_list_free_full(found.items, library.g_object_unref);
            found.items = nullptr;
            found.failure = lookupFailure(ownText(OwnText::KeyringUnreachable, {errorText(error)}));
        }
    }
    return found;
}

// `items` less those that carry an account attribute: those are other
// accounts' own items, never one shared by every account of a user and host.
GList* withoutAccount(GList* items) {
    const SecretLibrary& library = secretLibrary();
    GList* kept = nullptr;
    for (GList* link = items; link != nullptr; link = link->next) {
        auto* item = static_cast<SecretItem*>(link->data);
        GHashTable* attributes = library.secret_item_get_attributes(item);
        const bool owned =
            g_hash_table_contains(attributes, kKeyringAccountAttribute.data()) != FALSE;
        g_hash_table_unref(attributes);
        if (owned) {
            library.g_object_unref(item);
        } else {
            kept = g_list_append(kept, item);
        }
    }
    g_list_free(items);
    return kept;
}

}  // namespace

std::string keyringHost(std::string_view hostText) {
    if (const std::optional<HostForm> form = parseHostForm(hostText))
        return std::string(form->name);
    return std::string(hostText);
}

ObtainedSecret lookUpKeyringSecret(const RunContext& context, std::string_view host,
                                   std::string_view userName, std::chrono::milliseconds timeLimit) {
    return lookUpKeyringSecret(context, host, userName, kNoKeyringAccount, timeLimit);
}

ObtainedSecret lookUpKeyringSecret(const RunContext& context, std::string_view host,
                                   std::string_view userName, std::int16_t account,
                                   std::chrono::milliseconds timeLimit) {
    if (const std::string& failure = secretLibrary().failure; !failure.empty())
        return lookupFailure(ownText(OwnText::KeyringUnreachable, {failure}));
    Search found = searchItems(context, Attributes(host, userName, account), false, timeLimit);
    if (!found.failure && found.items == nullptr && account != kNoKeyringAccount) {
        // Every item of the user and host, since other accounts' own match too.
        found =
            searchItems(context, Attributes(host, userName, kNoKeyringAccount), true, timeLimit);
        found.items = withoutAccount(found.items);
    }
    if (found.failure) return *found.failure;
    return secretOfFirstItem(found.items, host, userName);
}

Attempt storeKeyringSecret(const RunContext& context, std::string_view host,
                           std::string_view userName, std::string_view secret,
                           std::chrono::milliseconds timeLimit) {
    return storeKeyringSecret(context, host, userName, kNoKeyringAccount, secret, timeLimit);
}

Attempt storeKeyringSecret(const RunContext& context, std::string_view host,
                           std::string_view userName, std::int16_t account, std::string_view secret,
                           std::chrono::milliseconds timeLimit) {
    const std::string label =
        std::string(kItemLabelPrefix) + std::string(userName) + '@' + std::string(host);
    return storeKeyringItem(context, {kKeyringServiceValue, host, userName, account}, label, secret,
                            timeLimit);
}

ObtainedSecret lookUpKeyringItem(const RunContext& context, const KeyringItem& item,
                                 std::chrono::milliseconds timeLimit) {
    if (const std::string& failure = secretLibrary().failure; !failure.empty())
        return lookupFailure(ownText(OwnText::KeyringUnreachable, {failure}));
    Search found = searchItems(context, Attributes(item), false, timeLimit);
    if (found.failure) return *found.failure;
    return secretOfFirstItem(found.items, item.host, item.userName);
}

Attempt storeKeyringItem(const RunContext& context, const KeyringItem& item, std::string_view label,
                         std::string_view secret, std::chrono::milliseconds timeLimit) {
    const SecretLibrary& library = secretLibrary();
    if (!library.failure.empty())
        return Attempt::failedBecause(ownText(OwnText::KeyringUnreachable, {library.failure}));
    const Attributes attributes(item);
    const std::string shownLabel(label);
    const std::string text(secret);
    const CallOutcome outcome = runCall(
        context,
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            library.secret_password_storev(passwordSchema(), attributes.table(),
                                           SECRET_COLLECTION_DEFAULT, shownLabel.c_str(),
                                           text.c_str(), cancellable, callback, data);
        },
        timeLimit);
    if (outcome.end == CallEnd::Cancelled) {
        return Attempt::failedBecause(ownText(OwnText::KeyringStoreCancelled));
    }
    if (outcome.end == CallEnd::TimedOut) {
        return Attempt::failedBecause(
            ownText(OwnText::KeyringNoAnswer, {timeLimitText(timeLimit)}));
    }
    GError* error = nullptr;
    const bool stored = library.secret_password_store_finish(outcome.result, &error) != FALSE;
    library.g_object_unref(outcome.result);
    if (!stored)
        return Attempt::failedBecause(ownText(OwnText::KeyringRefused, {errorText(error)}));
    if (error != nullptr) g_error_free(error);
    return Attempt::success();
}

Attempt removeKeyringSecret(const RunContext& context, std::string_view host,
                            std::string_view userName, std::int16_t account,
                            std::chrono::milliseconds timeLimit) {
    return removeKeyringItem(context, {kKeyringServiceValue, host, userName, account}, timeLimit);
}

Attempt removeKeyringItem(const RunContext& context, const KeyringItem& item,
                          std::chrono::milliseconds timeLimit) {
    const SecretLibrary& library = secretLibrary();
    if (!library.failure.empty())
        return Attempt::failedBecause(ownText(OwnText::KeyringUnreachable, {library.failure}));
    const Attributes attributes(item);
    const CallOutcome outcome = runCall(
        context,
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            library.secret_password_clearv(passwordSchema(), attributes.table(), cancellable,
                                           callback, data);
        },
        timeLimit);
    if (outcome.end == CallEnd::Cancelled) {
        return Attempt::failedBecause(ownText(OwnText::KeyringRemoveCancelled));
    }
    if (outcome.end == CallEnd::TimedOut) {
        return Attempt::failedBecause(
            ownText(OwnText::KeyringNoAnswer, {timeLimitText(timeLimit)}));
    }
    GError* error = nullptr;
    // False with no error: there was nothing to remove.
    library.secret_password_clear_finish(outcome.result, &error);
    library.g_object_unref(outcome.result);
    if (error != nullptr) {
        return Attempt::failedBecause(ownText(OwnText::KeyringNotRemoved, {errorText(error)}));
    }
    return Attempt::success();
}

}  // namespace postvane
