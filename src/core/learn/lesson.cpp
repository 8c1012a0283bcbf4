/*
 * Makes a header block into a lesson: its tokens, and a key from the first Message-ID field that
 * is not empty, or else from a digest. The prefixes keep the two kinds of key from meeting.
 */
#include "core/learn/lesson.h"

#include <glib.h>

#include "core/learn/header_fields.h"
#include "core/learn/header_tokens.h"
#include "core/text/ascii_case.h"

namespace postvane {
namespace {

// GLib's digest, since GLib is linked already and OpenSSL is opened only
// for a secured connection.
std::string digestKey(std::string_view block) {
    gchar* hex = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(block.data()), block.size());
    std::string key = "sha256:";
    key += hex;
    g_free(hex);
    return key;
}

}  // namespace

Lesson lessonOf(std::string_view block, std::int64_t size) {
    Lesson lesson;
    lesson.tokens = headerTokens(block, size);
    for (const HeaderField& field : headerFields(block)) {
        if (!equalsIgnoringAsciiCase(field.name, "message-id") || field.value.empty()) continue;
        lesson.key = "id:";
        // "id:" uses 3 of the 250 bytes, leaving 247; longer IDs that agree that far share a key.
        lesson.key += field.value.substr(0, kMaxLessonKeyBytes - lesson.key.size());
        return lesson;
    }
    lesson.key = digestKey(block);
    return lesson;
}

}  // namespace postvane
