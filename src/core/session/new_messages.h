#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/filters/message_list.h"
#include "core/mail/unique_ids.h"
#include "core/session/seen_ids_file.h"
#include "core/text/attempt.h"

namespace postvane {

// What the server answered to UIDL in a listing.
enum class UidlAnswer {
    NotAsked,  // its CAPA lists no UIDL (or CAPA was not answered)
    Refused,   // it answered UIDL with anything but "+OK"
    Listed,    // it listed the ids (UniqueIds::problem may still say more)
};

// The ids a listing had from the server.
struct ServerIds {
    UidlAnswer answer = UidlAnswer::NotAsked;
    UniqueIds ids;
};

// Whether a listing counts as the user's look at the mailbox: a listing in
// the window or by --list does; one that only asks what is new (--new) does
// not, so that asking does not use the news up. A background check's
// listing counts as a look too (what it told of is not told again), except
// when none of the ids seen before is on the server any more: a server whose
// ids changed would have every message told of again at every check, so
// then nothing is new and the file stays as it was.
enum class SeenRule { ListingIsSeen, OnlyAsking, CheckIsSeen };

// Why a listing can say less than usual about what is new.
enum class NewsNote {
    NoUniqueIds,     // the server offers no UIDL: nothing is new
    UidlRefused,     // it refused UIDL: nothing is new
    UidlCut,         // its ids outgrew the room: only those that fitted count
    UidlMalformed,   // a line of its ids was no id: nothing is new
    UidlRepeated,    // it gave one id to two messages: nothing is new
    SeenUnreadable,  // the account's file was damaged: everything is new once
    AllSeenGone,     // none of the messages seen before is there any more
};

// What a listing found new, worked out by takeNews.
struct News {
    // The listing could tell new from seen (then `count` counts the new).
    bool known = false;
    int count = 0;
    std::vector<NewsNote> notes;
    // Saving the account's file failed; what it knew before is still there.
    std::optional<Attempt> saveFailure;
};

// Gives each listed summary the id `server` has for its number and marks it
// new when `seen` lacks that id; returns how many are new. A summary whose
// number has no id gets none and is not new.
int markNewMessages(MessageList& messages, const UniqueIds& server, const SeenIds& seen);

// The ids to keep after a listing: those of `seen` and, when the listing is
// a look (ListingIsSeen or CheckIsSeen), of every listed summary, less (when `server` is
// complete) every id the server no longer lists, so that the file holds no
// more than the mailbox.
SeenIds seenAfterListing(const SeenIds& seen, const MessageList& messages, const UniqueIds& server,
                         SeenRule rule);

// The news of a listing that worked: reads the account's file at `path`,
// marks the new summaries and, when anything changed, saves it (never when
// the server's ids cannot be trusted: what the file knew stays). `path`
// empty (an account without a stable id) keeps nothing and tells nothing.
News takeNews(const std::string& path, MessageList& messages, const ServerIds& server,
              SeenRule rule);

}  // namespace postvane
