#include "gui/platform/browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace postvane {
namespace {

using Arguments = std::vector<std::string>;

// Sets $BROWSER for one test and puts back what was there.
class BrowserVariable {
public:
    explicit BrowserVariable(const char* value) {
        if (const char* old = std::getenv("BROWSER")) saved_ = old;
        if (value != nullptr) {
            setenv("BROWSER", value, 1);
        } else {
            unsetenv("BROWSER");
        }
    }
    ~BrowserVariable() {
        if (saved_) {
            setenv("BROWSER", saved_->c_str(), 1);
        } else {
            unsetenv("BROWSER");
        }
    }

private:
    std::optional<std::string> saved_;
};

// Records the programs OpenWebPage starts instead of starting them.
class RecordedStarts {
public:
    explicit RecordedStarts(bool result = true) {
        previous_ = setProgramStarter([this, result](const Arguments& arguments) {
            starts.push_back(arguments);
            return result;
        });
    }
    ~RecordedStarts() { setProgramStarter(std::move(previous_)); }
    std::vector<Arguments> starts;

private:
    ProgramStarter previous_;
};

TEST(OpenWebPage, StartsXdgOpenWhenNoBrowserIsNamed) {
    BrowserVariable browser(nullptr);
    RecordedStarts recorded;
    EXPECT_TRUE(OpenWebPage("https://postvane.example/"));
    EXPECT_EQ(recorded.starts, (std::vector<Arguments>{{"xdg-open", "https://postvane.example/"}}));
}

TEST(OpenWebPage, StartsTheBrowserVariableWithTheAddressAppended) {
    BrowserVariable browser("firefox-esr --new-window");
    RecordedStarts recorded;
    EXPECT_TRUE(OpenWebPage("https://postvane.example/"));
    EXPECT_EQ(
        recorded.starts,
        (std::vector<Arguments>{{"firefox-esr", "--new-window", "https://postvane.example/"}}));
}

TEST(OpenWebPage, ReportsABrowserThatDoesNotStart) {
    {
        BrowserVariable browser("firefox");
        RecordedStarts refused(false);
        EXPECT_FALSE(OpenWebPage("https://postvane.example/"));
    }
    // Without the recorder: a real start, of a program that is not there.
    BrowserVariable missing("/nonexistent/browser");
    EXPECT_FALSE(OpenWebPage("https://postvane.example/"));
}

TEST(OpenWebPage, StartsARealProgramWithoutAShell) {
    // Through a shell, "touch DIR/one two;three" would make the files "one"
    // and "two" and run "three"; without one it makes one file of that name.
    test::TempDir folder;
    BrowserVariable browser("touch");
    EXPECT_TRUE(OpenWebPage(folder.file("one two;three")));
    const std::filesystem::path made = folder.file("one two;three");
    for (int wait = 0; wait < 500 && !std::filesystem::exists(made); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_FALSE(std::filesystem::exists(folder.file("one")));
}

}  // namespace
}  // namespace postvane
