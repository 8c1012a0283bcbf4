// Helper of scripts/demo.sh: writes the demo settings and mailbox, and takes
// the screenshot of the main window listing that mailbox.
//
//   postvane_demo setup <settings dir> <maildir> <host:port> <user> <password>
//       writes the accounts file (one account on host:port) and the sample
//       filters with the program's own save functions, and puts the demo
//       messages into <maildir>/new
//   postvane_demo screenshot <settings dir> <png file>
//       opens the main window on the settings, connects, and saves a picture
//       of the window listing the mailbox, and beside it two of the viewer:
//       the HTML newsletter (<png stem>-viewer-html.png) and the Japanese
//       mail (<png stem>-viewer-japanese.png)
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/filters/filters_file.h"
#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"
#include "core/settings/memory.h"
#include "core/settings/window_placement.h"
#include "core/text/text_table.h"
#include "gui/window/main_window.h"
#include "gui/window/message_viewer.h"

namespace {

using namespace postvane;
namespace fs = std::filesystem;

// Builds a sample mailbox with settings to match, and in a separate run takes pictures of the real
// main window showing it. The two commands meet only through what is on disk: setup writes the
// accounts, filters and window size into the settings directory and one file per message into the
// maildir, and screenshot opens the window on that same directory. In between, a mail server at
// the configured host has to offer the maildir, because screenshot gets its list by connecting. It
// then finds two messages by the start of their decoded subjects, so those sample subjects and the
// search strings must change together.
struct DemoMessage {
    std::string headers;  // CR LF line ends, without the blank line
    std::string body;
};

// Numbers each copy so that the lines of a long body differ: repeatLines("spin", 5) runs from
// "spin (1)" to "spin (5)". The line is passed without its line end, which is added here as CR LF.
// A count of zero or less gives an empty body.
std::string repeatLines(const std::string& line, int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += line + " (" + std::to_string(n) + ")\r\n";
    return text;
}

// Returns the header block without the closing blank line, which setup adds when it writes the
// file. For that to work, `extra` must be empty or consist of whole lines that each end in CR LF.
// A long subject may be passed already folded, with CR LF and a space inside it, since the text
// goes in unchanged.
std::string header(const std::string& from, const std::string& subject, const std::string& date,
                   const std::string& extra = {}) {
    std::string text =
        "From: " + from + "\r\nTo: demo@postvane.example\r\nSubject: " + subject + "\r\n";
    // An empty date leaves the line out altogether instead of writing an empty one; the message
    // "No date on this one" depends on this.
    if (!date.empty()) text += "Date: " + date + "\r\n";
    text += "Message-ID: <" + std::to_string(std::hash<std::string>{}(from + subject)) +
            "@demo.example>\r\n";
    return text + extra;
}

// `bytes` in Base64, in lines of 76 characters as mail programs write it.
std::string base64Lines(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Has to stay a multiple of 4. Lines grow by four characters at a time and are cut when the
    // length equals this value exactly; 76 is reached after 19 groups, that is 57 input bytes. A
    // length such as 75 would be stepped over and the line would never be cut.
    constexpr std::size_t kLineLength = 76;
    std::string encoded;
    std::string line;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        std::uint32_t group = 0;
        // The last group may hold only one or two bytes. `count` remembers how many are real,
        // while the loop below fills the rest of the 24 bits with zeros.
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        for (std::size_t i = 0; i < 3; ++i) {
            // The cast to unsigned char matters for the UTF-8 bytes above 0x7F: where char is
            // signed, such a byte would become a negative number and its sign bits would overwrite
            // the bytes already in `group`.
            const auto byte = i < count ? static_cast<unsigned char>(bytes[at + i]) : 0U;
            group = (group << 8) | byte;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            // A group of `count` bytes yields count + 1 letters, and padding fills the remaining
            // places. For the single byte "M" the group is 0x4D0000: i = 0 gives 19, "T", i = 1
            // gives 16, "Q", and the other two places become "=", so the result is "TQ==".
            line += i <= count ? kAlphabet[(group >> (18 - 6 * i)) & 0x3F] : '=';
        }
        if (line.size() == kLineLength) {
            encoded += line + "\r\n";
            line.clear();
        }
    }
    // Adds the unfinished last line. When the input ends exactly on a full line, `line` is empty
    // here and no stray blank line follows; empty input gives an empty string.
    return line.empty() ? encoded : encoded + line + "\r\n";
}

