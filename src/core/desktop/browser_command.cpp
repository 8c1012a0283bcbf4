#include "core/desktop/browser_command.h"

namespace postvane {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The template up to its first placeholder, with the dropped "%" pairs taken
// out, and whether a placeholder ended it.
struct ExpandedTemplate {
    std::string prefix;
    bool placeholder = false;
};

// A "-" counts only as a word of its own ("-h" or "-1" between blanks), so
// that the hyphens of program names and options ("xdg-open", "--new-window")
// stay as they are.
bool isDashPlaceholder(std::string_view text, std::size_t at) {
    const bool startsWord = at == 0 || isBlank(text[at - 1]);
    const bool endsWord = at + 2 >= text.size() || isBlank(text[at + 2]);
    return startsWord && endsWord && at + 1 < text.size() &&
           (text[at + 1] == 'h' || text[at + 1] == '1');
}

ExpandedTemplate expandTemplate(std::string_view text) {
    ExpandedTemplate result;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '-' && isDashPlaceholder(text, at)) {
            result.placeholder = true;
            return result;
        }
        if (c != '%') {
            result.prefix += c;
            continue;
        }
        if (at + 1 == text.size()) break;  // a lone "%" at the end is dropped
        const char next = text[at + 1];
        if (next == 'h' || next == '1') {
            result.placeholder = true;
            return result;
        }
        ++at;  // any other pair is dropped
    }
    return result;
}

}  // namespace

std::string BuildBrowserCommand(std::string_view commandTemplate, std::string_view address) {
    ExpandedTemplate expanded = expandTemplate(commandTemplate);
    if (expanded.placeholder) expanded.prefix += address;
    return expanded.prefix;
}

bool hasAddressPlaceholder(std::string_view commandTemplate) {
    return expandTemplate(commandTemplate).placeholder;
}

std::vector<std::string> browserArguments(std::string_view commandTemplate,
                                          std::string_view address) {
    const ExpandedTemplate expanded = expandTemplate(commandTemplate);
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    char quote = 0;
    for (const char c : expanded.prefix) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                current += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            inArgument = true;
        } else if (isBlank(c)) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (expanded.placeholder) {
        if (arguments.empty()) return {};  // the address would name the program
        current += address;
        inArgument = true;
    }
    if (inArgument) arguments.push_back(current);
    if (arguments.empty() || arguments.front().empty()) return {};
    return arguments;
}

std::string browserCommandTemplate(const std::optional<std::string>& browserVariable) {
    if (!browserVariable || browserVariable->find_first_not_of(" \t") == std::string::npos) {
        return std::string(kDefaultBrowserTemplate);
    }
    std::string result = *browserVariable;
    if (!hasAddressPlaceholder(result)) result += kAppendedPlaceholder;
    return result;
}

}  // namespace postvane
