#pragma once

namespace postvane {

// The narrowest the Subject column gets to make room for the Why column.
inline constexpr int kMinFittedSubjectWidth = 150;

// The message list's widths as a first listing finds them, in pixels.
struct ColumnRoom {
    int others = 0;  // Delete, From and Size together
    int date = 0;
    int subject = 0;
    int why = 0;
    int available = 0;  // the list's visible width
};

struct FittedColumns {
    int date = 0;
    int subject = 0;
    int why = 0;
};

// The widths after a first listing whose Date and Why contents need
// `dateContent` and `whyContent`: Date grows to its content (it never
// shrinks, so its caption stays whole); a shown Why takes its content's
// width, and Subject gives up room for it, down to kMinFittedSubjectWidth,
// so that Why ends within `available`. When even that leaves no room,
// Subject keeps its width and the list scrolls as before. A hidden Why
// keeps every width but Date's.
FittedColumns fitFirstListing(const ColumnRoom& now, int dateContent, int whyContent,
                              bool whyShown);

}  // namespace postvane