// Mail as it arrives from other countries: encoded words in the senders and
// subjects, and bodies in Base64, quoted-printable, parts and HTML, which
// the viewer shows as text.
std::vector<DemoMessage> encodedMessages() {
    // Goes in front of the Content-Type of each message below that declares one; the last two have
    // plain ASCII bodies and do without. Several bodies hold non-ASCII text directly in the source
    // under charset=utf-8, so this file must be saved and compiled as UTF-8 for the declared
    // charset to be true.
    const std::string mime = "MIME-Version: 1.0\r\n";
    return {
        // "Änne Grönberg", "Grüße aus Köln"
        {header("=?UTF-8?B?w4RubmUgR3LDtm5iZXJn?= <aenne@friends.example>",
                "=?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=", "Mon, 2 Dec 2024 10:20:00 +0100",
                mime + "Content-Type: text/plain; charset=utf-8\r\n"
                       "Content-Transfer-Encoding: base64\r\n"),
         base64Lines("Hallo!\r\n\r\nDie Fotos vom Wochenende in Köln kommen morgen.\r\n"
                     "Bis dann,\r\nÄnne\r\n")},
        {header("=?iso-8859-1?Q?Jos=E9_Mar=EDa?= <jose@example.org>",
                "=?iso-8859-1?Q?Caf=E9_con_leche_ma=F1ana?=", "Mon, 2 Dec 2024 11:05:00 +0100",
                mime + "Content-Type: text/plain; charset=ISO-8859-1\r\n"
                       "Content-Transfer-Encoding: quoted-printable\r\n"),
         "Hola,\r\n\r\n=BFNos vemos ma=F1ana en el caf=E9 de la esquina? Yo invito a los=\r\n"
         " churros.\r\n\r\nJos=E9\r\n"},
        // "Grüner Garten", "Winterschutz für Rosen ✓"
        {header(
             "=?UTF-8?Q?Gr=C3=BCner_Garten?= <news@garden.example>",
             "=?UTF-8?B?V2ludGVyc2NodXR6IGbDvHIgUm9zZW4g4pyT?=", "Mon, 2 Dec 2024 12:00:00 +0000",
             mime + "Content-Type: multipart/alternative; boundary=\"=_garden\"\r\n"),
         "This is a multi-part message in MIME format.\r\n\r\n--=_garden\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
         "Diese Woche: so kommen Ihre Rosen gut durch den Winter.\r\n"
         "1. Anh=C3=A4ufeln mit Erde\r\n2. Zweige mit Reisig sch=C3=BCtzen\r\n\r\n"
         "--=_garden\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
         "<html><body><h1>Winterschutz</h1><p>Diese Woche &hellip;</p></body></html>\r\n"
         "--=_garden--\r\n"},
        // "Иван Петров", "Отчёт за квартал": KOI8-R words, an HTML body alone
        {header("=?KOI8-R?B?6dfBziDwxdTSz9c=?= <ivan@work.example>",
                "=?KOI8-R?B?79Teo9Qg2sEgy9fB0tTBzA==?=", "Mon, 2 Dec 2024 13:30:00 +0300",
                mime + "Content-Type: text/html; charset=utf-8\r\n"
                       "Content-Transfer-Encoding: 8bit\r\n"),
         "<html><head><style>h2 { color: navy; }</style></head><body>\r\n"
         "<h2>Отчёт за квартал</h2>\r\n<p>Коллеги, таблица &mdash; во вложении.</p>\r\n"
         "<p>Иван</p></body></html>\r\n"},
        // An HTML newsletter written with HTML's named references
        {header("=?UTF-8?Q?Caf=C3=A9_S=C3=A3o_Paulo?= <news@cafe.example>",
                "=?UTF-8?Q?Newsletter_=E2=80=BA_Menu_d=E2=80=99hiver?=",
                "Mon, 2 Dec 2024 12:45:00 -0300",
                mime + "Content-Type: text/html; charset=utf-8\r\n"
                       "Content-Transfer-Encoding: quoted-printable\r\n"),
         "<!DOCTYPE html><html><head><title>Newsletter</title><style>td{font-family:serif}"
         "</style></head>\r\n<body><table width=3D\"600\"><tr><td>\r\n"
         "<h1>Caf&eacute; S&atilde;o Paulo &rsaquo; Menu d&rsquo;hiver</h1>\r\n"
         "<p>Cr&egrave;me br&ucirc;l&eacute;e, g&acirc;teau &agrave; l&rsquo;orange et "
         "chocolat chaud &ndash; d&egrave;s 4&nbsp;&euro;.</p>\r\n"
         "<ul><li>Lundi&nbsp;&rarr; vendredi&nbsp;: 8&nbsp;h&ndash;20&nbsp;h</li>"
         "<li>Samedi&nbsp;: 9&nbsp;h&ndash;18&nbsp;h</li></ul>\r\n"
         "<p><a href=3D\"https://cafe.example/menu?lang=3Dfr&amp;s=3D1\">Voir le menu "
         "&raquo;</a></p>\r\n</td></tr></table></body></html>\r\n"},
        // "田中 太郎", "【重要】①定例会議のお知らせ（㈱テスト本社）": ISO-2022-JP
        // with the NEC characters that Japanese mail programs write
        {header("=?ISO-2022-JP?B?GyRCRURDZhsoQiAbJEJCQE86GyhC?= <tanaka@example.jp>",
                "=?ISO-2022-JP?B?GyRCIVo9RU1XIVstIURqTmMycTVEJE4kKkNOJGkkOyFKLWolRiU5JUhLXDxSIUsb"
                "KEI=?=",
                "Tue, 3 Dec 2024 09:00:00 +0900",
                mime + "Content-Type: text/plain; charset=ISO-2022-JP\r\n"
                       "Content-Transfer-Encoding: 7bit\r\n"),
         "\x1B$BEDCf$G$9!#\x1B(B\r\n"
         "\r\n"
         "\x1B$B-!<!2s$NDjNc2q5D$O#1#27n#1#0F|!J2P!K#1#4;~$+$i$G$9!#\x1B(B\r\n"
         "\x1B$B-\">l=j!'-j%F%9%HK\\<R\x1B(B \x1B$B#33,\x1B(B \x1B$B2q5D<<\x1B(B\r\n"
         "\r\n"
         "\x1B$B$h$m$7$/$*4j$$$$$?$7$^$9!#\x1B(B\r\n"},
        // A subject of 153 characters in five Base64 words, longer folded than
        // the 249 bytes a raw value keeps
        {header("=?UTF-8?Q?Gr=C3=BCner_Garten?= <news@garden.example>",
                "=?utf-8?B?RnLDvGhsaW5nc2FrdGlvbjogMzAgJSBSYWJhdHQgYXU=?=\r\n"
                " =?utf-8?B?ZiBhbGxlIEdhcnRlbm3DtmJlbCBmw7xyIHVuc2VyZSA=?=\r\n"
                " =?utf-8?B?dHJldWVuIFN0YW1ta3VuZGVuIOKAkyBudXIgYmlzIFM=?=\r\n"
                " =?utf-8?B?b25udGFnLCBzb2xhbmdlIGRlciBWb3JyYXQgcmVpY2g=?=\r\n"
                " =?utf-8?B?dCEhIEpldHp0IHp1Z3JlaWZlbiB1bmQgc3BhcmVu?=",
                "Tue, 3 Dec 2024 10:30:00 +0100"),
         "Nur bis Sonntag.\r\n"},
        // "Glückwunsch, Gewinner!": junk in encoded words, caught by its domain
        {header("claims@lottery-win.example",
                "=?UTF-8?Q?Gl=C3=BCckwunsch,_Gewinner!?=", "Mon, 2 Dec 2024 14:44:44 +0000"),
         "Senden Sie uns Ihre Kontodaten.\r\n"},
    };
}

