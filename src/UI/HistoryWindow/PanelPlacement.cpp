/*
 * Decides where the history panel opens. screenFor picks a screen from the pointer, the mode and
 * an optional input frame. place positions the panel in that screen's available area: centred, or
 * above or below the anchor, pulled inside the margins. fromDevicePixels converts a rectangle in
 * device pixels into the logical coordinates these functions use. Each function works only on its
 * arguments and keeps no state.
 */
#include "PanelPlacement.h"

#include <UI/Design/ScreenFit.h>

namespace PanelPlacement {

namespace {

std::optional<Screen> pointerScreen(QPoint pointer, const QList<Screen>& screens,
                                    const std::optional<Screen>& primary) {
    // The first screen in list order whose frame holds the pointer wins; otherwise the primary,
    // which may itself be absent.
    for (const Screen& screen : screens) {
        if (screen.frame.contains(pointer))
            return screen;
    }
    return primary;
}

bool isCentred(const QString& mode) {
    return mode == QLatin1String("center");
}

// A zero-size anchor at the pointer, unless "input" found the focused field.
QRect anchorOf(QPoint pointer, const QString& mode, const std::optional<QRect>& inputFrame) {
    // An input frame is used only in "input" mode; in every other mode the anchor is the pointer.
    return mode == QLatin1String("input") && inputFrame ? *inputFrame : QRect(pointer, QSize(0, 0));
}

QRect devicePixelFrame(const Screen& screen) {
    // Keeps the frame's top-left corner and scales its size. For example, 1920×1080 at ratio 1.5
    // becomes 2880×1620 from the same corner.
    const QSizeF size = QSizeF(screen.frame.size()) * screen.devicePixelRatio;
    return QRect(screen.frame.topLeft(), QSize(qRound(size.width()), qRound(size.height())));
}

} // namespace

QRect fromDevicePixels(const QRect& rect, const QList<Screen>& screens) {
    const Screen* chosen = nullptr;
    for (const Screen& screen : screens) {
        // The first screen whose device-pixel frame holds the rectangle's centre wins.
        if (devicePixelFrame(screen).contains(rect.center())) {
            chosen = &screen;
            break;
        }
    }
    for (qsizetype i = 0; !chosen && i < screens.size(); ++i) {
        // Otherwise the first screen the rectangle touches; it is grown by a pixel so a rectangle
        // that only borders a screen still counts.
        if (devicePixelFrame(screens[i]).intersects(rect.adjusted(-1, -1, 1, 1)))
            chosen = &screens[i];
    }
    if (!chosen && !screens.isEmpty())
        chosen = &screens.first();
    // A non-positive ratio would make the division below meaningless, so the rectangle is returned
    // unchanged.
    if (!chosen || chosen->devicePixelRatio <= 0)
        return rect;
    // Qt keeps each screen's top-left corner and scales what lies beyond it.
    const QPointF origin = chosen->frame.topLeft();
    const qreal ratio = chosen->devicePixelRatio;
    // Example: origin (1920, 0) at ratio 2, rect (2920, 100, 200×100) becomes (2420, 50, 100×50).
    const QPointF topLeft = origin + (QPointF(rect.topLeft()) - origin) / ratio;
    return QRect(QPoint(qRound(topLeft.x()), qRound(topLeft.y())),
                 QSize(qRound(rect.width() / ratio), qRound(rect.height() / ratio)));
}

std::optional<Screen> screenFor(QPoint pointer, const QString& mode, const std::optional<QRect>& inputFrame,
                                const QList<Screen>& screens, const std::optional<Screen>& primary) {
    const std::optional<Screen> underPointer = pointerScreen(pointer, screens, primary);
    if (isCentred(mode))
        return underPointer;
    // A zero-size rectangle intersects nothing, so the anchor is grown to 2×2 or more; frames that
    // only touch it also count.
    const QRect grown = anchorOf(pointer, mode, inputFrame).adjusted(-1, -1, 1, 1);
    for (const Screen& screen : screens) {
        if (screen.frame.intersects(grown))
            return screen;
    }
    return underPointer;
}

std::optional<QPoint> place(QSize panel, QPoint pointer, const QString& mode,
                            const std::optional<QRect>& inputFrame, const QList<Screen>& screens,
                            const std::optional<Screen>& primary) {
    const int w = panel.width();
    const int h = panel.height();
    const std::optional<Screen> screen = screenFor(pointer, mode, inputFrame, screens, primary);
    if (!screen)
        return std::nullopt;
    const QRect v = screen->available;

    if (isCentred(mode)) {
        // Centred in the available area, then passed to ScreenFit::clampInto within that area.
        const QPoint centred(v.left() + (v.width() - w) / 2, v.top() + (v.height() - h) / 2);
        return ScreenFit::clampInto(QRect(centred, panel), v);
    }

    // Integer rectangles: the anchor's bottom edge lies at y + height.
    const QRect anchor = anchorOf(pointer, mode, inputFrame);
    const int anchorTop = anchor.y();
    const int anchorBottom = anchor.y() + anchor.height();
    const int anchorMidX = anchor.x() + anchor.width() / 2;
    // Centred on the anchor's midpoint: a pointer at x 500 with a 400-wide panel gives x 300.
    int x = anchorMidX - w / 2;
    // The panel is placed kGap above the anchor. If that would start above the available top, it
    // goes kGap below the anchor instead.
    int y = anchorTop - kGap - h;
    if (y < v.top())
        y = anchorBottom + kGap;
    // When the panel does not fit between the margins, its right edge and its top edge stay on the
    // screen: the right bound is applied last across, the top bound last down.
    const int right = v.x() + v.width();
    const int bottom = v.y() + v.height();
    // Taking std::min last means that when the panel is wider than the area less both margins, the
    // right bound wins.
    x = std::min(std::max(x, v.left() + kMargin), right - w - kMargin);
    // Taking std::max last keeps the top on screen. For example, with an area 600 high and a panel
    // 700 high, min gives -108, then max gives 8.
    y = std::max(std::min(y, bottom - h - kMargin), v.top() + kMargin);
    return QPoint(x, y);
}

} // namespace PanelPlacement
