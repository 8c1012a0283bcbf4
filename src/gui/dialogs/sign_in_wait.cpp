/*
 * Keeps a small modal window up while a browser sign-in runs. signIn shows the window and blocks
 * in authorizeInBrowser instead of running the dialog's own event loop; the idle routine of the
 * shared context handles events meanwhile, and Cancel reaches the wait as a flag in that same
 * context.
 */
#include "gui/dialogs/sign_in_wait.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "core/oauth/authorization.h"
#include "core/oauth/http_post.h"
#include "core/text/own_texts.h"
#include "gui/platform/browser.h"
#include "gui/platform/qt_text.h"

namespace postvane {
namespace {

constexpr int kTextWidth = 320;

// Opens the address as the links of the window do; why not, when it cannot.
std::string openInBrowser(std::string_view address) {
    return OpenWebPage(address) ? std::string() : ownText(OwnText::OAuthBrowserNotStarted);
}

}  // namespace

SignInWaitDialog::SignInWaitDialog(QWidget* owner, const QString& text) : QDialog(owner) {
    setObjectName("FSignInWait");
    setWindowTitle(uiText(OwnText::OAuthWaitTitle));
    setModal(true);
    LabelWait = new QLabel(text, this);
    LabelWait->setObjectName("LabelWait");
    LabelWait->setTextFormat(Qt::PlainText);
    LabelWait->setWordWrap(true);
    LabelWait->setMinimumWidth(kTextWidth);
    BCancel = new QPushButton(tr("&Cancel"), this);
    BCancel->setObjectName("BCancel");
    connect(BCancel, &QPushButton::clicked, this, &SignInWaitDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelWait);
    layout->addLayout(buttons);
    // No exec() runs here, so button presses and repaints during the wait depend on this routine.
    context_.setIdleRoutine([] { QCoreApplication::processEvents(); });
}

// The base class's reject is not called, so the window stays until signIn hides it.
void SignInWaitDialog::reject() {
    // The wait sees the flag at its next round and ends; the window goes then.
    context_.setCancelRequested(true);
}

TokenReply SignInWaitDialog::signIn(const OAuthClient& client, std::string_view loginHint) {
    // Clears a cancel left from an earlier run, which would otherwise carry over into this one.
    context_.setCancelRequested(false);
    show();
    TokenReply reply =
        authorizeInBrowser(context_, client, loginHint, openInBrowser, curlTransport(context_));
    hide();
    return reply;
}

}  // namespace postvane
