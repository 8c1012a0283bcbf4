#pragma once

// json-glib's header is for the JSON reader's files only: nothing else of
// the program sees GLib's types.
#include <json-glib/json-glib.h>

namespace postvane {

// The soname of the json-glib the program is built against.
inline constexpr const char* kJsonLibraryFile = "libjson-glib-1.0.so.0";

// The functions the JSON reader calls of json-glib and of the GObject it
// brings along (GLib's own the program links). json-glib is opened when a
// run first reads an endpoint's answer, so that a run without OAuth never
// loads it, nor GObject and GIO. JSON_NODE_HOLDS_VALUE and its kin are
// macros: they are called by what they stand for (json_node_get_node_type).
struct JsonLibrary {
    decltype(&::json_parser_new) json_parser_new = nullptr;
    decltype(&::json_parser_load_from_data) json_parser_load_from_data = nullptr;
    decltype(&::json_parser_get_root) json_parser_get_root = nullptr;
    decltype(&::json_node_get_node_type) json_node_get_node_type = nullptr;
    decltype(&::json_node_get_value_type) json_node_get_value_type = nullptr;
    decltype(&::json_node_get_string) json_node_get_string = nullptr;
    decltype(&::json_node_get_int) json_node_get_int = nullptr;
    decltype(&::json_node_get_object) json_node_get_object = nullptr;
    decltype(&::json_object_iter_init) json_object_iter_init = nullptr;
    decltype(&::json_object_iter_next) json_object_iter_next = nullptr;
    decltype(&::g_object_unref) g_object_unref = nullptr;
};

// json-glib, opened and bound on the first call and kept for the process.
// Null when it cannot be loaded (then never tried again): no answer can be
// read, and a token request fails and says so before it is sent.
const JsonLibrary* jsonLibrary();

}  // namespace postvane
