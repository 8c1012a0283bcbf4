#pragma once

#include <string>

namespace postvane {

// Help contexts the program gives its windows; the help file has a topic for
// each of them.
inline constexpr int kHelpContextMain = 10;        // menus, filter dialogs, the prompt
inline constexpr int kHelpContextSettings = 1300;  // preferences and account dialogs
inline constexpr int kHelpContextAbout = 1401;     // the About box

// What ShowHelp opens the help file at.
enum class HelpRequest { Index, HelpOnHelp };

// The anchor of the help file's topic for `helpContext`: "context-<number>"
// for the contexts above, "index" for any other value (0 included).
std::string helpTopicAnchor(int helpContext);

// The anchor for a ShowHelp request: "index" or "help-on-help".
std::string helpRequestAnchor(HelpRequest request);

}  // namespace postvane
