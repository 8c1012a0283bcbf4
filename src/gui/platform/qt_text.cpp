/*
 * Converts between the core's byte strings and Qt's text; uiText looks up an own text and decodes
 * it like other bytes.
 */
#include "gui/platform/qt_text.h"

#include <QByteArray>

#include "core/text/own_texts.h"
#include "core/text/utf8_text.h"

namespace postvane {

QString decodeText(std::string_view bytes) {
    const auto size = static_cast<qsizetype>(bytes.size());
    if (isValidUtf8(bytes)) return QString::fromUtf8(bytes.data(), size);
    return QString::fromLatin1(bytes.data(), size);
}

QString uiText(OwnText id) {
    return decodeText(ownText(id));
}

QString uiText(OwnText id, std::initializer_list<std::string_view> arguments) {
    return decodeText(ownText(id, arguments));
}

// The cut is measured on the encoded bytes, not on characters: "é" takes two bytes, so a limit of
// 1 leaves nothing of it.
std::string encodeText(const QString& text, std::size_t maxBytes) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    return std::string(bytes.substr(0, utf8CutLength(bytes, maxBytes)));
}

}  // namespace postvane
