#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/headers/message_summary.h"
#include "core/text/tab_separated_fields.h"

namespace postvane {

// Which text of the sender and the subject a --tsv line holds.
enum class TsvText {
    Raw,      // the bytes of the header fields, as scripts have always had them
    Decoded,  // as a person reads them (--decode): UTF-8, controls as '?'
};

// One line of the --tsv listing, LF included: the message number, "1" when
// marked and "0" when not, the size in bytes, the size cell text, the date
// cell text (empty when the message has no date), the sender and the
// subject, separated by tabs. An absent sender or subject is
// kTsvAbsentField in both kinds of text.
std::string tsvLine(const MessageSummary& summary, TsvText text = TsvText::Raw);

// `line` (one ending in LF, as tsvLine gives) with `field` escaped
// (escapeTsvField) as one more field at its end.
std::string withTsvField(std::string line, std::string_view field);

}  // namespace postvane
