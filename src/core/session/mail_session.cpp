/*
 * Holds the state of one mail session and guards the rules that tie a connection to its pending
 * deletions. The settings paths are chosen first, then accounts, then extensions, whose loading
 * works on the accounts in memory. A listing or a fetch leaves a logged-in client in client_,
 * which the later operations use until quit or drop removes it. Accepted deletions are recorded
 * beside the client: quit logs them before sending QUIT, while drop forgets them because the
 * server will not carry them out.
 */
#include "core/session/mail_session.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include "core/filters/filters_file.h"
#include "core/session/account_extensions.h"
#include "core/session/seen_ids_file.h"
#include "core/settings/account_identity.h"
#include "core/settings/secret_source.h"
#include "core/settings/settings_directory.h"
#include "core/text/text_table.h"

namespace postvane {
namespace {

// The order matters: setPaths takes the first entry as the accounts file and the second as the
// filters file.
std::array<std::string_view, 2> settingsFileNames() {
    return {textEntry(Text::AccountsFileName), textEntry(Text::FiltersFileName)};
}

// Joins with exactly one added slash at most: "/a" and "/a/" both give "/a/name", while no
// directory or an empty one gives the bare "name".
std::string pathIn(const std::optional<std::string>& directory, std::string_view name) {
    if (!directory || directory->empty()) return std::string(name);
    std::string path = *directory;
    if (path.back() != '/') path += '/';
    path += name;
    return path;
}

bool somethingAt(const std::string& path) {
    struct stat status {};
    // lstat does not follow symbolic links, so a link whose target is gone still counts as
    // something to keep.
    return lstat(path.c_str(), &status) == 0;
}

// The index `text` gives when it is a plain decimal number, else none.
std::optional<int> accountIndex(std::string_view text) {
    int index = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    // The whole text must be consumed, so "2x" is refused, and so is a number too large for int.
    // Empty text already fails in from_chars, which keeps front() from being called on it. The
    // sign test refuses "-1" and also "-0", which would otherwise pass as 0.
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-') {
        return std::nullopt;
    }
    return index;
}

}  // namespace

void MailSession::setPaths(const std::optional<std::string>& directory) {
    const std::array<std::string_view, 2> names = settingsFileNames();
    state_.AccountsPath = pathIn(directory, names[0]);
    state_.FiltersPath = pathIn(directory, names[1]);
    state_.ExtensionsPath = pathIn(directory, kExtensionStoreFileName);
}

void MailSession::chooseSettingsPaths(const std::optional<std::string>& chosenDirectory) {
    setPaths(chooseSettingsDirectory(SettingsLocation::fromEnvironment(chosenDirectory),
                                     settingsFileNames()));
}

bool MailSession::findSettingsPaths(const std::optional<std::string>& chosenDirectory) {
    std::optional<std::string> directory = findSettingsDirectory(
        SettingsLocation::fromEnvironment(chosenDirectory), settingsFileNames());
    // An empty directory counts as none here, whereas chooseSettingsPaths goes on with the bare
    // file names.
    if (!directory || directory->empty()) return false;
    setPaths(directory);
    return true;
}

int MailSession::loadAccounts() {
    int loaded = loadSettings(state_.AccountsPath, state_.Settings);
    // A load that fails because no file exists leaves nothing to back up, so the flag is set only
    // when something is at the path.
    if (loaded != 1 && somethingAt(state_.AccountsPath)) accountsBackupPending_ = true;
    return loaded;
}

Attempt MailSession::saveAccounts() {
    if (accountsBackupPending_) {
        // Cleared before the move, so that the next save does not rename the newly written file
        // over the backup.
        accountsBackupPending_ = false;
        const std::string backup = state_.AccountsPath + std::string(kAccountsBackupSuffix);
        std::rename(state_.AccountsPath.c_str(), backup.c_str());
    }
    return saveSettings(state_.AccountsPath, state_.Settings);
}

void MailSession::loadFilters() {
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    postvane::loadFilters(state_.FilterSet, state_.FiltersPath);
}

Attempt MailSession::saveFilters() {
    return postvane::saveFilters(state_.FilterSet, state_.FiltersPath);
}

Attempt MailSession::saveExtensions() {
    return state_.Extensions.save(state_.ExtensionsPath);
}

StoreLoad MailSession::loadExtensions() {
    StoreLoad outcome = StoreLoad::Missing;
    state_.Extensions = ExtensionStore::load(state_.ExtensionsPath, &outcome);
    // Ids are assigned before the extensions are read into the accounts. Both steps change the
    // accounts in memory, so calling loadAccounts afterwards would replace what they set.
    assignAccountIds(state_.Settings.accounts, state_.Extensions);
    readAccountExtensions(state_.Extensions, state_.Settings.accounts);
    // The filters judge by the store's options from here on, whichever file
    // was read first.
    state_.FilterSet.options = readFilterOptions(state_.Extensions);
    return outcome;
}

