#include "support/oauth_grants.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <sstream>
#include <string_view>

namespace postvane::test {
namespace {

constexpr std::string_view kDeviceGrant = "urn:ietf:params:oauth:grant-type:device_code";
constexpr std::size_t kMinVerifier = 43;
constexpr std::size_t kMaxVerifier = 128;
constexpr std::size_t kCodeBytes = 16;
// The slow_down step of RFC 8628, section 3.5.
constexpr std::chrono::seconds kSlowDownStep{5};
// A poll this much early still counts as waiting the interval: clocks and
// sleeps round.
constexpr std::chrono::milliseconds kPollTolerance{100};

std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string hex;
    for (const char c : raw) {
        hex += kHex[static_cast<unsigned char>(c) >> 4];
        hex += kHex[static_cast<unsigned char>(c) & 0x0F];
    }
    return hex;
}

std::string field(const std::map<std::string, std::string>& fields, const std::string& name) {
    const auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
}

bool unreservedOnly(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_' || c == '~';
    });
}

// RFC 8252, section 7.3: the loopback address literally, any port.
bool loopbackRedirect(std::string_view uri) {
    for (std::string_view prefix : {"http://127.0.0.1:", "http://[::1]:"}) {
        if (!uri.starts_with(prefix)) continue;
        uri.remove_prefix(prefix.size());
        const std::size_t digits = uri.find_first_not_of("0123456789");
        return digits != 0 && (digits == std::string_view::npos || uri[digits] == '/');
    }
    return false;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string word; in >> word;) all.push_back(word);
    return all;
}

bool scopeCovers(const std::string& asked, const std::string& wanted) {
    const std::vector<std::string> have = words(asked);
    const std::vector<std::string> need = words(wanted);
    return std::all_of(need.begin(), need.end(), [&](const std::string& word) {
        return std::find(have.begin(), have.end(), word) != have.end();
    });
}

HttpResponse page(int status, const std::string& text) {
    return {status, "text/html; charset=utf-8", "<!DOCTYPE html><p>" + text + "</p>\n", {}};
}

std::string withQuery(const std::string& uri, const std::string& query) {
    return uri + (uri.find('?') == std::string::npos ? '?' : '&') + query;
}

}  // namespace

std::string s256Challenge(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    std::string encoded(((sizeof digest + 2) / 3) * 4 + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, sizeof digest);
    encoded.resize(static_cast<std::size_t>(length));
    while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
    std::replace(encoded.begin(), encoded.end(), '+', '-');
    std::replace(encoded.begin(), encoded.end(), '/', '_');
    return encoded;
}

OAuthGrants::OAuthGrants(Options options) : options_(std::move(options)) {}

HttpResponse OAuthGrants::handle(const HttpRequest& request, const std::string& base) {
    std::lock_guard lock(mutex_);
    if (request.method == "GET" && request.path == "/authorize") return authorize(request);
    if (request.method == "POST" && request.path == "/token") return token(request);
    if (request.method == "POST" && request.path == "/device") return startDevice(request, base);
    if (request.method == "GET" && request.path == "/device/verify") return verifyDevice(request);
    if (request.method == "POST" && request.path == "/introspect") return introspect(request);
    refusals_.push_back("no endpoint " + request.method + " " + request.path);
    return page(404, "Not found");
}

HttpResponse OAuthGrants::authorize(const HttpRequest& request) {
    const std::string redirect = field(request.query, "redirect_uri");
    if (field(request.query, "client_id") != options_.clientId || !loopbackRedirect(redirect)) {
        // No redirect to an address that is not the client's (RFC 6749, 4.1.2.1).
        refusals_.push_back("authorize: unknown client or redirect_uri \"" + redirect + "\"");
        return page(400, "Unknown client or redirect address");
    }
    const std::string state = field(request.query, "state");
    const std::string challenge = field(request.query, "code_challenge");
    // A state is what the client checks the answer by, and only S256 is taken.
    const bool wellFormed = field(request.query, "response_type") == "code" && !state.empty() &&
                            field(request.query, "code_challenge_method") == "S256" &&
                            challenge.size() == kMinVerifier && unreservedOnly(challenge);
    std::string error;
    if (!wellFormed) {
        error = "invalid_request";
    } else if (!scopeCovers(field(request.query, "scope"), options_.scope)) {
        error = "invalid_scope";
    } else if (fault_ == Fault::DenyConsent) {
        error = "access_denied";
    }
    const std::string stateField = "&state=" + formEncoded(state);
    HttpResponse answer{302, "text/html; charset=utf-8", {}, {}};
    if (!error.empty()) {
        refusals_.push_back("authorize: " + error);
        answer.location = withQuery(redirect, "error=" + error + stateField);
        return answer;
    }
    const std::string code = "code-" + randomHex(kCodeBytes);
    codes_[code] = {field(request.query, "code_challenge"), redirect,
                    field(request.query, "scope")};
    ++authorizations_;
    answer.location = withQuery(redirect, "code=" + formEncoded(code) + stateField);
    return answer;
}

