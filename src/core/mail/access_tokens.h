#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace postvane {

// An OAuth 2 access token the session holds in memory, never on disk, and
// when it stops being good (the clock of the run, in seconds).
struct AccessToken {
    std::string value;
    std::time_t expiresAt = 0;
};

// The access tokens of a session's accounts, by account id.
class AccessTokens {
public:
    const AccessToken* find(std::int16_t account) const {
        const auto found = tokens_.find(account);
        return found == tokens_.end() ? nullptr : &found->second;
    }
    void keep(std::int16_t account, AccessToken token) { tokens_[account] = std::move(token); }
    void forget(std::int16_t account) { tokens_.erase(account); }

private:
    std::map<std::int16_t, AccessToken> tokens_;
};

}  // namespace postvane
