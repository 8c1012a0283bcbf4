#pragma once

#include <QDialog>
#include <cstdint>
#include <string_view>

#include "core/settings/accounts_file.h"
#include "core/settings/secret_source.h"
#include "core/watch/watch_settings.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace postvane {

class AccountWatchControls;
class NetContext;

// The account dialog: the description, host, user name and password of one
// account, below them how it signs in, and where its password comes from.
// Its caption and help context are set by each caller.
class TFAEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFAEdit(QWidget* owner = nullptr);

    // Shows the four texts of `account` (the password as asterisks) under
    // `caption`, with F1 opening the topic of `helpContext`, modally. On OK
    // the four texts are replaced by what the edits hold, each cut at a
    // character boundary to at most kMaxAccountText bytes and otherwise taken
    // as typed (empty texts and blanks included), and the result is true.
    // Cancel, Escape or the close box leave `account` untouched and give
    // false. The id and the port are neither shown nor changed. The sign-in
    // choice shows the account's method and, on OK, sets it; an unknown one
    // (unknownSignIn) shows no entry and stays unless one is chosen. A host,
    // user name or password that holds a line break or NUL is refused on OK
    // with a box, the dialog left open.
    // It also shows and edits where the password comes from: the account's
    // `secret` chooses the entry of CBSecretSource and fills EdSecretCommand
    // (which only Command enables); an unknown source (unknownSource) shows
    // no entry and stays unless one is chosen. On OK `secret` takes the
    // choice and the command as typed (kept for a later Command even when
    // another source is chosen). With Keyring chosen and a password typed, OK first stores
    // the password as the account's own keyring item (storeAccountSecret:
    // the typed host and user name, and the account's id); the account then
    // keeps an empty password. When the keyring refuses, a box
    // says why and the dialog stays open with everything as typed.
    // With Sign-in at the provider chosen (SecretSource::OAuth) it also shows
    // and edits the account's `oauth` settings: the provider, the client id
    // and secret, and for Other the addresses and the scope; OK takes them
    // as typed (a provider without client secrets keeps none), and an
    // unknown provider (unknownProvider) shows no entry and stays unless one
    // is chosen.
    bool editAccount(Account& account, std::string_view caption, int helpContext);

    // The session whose held access tokens a sign-in adds its token to, so
    // that the next login needs no renewal; none (the default) leaves it to
    // that login.
    void setSessionContext(NetContext* session) { session_ = session; }

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* EdDesc;
    QLineEdit* EdHost;
    QLineEdit* EdUser;
    QLineEdit* EdPass;
    QPushButton* BOk;
    QPushButton* BCancel;
    // How it signs in, below the original's fields and after its buttons in the
    // tab order.
    QLabel* LabelSignIn;
    QComboBox* CBSignIn;  // one entry per SignInMethod, in its order

    // Where the password comes from, below the original's fields and after its
    // buttons in the tab order.
    QLabel* LabelSecretSource;
    QComboBox* CBSecretSource;
    QLabel* LabelSecretCommand;
    QLineEdit* EdSecretCommand;

    // While the host names a well-known provider but not its secure address:
    // what the provider wants, and a button that puts its address into the
    // host field and its sign-in into the choice. Hidden otherwise. Last in
    // the tab order.
    QLabel* LabelProvider;
    QPushButton* BUseProvider;

    // The account's background checks, kept in the extension store beside
    // the account rather than in it: the caller shows them before
    // editAccount and takes them after its OK. Below everything else and
    // last in the tab order.
    AccountWatchControls* GBWatch;
    void showWatchSettings(const WatchSettings& settings);
    WatchSettings watchSettings() const;
    // Postvane's own sign-in at the provider, shown while the password comes
    // from it, after BUseProvider in the tab order. The addresses and the
    // scope are typed for Other and show a preset's own (read-only) for the
    // others. BSignInOAuth signs in in the browser (waiting in a
    // SignInWaitDialog), keeps the refresh token in the keyring and chooses
    // the OAuth 2 sign-in; LabelOAuthState then says so.
    QGroupBox* GBOAuth;
    QLabel* LabelOAuthProvider;
    QComboBox* CBOAuthProvider;  // one entry per providerPresets(), in its order
    QLabel* LabelClientId;
    QLineEdit* EdClientId;
    QLabel* LabelClientSecret;
    QLineEdit* EdClientSecret;  // enabled where the provider issues secrets
    QLabel* LabelAuthEndpoint;
    QLineEdit* EdAuthEndpoint;
    QLabel* LabelTokenEndpoint;
    QLineEdit* EdTokenEndpoint;
    QLabel* LabelDeviceEndpoint;
    QLineEdit* EdDeviceEndpoint;
    QLabel* LabelScope;
    QLineEdit* EdScope;
    QPushButton* BSignInOAuth;
    QLabel* LabelOAuthState;

private:
    // OK: refuses a host, user name or password that holds a line break or
    // NUL (refuseUnsendableText), stores a typed password in the keyring when
    // Keyring is chosen, and accepts unless either stopped it.
    // The widgets of the sign-in choice and of the password source.
    void makeSignInChoice();
    void makeSecretSource();
    void makeProviderOffer();
    // Below the fields at `row` of `fields`, and after the sign-in at the
    // provider in the tab order: the background checks.
    void addWatchControls(QGridLayout& fields, int row);
    // The tab order of every control, the original's first.
    void setTabOrders();
    // Shows or hides the provider's offer for the host as typed.
    void hostChanged();
    void useProviderClicked();
    void okClicked();
    // When the host, the user name or the password as typed holds a CR, LF
    // or NUL, says so in a box, puts the focus on it and returns true.
    bool refuseUnsendableText();
    // Enables the command's edit for Command only.
    void secretSourceChanged();
    SecretSource chosenSource() const;
    // The OAuth group (account_dialog_oauth.cpp).
    void makeOAuthFields();
    void showOAuthSettings(const OAuthSettings& settings);
    // The settings as typed; none chosen reads as Other.
    OAuthSettings typedOAuthSettings() const;
    // Fills the addresses of the chosen provider, keeping what was typed for
    // Other.
    void oauthProviderChanged();
    void signInClicked();
    void fitHeight();

    std::int16_t accountId_ = 0;  // of the account being edited, for its keyring item
    NetContext* session_ = nullptr;
    OAuthSettings typedOther_;  // Other's addresses while a preset shows its own
    int shownProvider_ = -1;    // the provider entry the addresses show
};

}  // namespace postvane
