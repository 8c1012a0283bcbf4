#pragma once

#include <QIcon>

class QPalette;

namespace postvane {

// The pictures of the tool bar's five buttons.
enum class ToolbarGlyph { Connect, Close, View, Mark, Remove };

// A 16 x 16 icon for `glyph`, drawn in the text colour of `palette` with one
// mid-tone accent, so that it reads on light and dark themes alike; its
// disabled form is drawn in the palette's disabled text colour.
QIcon toolbarIcon(ToolbarGlyph glyph, const QPalette& palette);

// The program's own icon (an envelope under a weather vane), for the window
// and the desktop entry.
QIcon programIcon();

}  // namespace postvane
