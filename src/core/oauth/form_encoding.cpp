/*
 * Writes and reads the name=value text that request bodies and address queries share. Encoding
 * turns a "&", "=", "+" or "%" inside a name or value into %XX, so the bare ones in the joined
 * text can only be separators or escapes. Reading relies on that: it splits first and decodes each
 * piece afterwards.
 */
#include "core/oauth/form_encoding.h"

#include <optional>

namespace postvane {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

bool staysAsItIs(unsigned char byte) {
    // Written as plain ranges, the test does not change with the locale as isalnum can.
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

std::optional<int> hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return std::nullopt;
}

}  // namespace

std::string formEncoded(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char character : text) {
        // Unsigned, so that the shift below gives 0 to 15; a negative value would index outside
        // the digits.
        const auto byte = static_cast<unsigned char>(character);
        if (staysAsItIs(byte)) {
            encoded += character;
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            // High half first: "/" is 0x2F and becomes "%2F".
            encoded += kHexDigits[byte >> 4U];
            encoded += kHexDigits[byte & 0x0fU];
        }
    }
    return encoded;
}

std::string formText(const FormFields& fields) {
    std::string text;
    for (const FormField& field : fields) {
        // Even an empty field adds its "=", so the text is empty only before the first field.
        if (!text.empty()) text += '&';
        text += formEncoded(field.name);
        text += '=';
        text += formEncoded(field.value);
    }
    return text;
}

std::string formDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char character = text[at];
        if (character == '+') {
            decoded += ' ';
            continue;
        }
        // Both digits must lie inside the text: "%41" passes at 0, since 2 < 3, and gives 4 * 16 +
        // 1 = 65, an "A". "%4" is copied as it stands.
        if (character == '%' && at + 2 < text.size()) {
            const std::optional<int> high = hexValue(text[at + 1]);
            const std::optional<int> low = hexValue(text[at + 2]);
            if (high && low) {
                decoded += static_cast<char>(*high * 16 + *low);
                at += 2;
                continue;
            }
        }
        decoded += character;
    }
    return decoded;
}

FormFields formFieldsOf(std::string_view text) {
    FormFields fields;
    while (!text.empty()) {
        const std::size_t end = text.find('&');
        const std::string_view part = text.substr(0, end);
        // Cut on the raw text, so an encoded "&" stays in its value: "a=1%262" is one field with
        // the value "1&2".
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (part.empty()) continue;
        // The first "=" divides the part, so "a=b=c" has the value "b=c".
        const std::size_t equals = part.find('=');
        fields.push_back({formDecoded(part.substr(0, equals)),
                          equals == std::string_view::npos ? std::string()
                                                           : formDecoded(part.substr(equals + 1))});
    }
    return fields;
}

// The result points into `fields` and holds until that vector changes or goes. Null tells a
// missing field from one with an empty value.
const std::string* formValue(const FormFields& fields, std::string_view name) {
    for (const FormField& field : fields) {
        if (field.name == name) return &field.value;
    }
    return nullptr;
}

}  // namespace postvane
