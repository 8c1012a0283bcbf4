#include "core/headers/mime_library.h"

#include <gmime/gmime.h>

namespace postvane {

void initMimeLibrary() {
    // g_mime_init counts its calls, so sharing it with other users is safe;
    // the static makes this one call happen once even across threads.
    static const bool initialized = [] {
        g_mime_init();
        return true;
    }();
    (void)initialized;
}

}  // namespace postvane
