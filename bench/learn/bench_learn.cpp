// The learned score's measurements (scripts/bench-learn runs them):
//   bench_learn score STORE FILE...      each file's junk probability, from
//                                        its header block, one "p<TAB>file"
//                                        line each
//   bench_learn listing STORE [N] [R]    a loopback Dovecot listing of N
//                                        messages, R rounds, each round
//                                        without scores and with the
//                                        store's model, interleaved
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/learn/header_tokens.h"
#include "core/learn/learned_scoring.h"
#include "core/learn/learned_store.h"
#include "core/learn/token_combiner.h"
#include "core/session/operations.h"
#include "listing/bench_mailbox.h"
#include "listing/bench_support.h"
#include "support/dovecot_server.h"

namespace {

using namespace postvane;
using namespace postvane::bench;

// Returns the text up to the first blank line, or all of it when there is none. The size handed
// back is that of the whole file, not of the block, and score passes both on to headerTokenHashes.
std::string headerBlock(const std::string& path, std::int64_t& size) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size = static_cast<std::int64_t>(text.size());
    std::size_t end = text.find("\n\n");
    const std::size_t crlf = text.find("\r\n\r\n");
    // Files may use either line ending, and the earlier blank line wins. npos is the largest
    // size_t, so when there is no LF match, a CRLF match still compares as smaller.
    if (crlf != std::string::npos && crlf < end) end = crlf;
    return text.substr(0, end == std::string::npos ? text.size() : end + 1);
}

// Ends the program when the store holds no trained model, so callers need no check of their own.
// The store object is gone on return; the model is handed back by value.
LearnedModel readModel(const std::string& path) {
    LearnedOpen opened = LearnedOpen::Failed;
    const LearnedStore store = LearnedStore::open(path, LearnedAccess::ReadOnly, opened);
    LearnedModel model = store.readModel();
    if (!model.trained()) {
        std::fprintf(stderr, "%s holds no trained model\n", path.c_str());
        std::exit(1);
    }
    return model;
}

// The model is read once for all files. With no file arguments the loop does not run, nothing is
// printed and the result is still 0.
int score(const std::string& storePath, int count, char** files) {
    const LearnedModel model = readModel(storePath);
    for (int at = 0; at < count; ++at) {
        std::int64_t size = 0;
        const std::string block = headerBlock(files[at], size);
        const std::vector<std::uint64_t> tokens = headerTokenHashes(block, size);
        const Combination combined = combineTokens(model, tokens, 0);
        std::printf("%.9f\t%s\n", combined.probability, files[at]);
    }
    return 0;
}

double timedListing(const Account& account, const Settings& settings, const FilterSet& filters,
                    long expected) {
    QuietHost host;
    MessageList messages = newMessageList();
    const auto start = bench::Clock::now();
    ListOutcome listing = listOperation(host, host.context, account, messages, settings, filters);
    // QUIT belongs to the timed span, and is sent only when the listing handed back a client.
    if (listing.client) quitOperation(host, *std::move(listing.client));
    const double seconds = secondsSince(start);
    // A listing that stopped early would look fast, so a wrong count ends the program and never
    // reaches the medians.
    if (messages.itemCount() != expected) {
        std::fprintf(stderr, "the listing gave %d of %ld messages\n", messages.itemCount(),
                     expected);
        std::exit(1);
    }
    return seconds;
}

// Sorts its own copy, so the caller's rounds keep their order. The values must not be empty. For
// an even number the upper middle one is taken: of 4 values, the third smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int listing(const std::string& storePath, long count, int rounds) {
    test::DovecotServer server(std::vector<test::DovecotServer::User>{{kUser, kPassword}});
    if (!server.running()) {
        std::fprintf(stderr, "dovecot did not start: %s\n", server.startError().c_str());
        return 1;
    }
    // The fixed seed gives the same messages on each run, so results from different runs can be
    // compared.
    std::mt19937 random(20030702);
    for (long n = 1; n <= count; ++n)
        server.addMessage(kUser, realisticMessage(static_cast<int>(n), random));
    Account account;
    account.host = server.address();
    account.userName = kUser;
    account.password = kPassword;
    Settings settings = newSettings();
    settings.maxMessages = static_cast<std::int32_t>(count);
    FilterSet plain = newFilterSet();
    FilterSet scored = newFilterSet();
    scored.learned = std::make_shared<LearnedModel>(readModel(storePath));
    // The time is dropped; otherwise the first plain round would carry the cost of the index and
    // scoring would look cheaper than it is.
    timedListing(account, settings, plain, count);  // Dovecot builds its index
    std::vector<double> without;
    std::vector<double> with;
    for (int round = 0; round < rounds; ++round) {
        // The two kinds alternate within each round, so a slow spell of the machine tends to hit
        // both and not just one.
        without.push_back(timedListing(account, settings, plain, count));
        with.push_back(timedListing(account, settings, scored, count));
    }
    // The fastest round is the one least disturbed by the rest of the
    // machine; the median says what a round usually took.
    const double base = median(without);
    const double learned = median(with);
    const double fastestBase = *std::min_element(without.begin(), without.end());
    const double fastestLearned = *std::min_element(with.begin(), with.end());
    // The last column is the extra time relative to the plain listing: 2.0 s without and 2.1 s
    // with scores give +5.0%.
    std::printf("| listing of %ld messages, median of %d | %.3f s | %.3f s | %+.1f%% |\n", count,
                rounds, base, learned, (learned / base - 1) * 100);
    std::printf("| listing of %ld messages, fastest of %d | %.3f s | %.3f s | %+.1f%% |\n", count,
                rounds, fastestBase, fastestLearned, (fastestLearned / fastestBase - 1) * 100);
    return 0;
}

// Scoring alone: the header blocks of N listed messages, scored R times;
// prints the time per message.
int scoringOnly(const std::string& storePath, long count, int rounds) {
    const LearnedModel model = readModel(storePath);
    std::mt19937 random(20030702);
    std::vector<std::string> blocks;
    for (long n = 1; n <= count; ++n) {
        const std::string message = realisticMessage(static_cast<int>(n), random);
        // Adding 2 keeps the CRLF that ends the last header line and leaves out the blank line.
        // Cutting happens before the clock starts.
        blocks.push_back(message.substr(0, message.find("\r\n\r\n") + 2));
    }
    double sum = 0;
    const auto start = bench::Clock::now();
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& block : blocks) {
            // The scores are added up and the sum is printed below, so the compiler cannot discard
            // the scoring as unused.
            sum += scoreHeaderBlock(model, block, 5000)->score;
        }
    }
    const double seconds = secondsSince(start);
    // The divisor is the number of scorings: main passes 1000 messages and 20 rounds, so 20000 of
    // them in 0.5 s print as 25.00 us.
    std::printf("scoring: %.2f us per message (%.0f)\n",
                seconds * 1e6 / static_cast<double>(count * rounds), sum);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // The files start at argv[3], so their count is argc - 3, which is 0 when only the store is
    // given.
    if (mode == "score" && argc > 2) return score(argv[2], argc - 3, argv + 3);
    if (mode == "scoring" && argc > 2) return scoringOnly(argv[2], 1000, 20);
    if (mode == "listing" && argc > 2) {
        const long count = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1000;
        const int rounds = argc > 4 ? std::atoi(argv[4]) : 7;
        return listing(argv[2], count, rounds);
    }
    std::fprintf(stderr, "usage: %s score STORE FILE... | listing STORE [N] [ROUNDS]\n", argv[0]);
    return 2;
}
