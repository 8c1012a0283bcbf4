#pragma once

#include <QDialog>
#include <string_view>

#include "core/mail/net_context.h"
#include "core/oauth/provider_presets.h"
#include "core/oauth/token_reply.h"

class QLabel;
class QPushButton;

namespace postvane {

// The wait of a sign-in in the browser: a small window in front of the
// account dialog that says where to sign in, with a Cancel button. While it
// waits, every event is handled (so that Cancel works and the window
// paints), and its modality keeps the input from the windows behind it.
// Cancel, Escape and the close box end the wait as cancelled.
class SignInWaitDialog : public QDialog {
    Q_OBJECT
public:
    SignInWaitDialog(QWidget* owner, const QString& text);

    // Shows the window, signs in as `client` in the browser with
    // `loginHint` (authorizeInBrowser, the browser started through
    // OpenWebPage, the token requests over libcurl, bounded by the
    // context's wait limit) and hides the window again.
    TokenReply signIn(const OAuthClient& client, std::string_view loginHint);

    // The run the sign-in waits in; its held access token, after
    // keepAuthorization, is the one the sign-in got.
    NetContext& context() { return context_; }

    QLabel* LabelWait;
    QPushButton* BCancel;

protected:
    void reject() override;

private:
    NetContext context_;
};

}  // namespace postvane
