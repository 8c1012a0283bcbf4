#include "core/oauth/json_library.h"

#include <optional>

#include "core/libraries/shared_library.h"

namespace postvane {
namespace {

std::optional<JsonLibrary> bindJsonLibrary() {
    static SharedLibrary library(kJsonLibraryFile);
    JsonLibrary bound;
    // The table's member names are the functions' own, so one list binds
    // every one of them by its name.
#define POSTVANE_BIND(name) library.bind(#name, bound.name)
    POSTVANE_BIND(json_parser_new);
    POSTVANE_BIND(json_parser_load_from_data);
    POSTVANE_BIND(json_parser_get_root);
    POSTVANE_BIND(json_node_get_node_type);
    POSTVANE_BIND(json_node_get_value_type);
    POSTVANE_BIND(json_node_get_string);
    POSTVANE_BIND(json_node_get_int);
    POSTVANE_BIND(json_node_get_object);
    POSTVANE_BIND(json_object_iter_init);
    POSTVANE_BIND(json_object_iter_next);
    POSTVANE_BIND(g_object_unref);
#undef POSTVANE_BIND
    if (!library.failure().empty()) return std::nullopt;
    return bound;
}

}  // namespace

const JsonLibrary* jsonLibrary() {
    static const std::optional<JsonLibrary> library = bindJsonLibrary();
    return library ? &*library : nullptr;
}

}  // namespace postvane
