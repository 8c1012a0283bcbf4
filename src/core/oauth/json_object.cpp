/*
 * Reads a JSON text with json-glib and copies its top-level strings and integers into two maps, so
 * nothing of the parser outlives the call. parseJsonObject owns the parser and hands an object
 * root to keepMembers, which passes each member to keepMember; the lookups afterwards touch only
 * the copies.
 */
#include "core/oauth/json_object.h"

#include "core/oauth/json_library.h"

namespace postvane {
namespace {

// Keeps the member `name` of `value` when it is a string or an integer.
void keepMember(const JsonLibrary& json, JsonObject& object, const char* name, JsonNode* value) {
    // An array, an object or a null has another node type and stops here, so the value type below
    // is asked only of a scalar.
    if (json.json_node_get_node_type(value) != JSON_NODE_VALUE) return;
    const GType type = json.json_node_get_value_type(value);
    if (type == G_TYPE_STRING) {
        object.strings.emplace(name, json.json_node_get_string(value));
    } else if (type == G_TYPE_INT64) {
        object.integers.emplace(name, json.json_node_get_int(value));
    }
}

// The members of the object `root` is into `object`.
void keepMembers(const JsonLibrary& json, JsonObject& object, JsonNode* root) {
    ::JsonObject* members = json.json_node_get_object(root);
    JsonObjectIter iterator;
    const gchar* name = nullptr;
    JsonNode* value = nullptr;
    json.json_object_iter_init(&iterator, members);
    while (json.json_object_iter_next(&iterator, &name, &value) != FALSE) {
        keepMember(json, object, name, value);
    }
}

}  // namespace

const std::string* JsonObject::string(std::string_view name) const {
    const auto found = strings.find(name);
    // The pointer is into the map, so it holds only as long as this object keeps the entry.
    return found == strings.end() ? nullptr : &found->second;
}

std::optional<std::int64_t> JsonObject::integer(std::string_view name) const {
    const auto found = integers.find(name);
    if (found == integers.end()) return std::nullopt;
    return found->second;
}

std::optional<JsonObject> parseJsonObject(std::string_view text) {
    const JsonLibrary* json = jsonLibrary();
    if (json == nullptr) return std::nullopt;
    JsonParser* parser = json->json_parser_new();
    GError* error = nullptr;
    const bool parsed = json->json_parser_load_from_data(
                            parser, text.data(), static_cast<gssize>(text.size()), &error) != FALSE;
    if (error != nullptr) g_error_free(error);
    std::optional<JsonObject> result;
    // The parser owns the root and the nodes under it: the copying has to be finished before the
    // unref below.
    JsonNode* root = parsed ? json->json_parser_get_root(parser) : nullptr;
    if (root != nullptr && json->json_node_get_node_type(root) == JSON_NODE_OBJECT) {
        // The emplace comes before any member is read, so "{}" gives an object with empty maps,
        // not none.
        keepMembers(*json, result.emplace(), root);
    }
    json->g_object_unref(parser);
    return result;
}

}  // namespace postvane
