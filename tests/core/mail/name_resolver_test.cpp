/*
 * Checks how a host text becomes a list of addresses, from picking out its last label to a full
 * look-up. Literal addresses are converted on the spot; other names go to the context's cache and
 * then to a fake DNS server, whose query counts show whether anybody was asked. Look-ups that are
 * cancelled or stall must end with a failure that tells the two apart. Each look-up test points
 * the context at its own server before it resolves.
 */
#include "core/mail/name_resolver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "support/fake_dns_server.h"
#include "support/net_test_state.h"

namespace postvane {
namespace {

using test::FakeDnsServer;

// The one IPv4 address `text` writes, as the resolver gives it.
AddressList dotted(const char* text) {
    return {PeerAddress::ipv4(::inet_addr(text))};
}

// The label is what follows the last dot, or the whole name without one. A label need not be all
// digits to look numeric: "1st", "-x" and the empty label count, while "Z" does not, even after
// "10.0.0.".
struct LabelCase {
    std::string_view name;
    std::string_view label;
    bool numeric;
};
constexpr LabelCase kLabelCases[] = {
    {"mail.example.com", "com", false},
    {"10.0.0.1", "1", true},
    {"localhost", "localhost", false},
    {"example.", "", true},
    {"", "", true},
    {"mail.1st", "1st", true},
    {"host.-x", "-x", true},
    {"10.0.0.Z", "Z", false},
};

TEST(NameResolver, LastLabelAndLooksNumeric) {
    for (const LabelCase& c : kLabelCases) {
        EXPECT_EQ(lastLabel(c.name), c.label) << c.name;
        EXPECT_EQ(looksNumeric(c.name), c.numeric) << c.name;
    }
}

class ResolveHostTest : public test::NetTest {
protected:
    // Has to run before resolveHost, and `dns` has to stay alive through the look-ups, since the
    // context gets only the text that names the server.
    void useDns(FakeDnsServer& dns) { context_.setResolverServers(dns.serverText()); }
};

TEST_F(ResolveHostTest, DottedAddressIsConvertedWithoutLookupAndNotCached) {
    // The server would give another address for this text, so a look-up would show in the result
    // as well as in the query count.
    FakeDnsServer dns(test::DnsAnswers{{"127.0.0.1", "10.9.9.9"}});
    useDns(dns);
    ProgressSink sink = recordingSink();
    EXPECT_EQ(resolveHost(context_, "127.0.0.1", sink).addresses, dotted("127.0.0.1"));
    EXPECT_EQ(dns.queries(), 0);
    EXPECT_EQ(context_.hostCache().find("127.0.0.1"), std::nullopt);
    EXPECT_EQ(events_, (std::vector<std::string>{"1:127.0.0.1:0"}));
}

TEST_F(ResolveHostTest, Ipv6AddressIsTakenWithoutLookupAndNotCached) {
    FakeDnsServer dns(test::DnsAnswers{{"::1", "127.0.0.9"}});
    useDns(dns);
    ProgressSink sink = recordingSink();
    EXPECT_EQ(resolveHost(context_, "::1", sink).addresses, AddressList{*parseIpv6Literal("::1")});
    EXPECT_EQ(resolveHost(context_, "2001:db8::7", sink).addresses,
              AddressList{*parseIpv6Literal("2001:db8::7")});
    EXPECT_EQ(dns.queries(), 0);
    EXPECT_EQ(context_.hostCache().find("::1"), std::nullopt);
    // The address stands between the event's own colons, so "::1" reads as "1:" then "::1" then
    // ":0".
    EXPECT_EQ(events_, (std::vector<std::string>{"1:::1:0", "1:2001:db8::7:0"}));
}

TEST_F(ResolveHostTest, NumericLookingNamesThatDoNotConvertFallThroughToTheCache) {
    FakeDnsServer dns(test::DnsAnswers{});
    useDns(dns);
    ProgressSink sink;
    for (const char* name : {"999.1.1.1", "255.255.255.255", "mail.1st"}) {
        // Seeding the cache gives the fall-through something to find, so an answer with no query
        // proves that the cache was reached.
        context_.hostCache().remember(name, dotted("127.0.0.9"));
        EXPECT_EQ(resolveHost(context_, name, sink).addresses, dotted("127.0.0.9")) << name;
    }
    EXPECT_EQ(dns.queries(), 0);
}

TEST_F(ResolveHostTest, ResolvedNameIsCachedAndTheSecondLookupAsksNobody) {
    FakeDnsServer dns(test::DnsAnswers{{"mail.example.test", "127.0.0.2"}});
    useDns(dns);
    ProgressSink sink;
    EXPECT_EQ(resolveHost(context_, "mail.example.test", sink).addresses, dotted("127.0.0.2"));
    EXPECT_EQ(context_.hostCache().find("mail.example.test"), dotted("127.0.0.2"));
    // The first look-up may send more than one question, so the test notes the count and then
    // requires that it does not grow.
    int asked = dns.queriesFor("mail.example.test");
    EXPECT_GE(asked, 1);
    EXPECT_EQ(resolveHost(context_, "mail.example.test", sink).addresses, dotted("127.0.0.2"));
    EXPECT_EQ(dns.queriesFor("mail.example.test"), asked);
}

// One look-up asks for A and AAAA records; the cache keeps every address, so
// the second connection races the same addresses without asking again.
TEST_F(ResolveHostTest, BothFamiliesComeFromOneLookupAndAreAllCached) {
    FakeDnsServer dns(test::DnsAnswers{{"dual.example.test", "127.0.0.2 2001:db8::2 127.0.0.3"},
                                       {"six.example.test", "2001:db8::6"}});
    useDns(dns);
    ProgressSink sink;
    const ResolvedHost dual = resolveHost(context_, "dual.example.test", sink);
    ASSERT_EQ(dual.failure, NetFailure::None);
    AddressList expected = dotted("127.0.0.2");
    expected.push_back(*parseIpv6Literal("2001:db8::2"));
    expected.push_back(dotted("127.0.0.3").front());
    // The resolver chooses the order of the addresses, so only the set is compared here.
    EXPECT_TRUE(std::is_permutation(dual.addresses.begin(), dual.addresses.end(), expected.begin(),
                                    expected.end()));
    EXPECT_EQ(dual.addresses.size(), expected.size());
    EXPECT_GE(dns.queriesFor("dual.example.test"), 2) << "A and AAAA are two questions";
    // Compared with the returned list and not with `expected`, whose order may differ.
    EXPECT_EQ(context_.hostCache().find("dual.example.test"), dual.addresses);
    // A name with an IPv6 address alone still resolves; having no IPv4 address is not a failure.
    EXPECT_EQ(resolveHost(context_, "six.example.test", sink).addresses,
              AddressList{*parseIpv6Literal("2001:db8::6")});
}

TEST_F(ResolveHostTest, UnknownNameFailsAsNameNotFoundAndIsNotCached) {
    FakeDnsServer dns(test::DnsAnswers{});
    useDns(dns);
    ProgressSink sink;
    const ResolvedHost resolved = resolveHost(context_, "nowhere.example.test", sink);
    EXPECT_FALSE(resolved.found());
    EXPECT_EQ(resolved.failure, NetFailure::NameNotFound);
    EXPECT_EQ(context_.hostCache().find("nowhere.example.test"), std::nullopt);
}

TEST_F(ResolveHostTest, AfterCancelTheResolverIsNotAsked) {
    FakeDnsServer dns(test::DnsAnswers{{"mail.example.test", "127.0.0.2"}});
    useDns(dns);
    // Set before the call: although the server knows the name, the result has to be Cancelled and
    // no question may go out.
    context_.setCancelRequested(true);
    ProgressSink sink;
    const ResolvedHost resolved = resolveHost(context_, "mail.example.test", sink);
    EXPECT_FALSE(resolved.found());
    EXPECT_EQ(resolved.failure, NetFailure::Cancelled);
    EXPECT_EQ(dns.queries(), 0);
}

TEST_F(ResolveHostTest, CancelFromTheIdleRoutineStopsAStalledLookupAtOnce) {
    FakeDnsServer dns(test::DnsAnswers{}, /*silent=*/true);
    useDns(dns);
    cancelAfterIdleCalls(3);
    ProgressSink sink;
    auto started = std::chrono::steady_clock::now();
    const ResolvedHost resolved = resolveHost(context_, "mail.example.test", sink);
    EXPECT_FALSE(resolved.found());
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(resolved.failure, NetFailure::Cancelled);
    // The count stops at the call that asked for the cancel, so the wait did not go round again.
    EXPECT_EQ(idleCalls_, 3);
    EXPECT_GE(dns.queries(), 1);
    // Half the resolver's own timeout rules out that the look-up ended by itself.
    EXPECT_LT(took, std::chrono::milliseconds(kResolverTimeoutMs / 2));
}

TEST_F(ResolveHostTest, InactivityLimitEndsAStalledLookup) {
    FakeDnsServer dns(test::DnsAnswers{}, /*silent=*/true);
    useDns(dns);
    context_.setWaitTimeoutSeconds(1);
    ProgressSink sink;
    auto started = std::chrono::steady_clock::now();
    const ResolvedHost resolved = resolveHost(context_, "mail.example.test", sink);
    EXPECT_FALSE(resolved.found());
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(resolved.failure, NetFailure::TimedOut);
    // The one-second limit gets 100 ms of tolerance below. The bound above shows that this limit
    // ended the wait, before the resolver's own timeout could.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::milliseconds(kResolverTimeoutMs));
}

}  // namespace
}  // namespace postvane
