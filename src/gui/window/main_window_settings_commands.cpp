// The main window's other commands: the bars, the filters and their
// dialogs, the preferences, help, the home pages and the About box.
#include <QLabel>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/session/account_extensions.h"
#include "core/text/text_table.h"
#include "gui/dialogs/domains_dialog.h"
#include "gui/dialogs/filters_dialog.h"
#include "gui/dialogs/preferences_dialog.h"
#include "gui/dialogs/rules_dialog.h"
#include "gui/platform/browser.h"
#include "gui/platform/help.h"
#include "gui/platform/message_box.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"
#include "gui/window/about_box.h"
#include "gui/window/main_window.h"

namespace postvane {
namespace {

// Qt's setters need a QString, while showMessage and the dialogs here take the table's text as it
// is.
QString entryText(Text number) {
    return decodeText(textEntry(number));
}

}  // namespace

// The check mark is read as the state before the click, so its opposite is the state asked for: a
// checked item hides the bar. An action that toggled itself before this ran would turn the command
// round.
void TFMain::ViewToolbar1Click() {
    ShowToolbar(!ViewToolbar1->isChecked());
}

void TFMain::ViewStatusbar1Click() {
    ShowStatusbar(!ViewStatusbar1->isChecked());
}

void TFMain::ViewWhyColumn1Click() {
    // Worked out once, so that the column and the stored flag get the same value whatever
    // ShowWhyColumn does to the check mark.
    const bool show = !ViewWhyColumn1->isChecked();
    ShowWhyColumn(show);
    session_->extensions().setFlag(kWindowGroup, kWhyColumnKey, show);
    saveExtensionsAfterChange();
}

void TFMain::ViewScoreColumn1Click() {
    const bool show = !ViewScoreColumn1->isChecked();
    ShowScoreColumn(show);
    session_->extensions().setFlag(kWindowGroup, kScoreColumnKey, show);
    saveExtensionsAfterChange();
}

void TFMain::EnableDisableFilters() {
    // A copy, taken before the dialog is handed the session's own filters: afterwards the old
    // options could not be compared with the new ones.
    const FilterOptions before = session_->filters().options;
    if (!runFilterSwitches(session_->filters(), textEntry(Text::EnableFiltersCaption),
                           kHelpContextMain, this)) {
        return;
    }
    saveFiltersAfterDialog();
    saveFilterOptionsIfChanged(before);
    UpdateFilterLabel();
}

void TFMain::FriendlyDomains() {
    // The dialog gets just this one list, so there are no filter options to compare afterwards, as
    // there are in RejectionRules.
    if (runDomainDialog(session_->filters().friendlyDomains,
                        textEntry(Text::FriendlyDomainsCaption), kHelpContextMain, this)) {
        saveFiltersAfterDialog();
    }
}

void TFMain::BannedDomains() {
    if (runDomainDialog(session_->filters().bannedDomains, textEntry(Text::BannedDomainsCaption),
                        kHelpContextMain, this)) {
        saveFiltersAfterDialog();
    }
}

void TFMain::RejectionRules() {
    // The rules dialog is given the whole filters, options included, so a change to those has to
    // be noticed as well as one to the rules.
    const FilterOptions before = session_->filters().options;
    if (runRulesDialog(session_->filters(), this)) {
        saveFiltersAfterDialog();
        saveFilterOptionsIfChanged(before);
    }
}

// This handler and the three after it run one command, so a change to EnableDisableFilters reaches
// them all.
void TFMain::EnableDisableFilters1Click() {
    EnableDisableFilters();
}

void TFMain::PopupEnableFilterClick() {
    EnableDisableFilters();
}

void TFMain::BBClick() {
    EnableDisableFilters();
}

void TFMain::LBFilterClick() {
    EnableDisableFilters();
}

void TFMain::Friends1Click() {
    FriendlyDomains();
}

void TFMain::PopupFriendlyClick() {
    FriendlyDomains();
}

void TFMain::BannedDomains1Click() {
    BannedDomains();
}

void TFMain::PopupBannedClick() {
    BannedDomains();
}

void TFMain::DefineRules1Click() {
    RejectionRules();
}

void TFMain::PopupRulesClick() {
    RejectionRules();
}

void TFMain::Options1Click() {
    {
        // Add and Edit keep where each password comes from in the extension
        // store, and the account dialog's OK changes an account at once,
        // whatever the preferences' end: so does its sign-in method there.
        const std::string extensionsBefore = session_->extensions().serialized();
        TFOptions options(session_->settings(), this, &session_->extensions());
        options.setSessionContext(&session_->context());
        if (options.runOptionsDialog()) saveAccountsAfterDialog();
        // Done before the comparison with extensionsBefore, so that one save covers both what the
        // dialog put in the store and what is written here.
        writeAccountExtensions(session_->extensions(), session_->settings().accounts);
        saveExtensionsAfterDialog(extensionsBefore);
    }
    // Runs after a cancelled dialog too, because accounts may have changed all the same, and after
    // the dialog object is gone. The reload also starts the watch if none runs yet and an account
    // is now watched.
    FillAccountSelector();
    ReloadBackgroundWatch();
}

void TFMain::Contents1Click() {
    ShowHelp(this, HelpRequest::Index);
}

void TFMain::HelponHelp1Click() {
    ShowHelp(this, HelpRequest::HelpOnHelp);
}

// The second text is shown only when the page could not be opened; both are numbers in the text
// table, looked up here.
void TFMain::OpenHomePage(Text addressText, Text failureText) {
    if (!OpenWebPage(textEntry(addressText))) {
        showMessage(kStyleInformation, textEntry(Text::PageFailureCaption), textEntry(failureText));
    }
}

void TFMain::ProgramHomepage1Click() {
    OpenHomePage(Text::ProgramPage, Text::ProgramPageFailed);
}

void TFMain::Companyhomepage1Click() {
    OpenHomePage(Text::CompanyPage, Text::CompanyPageFailed);
}

void TFMain::About1Click() {
    // Lives on the stack, so its caption, help and text are set before runModal, which returns
    // when the box is closed.
    TAboutB1 about(this);
    about.setWindowTitle(entryText(Text::AboutCaption));
    setHelpContext(&about, kHelpContextAbout);
    enableHelpKey(&about);
    about.Id1->setText(entryText(Text::About));
    runModal(about);
}

}  // namespace postvane