const Account* MailSession::account() const {
    return state_.Settings.accounts.itemAt(state_.Settings.currentAccount);
}

std::vector<UnknownSetting> MailSession::unknownSettingsOf(const Account& account) const {
    return unknownSettings(state_.Extensions, account);
}

bool MailSession::chooseAccount(std::string_view wanted) {
    ItemList<Account>& accounts = state_.Settings.accounts;
    std::optional<int> index = wanted.empty() ? std::nullopt : accountIndex(wanted);
    // A number past the end is tried as a description instead. With three accounts, "1" picks the
    // second one, while "2024" picks an account described as "2024" if there is one.
    if (!index || *index >= accounts.itemCount()) {
        index.reset();
        for (int at = 0; at < accounts.itemCount() && !index; ++at) {
            if (accounts.itemAt(at)->description == wanted) index = at;
        }
    }
    if (!index) return false;
    state_.Settings.currentAccount = static_cast<std::int16_t>(*index);
    return true;
}

bool MailSession::selectAccount(int index) {
    if (index < 0 || index >= state_.Settings.accounts.itemCount()) return false;
    state_.Settings.currentAccount = static_cast<std::int16_t>(index);
    return true;
}

std::string MailSession::learnedStorePath() const {
    return std::filesystem::path(state_.AccountsPath)
        .replace_filename(kLearnedStoreFileName)
        .string();
}

LearnedOpen MailSession::openLearned(LearnedAccess access, std::string* reason) {
    const LearnedOpen outcome = learner_.open(learnedStorePath(), access, reason);
    // Set after every open, whatever its outcome, so the filters use the model the learner has
    // now.
    state_.FilterSet.learned = learner_.model();
    return outcome;
}

std::string MailSession::deletionLogPath() const {
    return std::filesystem::path(state_.AccountsPath)
        .replace_filename(kDeletionLogFileName)
        .string();
}

std::string MailSession::seenIdsPathOf(const Account& account) const {
    // Without a stable id there is no file name to build; callers get an empty path.
    if (account.id < kFirstAccountId) return {};
    return seenIdsPath(state_.AccountsPath, account.id);
}

std::optional<ListOutcome> MailSession::connectAndList(OperationHost& host, SeenRule rule) {
    const Account* current = account();
    if (current == nullptr || !unknownSettingsOf(*current).empty()) return std::nullopt;
    // The old list and the records of accepted deletions go before the new listing starts, so that
    // nothing from an earlier connection can be logged under the new one.
    state_.MessageList.clearList();
    deletionsPending_ = false;
    acceptedDeletions_.clear();
    ListOutcome listing = listOperation(host, context_, *current, state_.MessageList,
                                        state_.Settings, state_.FilterSet);
    // std::exchange leaves the outcome's client empty; a plain move would leave an optional that
    // still has a value. A listing that returned no client also clears the one held from before.
    client_ = std::exchange(listing.client, std::nullopt);
    // Not touched when the sign-in failed, so the delay learned from the previous login stays in
    // force.
    if (connected()) loginDelaySeconds_ = client_->capabilities().loginDelaySeconds;
    if (listing.result == ListResult::Listed && connected()) {
        listing.end =
            endListing(host, listing.messageCount, listing.listFull, listing.serverIds, rule);
    }
    return listing;
}

std::optional<FetchOutcome> MailSession::fetchMessage(OperationHost& host, long number,
                                                      MessagePart part) {
    const Account* current = account();
    if (current == nullptr || !unknownSettingsOf(*current).empty()) return std::nullopt;
    // Deletions pending on an earlier connection do not carry over. Unlike connectAndList, the
    // listed messages are left alone.
    deletionsPending_ = false;
    acceptedDeletions_.clear();
    FetchOutcome fetched =
        fetchOperation(host, context_, *current, number, part, state_.Settings, state_.FilterSet);
    client_ = std::exchange(fetched.client, std::nullopt);
    return fetched;
}

