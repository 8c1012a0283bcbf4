#include "text_source.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "core/text/text_table.h"

namespace postvane::text_source {

namespace {

constexpr std::string_view kBlanks = " \t\r";

bool isKeyCharacter(char c) {
    return c > ' ' && c < '\x7f';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view skipBlanks(std::string_view text) {
    auto start = text.find_first_not_of(kBlanks);
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// Reads a quoted text with its escapes from the start of `rest`; on success
// `rest` is left after the closing quote.
std::optional<std::string> readQuotedText(std::string_view& rest, std::string& error) {
    if (rest.empty() || rest.front() != '"') {
        error = "text must start with a double quote";
        return std::nullopt;
    }
    std::string text;
    std::size_t i = 1;
    while (i < rest.size() && rest[i] != '"') {
        char c = rest[i++];
        if (c != '\\') {
            text += c;
            continue;
        }
        if (i >= rest.size()) break;
        char escape = rest[i++];
        switch (escape) {
            case '\\':
                text += '\\';
                break;
            case '"':
                text += '"';
                break;
            case 'r':
                text += '\r';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'x': {
                int high = i < rest.size() ? hexValue(rest[i]) : -1;
                int low = i + 1 < rest.size() ? hexValue(rest[i + 1]) : -1;
                if (high < 0 || low < 0) {
                    error = "\\x needs two hexadecimal digits";
                    return std::nullopt;
                }
                text += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default:
                error = std::string("unknown escape \\") + escape;
                return std::nullopt;
        }
    }
    if (i >= rest.size()) {
        error = "text has no closing double quote";
        return std::nullopt;
    }
    rest.remove_prefix(i + 1);
    return text;
}

std::optional<TextSourceEntry> parseLine(std::string_view line, std::string& error) {
    TextSourceEntry entry;
    auto [end, status] = std::from_chars(line.data(), line.data() + line.size(), entry.number);
    if (status != std::errc{} || end == line.data() + line.size() ||
        kBlanks.find(*end) == std::string_view::npos) {
        error = "line must start with an entry number and a blank";
        return std::nullopt;
    }
    auto rest = skipBlanks(line.substr(static_cast<std::size_t>(end - line.data())));
    auto keyEnd = std::find_if_not(rest.begin(), rest.end(), isKeyCharacter);
    entry.key.assign(rest.begin(), keyEnd);
    rest.remove_prefix(entry.key.size());
    if (rest.empty() || kBlanks.find(rest.front()) == std::string_view::npos) {
        error = "key must be printable characters followed by a blank";
        return std::nullopt;
    }
    rest = skipBlanks(rest);
    auto text = readQuotedText(rest, error);
    if (!text) return std::nullopt;
    if (!skipBlanks(rest).empty()) {
        error = "unexpected characters after the text";
        return std::nullopt;
    }
    entry.text = std::move(*text);
    return entry;
}

// Checks what one entry must satisfy on its own.
bool checkEntry(const TextSourceEntry& entry, std::string& error) {
    if (entry.number < 0 || entry.number >= kTextEntryCount) {
        error = "entry number outside 0.." + std::to_string(kTextEntryCount - 1);
    } else if (entry.key.size() < kMinTextKeyLength || entry.key.size() > kMaxTextKeyLength) {
        error = "key must have " + std::to_string(kMinTextKeyLength) + " to " +
                std::to_string(kMaxTextKeyLength) + " characters";
    } else if (entry.text.empty() || entry.text.size() > kMaxTextEntryLength) {
        error = "text must have 1 to " + std::to_string(kMaxTextEntryLength) + " bytes";
    } else if (entry.text.find('\0') != std::string::npos) {
        error = "text must not hold a zero byte";
    } else {
        return true;
    }
    return false;
}

void appendHexBytes(std::string& out, std::string_view bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (unsigned char byte : bytes) {
        out += "\\x";
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xf];
    }
}

}  // namespace

std::optional<std::vector<TextSourceEntry>> parseTextSource(std::string_view source,
                                                            std::string& error) {
    std::vector<TextSourceEntry> entries;
    std::set<int> numbers;
    std::set<std::string> keys;
    int lineNumber = 0;
    while (!source.empty()) {
        ++lineNumber;
        auto lineEnd = source.find('\n');
        auto line = source.substr(0, lineEnd);
        source.remove_prefix(lineEnd == std::string_view::npos ? source.size() : lineEnd + 1);
        auto content = skipBlanks(line);
        if (content.empty() || content.front() == '#') continue;

        std::string problem;
        auto entry = parseLine(content, problem);
        if (entry && checkEntry(*entry, problem)) {
            if (!numbers.insert(entry->number).second) {
                problem = "entry number " + std::to_string(entry->number) + " repeats";
            } else if (!keys.insert(entry->key).second) {
                problem = "key " + entry->key + " repeats";
            } else {
                entries.push_back(std::move(*entry));
                continue;
            }
        }
        error = "line " + std::to_string(lineNumber) + ": " + problem;
        return std::nullopt;
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.number < b.number; });
    return entries;
}

std::string encipherText(std::string_view plain, std::string_view key) {
    std::string stored(plain);
    if (key.empty() || stored.empty()) return stored;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        stored[i] = static_cast<char>(stored[i] ^ key[i % key.size()]);
    }
    std::rotate(stored.begin(), stored.begin() + 1, stored.end());
    return stored;
}

std::string generateTableSource(const std::vector<TextSourceEntry>& entries) {
    std::string texts;
    std::string slots;
    std::size_t offset = 0;
    auto next = entries.begin();
    for (int number = 0; number < kTextEntryCount; ++number) {
        if (next == entries.end() || next->number != number) {
            slots += "    {0, 0, nullptr},\n";
            continue;
        }
        texts += "    \"";
        appendHexBytes(texts, encipherText(next->text, next->key));
        texts += "\\x00\"  // " + std::to_string(number) + "\n";
        slots +=
            "    {" + std::to_string(offset) + ", " + std::to_string(next->text.size()) + ", \"";
        appendHexBytes(slots, next->key);
        slots += "\"},  // " + std::to_string(number) + "\n";
        offset += next->text.size() + 1;
        ++next;
    }
    if (texts.empty()) texts = "    \"\"\n";
    return "// Generated by tools/text_table_encoder from src/core/text/texts.txt. Do not edit.\n"
           "#include \"core/text/text_table_data.h\"\n"
           "\n"
           "namespace postvane::text_table_data {\n"
           "\n"
           "char storedTexts[] =\n" +
           texts +
           "    ;\n"
           "\n"
           "const TextEntrySlot kTextEntrySlots[kTextEntryCount] = {\n" +
           slots +
           "};\n"
           "\n"
           "}  // namespace postvane::text_table_data\n";
}

}  // namespace postvane::text_source
