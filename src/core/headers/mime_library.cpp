#include "core/headers/mime_library.h"

#include <optional>

#include "core/libraries/shared_library.h"

namespace postvane {
namespace {

std::optional<MimeLibrary> bindMimeLibrary() {
    static SharedLibrary library(kMimeLibraryFile);
    MimeLibrary bound;
    // The table's member names are the functions' own, so one list binds
    // every one of them by its name.
#define POSTVANE_BIND(name) library.bind(#name, bound.name)
    POSTVANE_BIND(g_mime_init);
    POSTVANE_BIND(g_mime_encoding_init_decode);
    POSTVANE_BIND(g_mime_encoding_outlen);
    POSTVANE_BIND(g_mime_encoding_flush);
    POSTVANE_BIND(g_mime_parser_options_get_default);
    POSTVANE_BIND(g_mime_content_type_parse);
    POSTVANE_BIND(g_mime_content_type_get_media_type);
    POSTVANE_BIND(g_mime_content_type_get_media_subtype);
    POSTVANE_BIND(g_mime_content_type_get_parameter);
    POSTVANE_BIND(g_object_unref);
#undef POSTVANE_BIND
    if (!library.failure().empty()) return std::nullopt;
    // g_mime_init counts its calls, so sharing it with other users is safe.
    bound.g_mime_init();
    return bound;
}

}  // namespace

const MimeLibrary* mimeLibrary() {
    // The static makes the one opening happen once even across threads.
    static const std::optional<MimeLibrary> library = bindMimeLibrary();
    return library ? &*library : nullptr;
}

}  // namespace postvane
