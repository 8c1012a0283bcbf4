#include "core/session/removal_texts.h"

#include <cstring>

namespace postvane {

std::string noDeletionLogText(std::string_view path) {
    return "No message has been deleted yet, so there is no deletion log (" + std::string(path) +
           ").";
}

std::string deletionLogNotOpenedText(std::string_view path) {
    return "The deletion log " + std::string(path) +
           " could not be opened. Please check that a program for text files is set up "
           "(xdg-open).";
}

std::string deletionLogFailedText(std::string_view path, int error) {
    return "The deletion log " + std::string(path) + " could not be written (" +
           std::strerror(error) + "), so the messages deleted now are not recorded there.";
}

}  // namespace postvane
