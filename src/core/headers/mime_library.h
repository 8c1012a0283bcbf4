#pragma once

// GMime's header is for the decoders' files only: nothing else of the
// program sees GLib's types.
#include <gmime/gmime.h>

#include <string>

namespace postvane {

// The soname of the GMime the program is built against.
inline constexpr const char* kMimeLibraryFile = "libgmime-3.0.so.0";

// The functions the decoders call of GMime and of the GObject it brings
// along. GMime is opened when a message body is first decoded, so that a run
// that decodes none (a listing shows headers only) never loads it, nor GIO,
// GObject, GPGME and what they need.
struct MimeLibrary {
    decltype(&::g_mime_init) g_mime_init = nullptr;
    decltype(&::g_mime_encoding_init_decode) g_mime_encoding_init_decode = nullptr;
    decltype(&::g_mime_encoding_outlen) g_mime_encoding_outlen = nullptr;
    decltype(&::g_mime_encoding_flush) g_mime_encoding_flush = nullptr;
    decltype(&::g_mime_parser_options_get_default) g_mime_parser_options_get_default = nullptr;
    decltype(&::g_mime_content_type_parse) g_mime_content_type_parse = nullptr;
    decltype(&::g_mime_content_type_get_media_type) g_mime_content_type_get_media_type = nullptr;
    decltype(&::g_mime_content_type_get_media_subtype) g_mime_content_type_get_media_subtype =
        nullptr;
    decltype(&::g_mime_content_type_get_parameter) g_mime_content_type_get_parameter = nullptr;
    decltype(&::g_object_unref) g_object_unref = nullptr;
};

// GMime, opened, bound and set up for the process (g_mime_init) on the first
// call, whichever caller comes first, and kept for the process. Null when it
// cannot be loaded: its callers then read the text as it stands (a body's
// bytes undecoded, a part as plain text), since a preview is no reason to
// fail a run.
const MimeLibrary* mimeLibrary();

}  // namespace postvane
