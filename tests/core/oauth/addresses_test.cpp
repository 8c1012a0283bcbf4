// The texts of addresses and forms: encoding, the authorization address,
// the endpoints the program may ask, and what --verbose names of a request.
#include <gtest/gtest.h>

#include "core/oauth/authorization_address.h"
#include "core/oauth/endpoint_address.h"
#include "core/oauth/form_encoding.h"
#include "core/oauth/provider_presets.h"
#include "core/oauth/token_requests.h"

namespace postvane {
namespace {

// Runs each pair in both directions, so encoding and decoding stay inverse to each other.
TEST(FormEncoding, EncodesAndDecodesEveryKindOfByte) {
    struct Case {
        std::string_view plain;
        std::string_view encoded;
    };
    // A space becomes "+", so a literal "+" has to become "%2B" or it would come back as a space.
    // Bytes beyond ASCII are encoded one by one: the two bytes of one accented letter give
    // "%C3%A9".
    constexpr Case kCases[] = {
        {"abc-._~XYZ09", "abc-._~XYZ09"},
        {"a b", "a+b"},
        {"https://mail.google.com/", "https%3A%2F%2Fmail.google.com%2F"},
        {"a+b&c=d", "a%2Bb%26c%3Dd"},
        {"\xc3\xa9\x01", "%C3%A9%01"},
    };
    for (const auto& [plain, encoded] : kCases) {
        EXPECT_EQ(formEncoded(plain), encoded) << plain;
        EXPECT_EQ(formDecoded(encoded), plain) << encoded;
    }
    // A "%" without two hex digits is kept as it stands.
    EXPECT_EQ(formDecoded("100%"), "100%");
    EXPECT_EQ(formDecoded("%4"), "%4");
    // Decoding goes on after a broken escape: "%zz" stays as it is and "%41" still becomes "A".
    EXPECT_EQ(formDecoded("%zz%41"), "%zzA");
}

TEST(FormEncoding, FieldsOfAQuery) {
    // The empty piece between "&&" gives no field, which leaves four: code, state, flag with an
    // empty value because it has no "=", and one whose name is empty.
    const FormFields fields = formFieldsOf("code=a%2Fb&&state=x+y&flag&=v");
    ASSERT_EQ(fields.size(), 4U);
    EXPECT_EQ(*formValue(fields, "code"), "a/b");
    EXPECT_EQ(*formValue(fields, "state"), "x y");
    EXPECT_EQ(*formValue(fields, "flag"), "");
    EXPECT_EQ(*formValue(fields, ""), "v");
    // A missing field is a null pointer, distinct from the empty value of "flag"; a caller has to
    // test for it before dereferencing.
    EXPECT_EQ(formValue(fields, "error"), nullptr);
}

TEST(AuthorizationAddress, CarriesEveryFieldOfTheCodeFlowWithPkce) {
    OAuthSettings settings;
    settings.provider = OAuthProvider::Microsoft;
    // The space here and the "&" in the state below are there to be encoded: a raw "&" would cut
    // the state short at "st" and start a new parameter.
    settings.clientId = "client 1";
    const std::string address = authorizationAddress(
        clientOf(settings), {redirectUriFor(50123), "st&te", "chal", "bob@outlook.com"});
    EXPECT_EQ(address,
              "https://login.microsoftonline.com/common/oauth2/v2.0/authorize?response_type=code"
              "&client_id=client+1&redirect_uri=http%3A%2F%2F127.0.0.1%3A50123%2F"
              "&scope=https%3A%2F%2Foutlook.office.com%2FPOP.AccessAsUser.All+offline_access"
              "&state=st%26te&code_challenge=chal&code_challenge_method=S256"
              "&login_hint=bob%40outlook.com");
    // An endpoint with a query of its own gets the fields after "&".
    settings.provider = OAuthProvider::Other;
    // This endpoint already has its "?", so the fields have to be joined with "&"; a second "?"
    // would become part of the tenant value.
    settings.authorizationEndpoint = "https://id.example/auth?tenant=7";
    const std::string other = authorizationAddress(clientOf(settings), {"r", "s", "c", ""});
    EXPECT_TRUE(other.starts_with("https://id.example/auth?tenant=7&response_type=code&")) << other;
    // The last argument was empty, and an empty login hint is left out rather than sent as an
    // empty field.
    EXPECT_EQ(other.find("login_hint"), std::string::npos);
}

TEST(EndpointAddress, OnlyHttpsOrPlainHttpToThisMachineIsAsked) {
    struct Case {
        std::string_view url;
        bool permitted;
    };
    // Requests to these addresses carry tokens and secrets, so plain http is accepted for loopback
    // hosts alone. The scheme is matched without regard to case, and an address with an empty
    // host, a space or no scheme is refused.
    constexpr Case kCases[] = {
        {"https://oauth2.googleapis.com/token", true},
        {"HTTPS://id.example:8443/t", true},
        {"http://127.0.0.1:8080/token", true},
        {"http://[::1]:8080/token", true},
        {"http://localhost/token", true},
        {"http://id.example/token", false},
        {"http://127.example.com/token", false},  // a name, not an address of this machine
        {"ftp://id.example/token", false},
        {"https:///token", false},
        {"https://id.example/to ken", false},
        {"id.example/token", false},
        {"", false},
    };
    for (const auto& [url, permitted] : kCases)
        EXPECT_EQ(isPermittedEndpoint(url), permitted) << url;
}

TEST(EndpointAddress, VerboseLineNamesHostPathAndGrantButNoSecret) {
    // The address holds a user, password, port and query, and the fields hold two secrets; of all
    // this just the host, the path and the grant type may reach the text.
    const HttpPost refresh{"https://user:pw@login.example:443/common/token?x=1",
                           {{"grant_type", "refresh_token"},
                            {"refresh_token", "RT-SECRET"},
                            {"client_secret", "CS-SECRET"}}};
    EXPECT_EQ(tokenRequestText(refresh),
              "POST login.example/common/token (grant_type=refresh_token)");
    // A request without a grant_type is described as the device authorization.
    const HttpPost device{"https://login.example/devicecode", {{"client_id", "id"}}};
    EXPECT_EQ(tokenRequestText(device), "POST login.example/devicecode (device authorization)");
}

TEST(ProviderPresets, SettingsProblemsAreNamedBeforeAnyRequest) {
    // One settings object is changed step by step, so each check depends on the assignments before
    // it.
    OAuthSettings settings;
    settings.provider = OAuthProvider::Google;
    EXPECT_NE(oauthSettingsProblem(settings).find("client id"), std::string::npos);
    settings.clientId = "id";
    EXPECT_EQ(oauthSettingsProblem(settings), "");
    settings.provider = OAuthProvider::Other;
    // Both endpoints are missing at this point; the authorization endpoint is the one named.
    EXPECT_NE(oauthSettingsProblem(settings).find("authorization endpoint"), std::string::npos);
    settings.authorizationEndpoint = "https://id.example/auth";
    settings.tokenEndpoint = "http://id.example/token";
    EXPECT_NE(oauthSettingsProblem(settings).find("not an https address"), std::string::npos);
    settings.tokenEndpoint = "https://id.example/token";
    // The device endpoint is optional: empty is accepted below, but once filled in it has to meet
    // the same rule as the others.
    settings.deviceEndpoint = "http://id.example/device";
    EXPECT_NE(oauthSettingsProblem(settings).find("device authorization"), std::string::npos);
    settings.deviceEndpoint = "";
    EXPECT_EQ(oauthSettingsProblem(settings), "");
    // A preset's endpoints are its own whatever was typed for Other.
    settings.provider = OAuthProvider::Microsoft;
    // settings still holds the id.example addresses typed above, which shows that a preset does
    // not read them.
    EXPECT_EQ(endpointsOf(settings).token,
              "https://login.microsoftonline.com/common/oauth2/v2.0/token");
    EXPECT_EQ(endpointsOf(settings).device,
              "https://login.microsoftonline.com/common/oauth2/v2.0/devicecode");
    settings.provider = OAuthProvider::Google;
    // Empty means the preset offers no device sign-in.
    EXPECT_EQ(endpointsOf(settings).device, "");
    EXPECT_TRUE(providerPreset(OAuthProvider::Google).usesClientSecret);
    EXPECT_EQ(providerPreset(OAuthProvider::Google).server, "pop3s://pop.gmail.com");
}

}  // namespace
}  // namespace postvane
