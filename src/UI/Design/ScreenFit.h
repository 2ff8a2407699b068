#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Windows kept within the part of a screen that panels and docks leave free (a screen's available
// geometry): at a large scale factor a laptop screen offers fewer coordinate units than our windows
// ask for, and a window taller than the screen hides its bottom controls.
namespace ScreenFit {

// The size a window that would like `preferred` takes within `available`, with `margin` left free
// on every side: no larger than there is room for, and never smaller than `minimum` (a screen
// smaller than that gets a window that still works, reaching past it).
QSize fit(QSize preferred, QSize minimum, const QRect& available, int margin = 0);

// Where `frame` goes to lie within `available`, `margin` inside its edges, moved as little as
// possible. A frame too large for the area keeps its top-left corner inside it, where a window's
// title and first controls are.
QPoint clampInto(const QRect& frame, const QRect& available, int margin = 0);

} // namespace ScreenFit