// The order of this list becomes the order of the mailbox, as setup numbers the files by position.
// The entries differ on purpose in what a listing must cope with: a folded subject, an empty body,
// a missing date, dates without weekday or seconds such as "4 Dec 2024 10:00 GMT", and bodies from
// nothing up to 400 lines. Some senders, subjects and headers are matched by the filters in setup,
// so editing them changes which messages count as junk.
std::vector<DemoMessage> demoMessages() {
    const std::string hello = "Hello,\r\n\r\nJust a short note.\r\n\r\nRegards\r\n";
    std::vector<DemoMessage> messages = {
        {header("Anna Berg <anna@friends.example>", "Lunch on Friday?",
                "Mon, 2 Dec 2024 09:15:02 +0100"),
         "Shall we meet at noon?\r\n"},
        {header("promo@cheap-meds.example", "Best prices on pills, today only",
                "Mon, 2 Dec 2024 03:12:44 +0000"),
         repeatLines("Buy now and save", 40)},
        {header("\"Lottery Office\" <claims@lottery-win.example>",
                "You are a WINNER - claim your prize", "Sun, 1 Dec 2024 23:59:59 -0500"),
         repeatLines("Send us your bank details", 20)},
        {header("Build Robot <ci@work.example>", "Nightly build 1482 passed",
                "Tue, 3 Dec 2024 02:00:00 +0000"),
         repeatLines("test suite ok", 30)},
        {header("offers@deals.example", "Limited offer just for you",
                "Tue, 3 Dec 2024 11:11:11 +0200"),
         hello},
        {header("carl@friends.example", "Re: WINNER of the office chess cup",
                "Tue, 3 Dec 2024 12:30:00 +0100"),
         "Friendly domains protect this one although its subject looks like junk.\r\n"},
        {header("newsletter@shop.example",
                "Your weekly digest: seven things you missed this week in gardening, cooking,\r\n"
                " travel, photography and home improvement - plus an exclusive discount code\r\n"
                " that runs until the end of the month",
                "Wed, 4 Dec 2024 07:45:10 +0000"),
         repeatLines("An article teaser", 80)},
        {header("unknown@spam-relay.example", "Important notice", "Wed, 4 Dec 2024 08:00:00 +0000",
                "X-Spam-Flag: YES\r\nX-Spam-Score: 9.8\r\n"),
         hello},
        {header("Dora Lind <dora@example.org>", "Photos from the trip",
                "Wed, 4 Dec 2024 19:20:21 +0100"),
         repeatLines("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk", 200)},
        {header("Eve <eve@example.net>", "No date on this one", ""), hello},
        {header("billing@isp.example", "Your invoice for November", "4 Dec 2024 10:00 GMT"),
         repeatLines("Item", 12)},
        {header("Frank Moss <frank@example.com>", "Meeting notes",
                "Thu, 05 Dec 2024 14:03:09 +0000",
                "References: <a1@example.com> <b2@example.com> <c3@example.com>\r\n"
                " <d4@example.com> <e5@example.com> <f6@example.com> <g7@example.com>\r\n"
                " <h8@example.com> <i9@example.com>\r\n"),
         repeatLines("- action item", 15)},
        {header("security@bank-alerts.example", "Verify your account now",
                "Thu, 5 Dec 2024 15:00:00 +0000"),
         hello},
        {header("Grete <grete@friends.example>", "Birthday party",
                "Thu, 5 Dec 2024 18:30:00 +0100"),
         hello},
        {header("casino@lucky-spins.example", "Free spins are waiting",
                "Fri, 6 Dec 2024 01:02:03 +0000"),
         repeatLines("spin", 5)},
        {header("Hugo <hugo@example.com>", "Quarterly report draft",
                "Fri, 6 Dec 2024 09:00:00 +0100"),
         repeatLines("Revenue table row", 400)},
        {header("Ines <ines@work.example>", "Holiday rota", "Fri, 6 Dec 2024 10:10:10 +0100"),
         hello},
        {header("win@lottery-win.example", "Final reminder", "Sat, 7 Dec 2024 06:06:06 +0000"),
         hello},
        {header("Jon <jon@example.org>",
                "A subject that is rather long because the sender likes to put the whole "
                "message into it and never uses the body at all, which is a habit",
                "Sat, 7 Dec 2024 12:00:00 +0000"),
         ""},
        {header("deals@cheap-meds.example", "Re: your order", "Sat, 7 Dec 2024 13:13:13 +0000"),
         hello},
        {header("Kari <kari@friends.example>", "Recipe", "Sun, 8 Dec 2024 17:45:00 +0100"),
         repeatLines("Ingredient", 25)},
        {header("Lars <lars@example.net>", "Café plans for Sunday",
                "Sun, 8 Dec 2024 20:00:00 +0100"),
         "UTF-8 in the subject shows as written.\r\n"},
        {header("alerts@monitor.example", "Disk usage warning", "Mon, 9 Dec 2024 04:04:04 +0000",
                "X-Priority: 1\r\nX-Mailer: monitor 2.1\r\n"),
         repeatLines("/dev/sda1 91%", 3)},
        {header("crypto@get-rich.example", "Double your money in a week",
                "Mon, 9 Dec 2024 05:05:05 +0000", "X-Spam-Flag: YES\r\n"),
         hello},
        {header("Mona <mona@work.example>", "Re: Holiday rota", "Mon, 9 Dec 2024 09:30:00 +0100"),
         hello},
        {header("Nils <nils@example.com>", "Tickets", "9 Dec 2024 11:00 +0000"), hello},
        {header("support@software.example", "Your licence key", "Tue, 10 Dec 2024 08:08:08 +0000"),
         repeatLines("XXXX-XXXX-XXXX-XXXX", 2)},
        {header("Olga <olga@example.org>", "Book club", "Tue, 10 Dec 2024 19:00:00 +0100"), hello},
        {header("pharmacy@cheap-meds.example", "Refill reminder",
                "Wed, 11 Dec 2024 02:02:02 +0000"),
         hello},
        {header("Per <per@friends.example>", "See you soon", "Wed, 11 Dec 2024 21:21:21 +0100"),
         "Bye!\r\n"},
    };
    // Near the top, where the first screen of the list shows them.
    const std::vector<DemoMessage> encoded = encodedMessages();
    // The first message keeps place 0, the eight encoded ones take places 1 to 8, and the "Best
    // prices on pills" mail moves from place 1 to 9, which makes 38 messages in all. The position
    // begin() + 1 is valid only while the list above holds at least one entry.
    messages.insert(messages.begin() + 1, encoded.begin(), encoded.end());
    return messages;
}