DeletionOutcome MailSession::deleteMarked(OperationHost& host) {
    // Counted before the operation, which takes deleted messages off the list, and needed
    // afterwards to work out how many were refused.
    const int marked = countMarked(state_.MessageList);
    if (!connected() || marked == 0) return {};
    const int listed = state_.MessageList.itemCount();
    const Account* current = account();
    // A copy, so each record made during the operation describes the account as it was at the
    // start.
    const Account listedFrom = current != nullptr ? *current : Account();
    std::vector<std::int32_t> accepted;
    const OperationOutcome outcome =
        deleteOperation(host, *client_, state_.MessageList, [&](const MessageSummary& summary) {
            // Kept across calls until QUIT, while the local list covers this call alone: two
            // rounds of deletions on one connection are logged together.
            acceptedDeletions_.push_back(deletionRecord(listedFrom, summary));
            accepted.push_back(summary.number);
        });
    DeletionOutcome deletion{outcome.cancelled, outcome.failure,
                             listed - state_.MessageList.itemCount(), 0, std::move(accepted)};
    // With 10 messages listed, 4 marked and 7 left afterwards, deleted is 3 and refused is 1.
    deletion.refused = marked - deletion.deleted;
    if (deletion.deleted > 0) deletionsPending_ = true;
    if (!outcome.cancelled && outcome.failure != NetFailure::None) {
        // What the server accepted goes with the connection: no QUIT makes
        // it real, so none of it is reported or logged as deleted.
        deletion.dropped = true;
        deletion.deleted = 0;
        deletion.refused = 0;
        deletion.accepted.clear();
    }
    // drop also clears deletionsPending_ and acceptedDeletions_, including what was added just
    // above, so a later quit cannot log these messages.
    if (outcome.cancelled || deletion.dropped) drop();
    return deletion;
}

std::optional<UndoOutcome> MailSession::undoRemovals(OperationHost& host) {
    const Account* current = account();
    if (!canUndoRemovals() || current == nullptr) return std::nullopt;
    UndoOutcome outcome = undoRemovalsOperation(host, *client_, *current, state_.MessageList,
                                                state_.Settings, state_.FilterSet);
    if (outcome.result != UndoResult::Restored) {
        drop();
        return outcome;
    }
    // Must come before endListing, which calls quit for an empty mailbox: records still held then
    // would be logged as deleted although the reset took them back.
    deletionsPending_ = false;
    acceptedDeletions_.clear();
    outcome.end = endListing(host, outcome.messageCount, outcome.listFull, outcome.serverIds,
                             SeenRule::ListingIsSeen);
    return outcome;
}

OperationOutcome MailSession::retrievePreview(OperationHost& host, MessageSummary& summary) {
    // Lets the operation run with an unconnected client when the session has none. It is local, so
    // it never becomes the session's connection.
    Pop3Client none(context_);
    Pop3Client& client = client_ ? *client_ : none;
    const OperationOutcome outcome = retrieveOperation(host, client, summary, state_.Settings);
    // A failed preview alone does not end the session: the connection is kept as long as the
    // client still has it.
    if (outcome.cancelled || (client_ && !client_->connected())) drop();
    return outcome;
}

SessionQuit MailSession::quit(OperationHost& host) {
    SessionQuit outcome;
    // A client that dropped its connection after a failure has nothing to
    // end: the server saw no QUIT, so it deleted nothing that could be
    // logged.
    if (client_ && !client_->connected()) {
        outcome.failure = NetFailure::SocketError;
        client_.reset();
    }
    if (client_) {
        // On record before QUIT makes the deletions real.
        if (!acceptedDeletions_.empty()) {
            // One time for all records, and one append for all lines, so the deletions of a
            // connection stand together in the log.
            const std::time_t now = context_.clock()();
            std::string lines;
            for (const DeletionRecord& record : acceptedDeletions_) {
                lines += deletionLogLine(record, now);
            }
            const Attempt appended = appendToLog(deletionLogPath(), lines);
            if (!appended.succeeded()) outcome.logError = appended.error();
        }
        // Assigns just the QuitOutcome part, so the logError set above survives. The client is
        // taken out of client_ first, which makes connected() false while QUIT is being sent.
        static_cast<QuitOutcome&>(outcome) =
            quitOperation(host, *std::exchange(client_, std::nullopt));
    }
    deletionsPending_ = false;
    acceptedDeletions_.clear();
    return outcome;
}

ListingEnd MailSession::endListing(OperationHost& host, long serverCount, bool listFull,
                                   const ServerIds& ids, SeenRule rule) {
    ListingEnd end;
    if (const Account* current = account()) {
        // Done before the empty-mailbox check, so the news is worked out for an empty listing too.
        end.news = takeNews(seenIdsPathOf(*current), state_.MessageList, ids, rule);
    }
    if (listFull) {
        // Messages beyond the user's own maxMessages do not count as left out. If the server has
        // 500, maxMessages is 300 and the list held, say, 200, unlisted is 100; the lower bound of
        // 0 keeps it from going negative.
        const long wanted = std::min<long>(serverCount, state_.Settings.maxMessages);
        end.unlisted = std::max<long>(wanted - kMaxListItems, 0);
    }
    if (state_.MessageList.itemCount() == 0) {
        quit(host);
        end.emptyMailbox = true;
    }
    return end;
}

bool MailSession::drop() {
    // Read before the reset, after which the answer would always be false. Calling drop without a
    // connection is allowed and returns false.
    const bool wasConnected = connected();
    client_.reset();
    deletionsPending_ = false;
    acceptedDeletions_.clear();
    return wasConnected;
}

}  // namespace postvane
