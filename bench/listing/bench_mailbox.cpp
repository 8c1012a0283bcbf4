/*
 * Builds one made-up mail as text with CRLF line ends. The header fields follow from n alone,
 * while the body length takes a draw from random, so a mailbox comes out the same again only with
 * the same seed and the same order of calls.
 */
#include "bench_mailbox.h"

namespace postvane::bench {

std::string realisticMessage(int n, std::mt19937& random) {
    static const char* senders[] = {"Alice Example <alice@example.org>", "news@lists.example.com",
                                    "\"Bob B.\" <bob@mail.example.net>", "offers@deals.example"};
    static const char* subjects[] = {
        "Re: minutes of Tuesday's meeting", "Your weekly digest (issue %d)",
        "=?UTF-8?Q?Caf=C3=A9_order_confirmation?=", "Invoice %d for your account"};
    std::string subjectText = subjects[n % 4];
    // Subjects 1 and 3 hold %d: n = 5 picks subject 1 and gives "issue 5". n must not be negative,
    // since n % 4 is an array index.
    if (auto at = subjectText.find("%d"); at != std::string::npos) {
        subjectText.replace(at, 2, std::to_string(n));
    }
    std::string m;
    for (int hop = 0; hop < 3; ++hop) {
        // n * 7 + hop keeps the ids of neighbouring messages apart: n = 1 gives 7 to 9, n = 2
        // gives 14 to 16.
        m += "Received: from relay" + std::to_string(hop) + ".example.net (relay" +
             std::to_string(hop) + ".example.net [192.0.2." + std::to_string(10 + hop) +
             "])\r\n\tby mx.example.org (Postfix) with ESMTPS id 4F" + std::to_string(n * 7 + hop) +
             "\r\n\tfor <bench@example.org>; Wed, 2 Jul 2003 10:" + std::to_string(10 + hop) +
             ":00 +0000\r\n";
    }
    m += "Return-Path: <bounce-" + std::to_string(n) + "@example.com>\r\n";
    m += std::string("From: ") + senders[n % 4] + "\r\n";
    m += "To: Bench User <bench@example.org>\r\n";
    m += "Subject: " + subjectText + "\r\n";
    // The minutes stay within 10 to 59, so they need no padding.
    m += "Date: Wed, 2 Jul 2003 10:" + std::to_string(10 + n % 50) + ":00 +0000\r\n";
    m += "Message-ID: <" + std::to_string(n) + ".bench@example.org>\r\n";
    m += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: 8bit\r\nX-Mailer: Bench Mailer 1.0\r\n\r\n";
    std::uniform_int_distribution<int> bodyLines(15, 300);
    int lines = bodyLines(random);
    for (int line = 0; line < lines; ++line) {
        m += "Line " + std::to_string(line) +
             " of the body text, long enough to look like prose in a mail.\r\n";
    }
    return m;
}

}  // namespace postvane::bench