// Puts `text` into the one field that belongs to `kind`; the other fields keep what newRule() gave
// them. A kind not handled here would come back with its text dropped, so a new kind needs its own
// line. The caller receives ownership and passes it on to the filter set.
std::unique_ptr<RejectionRule> rule(RuleKind kind, const std::string& text) {
    auto made = newRule();
    made->kind = kind;
    if (kind == RuleKind::FromAddressOrDomain) made->fromText = text;
    if (kind == RuleKind::SubjectIncludes) made->subjectText = text;
    if (kind == RuleKind::HeadersIncludes) made->headersText = text;
    return made;
}

// The size of the demo's window, as if a user had left it so.
constexpr int kDemoWindowWidth = 1040;
constexpr int kDemoWindowHeight = 560;

// Writes accounts, filters, window size and mailbox in that order, and stops with 1 at the first
// failed write. What was written before the failure stays in place. Running it again on the same
// directories writes to the same file names.
int setup(const std::string& settingsDir, const std::string& maildir, const std::string& host,
          const std::string& user, const std::string& password) {
    fs::create_directories(settingsDir);
    Settings settings = newSettings();
    settings.showAboutAtStart = false;
    settings.displayLines = 20;
    auto account = newAccount();
    account->id = 1;
    account->description = "Demo mailbox";
    // Takes the command line's <host:port> as a single string; it is not split here.
    account->host = host;
    account->userName = user;
    account->password = password;
    // The list takes over the account, so every field has to be set before this line; `account` is
    // empty afterwards.
    settings.accounts.append(std::move(account));
    const fs::path accounts = fs::path(settingsDir) / textEntry(Text::AccountsFileName);
    if (!saveSettings(accounts.string(), settings).succeeded()) {
        std::fprintf(stderr, "postvane_demo: cannot write %s\n", accounts.c_str());
        return 1;
    }

    FilterSet filters = newFilterSet();
    for (const char* domain : {"friends.example", "work.example"}) {
        filters.friendlyDomains.addSorted(std::make_unique<std::string>(domain));
    }
    for (const char* domain :
         {"cheap-meds.example", "lottery-win.example", "lucky-spins.example"}) {
        filters.bannedDomains.addSorted(std::make_unique<std::string>(domain));
    }
    filters.rules.append(rule(RuleKind::SubjectIncludes, "WINNER"));
    filters.rules.append(rule(RuleKind::SubjectIncludes, "Double your money"));
    // Matches on a header line instead of the sender or subject. The mails from spam-relay.example
    // and get-rich.example carry it; the latter also meets the "Double your money" rule.
    filters.rules.append(rule(RuleKind::HeadersIncludes, "X-Spam-Flag: YES"));
    filters.rules.append(rule(RuleKind::FromAddressOrDomain, "offers@deals.example"));
    // The same kind of rule takes a full address, as in the line above, or a bare domain, as here,
    // where it is meant for security@bank-alerts.example.
    filters.rules.append(rule(RuleKind::FromAddressOrDomain, "bank-alerts.example"));
    filters.friendlyEnabled = filters.bannedEnabled = filters.rulesEnabled = true;
    const fs::path filtersPath = fs::path(settingsDir) / textEntry(Text::FiltersFileName);
    if (!saveFilters(filters, filtersPath.string()).succeeded()) {
        std::fprintf(stderr, "postvane_demo: cannot write %s\n", filtersPath.c_str());
        return 1;
    }

    // The window opens at the size a user would have left it, and the first
    // listing fits the columns to it.
    ExtensionStore store;
    writeWindowPlacement(
        store,
        WindowPlacement{std::nullopt, std::nullopt, kDemoWindowWidth, kDemoWindowHeight, {}});
    const fs::path storePath = fs::path(settingsDir) / kExtensionStoreFileName;
    if (!store.save(storePath.string()).succeeded()) {
        std::fprintf(stderr, "postvane_demo: cannot write %s\n", storePath.c_str());
        return 1;
    }

    // A maildir consists of these three directories, and mail not yet seen by a reader belongs in
    // "new". Directories that already exist are left as they are.
    for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(fs::path(maildir) / sub);
    int serial = 0;
    for (const DemoMessage& message : demoMessages()) {
        // Maildir names sort in delivery order, which is the server's order.
        char name[64];
        // Both numbers have a fixed width, so sorting the names as text agrees with sorting by
        // number: place 9 gives "1700000009.demo009.postvane", which comes before
        // "1700000010.demo010.postvane". With three digits this holds for up to 1000 messages.
        std::snprintf(name, sizeof name, "%010d.demo%03d.postvane", 1700000000 + serial, serial);
        ++serial;
        // Binary mode keeps the CR LF line ends exactly as built; a text stream on Windows would
        // turn each LF into another CR LF.
        std::ofstream file(fs::path(maildir) / "new" / name, std::ios::binary);
        // The headers already end in CR LF, so this extra one forms the blank line that separates
        // them from the body.
        file << message.headers << "\r\n" << message.body;
        // A file that could not be opened also leaves the stream in a failed state, so this test
        // covers that case too.
        if (!file) {
            std::fprintf(stderr, "postvane_demo: cannot write the mailbox in %s\n",
                         maildir.c_str());
            return 1;
        }
    }
    std::printf("%d demo messages in %s\n", serial, maildir.c_str());
    return 0;
}

