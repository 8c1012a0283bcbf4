#include "core/learn/header_tokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/learn/header_fields.h"
#include "core/learn/token_hash.h"
#include "core/learn/token_sink.h"

namespace postvane {
namespace {

bool has(const std::vector<std::string>& tokens, std::string_view token) {
    return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

struct TokenCase {
    std::string_view block;
    std::vector<std::string_view> present;
    std::vector<std::string_view> absent;
};

const TokenCase kTokenCases[] = {
    // An encoded subject is read decoded, its charset noted; words are lowered.
    {"Subject: =?utf-8?B?RlJFRSBtb25leQ==?=\r\n",
     {"s:free", "s:money", "ew:utf-8?b"},
     {"s:rljfrsbtb25lea"}},
    {"Subject: Re: =?iso-8859-1?q?Caf=E9?= tomorrow!\r\n",
     {"s:re", "s:café", "s:tomorrow", "s-shape:re:", "s-shape:!", "ew:iso-8859-1?q"},
     {}},
    {"Subject: WIN A PRIZE NOW\r\n", {"s:win", "s-shape:shouting"}, {"s:WIN"}},
    // A folded subject is one value; LF alone ends lines as well as CR LF.
    {"Subject: cheap\n  watches\nFrom: a@b.example\n", {"s:cheap", "s:watches"}, {}},
    // The display name decoded, the address lowered, the domain and its parents.
    {"From: =?iso-8859-1?Q?Jos=E9?= <Sales@Mail.Spam.Biz>\r\n",
     {"fn:josé", "fl:sales", "fd:mail.spam.biz", "fd:spam.biz", "fd:biz", "fl-shape:a"},
     {"fn:(none)"}},
    {"From: offers123@deals.example (Big Deals)\r\n",
     {"fn:big", "fn:deals", "fl:offers123", "fl-shape:a9", "fd:deals.example"},
     {}},
    {"Subject: no sender\r\n", {"fd:(none)"}, {}},
    // Received: the sender's names and address prefixes, the receiver, the
    // protocol; an address in brackets is not a host name.
    {"Received: from helo.spam.biz (unknown [203.0.113.7]) by mx.example.org with ESMTP id 1\r\n",
     {"rh:helo.spam.biz", "rh:spam.biz", "rh:unknown", "ri:203.0", "ri:203.0.113",
      "rb:mx.example.org", "rw:esmtp"},
     {"rh:203.0.113.7", "rh:mx.example.org"}},
    // Odd Received lines give what they have and nothing made up.
    {"Received: by localhost with LMTP; Mon, 1 Jan 2024\r\n", {"rb:localhost", "rw:lmtp"}, {}},
    {"Received: from [[[ (( ]]] by\r\n", {"h:received"}, {"ri:", "rb:"}},
    {"Received: ;;; [1.2] [\r\n", {"h:received"}, {"ri:1.2"}},
    // The domains of the address fields, and whether they are the sender's.
    {"From: a@shop.example\r\nReturn-Path: <>\r\nMessage-ID: <x1@shop.example>\r\n"
     "Reply-To: b@elsewhere.example\r\n",
     {"rp:(empty)", "mi:shop.example", "mi-from:same", "rt:elsewhere.example", "rt-from:other"},
     {}},
    {"Content-Type: multipart/alternative; boundary=\"----=_Part_123_456\"; charset=UTF-8\r\n",
     {"ct:multipart/alternative", "cs:utf-8", "cb:\"----=_a_9_9\""},
     {}},
    {"Authentication-Results: mx.example; spf=pass smtp.mailfrom=x; dkim=fail (bad)\r\n",
     {"ar:spf=pass", "ar:dkim=fail"},
     {}},
    {"X-Mailer: Bulk Sender 5.0\r\nUser-Agent: Mutt/2.2\r\nList-Id: <news.example.org>\r\n",
     {"xm:bulk", "xm:sender", "xm:5.0", "ua:mutt", "ua:2.2", "li:<news.example.org>"},
     {}},
    // The order of the first fields, the names, and words of other fields.
    {"Date: Mon, 1 Jan 2024\r\nX-Priority: 1 (Highest)\r\n",
     {"o:date>x-priority", "h:date", "h:x-priority", "g:x-priority:highest", "hc:2"},
     {}},
};

TEST(HeaderTokens, ReadEachFieldByWhatItIs) {
    for (const TokenCase& each : kTokenCases) {
        const std::vector<std::string> tokens = headerTokens(each.block, 2000);
        for (std::string_view token : each.present)
            EXPECT_TRUE(has(tokens, token)) << token << " in " << each.block;
        for (std::string_view token : each.absent)
            EXPECT_FALSE(has(tokens, token)) << token << " in " << each.block;
        EXPECT_TRUE(has(tokens, "sz:11")) << each.block;  // 2000 bytes: 11 bits
    }
}

TEST(HeaderTokens, TheHashesScoringUsesAreThoseOfTheTaughtTexts) {
    // Teaching stores texts and scoring looks up hashes made without them:
    // the two must name the same tokens in the same order.
    std::string all;
    for (const TokenCase& each : kTokenCases) all += each.block;
    for (const std::string_view block : {std::string_view(all), kTokenCases[4].block}) {
        const std::vector<std::string> texts = headerTokens(block, 12345);
        const std::vector<std::uint64_t> hashes = headerTokenHashes(block, 12345);
        ASSERT_EQ(hashes.size(), texts.size());
        for (std::size_t at = 0; at < texts.size(); ++at)
            EXPECT_EQ(hashes[at], tokenHash(texts[at])) << texts[at];
    }
}

TEST(HeaderTokens, EachTokenOnceAndTheHeaderEndsAtTheEmptyLine) {
    const std::vector<std::string> tokens =
        headerTokens("Subject: spam spam SPAM\r\nSubject: spam\r\n\r\nSubject: body\r\n", 0);
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "s:spam"), 1);
    EXPECT_FALSE(has(tokens, "s:body"));
    EXPECT_TRUE(has(tokens, "sz:0"));
}

TEST(HeaderTokens, AHugeHeaderIsReadOnlyAsFarAsTheBoundsAndGivesBoundedTokens) {
    // Ten megabytes of fields with ever new words and a very long line: only
    // the first part is read, into a bounded number of bounded tokens.
    std::string block;
    for (int n = 0; block.size() < std::size_t{10} * 1024 * 1024; ++n) {
        block += "X-Filler-";
        block += std::to_string(n % 50);
        block += ": w";
        block += std::to_string(n);
        block += ' ';
        block.append(static_cast<std::size_t>(n % 300), 'q');
        block += "\r\n";
    }
    block += "Subject: beyond\r\n";
    const std::vector<std::string> tokens = headerTokens(block, 1 << 30);
    EXPECT_LE(tokens.size(), kMaxTokensPerMessage);
    for (const std::string& token : tokens) {
        EXPECT_LE(token.size(), kMaxTokenBytes) << token;
    }
    EXPECT_FALSE(has(tokens, "s:beyond"));
    EXPECT_LE(headerFields(block).size(), kMaxTokenisedFields);
}

TEST(HeaderTokens, ALongWordCountsByItsLengthOnly) {
    const std::string word(kMaxWordBytes + 16, 'x');
    const std::vector<std::string> tokens = headerTokens("Subject: " + word + "\r\n", 0);
    EXPECT_TRUE(has(tokens, "skip:s:40"));
    EXPECT_FALSE(std::any_of(tokens.begin(), tokens.end(), [](const std::string& token) {
        return token.find("xxxx") != std::string::npos;
    }));
}

}  // namespace
}  // namespace postvane
