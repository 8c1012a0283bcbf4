/*
 * Builds the deletion log messages by filling the path, and for a failed write the error, into own
 * texts.
 */
#include "core/session/removal_texts.h"

#include <cstring>

#include "core/text/own_texts.h"

namespace postvane {

std::string noDeletionLogText(std::string_view path) {
    return ownText(OwnText::NoDeletionLog, {path});
}

std::string deletionLogNotOpenedText(std::string_view path) {
    return ownText(OwnText::DeletionLogNotOpened, {path});
}

std::string deletionLogFailedText(std::string_view path, int error) {
    // ENOENT, for example, becomes "No such file or directory".
    return ownText(OwnText::DeletionLogFailed, {path, std::strerror(error)});
}

}  // namespace postvane