// The listed row whose subject starts with `subject`, or -1.
int rowOfSubject(QTreeWidget& list, const QString& subject) {
    // Columns count from 0, so this is the fifth one. It must follow the column order of the main
    // window's list; with a wrong number the search finds nothing and screenshot gives up.
    constexpr int kSubjectColumn = 4;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        if (list.topLevelItem(row)->text(kSubjectColumn).startsWith(subject)) return row;
    }
    return -1;
}

// Opens the viewer on `row` as a user would (View Email) and saves a picture
// of it once it is up, then closes it.
bool saveViewerPicture(TFMain& window, QTreeWidget& list, int row, const std::string& png) {
    // The viewer command below is given no row, so the message is chosen by making it the current
    // item first.
    list.setCurrentItem(list.topLevelItem(row));
    bool saved = false;
    QTimer poll;
    // Runs from the timer while ViewMessage1Click is still busy showing the modal viewer. The
    // references to locals stay valid because `poll` is itself a local, and its connection ends
    // with it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* viewer = qobject_cast<TFViewMsg*>(QApplication::activeModalWidget());
        // Nothing modal is up yet, or it is some other window: leave the timer running and look
        // again at the next tick.
        if (viewer == nullptr) return;
        // Must come before processEvents below, which could otherwise deliver another timeout and
        // enter this function a second time.
        poll.stop();
        viewer->resize(640, 420);
        // Lets the viewer handle its new size before the picture is taken.
        QApplication::processEvents();
        saved = viewer->grab().save(QString::fromStdString(png));
        // Closing comes last, as the viewer is not to be used after it, and it lets
        // ViewMessage1Click return.
        viewer->Button1Click();
    });
    // Has to start before the viewer is opened, because the next call comes back only when the
    // viewer is closed. `saved` is therefore final when it is returned, and stays false if the
    // picture could not be written.
    poll.start(50);
    window.ViewMessage1Click();
    return saved;
}

