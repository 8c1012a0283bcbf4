#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postvane {

// Template used when the user has not named a browser in $BROWSER.
inline constexpr std::string_view kDefaultBrowserTemplate = "xdg-open %1";

// Placeholder appended to a $BROWSER command that has none of its own.
inline constexpr std::string_view kAppendedPlaceholder = " %1";

// Builds the browser command line from `commandTemplate` and `address`. The
// template is copied from its start; "%h", "%1" and the words "-h" and "-1"
// are placeholders: the address takes the place of the first one and the rest
// of the template is dropped. Any other "%" pair is dropped, and a "%" that
// ends the template is dropped. A template without a placeholder is returned
// as it is (with its "%" pairs dropped) and the address is not passed.
std::string BuildBrowserCommand(std::string_view commandTemplate, std::string_view address);

// True when BuildBrowserCommand would put the address into `commandTemplate`.
bool hasAddressPlaceholder(std::string_view commandTemplate);

// The arguments of the command BuildBrowserCommand builds, for starting it
// without a shell: the text before the address is split at blanks outside
// double or single quotes (the quotes themselves are removed), and the
// address is added verbatim, glued to the argument it follows directly, so
// nothing in the address can add arguments or name another program.
// Empty when the template names no program, or when the address would be
// part of the program's name.
std::vector<std::string> browserArguments(std::string_view commandTemplate,
                                          std::string_view address);

// The browser command template: `browserVariable` (the value of $BROWSER)
// when it is set and not blank, with " %1" appended when it has no
// placeholder; otherwise kDefaultBrowserTemplate.
std::string browserCommandTemplate(const std::optional<std::string>& browserVariable);

}  // namespace postvane