bool OAuthGrants::clientAuthenticated(const HttpRequest& request, std::string& why) const {
    const auto secret = request.form.find("client_secret");
    if (field(request.form, "client_id") != options_.clientId) {
        why = "unknown client_id";
    } else if (options_.clientSecret.empty() && secret != request.form.end()) {
        why = "a public client sent a client_secret";
    } else if (!options_.clientSecret.empty() &&
               (secret == request.form.end() || secret->second != options_.clientSecret)) {
        why = "wrong or missing client_secret";
    }
    return why.empty();
}

HttpResponse OAuthGrants::token(const HttpRequest& request) {
    switch (fault_) {
        case Fault::NotJson:
            return page(200, "Sign-in service temporarily unavailable");
        case Fault::NoAccessToken:
            return {200, "application/json", R"({"token_type":"Bearer","expires_in":3600})", {}};
        case Fault::Stall: {
            HttpResponse stalled;
            stalled.stall = true;
            return stalled;
        }
        default:
            break;
    }
    const std::string grant = field(request.form, "grant_type");
    if (grant == kDeviceGrant) return pollDevice(request);
    std::string why;
    if (!clientAuthenticated(request, why)) return refuse(401, "invalid_client", why);
    if (grant == "authorization_code") return exchangeCode(request);
    if (grant == "refresh_token") return refresh(request);
    return refuse(400, "unsupported_grant_type", "grant_type \"" + grant + "\"");
}

HttpResponse OAuthGrants::exchangeCode(const HttpRequest& request) {
    const auto code = codes_.find(field(request.form, "code"));
    if (code == codes_.end()) return refuse(400, "invalid_grant", "unknown or used code");
    const Code issued = code->second;
    codes_.erase(code);  // one use only, whatever the outcome
    const std::string verifier = field(request.form, "code_verifier");
    if (verifier.size() < kMinVerifier || verifier.size() > kMaxVerifier ||
        !unreservedOnly(verifier)) {
        return refuse(400, "invalid_grant", "code_verifier malformed");
    }
    if (s256Challenge(verifier) != issued.challenge) {
        return refuse(400, "invalid_grant", "code_verifier does not match the challenge");
    }
    if (field(request.form, "redirect_uri") != issued.redirectUri) {
        return refuse(400, "invalid_grant", "redirect_uri differs from the authorization's");
    }
    ++exchanges_;
    const std::string refreshToken = "rt-" + randomHex(kCodeBytes);
    refresh_[refreshToken] = false;
    return issue(refreshToken);
}

HttpResponse OAuthGrants::refresh(const HttpRequest& request) {
    const std::string old = field(request.form, "refresh_token");
    const auto known = refresh_.find(old);
    if (known == refresh_.end() || known->second) {
        return refuse(400, "invalid_grant", "refresh token unknown or revoked");
    }
    ++refreshes_;
    if (!options_.rotateRefreshTokens) return issue(old);
    known->second = true;
    const std::string renewed = "rt-" + randomHex(kCodeBytes);
    refresh_[renewed] = false;
    return issue(renewed);
}

HttpResponse OAuthGrants::startDevice(const HttpRequest& request, const std::string& base) {
    if (field(request.form, "client_id") != options_.clientId) {
        return refuse(400, "invalid_client", "device: unknown client_id");
    }
    if (!scopeCovers(field(request.form, "scope"), options_.scope)) {
        return refuse(400, "invalid_scope", "device: scope lacks some of the wanted");
    }
    const Clock::time_point now = Clock::now();
    const std::string userCode = randomHex(2) + "-" + randomHex(2);
    Device device{"dc-" + randomHex(kCodeBytes), now + options_.deviceLifetime,
                  now - options_.deviceInterval, options_.deviceInterval,
                  options_.devicePendingPolls};
    devices_[userCode] = device;
    std::string json = R"({"device_code":")" + device.deviceCode;
    json += R"(","user_code":")" + userCode;
    json += R"(","verification_uri":")" + base + "/device/verify";
    json += R"(","expires_in":)" + std::to_string(options_.deviceLifetime.count());
    json += R"(,"interval":)" + std::to_string(options_.deviceInterval.count()) + "}";
    return {200, "application/json", json, {}};
}