// The viewer pictures beside the main window's: "shot.png" gives
// "shot-viewer-html.png" and "shot-viewer-japanese.png".
std::string besidePicture(const std::string& png, const std::string& suffix) {
    const fs::path path(png);
    // Keeps the extension at the end, because QPixmap::save picks the image format from it. Only
    // the last extension is split off: "a.b.png" gives "a.b-viewer-html.png".
    return (path.parent_path() / (path.stem().string() + suffix + path.extension().string()))
        .string();
}

// Drives the window by direct calls and never enters application.exec(), so events are handled
// only in the processEvents calls and while a modal viewer is open. QApplication keeps a reference
// to `argc`, which as a parameter of this function outlives it.
int screenshot(int argc, char** argv, const std::string& settingsDir, const std::string& png) {
    QApplication application(argc, argv);
    TFMain window(StartOptions{settingsDir});
    window.show();
    window.FormActivate();
    // The first look makes every message new; the picture shows the second,
    // as a user sees the window on most days.
    window.findChild<QToolButton*>("BConnect")->click();
    QApplication::processEvents();
    window.DropConnection();
    // Finds the button by its object name, as before. These names are plain strings, so renaming
    // the button or the list in the window still compiles but makes findChild return null here.
    window.findChild<QToolButton*>("BConnect")->click();
    QApplication::processEvents();
    auto& list = *window.findChild<QTreeWidget*>("LVMsg");
    const int rows = list.topLevelItemCount();
    // The search uses the decoded character U+203A, sent in the mail as =E2=80=BA, so a match also
    // shows that the window decoded the encoded word. U+3010 on the next line is the opening
    // bracket of the Japanese subject.
    const int newsletter = rowOfSubject(list, QString::fromUtf8("Newsletter \u203A"));
    const int japanese = rowOfSubject(list, QString::fromUtf8("\u3010"));
    // Checked before the rows are used, since -1 is no valid index for topLevelItem.
    if (newsletter < 0 || japanese < 0) {
        std::fprintf(stderr, "postvane_demo: the newsletter or the Japanese mail is not listed\n");
        return 1;
    }
    if (!saveViewerPicture(window, list, newsletter, besidePicture(png, "-viewer-html")) ||
        !saveViewerPicture(window, list, japanese, besidePicture(png, "-viewer-japanese"))) {
        std::fprintf(stderr, "postvane_demo: no picture of the viewer\n");
        return 1;
    }
    // Selects the Japanese mail for the main picture, which is taken last, after both viewers are
    // closed. The events are then processed so that the selection is painted.
    list.setCurrentItem(list.topLevelItem(japanese));
    QApplication::processEvents();
    if (rows == 0 || !window.grab().save(QString::fromStdString(png))) {
        std::fprintf(stderr, "postvane_demo: no picture (%d messages listed)\n", rows);
        return 1;
    }
    std::printf("%d messages listed; pictures in %s and beside it\n", rows, png.c_str());
    // The connection is abandoned with the window: nothing was deleted.
    return 0;
}

}  // namespace

// Returns 0 on success, 1 when a command fails and 2 when the arguments fit neither command. The
// counts compared below include the program name and the command word, so setup with its five
// values makes 7.
int main(int argc, char** argv) {
    postvane::installOutOfMemoryHandler();
    // Comes before either command, because setup takes the names of the accounts and filters files
    // from this table through textEntry.
    postvane::decipherTextTable();
    const std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.size() == 7 && arguments[1] == "setup") {
        // All five parameters are strings, so the compiler would not notice two of them swapped;
        // the order must match the usage text.
        return setup(arguments[2], arguments[3], arguments[4], arguments[5], arguments[6]);
    }
    if (arguments.size() == 4 && arguments[1] == "screenshot") {
        // Shows Qt the program name alone, so it does not try to read the tool's own arguments as
        // options. Those were copied into `arguments` beforehand.
        int qtArgc = 1;
        return screenshot(qtArgc, argv, arguments[2], arguments[3]);
    }
    std::fprintf(stderr,
                 "usage: postvane_demo setup <settings dir> <maildir> <host:port> <user> "
                 "<password>\n       postvane_demo screenshot <settings dir> <png file>\n");
    return 2;
}
