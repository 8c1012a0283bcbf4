// The test authorization server's checks, request by request: the end-to-end
// sign-in tests prove a client right only as far as this server is strict.
#include "support/oauth_grants.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane::test {
namespace {

constexpr const char* kBase = "https://127.0.0.1:1";
constexpr const char* kRedirect = "http://127.0.0.1:4711/";
const std::string kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

// The value of `name` in a flat JSON object of strings and numbers.
std::string jsonValue(const std::string& json, const std::string& name) {
    const std::size_t key = json.find("\"" + name + "\":");
    if (key == std::string::npos) return {};
    std::size_t start = key + name.size() + 3;
    const bool quoted = json[start] == '"';
    if (quoted) ++start;
    const std::size_t end = json.find_first_of(quoted ? "\"" : ",}", start);
    return json.substr(start, end - start);
}

// The fields of a redirect's query.
std::map<std::string, std::string> redirectFields(const HttpResponse& response) {
    const std::size_t question = response.location.find('?');
    if (question == std::string::npos) return {};
    return formFields(response.location.substr(question + 1));
}

HttpRequest get(const std::string& path, std::map<std::string, std::string> query) {
    return {"GET", path, std::move(query), {}, {}, {}};
}

HttpRequest post(const std::string& path, std::map<std::string, std::string> form) {
    return {"POST", path, {}, std::move(form), {}, {}};
}

std::map<std::string, std::string> authorizeQuery(const OAuthGrants::Options& options) {
    return {{"response_type", "code"},
            {"client_id", options.clientId},
            {"redirect_uri", kRedirect},
            {"scope", options.scope},
            {"state", "st-1"},
            {"code_challenge", s256Challenge(kVerifier)},
            {"code_challenge_method", "S256"}};
}

std::map<std::string, std::string> exchangeForm(const OAuthGrants::Options& options,
                                                const std::string& code) {
    return {{"grant_type", "authorization_code"},
            {"client_id", options.clientId},
            {"code", code},
            {"redirect_uri", kRedirect},
            {"code_verifier", kVerifier}};
}

class OAuthGrantsTest : public ::testing::Test {
protected:
    // A code for the well-formed authorization request.
    std::string authorizedCode() {
        const HttpResponse answer =
            grants.handle(get("/authorize", authorizeQuery(options)), kBase);
        EXPECT_EQ(answer.status, 302);
        return redirectFields(answer)["code"];
    }
    // The access token of a token answer, or its error.
    std::string tokenAnswer(std::map<std::string, std::string> form) {
        const HttpResponse answer = grants.handle(post("/token", std::move(form)), kBase);
        const std::string token = jsonValue(answer.body, "access_token");
        return token.empty() ? "error " + jsonValue(answer.body, "error") : token;
    }
    bool active(const std::string& token) {
        const HttpResponse answer = grants.handle(post("/introspect", {{"token", token}}), kBase);
        return answer.body.find(R"("active":true)") != std::string::npos;
    }

