#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/learn/learner.h"
#include "core/session/account_extensions.h"
#include "core/session/application_state.h"
#include "core/session/deletion_log.h"
#include "core/session/fetch_operation.h"
#include "core/session/operation_host.h"
#include "core/session/operations.h"

namespace postvane {

// What deleteMarked did: whether the user cancelled, the connection's
// failure, and how many marked messages the server accepted and refused.
struct DeletionOutcome {
    bool cancelled = false;
    NetFailure failure = NetFailure::None;
    int deleted = 0;
    int refused = 0;
    // The numbers of the messages whose DELE the server accepted, in the
    // order sent (`deleted` of them); QUIT makes their deletion real.
    std::vector<std::int32_t> accepted;
    // The connection failed on the way (`failure`; not a Cancel): the
    // deletion stopped there and the connection was dropped without QUIT,
    // so the server deletes none of the messages, whatever it had accepted;
    // `deleted` and `refused` are 0 and nothing is pending or logged.
    bool dropped = false;
};

// What MailSession::quit did: QUIT's outcome, and the deletion log's. The
// messages whose DELE the server accepted on the connection are appended to
// the log just before QUIT is sent; `logError` is the errno value of that
// append when it failed (0 when it worked or there was nothing to write).
// A failed append does not hold QUIT back.
struct SessionQuit : QuitOutcome {
    int logError = 0;
};

// The one mail session of a run, whichever front end drives it (the window,
// the command line): where the settings files are, the accounts and filters
// loaded from them, the account chosen, and the connection's life cycle from
// the login to QUIT. Each front end shows the outcomes in its own way; the
// session decides nothing by what is shown. Every server operation runs
// under the display the caller passes, and every wait of it under the
// session's own context: two sessions in one process time out and cancel
// each on its own.
class MailSession {
public:
    MailSession() = default;
    MailSession(const MailSession&) = delete;
    MailSession& operator=(const MailSession&) = delete;

    // What the user edits and marks while the session holds it: the
    // accounts file's settings, the filters, the extension store and the
    // listed messages. The connection, what is pending on it and where the
    // files are stay the session's own. The current account changes only
    // through chooseAccount and selectAccount, so that no front end changes
    // it under an open connection unnoticed.
    const Settings& settings() const { return state_.Settings; }
    Settings& settings() { return state_.Settings; }
    const FilterSet& filters() const { return state_.FilterSet; }
    FilterSet& filters() { return state_.FilterSet; }
    const ExtensionStore& extensions() const { return state_.Extensions; }
    ExtensionStore& extensions() { return state_.Extensions; }
    const MessageList& messages() const { return state_.MessageList; }
    MessageList& messages() { return state_.MessageList; }

    const std::string& accountsPath() const { return state_.AccountsPath; }
    const std::string& filtersPath() const { return state_.FiltersPath; }
    const std::string& extensionsPath() const { return state_.ExtensionsPath; }

    // What the session's connections share: the cancel flag (set it to stop
    // the operation under way: its waits fail at their next check), the
    // inactivity limit, the clock, the host cache and the resolver.
    NetContext& context() { return context_; }

    // The desktop's settings files: in `chosenDirectory` (--config-dir) when
    // given, else in the directory chooseSettingsDirectory picks (and
    // creates) for this process; the bare file names (the working directory)
    // when there is none.
    void chooseSettingsPaths(const std::optional<std::string>& chosenDirectory);
    // The same choice for a run that must leave the disk as it is (the
    // command line): findSettingsDirectory, nothing created. False, the paths
    // left alone, when no directory is known at all.
    bool findSettingsPaths(const std::optional<std::string>& chosenDirectory);

    // loadSettings from AccountsPath. When it fails although a file (of any
    // kind) is at AccountsPath, remembers that the file must be kept before it
    // is first replaced. Returns loadSettings' result (1 or 0).
    int loadAccounts();
    // saveSettings to AccountsPath. The first save after a failed load first
    // moves the unloadable file to AccountsPath + ".bak" (replacing an older
    // backup), once and silently. Returns saveSettings' result.
    Attempt saveAccounts();
    // The filters file at FiltersPath; without one every filter is off.
    void loadFilters();
    // Saves the filters to FiltersPath (saveFilters).
    Attempt saveFilters();
    // Saves the extension store to ExtensionsPath (ExtensionStore::save). The
    // window calls it when a dialog's OK changed a key; the command line
    // never does.
    Attempt saveExtensions();
    // The extension store at ExtensionsPath (ExtensionStore::load: a missing
    // or damaged file reads as every default), an id for each loaded account
    // that has none (assignAccountIds: kept in the accounts file from its
    // next save), each account's settings from it (readAccountExtensions:
    // load the accounts first), and
    // the filter options it holds into FilterSet.options. Saving is
    // saveExtensions().
    StoreLoad loadExtensions();

    // The learned store: kLearnedStoreFileName beside the accounts file.
    std::string learnedStorePath() const;
    // Opens the learned store (Learner::open: the window with ReadWrite, the
    // command line ReadOnly but for --learn-*), and from then on the filters
    // score every judged message with its model.
    LearnedOpen openLearned(LearnedAccess access, std::string* reason = nullptr);
    // What scores and teaches; not open until openLearned.
    Learner& learner() { return learner_; }

