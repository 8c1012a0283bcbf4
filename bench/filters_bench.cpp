// What listing costs per message: building the summary from its header block
// (plain, and with its sender and subject in encoded words to decode), and
// judging it against a large filter set.

#include <benchmark/benchmark.h>

#include <string>

#include "core/filters/filter_evaluation.h"
#include "core/headers/message_summary.h"

namespace postvane {
namespace {

// These two lines are the defaults of realisticHeaderBlock, and both filter benchmarks run on
// them. The texts in largeFilterSet have to stay clear of this domain and this subject, or the
// case where nothing matches is lost.
constexpr const char* kPlainFrom = "From: Shop News <news@shop-news.example>";
constexpr const char* kPlainSubject =
    "Subject: Spring sale: 30% off everything in the garden department this week only";

// A header block as a large mail provider delivers it (about 3 KB): a trail of
// Received fields, authentication results, a folded DKIM signature, and the
// fields the list shows near the end, `from` and `subject` last.
std::string realisticHeaderBlock(const char* from = kPlainFrom,
                                 const char* subject = kPlainSubject) {
    // Literals with no comma between them join into one entry, so a long header line can span two
    // source lines; a stray comma there would put a CRLF in the middle of it. Entries that begin
    // with a tab continue the field above and must stay directly below it.
    const char* lines[] = {
        "Return-Path: <newsletter-bounces+bob=example.org@lists.shop-news.example>",
        "Delivered-To: bob@example.org",
        "Received: from mx2.mail.example.org (mx2.mail.example.org [192.0.2.25])",
        "\tby pop.example.org (Postfix) with ESMTPS id 4F1A92C0123",
        "\tfor <bob@example.org>; Tue, 14 May 2024 09:12:44 +0200 (CEST)",
        "Received: from outbound-17.shop-news.example (outbound-17.shop-news.example "
        "[198.51.100.17])",
        "\tby mx2.mail.example.org (Postfix) with ESMTPS id 9C3D1400A2",
        "\tfor <bob@example.org>; Tue, 14 May 2024 09:12:43 +0200 (CEST)",
        "Received: from app-04.internal.shop-news.example (unknown [10.20.30.40])",
        "\tby outbound-17.shop-news.example (Postfix) with ESMTP id 1B2C3D4E5F",
        "\tTue, 14 May 2024 07:12:41 +0000 (UTC)",
        "Authentication-Results: mx2.mail.example.org; dkim=pass (2048-bit key;",
        "\tunprotected) header.d=shop-news.example header.i=@shop-news.example",
        "\theader.b=\"kq3Jd8Lx\"; spf=pass smtp.mailfrom=lists.shop-news.example;",
        "\tdmarc=pass (p=reject dis=none) header.from=shop-news.example",
        "Received-SPF: Pass (mailfrom) identity=mailfrom; client-ip=198.51.100.17;",
        "\thelo=outbound-17.shop-news.example; envelope-from=newsletter-bounces@lists.shop-news."
        "example",
        "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=shop-news.example;",
        "\ts=sel2024; t=1715670761; bh=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;",
        "\th=From:To:Subject:Date:Message-ID:MIME-Version:Content-Type:List-Unsubscribe;",
        "\tb=kq3Jd8LxVh2nQwZr5yTf0bPm9sEa7UcKi1oDg4XjNlWvRt6HzMpBqAeYs3Cu8Gd2Fk0Lh5Jn",
        "\t OwPx9Qy7Rz1Sa4Tb6Uc8Vd0We2Xf4Yg6Zh8Ai0Bj2Ck4Dl6Em8Fn0Go2Hp4Iq6Jr8Ks0Lt2Mu4Nv",
        "\t 6Ow8Px0Qy2Rz4Sa6Tb8Uc0Vd2We4Xf6Yg8Zh0Ai2Bj4Ck6Dl8Em0Fn2Go4Hp6Iq8Jr0Ks2Lt4Mu",
        "\t 6Nv8Ow0Px2Qy4Rz6Sa8Tb0Uc2Vd4We6Xf8Yg0Zh2Ai4Bj6Ck8Dl0Em2Fn4Go6Hp8Iq0Jr2Ks4==",
        "X-Mailer: ShopNews Campaign Engine 7.4.2",
        "X-Campaign-ID: spring-sale-2024-05-14-segment-b",
        "X-Report-Abuse: Please report abuse to abuse@shop-news.example",
        "List-Unsubscribe: <https://shop-news.example/unsubscribe?u=8f14e45fceea167a5a36dedd4b"
        "ea2543&l=spring>, <mailto:unsubscribe@lists.shop-news.example?subject=unsubscribe>",
        "List-Unsubscribe-Post: List-Unsubscribe=One-Click",
        "List-Id: Shop News weekly <weekly.lists.shop-news.example>",
        "Precedence: bulk",
        "Feedback-ID: spring-sale:segment-b:shop-news:esp",
        "MIME-Version: 1.0",
        "Content-Type: multipart/alternative;",
        "\tboundary=\"----=_Part_1234567_890123456.1715670761234\"",
        "Message-ID: <20240514071241.1B2C3D4E5F@app-04.internal.shop-news.example>",
        "To: Bob Example <bob@example.org>",
        "Reply-To: Shop News Customer Care <care@shop-news.example>",
        "X-Spam-Status: No, score=1.9 required=5.0 tests=BAYES_20,DKIM_SIGNED,DKIM_VALID,",
        "\tDKIM_VALID_AU,HTML_MESSAGE,MAILING_LIST_MULTI,SPF_HELO_NONE,SPF_PASS",
        "\tautolearn=no autolearn_force=no version=3.4.6",
        "X-Spam-Score: 1.9",
        "X-Virus-Scanned: clamav-milter 1.0.3 at mx2.mail.example.org",
        "X-Virus-Status: Clean",
        "X-Original-To: bob@example.org",
        "Organization: Shop News Ltd., 1 Example Street, Exampletown",
        "Date: Tue, 14 May 2024 07:12:41 +0000",
        from,
        subject,
    };
    std::string block;
    // Each entry gets its CRLF here, the last one included, so callers pass from and subject
    // without a final line break. A caller that folds a field puts the inner CRLF and the leading
    // space of the next line into its own argument.
    for (const char* line : lines) block.append(line).append("\r\n");
    return block;
}

// 50 rules, none matching the message above, so every rule is tried; 200
// domains on each list, none the message's.
FilterSet largeFilterSet() {
    FilterSet filters = newFilterSet();
    // The kinds take turns by i % 3, which gives 17 sender rules, 17 subject rules and 16 header
    // rules. The number in each text keeps all 50 different.
    for (int i = 0; i < 50; ++i) {
        auto rule = newRule();
        const std::string n = std::to_string(i);
        switch (i % 3) {
            case 0:
                rule->kind = RuleKind::FromAddressOrDomain;
                rule->fromText = i % 2 ? "sender" + n + "@junk.example" : "junk" + n + ".example";
                break;
            case 1:
                rule->kind = RuleKind::SubjectIncludes;
                rule->subjectText = "Cheap offer " + n;
                break;
            default:
                rule->kind = RuleKind::HeadersIncludes;
                rule->headersText = "X-Junk-Marker-" + n + ": yes";
        }
        // The rule is handed over to the set, so its kind and text have to be filled in before
        // this line.
        filters.rules.append(std::move(rule));
    }
    for (int i = 0; i < 200; ++i) {
        // The entries carry the closing angle bracket, just as the plain From line ends in
        // shop-news.example> with the bracket. New entries need the same form.
        filters.bannedDomains.addSorted(
            std::make_unique<std::string>("banned" + std::to_string(i) + ".example>"));
        filters.friendlyDomains.addSorted(
            std::make_unique<std::string>("friend" + std::to_string(i) + ".example.org>"));
    }
    // All three switches are set here, so the measurement does not depend on what newFilterSet
    // starts with.
    filters.rulesEnabled = filters.bannedEnabled = filters.friendlyEnabled = true;
    return filters;
}

// The baseline for the encoded variants below: the same surrounding fields, but a sender and
// subject with nothing to decode. The block is built once before the loop, so putting it together
// is not timed.
void BM_CreateMessageSummary(benchmark::State& state) {
    const std::string block = realisticHeaderBlock();
    for (auto _ : state) {
        // The summary lives for one iteration, so the time covers freeing it as well as building
        // it.
        auto summary = createMessageSummary(block);
        // Nothing else reads the summary; without this the compiler would be free to drop work
        // whose result goes unused.
        benchmark::DoNotOptimize(summary);
    }
    // A plain value, not a rate: it stands beside the time so that results for blocks of different
    // length can be compared.
    state.counters["header_bytes"] = static_cast<double>(block.size());
}
// The macro registers the function during static initialisation. Nothing else here calls it, so
// without this line it would not run.
BENCHMARK(BM_CreateMessageSummary);

// The same block as most newsletters send it: the sender's name in Q, the
// subject in two folded Base64 words with an emoji split across them.
void BM_CreateMessageSummaryEncoded(benchmark::State& state) {
    const std::string block = realisticHeaderBlock(
        "From: =?UTF-8?Q?Gartenm=C3=B6bel_M=C3=BCller?= <news@shop-news.example>",
        "Subject: =?UTF-8?B?RnLDvGhsaW5nc3ZlcmthdWY6IDMwICUgYXVmIGFsbGVzIGltIEdhcnRlbiDw?=\r\n"
        " =?UTF-8?B?n4y3IG51ciBkaWVzZSBXb2NoZQ==?=");
    auto summary = createMessageSummary(block);
    // The whole text is compared, so the check fails if the emoji split across the words comes out
    // broken or if the fold between them leaves an extra space.
    if (summary->displaySubject != "Frühlingsverkauf: 30 % auf alles im Garten 🌷 nur diese Woche") {
        // This marks the run as failed and makes the loop below run zero times, so a wrong
        // decoding gets no time reported. The function itself still goes on to its end.
        state.SkipWithError("the subject does not decode as intended");
    }
    for (auto _ : state) {
        // Assigning over the previous summary destroys it inside the loop, so each iteration pays
        // for one build and one release, as in the plain benchmark.
        summary = createMessageSummary(block);
        benchmark::DoNotOptimize(summary);
    }
    state.counters["header_bytes"] = static_cast<double>(block.size());
}
BENCHMARK(BM_CreateMessageSummaryEncoded);

// A charset that goes through iconv: Latin-2 in Q words, sender and subject.
void BM_CreateMessageSummaryEncodedLatin2(benchmark::State& state) {
    // In Q words an underscore stands for a space and =XX for one byte, so Jarn=ED_v=FDprodej has
    // to come out as Jarní výprodej. Each accented letter is one byte in Latin-2 and two in UTF-8,
    // so the text grows in the conversion.
    const std::string block =
        realisticHeaderBlock("From: =?ISO-8859-2?Q?Zahradn=ED_n=E1bytek?= <news@shop-news.example>",
                             "Subject: =?ISO-8859-2?Q?Jarn=ED_v=FDprodej:_sleva_30_%_na_v=B9e?=");
    auto summary = createMessageSummary(block);
    if (summary->displaySubject != "Jarní výprodej: sleva 30 % na vše") {
        state.SkipWithError("the subject does not decode as intended");
    }
    for (auto _ : state) {
        summary = createMessageSummary(block);
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(BM_CreateMessageSummaryEncodedLatin2);

// A newsletter's subject of five folded Base64 words, longer than the 249
// bytes of a raw value: decoded from the whole field.
void BM_CreateMessageSummaryLongSubject(benchmark::State& state) {
    const std::string block =
        realisticHeaderBlock("From: =?UTF-8?Q?Gr=C3=BCner_Garten?= <news@shop-news.example>",
                             "Subject: =?utf-8?B?RnLDvGhsaW5nc2FrdGlvbjogMzAgJSBSYWJhdHQgYXU=?=\r\n"
                             " =?utf-8?B?ZiBhbGxlIEdhcnRlbm3DtmJlbCBmw7xyIHVuc2VyZSA=?=\r\n"
                             " =?utf-8?B?dHJldWVuIFN0YW1ta3VuZGVuIOKAkyBudXIgYmlzIFM=?=\r\n"
                             " =?utf-8?B?b25udGFnLCBzb2xhbmdlIGRlciBWb3JyYXQgcmVpY2g=?=\r\n"
                             " =?utf-8?B?dCEhIEpldHp0IHp1Z3JlaWZlbiB1bmQgc3BhcmVu?=");
    auto summary = createMessageSummary(block);
    // Only the end of the text is checked. It has to come from the last of the five words, so a
    // subject cut off earlier fails here.
    if (!(summary->displaySubject->ends_with("Jetzt zugreifen und sparen")))
        state.SkipWithError("the subject does not decode as intended");
    for (auto _ : state) {
        summary = createMessageSummary(block);
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(BM_CreateMessageSummaryLongSubject);

// Japanese mail: sender and subject in ISO-2022-JP words, NEC characters in
// the subject.
void BM_CreateMessageSummaryJapanese(benchmark::State& state) {
    // The two literals of the subject form one encoded word, not two: nothing may come between
    // them, neither a space nor a fold.
    const std::string block = realisticHeaderBlock(
        "From: =?ISO-2022-JP?B?GyRCRURDZhsoQiAbJEJCQE86GyhC?= <tanaka@example.jp>",
        "Subject: =?ISO-2022-JP?B?GyRCIVo9RU1XIVstIURqTmMycTVEJE4kKkNOJGkkOyFKLWolRiU5JUhLXDxSIUsb"
        "KEI=?=");
    auto summary = createMessageSummary(block);
    // The expected text contains the circled 1 and the bracketed company sign, so a decoder that
    // drops or replaces the NEC characters is not timed.
    if (!(summary->displaySubject == "【重要】①定例会議のお知らせ（㈱テスト本社）"))
        state.SkipWithError("the subject does not decode as intended");
    for (auto _ : state) {
        summary = createMessageSummary(block);
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(BM_CreateMessageSummaryJapanese);

void BM_EvaluateFiltersNoneMatch(benchmark::State& state) {
    const FilterSet filters = largeFilterSet();
    auto summary = createMessageSummary(realisticHeaderBlock());
    // A block that was not parsed could also give 0, so sender and subject are checked first. Only
    // with both present does 0 show that real fields were compared and nothing matched.
    if (!summary->sender || !summary->subject || evaluateFilters(*summary, filters) != 0) {
        state.SkipWithError("the header block does not parse as intended");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluateFilters(*summary, filters));
    }
}
BENCHMARK(BM_EvaluateFiltersNoneMatch);

// The same rules, lists and message as in BM_EvaluateFiltersNoneMatch, plus one friendly entry
// that fits the sender. The difference between the two times is therefore the effect of that
// entry.
void BM_EvaluateFiltersFriendly(benchmark::State& state) {
    FilterSet filters = largeFilterSet();
    filters.friendlyDomains.addSorted(std::make_unique<std::string>("shop-news.example>"));
    auto summary = createMessageSummary(realisticHeaderBlock());
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluateFilters(*summary, filters));
    }
}
BENCHMARK(BM_EvaluateFiltersFriendly);

}  // namespace
}  // namespace postvane
