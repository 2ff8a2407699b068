#include "ScreenFit.h"

#include <algorithm>

namespace ScreenFit {

QSize fit(QSize preferred, QSize minimum, const QRect& available, int margin) {
    const QSize room = available.size().shrunkBy(QMargins(margin, margin, margin, margin));
    return preferred.boundedTo(room).expandedTo(minimum);
}

QPoint clampInto(const QRect& frame, const QRect& available, int margin) {
    const QRect area = available.marginsRemoved(QMargins(margin, margin, margin, margin));
    // The far bound first, then the near one, which wins when the frame is too large.
    const int x = std::max(std::min(frame.x(), area.x() + area.width() - frame.width()), area.x());
    const int y = std::max(std::min(frame.y(), area.y() + area.height() - frame.height()), area.y());
    return QPoint(x, y);
}

} // namespace ScreenFit