    // The current account, or null when there is none at its index.
    const Account* account() const;
    // The values of `account`'s settings in Extensions that name nothing this
    // program knows (unknownSettings). No sign-in uses an account that has
    // one.
    std::vector<UnknownSetting> unknownSettingsOf(const Account& account) const;
    // Makes the account `wanted` names current (in memory): an index when it
    // is a decimal number below the account count, else the first account
    // with that description. False, nothing changed, when none matches.
    bool chooseAccount(std::string_view wanted);
    // Makes the account at `index` current. False, nothing changed, when
    // there is none there. The caller ends an open connection first: the
    // connection stays the old account's.
    bool selectAccount(int index);

    // Whether a logged-in connection is open: from a listing or a fetch that
    // kept it until the QUIT or the drop that ends it. The window counts as
    // connected (and shows its server) exactly then.
    bool connected() const { return client_.has_value(); }
    // Whether the server accepted a DELE on the open connection: only then
    // does a failed QUIT cost the user something.
    bool deletionsPending() const { return deletionsPending_; }
    // Whether undoRemovals has something to take back: a connection is open
    // and the server accepted a DELE on it since it was opened or last reset.
    bool canUndoRemovals() const { return connected() && deletionsPending_; }

    // The deletion log: kDeletionLogFileName beside the accounts file.
    std::string deletionLogPath() const;
    // The file of the ids `account`'s listings have seen (seenIdsPath);
    // empty for an account without a stable id yet.
    std::string seenIdsPathOf(const Account& account) const;

    // Forgets the listed messages and lists the current account's mailbox
    // (listOperation), its password taken from where its `secret` says (read
    // with loadExtensions). On Listed the connection is kept. Nothing is
    // tried, and std::nullopt returned, when there is no current account or
    // its settings hold an unknown value (unknownSettingsOf). The outcome's
    // client is always empty: the session holds it. Its `end` says what
    // follows from the listing: how many messages the list's limit left out,
    // and whether the mailbox was empty (then the session has sent QUIT on
    // the same display, and nothing is connected), and what is new in it
    // (takeNews, with the account's file seenIdsPathOf): under
    // SeenRule::ListingIsSeen the listed messages count as seen from here on.
    std::optional<ListOutcome> connectAndList(OperationHost& host,
                                              SeenRule rule = SeenRule::ListingIsSeen);

    // The server's LOGIN-DELAY in seconds (Capabilities::loginDelaySeconds)
    // from the last connectAndList that signed in; 0 before one, or when
    // the server named none.
    std::int64_t loginDelaySeconds() const { return loginDelaySeconds_; }

    // Fetches message `number` of the current account alone
    // (fetchOperation), without listing the others. On Fetched the
    // connection is kept for quit(). std::nullopt as for connectAndList; the
    // outcome's client is always empty.
    std::optional<FetchOutcome> fetchMessage(OperationHost& host, long number, MessagePart part);

    // Deletes the marked messages on the open connection (deleteOperation).
    // Nothing is sent, and nothing cancelled, without a connection or a
    // marked message. A Cancel, or the first failure of the connection
    // (DeletionOutcome::dropped), drops the connection without QUIT.
    DeletionOutcome deleteMarked(OperationHost& host);

    // Sends RSET on the open connection and lists the mailbox again
    // (undoRemovalsOperation). On Restored nothing is pending any more and
    // the connection stays; on any other result the connection is dropped
    // without QUIT, so the server discards the removals. Nothing is sent, and
    // std::nullopt returned, unless canUndoRemovals(). Its `end` as for
    // connectAndList (the listing is seen): a mailbox that someone else
    // emptied meanwhile is ended with QUIT here too.
    std::optional<UndoOutcome> undoRemovals(OperationHost& host);

    // Fetches the summary's preview on the open connection
    // (retrieveOperation). Without a connection the operation runs all the
    // same and fetches nothing. A Cancel, or a failure that made the client
    // drop its connection, drops the session's connection without QUIT.
    OperationOutcome retrievePreview(OperationHost& host, MessageSummary& summary);

    // Ends the connection with QUIT (quitOperation), after appending the
    // messages whose DELE the server accepted on it to the deletion log (see
    // SessionQuit); afterwards the client is gone and nothing is pending.
    // The listed messages stay. Without a client, or with one that dropped
    // its connection after a failure, nothing is sent, logged or accepted.
    SessionQuit quit(OperationHost& host);

    // Drops the connection without QUIT, so that the server discards any
    // deletion made over it (none is logged). Returns whether a connection
    // was open. The listed messages stay.
    bool drop();

private:
    void setPaths(const std::optional<std::string>& directory);
    // The ListingEnd of a listing that worked and found `serverCount`
    // messages (`listFull` when the list's limit stopped it) with the ids
    // `ids`; ends the connection with QUIT on `host` when the list is empty.
    ListingEnd endListing(OperationHost& host, long serverCount, bool listFull,
                          const ServerIds& ids, SeenRule rule);

    // Before the client: it refers to it.
    NetContext context_;
    Learner learner_;
    ApplicationState state_;
    // The logged-in connection between operations; none when not connected.
    // Holding one is what "connected" means.
    std::optional<Pop3Client> client_;
    bool deletionsPending_ = false;
    // The messages whose DELE the server accepted on the open connection,
    // for the deletion log at QUIT.
    std::vector<DeletionRecord> acceptedDeletions_;
    // The accounts file existed but did not load; it is kept as a backup
    // before the first save replaces it.
    bool accountsBackupPending_ = false;
    std::int64_t loginDelaySeconds_ = 0;
};

}  // namespace postvane
