/*
 * Turns an account's OAuth settings into the endpoints and client it authorizes with, and says in
 * words why they would not do. A fixed table knows the addresses of Google and Microsoft; for
 * Other, endpointsOf takes what the user typed. clientOf and oauthSettingsProblem both go through
 * endpointsOf, so the addresses checked are the ones used.
 */
#include "core/oauth/provider_presets.h"

#include <array>

#include "core/oauth/endpoint_address.h"
#include "core/oauth/oauth_texts.h"

namespace postvane {
namespace {

// Other stays last, since providerPreset falls back to the last row. The views are of string
// literals in a constant table, so what the functions below hand out holds for the whole process.
constexpr std::array<ProviderPreset, 3> kPresets = {{
    {OAuthProvider::Google, "Google", "https://accounts.google.com/o/oauth2/v2/auth",
     "https://oauth2.googleapis.com/token", "", "https://mail.google.com/", "pop3s://pop.gmail.com",
     true},
    {OAuthProvider::Microsoft, "Microsoft",
     "https://login.microsoftonline.com/common/oauth2/v2.0/authorize",
     "https://login.microsoftonline.com/common/oauth2/v2.0/token",
     "https://login.microsoftonline.com/common/oauth2/v2.0/devicecode",
     "https://outlook.office.com/POP.AccessAsUser.All offline_access",
     "pop3s://outlook.office365.com", false},
    {OAuthProvider::Other, "Other", "", "", "", "", "", false},
}};

// Why `url`, the `role` endpoint, cannot be asked; empty when it can (or,
// for an optional one, when it is empty).
std::string endpointProblem(std::string_view role, std::string_view url, bool required) {
    if (url.empty()) {
        return required ? oauthText(OAuthText::NoEndpoint, {role}) : std::string();
    }
    return isPermittedEndpoint(url) ? std::string() : oauthText(OAuthText::NotHttps, {role, url});
}

}  // namespace

std::span<const ProviderPreset> providerPresets() {
    return kPresets;
}

const ProviderPreset& providerPreset(OAuthProvider provider) {
    for (const ProviderPreset& preset : kPresets) {
        if (preset.provider == provider) return preset;
    }
    return kPresets.back();
}

OAuthEndpoints endpointsOf(const OAuthSettings& settings) {
    if (settings.provider == OAuthProvider::Other) {
        return {settings.authorizationEndpoint, settings.tokenEndpoint, settings.deviceEndpoint,
                settings.scope};
    }
    // Endpoints or a scope left in the settings from an earlier choice of Other are not looked at
    // for a known provider.
    const ProviderPreset& preset = providerPreset(settings.provider);
    return {std::string(preset.authorizationEndpoint), std::string(preset.tokenEndpoint),
            std::string(preset.deviceEndpoint), std::string(preset.scope)};
}

OAuthClient clientOf(const OAuthSettings& settings) {
    return {endpointsOf(settings), settings.clientId, settings.clientSecret};
}

std::string oauthSettingsProblem(const OAuthSettings& settings) {
    if (settings.clientId.empty()) return oauthText(OAuthText::NoClientId);
    const OAuthEndpoints endpoints = endpointsOf(settings);
    // All three are checked before the loop starts, and the first problem in this order is told.
    // With no authorization address and a plain http token address on another host, the user reads
    // of the missing authorization endpoint first. Google's empty device endpoint is no problem,
    // as that one is optional.
    for (std::string problem : {endpointProblem("authorization", endpoints.authorization, true),
                                endpointProblem("token", endpoints.token, true),
                                endpointProblem("device authorization", endpoints.device, false)}) {
        if (!problem.empty()) return problem;
    }
    return {};
}

}  // namespace postvane