HttpResponse OAuthGrants::verifyDevice(const HttpRequest& request) {
    const auto device = devices_.find(field(request.query, "user_code"));
    if (device == devices_.end()) return page(404, "No such code");
    device->second.pendingLeft = 0;
    return page(200, "Signed in; you may close this window.");
}

HttpResponse OAuthGrants::pollDevice(const HttpRequest& request) {
    ++polls_;
    const std::string deviceCode = field(request.form, "device_code");
    const auto device = std::find_if(devices_.begin(), devices_.end(), [&](const auto& entry) {
        return entry.second.deviceCode == deviceCode;
    });
    if (device == devices_.end() || field(request.form, "client_id") != options_.clientId) {
        return refuse(400, "invalid_grant", "device: unknown device_code or client");
    }
    Device& polled = device->second;
    const Clock::time_point now = Clock::now();
    const bool early = now - polled.lastPoll + kPollTolerance < polled.interval;
    polled.lastPoll = now;
    if (now >= polled.expires) return refuse(400, "expired_token", "device: code expired");
    if (early) {
        polled.interval += kSlowDownStep;
        return refuse(400, "slow_down", "device: polled before the interval");
    }
    if (polled.pendingLeft > 0) {
        --polled.pendingLeft;
        return {400, "application/json", R"({"error":"authorization_pending"})", {}};
    }
    devices_.erase(device);
    const std::string refreshToken = "rt-" + randomHex(kCodeBytes);
    refresh_[refreshToken] = false;
    return issue(refreshToken);
}

HttpResponse OAuthGrants::introspect(const HttpRequest& request) {
    const auto found = access_.find(field(request.form, "token"));
    const bool active =
        found != access_.end() && !found->second.revoked && Clock::now() < found->second.expires;
    if (!active) return {200, "application/json", R"({"active":false})", {}};
    return {200, "application/json", R"({"active":true,"username":")" + options_.user + "\"}", {}};
}

HttpResponse OAuthGrants::issue(const std::string& refreshToken) {
    std::string accessToken = "at-";
    accessToken += randomHex(options_.accessTokenLength / 2 + 1);
    accessToken.resize(std::max<std::size_t>(options_.accessTokenLength, 8));
    access_[accessToken] = {Clock::now() + options_.accessLifetime, false};
    issued_.push_back(accessToken);
    issued_.push_back(refreshToken);
    std::string json = R"({"access_token":")" + accessToken;
    json += R"(","token_type":"Bearer","expires_in":)";
    json += std::to_string(options_.accessLifetime.count());
    json += R"(,"refresh_token":")" + refreshToken;
    json += R"(","scope":")" + options_.scope + "\"}";
    return {200, "application/json", json, {}};
}

HttpResponse OAuthGrants::refuse(int status, const std::string& error, const std::string& why) {
    refusals_.push_back(error + ": " + why);
    return {status, "application/json", R"({"error":")" + error + "\"}", {}};
}

void OAuthGrants::setFault(Fault fault) {
    std::lock_guard lock(mutex_);
    fault_ = fault;
}

void OAuthGrants::expireAccessTokens() {
    std::lock_guard lock(mutex_);
    for (auto& [token, access] : access_) access.expires = Clock::now();
}

void OAuthGrants::revokeGrants() {
    std::lock_guard lock(mutex_);
    for (auto& [token, revoked] : refresh_) revoked = true;
    for (auto& [token, access] : access_) access.revoked = true;
}

void OAuthGrants::expireDeviceCodes() {
    std::lock_guard lock(mutex_);
    for (auto& [code, device] : devices_) device.expires = Clock::now();
}

int OAuthGrants::authorizationsSeen() const {
    std::lock_guard lock(mutex_);
    return authorizations_;
}

int OAuthGrants::codeExchanges() const {
    std::lock_guard lock(mutex_);
    return exchanges_;
}

int OAuthGrants::refreshesSeen() const {
    std::lock_guard lock(mutex_);
    return refreshes_;
}

int OAuthGrants::devicePolls() const {
    std::lock_guard lock(mutex_);
    return polls_;
}

std::vector<std::string> OAuthGrants::issuedTokens() const {
    std::lock_guard lock(mutex_);
    return issued_;
}

std::vector<std::string> OAuthGrants::refusals() const {
    std::lock_guard lock(mutex_);
    return refusals_;
}

}  // namespace postvane::test