    OAuthGrants::Options options;
    OAuthGrants grants{options};
};

TEST(S256Challenge, IsTheExampleOfRfc7636) {
    EXPECT_EQ(s256Challenge(kVerifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST_F(OAuthGrantsTest, CodeFlowRedirectsWithStateAndIssuesAnActiveTokenOnce) {
    const HttpResponse answer = grants.handle(get("/authorize", authorizeQuery(options)), kBase);
    ASSERT_EQ(answer.status, 302);
    EXPECT_TRUE(answer.location.starts_with(std::string(kRedirect) + "?code="));
    EXPECT_EQ(redirectFields(answer)["state"], "st-1");
    const std::string code = redirectFields(answer)["code"];

    const std::string token = tokenAnswer(exchangeForm(options, code));
    EXPECT_TRUE(token.starts_with("at-")) << token;
    EXPECT_EQ(token.size(), options.accessTokenLength);
    EXPECT_TRUE(active(token));
    EXPECT_FALSE(active(token + "x"));
    EXPECT_EQ(tokenAnswer(exchangeForm(options, code)), "error invalid_grant");  // used once
    EXPECT_EQ(grants.codeExchanges(), 1);
    EXPECT_EQ(grants.issuedTokens().size(), 2U);
}

// Each request a sloppy client might send, and what the server answers.
struct AuthorizeCase {
    const char* field;
    const char* value;
    int status;
    const char* error;  // of the redirect; "" for a 400 without one
};
constexpr AuthorizeCase kAuthorizeCases[] = {
    {"code_challenge_method", "plain", 302, "invalid_request"},
    {"code_challenge", "short", 302, "invalid_request"},
    {"state", "", 302, "invalid_request"},
    {"response_type", "token", 302, "invalid_request"},
    {"scope", "https://mail.example.test/", 302, "invalid_scope"},  // no offline_access
    {"redirect_uri", "http://localhost:4711/", 400, ""},
    {"redirect_uri", "https://attacker.example/", 400, ""},
    {"redirect_uri", "http://127.0.0.1.attacker.example/", 400, ""},
    {"redirect_uri", "http://127.0.0.1:4711@attacker.example/", 400, ""},
    {"client_id", "someone-else", 400, ""},
};

TEST_F(OAuthGrantsTest, MalformedAuthorizationsAreRefusedWithoutACode) {
    for (const AuthorizeCase& item : kAuthorizeCases) {
        auto query = authorizeQuery(options);
        query[item.field] = item.value;
        const HttpResponse answer = grants.handle(get("/authorize", query), kBase);
        EXPECT_EQ(answer.status, item.status) << item.field << "=" << item.value;
        EXPECT_EQ(redirectFields(answer)["error"], item.error) << item.field << "=" << item.value;
        EXPECT_EQ(redirectFields(answer).count("code"), 0U) << item.field << "=" << item.value;
    }
    EXPECT_EQ(grants.authorizationsSeen(), 0);
    EXPECT_EQ(grants.refusals().size(), std::size(kAuthorizeCases));
}

TEST_F(OAuthGrantsTest, DeniedConsentRedirectsWithAccessDeniedAndTheState) {
    grants.setFault(OAuthGrants::Fault::DenyConsent);
    const HttpResponse answer = grants.handle(get("/authorize", authorizeQuery(options)), kBase);
    EXPECT_EQ(redirectFields(answer)["error"], "access_denied");
    EXPECT_EQ(redirectFields(answer)["state"], "st-1");
}

struct ExchangeCase {
    const char* field;
    const char* value;  // nullptr: the field is left out
    const char* error;
};
constexpr ExchangeCase kExchangeCases[] = {
    {"code_verifier", "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXK",
     "invalid_grant"},  // one byte off
    {"code_verifier", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
     "invalid_grant"},  // the challenge
    {"code_verifier", "too-short", "invalid_grant"},
    {"code_verifier", nullptr, "invalid_grant"},
    {"redirect_uri", "http://127.0.0.1:4712/", "invalid_grant"},
    {"client_id", "someone-else", "invalid_client"},
    {"client_secret", "a-secret", "invalid_client"},  // the client is a public one
    {"grant_type", "password", "unsupported_grant_type"},
};

TEST_F(OAuthGrantsTest, ExchangesWithAWrongVerifierRedirectOrClientIssueNothing) {
    for (const ExchangeCase& item : kExchangeCases) {
        auto form = exchangeForm(options, authorizedCode());
        if (item.value == nullptr) {
            form.erase(item.field);
        } else {
            form[item.field] = item.value;
        }
        EXPECT_EQ(tokenAnswer(form), std::string("error ") + item.error) << item.field;
    }
    EXPECT_TRUE(grants.issuedTokens().empty());
}

TEST(OAuthGrantsSecret, AConfidentialClientMustSendItsSecret) {
    OAuthGrants::Options options;
    options.clientSecret = "GOCSPX-test";
    OAuthGrants grants(options);
    for (const char* secret : {"", "GOCSPX-wrong", "GOCSPX-test"}) {
        const HttpResponse code = grants.handle(get("/authorize", authorizeQuery(options)), kBase);
        auto form = exchangeForm(options, redirectFields(code)["code"]);
        if (*secret != '\0') form["client_secret"] = secret;
        const HttpResponse answer = grants.handle(post("/token", form), kBase);
        EXPECT_EQ(answer.status, std::string(secret) == "GOCSPX-test" ? 200 : 401) << secret;
    }
}

TEST_F(OAuthGrantsTest, RefreshRenewsAnExpiredTokenUntilTheGrantIsRevoked) {
    const HttpResponse answer =
        grants.handle(post("/token", exchangeForm(options, authorizedCode())), kBase);
    const std::string first = jsonValue(answer.body, "access_token");
    const std::string refreshToken = jsonValue(answer.body, "refresh_token");
    const std::map<std::string, std::string> refresh = {{"grant_type", "refresh_token"},
                                                        {"client_id", options.clientId},
                                                        {"refresh_token", refreshToken}};
    grants.expireAccessTokens();
    EXPECT_FALSE(active(first));
    const std::string second = tokenAnswer(refresh);
    EXPECT_TRUE(active(second));
    EXPECT_NE(second, first);
    EXPECT_EQ(grants.refreshesSeen(), 1);

    grants.revokeGrants();
    EXPECT_FALSE(active(second));
    EXPECT_EQ(tokenAnswer(refresh), "error invalid_grant");
    EXPECT_EQ(grants.refreshesSeen(), 1);
}

TEST(OAuthGrantsRotation, ARotatedRefreshTokenIsRefusedAfterItsUse) {
    OAuthGrants::Options options;
    options.rotateRefreshTokens = true;
    OAuthGrants grants(options);
    const HttpResponse code = grants.handle(get("/authorize", authorizeQuery(options)), kBase);
    const HttpResponse first =
        grants.handle(post("/token", exchangeForm(options, redirectFields(code)["code"])), kBase);
    std::map<std::string, std::string> refresh = {
        {"grant_type", "refresh_token"},
        {"client_id", options.clientId},
        {"refresh_token", jsonValue(first.body, "refresh_token")}};
    const HttpResponse renewed = grants.handle(post("/token", refresh), kBase);
    EXPECT_EQ(renewed.status, 200);
    EXPECT_NE(jsonValue(renewed.body, "refresh_token"), refresh["refresh_token"]);
    EXPECT_EQ(grants.handle(post("/token", refresh), kBase).status, 400);
}

// The device flow's answers, poll by poll, without waiting: an interval of
// 0 lets every poll through, one of a minute makes the second poll early.
TEST(OAuthGrantsDevice, PollsArePendingThenGrantedOnceAndAnExpiredCodeIsRefused) {
    OAuthGrants::Options options;
    options.deviceInterval = std::chrono::seconds{0};
    options.devicePendingPolls = 2;
    OAuthGrants grants(options);
    const auto start = [&] {
        return grants.handle(
            post("/device", {{"client_id", options.clientId}, {"scope", options.scope}}), kBase);
    };
    const HttpResponse started = start();
    ASSERT_EQ(started.status, 200);
    EXPECT_EQ(jsonValue(started.body, "verification_uri"), std::string(kBase) + "/device/verify");
    EXPECT_EQ(jsonValue(started.body, "interval"), "0");
    const std::map<std::string, std::string> poll = {
        {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
        {"client_id", options.clientId},
        {"device_code", jsonValue(started.body, "device_code")}};
    const auto answer = [&](const std::map<std::string, std::string>& form) {
        const HttpResponse got = grants.handle(post("/token", form), kBase);
        return got.status == 200 ? std::string("token") : jsonValue(got.body, "error");
    };
    EXPECT_EQ(answer(poll), "authorization_pending");
    EXPECT_EQ(answer(poll), "authorization_pending");
    EXPECT_EQ(answer(poll), "token");
    EXPECT_EQ(answer(poll), "invalid_grant");  // a device code is used once

    const HttpResponse again = start();
    auto secondPoll = poll;
    secondPoll["device_code"] = jsonValue(again.body, "device_code");
    grants.expireDeviceCodes();
    EXPECT_EQ(answer(secondPoll), "expired_token");
    EXPECT_EQ(grants.devicePolls(), 5);
}

TEST(OAuthGrantsDevice, APollBeforeTheIntervalIsSlowedDown) {
    OAuthGrants::Options options;
    options.deviceInterval = std::chrono::seconds{60};
    OAuthGrants grants(options);
    const HttpResponse started = grants.handle(
        post("/device", {{"client_id", options.clientId}, {"scope", options.scope}}), kBase);
    const std::map<std::string, std::string> poll = {
        {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
        {"client_id", options.clientId},
        {"device_code", jsonValue(started.body, "device_code")}};
    EXPECT_EQ(jsonValue(grants.handle(post("/token", poll), kBase).body, "error"),
              "authorization_pending");
    EXPECT_EQ(jsonValue(grants.handle(post("/token", poll), kBase).body, "error"), "slow_down");
}

TEST_F(OAuthGrantsTest, TokenFaultsAnswerWithoutAnAccessToken) {
    const auto code = authorizedCode();
    grants.setFault(OAuthGrants::Fault::NotJson);
    const HttpResponse page = grants.handle(post("/token", exchangeForm(options, code)), kBase);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.contentType.starts_with("text/html"));
    grants.setFault(OAuthGrants::Fault::NoAccessToken);
    EXPECT_EQ(tokenAnswer(exchangeForm(options, code)), "error ");
    grants.setFault(OAuthGrants::Fault::Stall);
    EXPECT_TRUE(grants.handle(post("/token", exchangeForm(options, code)), kBase).stall);
    EXPECT_TRUE(grants.issuedTokens().empty());
}

}  // namespace
}  // namespace postvane::test
