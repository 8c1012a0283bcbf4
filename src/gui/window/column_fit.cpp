/*
 * Pure width arithmetic on the values passed in; no widget is read or changed.
 */
#include "gui/window/column_fit.h"

#include <algorithm>

namespace postvane {

FittedColumns fitFirstListing(const ColumnRoom& now, int dateContent, int whyContent,
                              bool whyShown) {
    FittedColumns fitted{std::max(now.date, dateContent), now.subject, now.why};
    if (!whyShown) return fitted;
    fitted.why = whyContent;
    const int room = now.available - now.others - fitted.date - fitted.why;
    // With 1000 available, others 273, date 120 and why 300, room is 307: a subject of 500 shrinks
    // to 307, one of 200 stays.
    if (room < now.subject && room >= kMinFittedSubjectWidth) fitted.subject = room;
    return fitted;
}

}  // namespace postvane
