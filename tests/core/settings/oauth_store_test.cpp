/*
 * Checks how the OAuth settings of an account are kept in that account's group of an
 * ExtensionStore, entirely in memory. setOAuthSettings writes the fields that differ from the
 * defaults and removes the keys of those that no longer do, and oauthSettingsFor builds the
 * settings again from what is there. Both find the group through the account, so they must be
 * given the same one.
 */
#include "core/settings/oauth_store.h"

#include <gtest/gtest.h>

#include "core/settings/account_identity.h"

namespace postvane {
namespace {

Account bob() {
    Account account;
    account.id = 4;
    account.userName = "bob";
    account.host = "pop3s://outlook.office365.com";
    return account;
}

TEST(OAuthStore, KeepsEverySettingAndReadsItBack) {
    ExtensionStore store;
    OAuthSettings settings;
    settings.provider = OAuthProvider::Other;
    settings.clientId = "id";
    settings.clientSecret = "secret";
    settings.authorizationEndpoint = "https://id.example/a";
    settings.tokenEndpoint = "https://id.example/t";
    settings.deviceEndpoint = "https://id.example/d";
    settings.scope = "mail offline";
    setOAuthSettings(store, bob(), settings);
    // Every text field set above has its own value, so two keys mixed up with each other would
    // show in this comparison.
    EXPECT_EQ(oauthSettingsFor(store, bob()), settings);
    EXPECT_EQ(store.text(accountGroup(bob()), kOAuthProviderKey), "other");
    EXPECT_EQ(store.text(accountGroup(bob()), kOAuthScopeKey), "mail offline");
}

TEST(OAuthStore, DefaultsAddNothingAndEmptyTextsGo) {
    ExtensionStore store;
    setOAuthSettings(store, bob(), {});
    EXPECT_FALSE(store.hasGroup(accountGroup(bob())));
    OAuthSettings microsoft;
    microsoft.provider = OAuthProvider::Microsoft;
    microsoft.clientId = "id";
    setOAuthSettings(store, bob(), microsoft);
    // Clearing one field has to delete its key, not store an empty text, while the provider key
    // stays.
    microsoft.clientId.clear();
    setOAuthSettings(store, bob(), microsoft);
    EXPECT_EQ(store.text(accountGroup(bob()), kOAuthProviderKey), "microsoft");
    EXPECT_FALSE(store.text(accountGroup(bob()), kOAuthClientIdKey));
    // Default settings take away the last remaining key, and the group goes with it.
    setOAuthSettings(store, bob(), {});
    EXPECT_FALSE(store.hasGroup(accountGroup(bob())));
}

TEST(OAuthStore, UnknownProviderIsKeptAndNamed) {
    ExtensionStore store;
    store.setText(accountGroup(bob()), kOAuthProviderKey, "Yahoo");
    // A name that is not recognised reads as Other, with its original spelling kept beside it.
    // Changing another field and storing the settings must write "Yahoo" back, not "other".
    OAuthSettings read = oauthSettingsFor(store, bob());
    EXPECT_EQ(read.provider, OAuthProvider::Other);
    EXPECT_EQ(read.unknownProvider, "Yahoo");
    read.clientId = "id";
    setOAuthSettings(store, bob(), read);
    EXPECT_EQ(store.text(accountGroup(bob()), kOAuthProviderKey), "Yahoo");
    EXPECT_EQ(oauthProviderNames(), "google, microsoft or other");
    for (const OAuthProvider provider :
         {OAuthProvider::Google, OAuthProvider::Microsoft, OAuthProvider::Other}) {
        EXPECT_EQ(parseOAuthProvider(oauthProviderName(provider)), provider);
    }
}

}  // namespace
}  // namespace postvane
