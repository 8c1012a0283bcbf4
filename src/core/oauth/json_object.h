#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace postvane {

// The members of a JSON object that token and device endpoints answer
// with: strings and integers, by name; members of other types are left out
// (json-glib reads the text).
struct JsonObject {
    std::map<std::string, std::string, std::less<>> strings;
    std::map<std::string, std::int64_t, std::less<>> integers;

    const std::string* string(std::string_view name) const;
    std::optional<std::int64_t> integer(std::string_view name) const;
};

// The object `text` holds; none when it is not JSON or not an object.
std::optional<JsonObject> parseJsonObject(std::string_view text);

}  // namespace postvane
