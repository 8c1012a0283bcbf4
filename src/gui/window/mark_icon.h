#pragma once

#include <QColor>
#include <QIcon>

class QPalette;

namespace postvane {

// The relative luminance of `colour` and the contrast ratio of two colours
// (1 to 21), as WCAG 2 defines them.
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& one, const QColor& other);

// The colour that marks a row for deletion on `palette`'s list background:
// of a deep and a light red, the one that contrasts more with it, so that
// it stands out at least 3:1 on the light and the dark themes' backgrounds.
QColor markColour(const QPalette& palette);

// The 16 x 16 picture a marked row shows beside its Delete text: a disc of
// markColour with a cross in the background's colour.
QIcon markIcon(const QPalette& palette);

}  // namespace postvane
