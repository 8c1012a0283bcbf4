#pragma once

#include <QString>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/text/own_text_entries.h"

namespace postvane {

// Shows a core text (bytes) on screen: decoded as UTF-8 when it is valid
// UTF-8, otherwise byte by byte as Latin-1, so every byte shows as something.
QString decodeText(std::string_view bytes);

// An own text (own_texts.h) on screen, as it stands or with its placeholders
// filled with `arguments` (core texts, bytes).
QString uiText(OwnText id);
QString uiText(OwnText id, std::initializer_list<std::string_view> arguments);

// Turns typed text into a core text: UTF-8, cut at a character boundary so
// that it holds at most `maxBytes` bytes.
std::string encodeText(const QString& text, std::size_t maxBytes = std::string::npos);

}  // namespace postvane
