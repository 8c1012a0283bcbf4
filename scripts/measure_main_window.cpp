// Measures the main window: the time from the program's start to the shown
// window with three accounts, RefreshMessageList and a repaint of the list
// with 1000 summaries (plain, then with encoded senders and subjects, which
// must cost the same: the rows show text decoded once, when the summary was
// made), and the resident memory with 1000 messages listed. Not a test: it
// prints what it sees.
//
//   postvane_measure [settings dir]   (run with QT_QPA_PLATFORM or a display)
#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/headers/message_summary.h"
#include "core/settings/accounts_file.h"
#include "core/settings/memory.h"
#include "core/text/text_table.h"
#include "gui/window/main_window.h"

namespace {

using namespace postvane;
using Stopwatch = std::chrono::steady_clock;

// Both lists get this many summaries, so the plain and encoded timings can be set side by side.
constexpr int kMessages = 1000;
// Keep this odd and above zero: measureList takes the element at size / 2 as the median, which for
// 7 runs is index 3, with three timings on either side.
constexpr int kRefreshRuns = 7;

// Dividing through a double-based duration keeps the fraction of a millisecond, which the repaint
// figures, printed to two decimals, need.
double millisecondsSince(Stopwatch::time_point start) {
    return std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
}

// Scans the kernel's status text for the VmRSS line and gives its number in kilobytes. A result of
// -1 means that the file could not be read or has no such line.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // std::stol skips the blanks after the colon and stops at the unit behind the number, so
        // the rest of the line needs no trimming.
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Builds one message's headers with CRLF line ends. Only the sender's name and the subject depend
// on `encoded`; the other fields are the same in both forms, so a difference in the timings comes
// from those two. `n` makes the address and the Message-ID differ from message to message.
std::string headerBlock(int n, bool encoded) {
    const std::string number = std::to_string(n);
    const std::string from = encoded ? "=?UTF-8?Q?Absender_Nummer_" + number + "_M=C3=BCller?="
                                     : "Sender Number " + number;
    const std::string subject =
        encoded ? "=?UTF-8?B?RWluZSBOYWNocmljaHQgw7xibGljaGVyIEzDpG5nZSwg?= =?UTF-8?Q?Nummer_" +
                      number + "?="
                : "A message of ordinary length, number " + number;
    return "Return-Path: <sender" + number +
           "@example.com>\r\nReceived: from mx.example.com (mx.example.com [192.0.2.1])\r\n"
           "\tby pop.example.org with ESMTP id 4F3C2A1B; Fri, 5 Mar 1999 09:05:07 +0100\r\n"
           "From: " +
           from + " <sender" + number +
           "@example.com>\r\nTo: bob@example.org\r\nSubject: " + subject +
           "\r\nDate: Fri, 5 Mar 1999 09:05:07 +0100\r\nMessage-ID: <" + number +
           ".1234@example.com>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; "
           "charset=utf-8\r\n";
}

struct ListTimes {
    double refreshMedian = 0, refreshBest = 0, refreshWorst = 0;
    double repaintMedian = 0;
};

// Lists kMessages summaries made from `encoded` header blocks, then times
// RefreshMessageList and a full repaint of the list's visible rows.
ListTimes measureList(TFMain& window, bool encoded) {
    // Without this the second call would add to the first one's summaries and time 2000 rows
    // instead of 1000.
    window.session().messages().clearList();
    for (int n = 1; n <= kMessages; ++n) {
        // The summaries are made before any stopwatch starts, so parsing the headers is not
        // counted in the refresh times.
        auto summary = createMessageSummary(headerBlock(n, encoded));
        summary->number = n;
        // Sizes run from 1037 for the first message to 38000 for the last, so the rows differ.
        summary->size = 1000 + 37 * n;
        window.session().messages().append(std::move(summary));
    }
    std::vector<double> refreshes;
    for (int run = 0; run < kRefreshRuns; ++run) {
        const Stopwatch::time_point before = Stopwatch::now();
        window.RefreshMessageList();
        refreshes.push_back(millisecondsSince(before));
    }
    // Handles the events the refreshes left waiting, so that their work is not charged to the
    // first timed repaint.
    QApplication::processEvents();
    std::vector<double> repaints;
    // The tree is found by its object name, which must stay LVMsg in the window. Its rows are
    // painted on the viewport, so that is the widget to repaint.
    QWidget* list = window.findChild<QTreeWidget*>("LVMsg")->viewport();
    for (int run = 0; run < kRefreshRuns; ++run) {
        const Stopwatch::time_point before = Stopwatch::now();
        // repaint() paints before it returns; update() would only queue the work, and the
        // stopwatch would miss it.
        list->repaint();
        repaints.push_back(millisecondsSince(before));
    }
    // Sorting puts the best time first, the worst last and the median in the middle, which is how
    // the result below picks them.
    std::sort(refreshes.begin(), refreshes.end());
    std::sort(repaints.begin(), repaints.end());
    return {refreshes[refreshes.size() / 2], refreshes.front(), refreshes.back(),
            repaints[repaints.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    const Stopwatch::time_point start = Stopwatch::now();
    installOutOfMemoryHandler();
    // Has to come before textEntry, which takes the accounts file's name from this table.
    decipherTextTable();
    // The accounts file in this directory is written anew with three made-up accounts, so name a
    // scratch directory, not one in use.
    const std::string dir = argc > 1 ? argv[1] : "/tmp/postvane-measure";
    std::filesystem::create_directories(dir);
    {
        // The block ends the life of these settings before the window exists, so the window works
        // from the saved file and not from this copy.
        Settings settings = newSettings();
        settings.showAboutAtStart = false;
        for (int n = 1; n <= 3; ++n) {
            auto account = newAccount();
            account->description = "Account " + std::to_string(n);
            account->host = "pop" + std::to_string(n) + ".example.com";
            settings.accounts.append(std::move(account));
        }
        saveSettings(dir + "/" + textEntry(Text::AccountsFileName), settings);
    }
    const double setupMs = millisecondsSince(start);

    // A count of 1 shows Qt the program's name alone, so the settings directory is not taken for
    // an argument of Qt's. QApplication keeps a reference to the count, so it must be a variable
    // that outlives it.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    TFMain window(StartOptions{dir});
    window.show();
    window.FormActivate();
    QApplication::processEvents();
    // Takes off the time spent writing the accounts: 180 ms since the start with 30 ms of setup
    // gives a launch of 150 ms.
    const double launchMs = millisecondsSince(start) - setupMs;
    // Read before any summary is listed, as the base to compare the later figure with.
    const long idleKb = residentKilobytes();

    const ListTimes plain = measureList(window, /*encoded=*/false);
    const ListTimes encoded = measureList(window, /*encoded=*/true);
    // The second measureList cleared the plain summaries, so this reading is taken with the 1000
    // encoded ones listed.
    const long listedKb = residentKilobytes();

    std::printf("platform: %s\n", QApplication::platformName().toUtf8().constData());
    std::printf("launch to shown window, three accounts: %.1f ms (after %.1f ms writing them)\n",
                launchMs, setupMs);
    // The row count is read from the tree here, after both measurements, so both lines show what
    // the tree holds at the end.
    for (const auto& [name, times] : {std::pair{"plain", plain}, std::pair{"encoded", encoded}}) {
        std::printf(
            "RefreshMessageList, %d %s summaries: median %.1f ms, best %.1f, worst %.1f (%d "
            "runs); repaint of the list: median %.2f ms\n",
            window.findChild<QTreeWidget*>("LVMsg")->topLevelItemCount(), name, times.refreshMedian,
            times.refreshBest, times.refreshWorst, kRefreshRuns, times.repaintMedian);
    }
    std::printf("resident memory: %.1f MB idle, %.1f MB with %d listed\n",
                static_cast<double>(idleKb) / 1024.0, static_cast<double>(listedKb) / 1024.0,
                kMessages);
    return 0;
}
