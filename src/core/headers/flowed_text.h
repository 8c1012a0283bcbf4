#pragma once

#include <string>
#include <string_view>

namespace postvane {

// The text of a text/plain part sent with format=flowed (RFC 3676) as its
// writer typed it: a line that ends in a blank was broken by the sender's
// mailer and is joined with the next line of the same quote depth (without
// that blank when `deleteSpace`, for delsp=yes); the blank a sender added
// before a line that starts with a blank, '>' or "From " is taken off; the
// signature separator "-- " and lines of another quote depth are never
// joined. Quoted lines start with their '>' signs and a blank. Lines may end
// in CR LF or LF; the result's end in LF. A last line that was to be joined
// (the preview ends there) ends the text.
std::string unflowedText(std::string_view text, bool deleteSpace);

}  // namespace postvane
