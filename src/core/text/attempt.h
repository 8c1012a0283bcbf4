#pragma once

#include <string>
#include <utility>

namespace postvane {

// What saving a settings file or the extension store, appending to the
// deletion log or storing a keyring item did: it worked, or it failed and
// says why. One shape for all of them, so that every front end tells each
// such failure in one way.
class Attempt {
public:
    static Attempt success() { return Attempt(true, 0, {}); }
    // Failed for the system's reason: `error` is the errno value, the words
    // strerror's.
    static Attempt failedWithError(int error);
    // Failed for a reason that is no errno value: a library's words.
    static Attempt failedBecause(std::string reason) {
        return Attempt(false, 0, std::move(reason));
    }

    bool succeeded() const { return succeeded_; }
    // The errno value when the system gave the reason, else 0.
    int error() const { return error_; }
    // Why it failed, in words; empty when it worked.
    const std::string& reason() const { return reason_; }

private:
    Attempt(bool succeeded, int error, std::string reason)
        : succeeded_(succeeded), error_(error), reason_(std::move(reason)) {}

    bool succeeded_;
    int error_;
    std::string reason_;
};

}  // namespace postvane
