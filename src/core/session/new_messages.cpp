/*
 * Tells new messages from seen ones by comparing the server's ids with those saved in the
 * account's file. takeNews drives it: it turns away unusable ids, loads the file, marks the
 * summaries, then works out the set to save. Marking must come before that last step, which reads
 * the ids that marking left in the summaries.
 */
#include "core/session/new_messages.h"

#include <algorithm>

namespace postvane {
namespace {

// The note for ids that cannot be used, or none when they can.
std::optional<NewsNote> untrusted(const ServerIds& server) {
    switch (server.answer) {
        case UidlAnswer::NotAsked:
            return NewsNote::NoUniqueIds;
        case UidlAnswer::Refused:
            return NewsNote::UidlRefused;
        case UidlAnswer::Listed:
            break;
    }
    switch (server.ids.problem) {
        case UidlProblem::Malformed:
            return NewsNote::UidlMalformed;
        case UidlProblem::Repeated:
            return NewsNote::UidlRepeated;
        // Cut passes as usable here: the ids that did arrive can be compared, and takeNews adds
        // its own note.
        default:
            return std::nullopt;
    }
}

// True when the server lists messages but none that was seen before: a
// mailbox emptied and filled elsewhere, or a server whose ids changed.
bool allSeenGone(const SeenIds& seen, const UniqueIds& server) {
    // A list that was cut cannot show that an id is gone, and with nothing seen or nothing listed
    // there is no mismatch to report.
    if (seen.empty() || server.byNumber.empty() || !server.complete()) return false;
    return std::none_of(server.byNumber.begin(), server.byNumber.end(),
                        [&](const auto& entry) { return seen.count(entry.second) != 0; });
}

}  // namespace

int markNewMessages(MessageList& messages, const UniqueIds& server, const SeenIds& seen) {
    int fresh = 0;
    for (int index = 0; index < messages.itemCount(); ++index) {
        MessageSummary& summary = *messages.itemAt(index);
        const auto found = server.byNumber.find(summary.number);
        summary.uniqueId.reset();
        summary.isNew = false;
        if (found == server.byNumber.end()) continue;
        summary.uniqueId = found->second;
        summary.isNew = seen.count(found->second) == 0;
        if (summary.isNew) ++fresh;
    }
    return fresh;
}

SeenIds seenAfterListing(const SeenIds& seen, const MessageList& messages, const UniqueIds& server,
                         SeenRule rule) {
    SeenIds kept;
    if (server.complete()) {
        // With a, b seen and b, c listed, only b is kept here; a look then adds c, giving b and c.
        // A cut list skips this pruning, since a missing id may still be on the server.
        for (const auto& entry : server.byNumber) {
            if (seen.count(entry.second) != 0) kept.insert(entry.second);
        }
    } else {
        kept = seen;
    }
    if (rule != SeenRule::OnlyAsking) {
        for (const MessageSummary& summary : messages) {
            if (summary.uniqueId) kept.insert(*summary.uniqueId);
        }
    }
    return kept;
}

News takeNews(const std::string& path, MessageList& messages, const ServerIds& server,
              SeenRule rule) {
    News news;
    if (path.empty()) return news;
    if (std::optional<NewsNote> note = untrusted(server)) {
        news.notes.push_back(*note);
        return news;
    }
    if (server.ids.problem == UidlProblem::Cut) news.notes.push_back(NewsNote::UidlCut);
    const SeenIdsLoad before = readSeenIds(path);
    if (before.outcome == SeenRead::Unreadable) news.notes.push_back(NewsNote::SeenUnreadable);
    if (allSeenGone(before.ids, server.ids)) {
        news.notes.push_back(NewsNote::AllSeenGone);
        // Leaves before marking and saving: known stays false and count 0.
        if (rule == SeenRule::CheckIsSeen) return news;
    }
    news.known = true;
    news.count = markNewMessages(messages, server.ids, before.ids);
    const SeenIds after = seenAfterListing(before.ids, messages, server.ids, rule);
    // Equal sets are still written when the outcome was not Read, unless the rule is OnlyAsking,
    // so a damaged file gets replaced.
    const bool unchanged = after == before.ids && before.outcome == SeenRead::Read;
    if (unchanged || (rule == SeenRule::OnlyAsking)) return news;
    Attempt saved = saveSeenIds(path, after);
    if (!saved.succeeded()) news.saveFailure = std::move(saved);
    return news;
}

}  // namespace postvane
