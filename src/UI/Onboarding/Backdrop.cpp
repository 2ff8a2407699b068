#include "Backdrop.h"

#include "OnboardingWidgets.h"

#include <UI/Design/Color.h>

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

using Onboarding::white;

namespace {

// An orb's offsets from the card's centre at phase 0 and at phase 1, its radius and its whiteness.
struct OrbShape {
    QPointF from;
    QPointF to;
    qreal radius;
    qreal opacity;
};
constexpr std::array<OrbShape, 2> kOrbs{{
    {{-200, -170}, {-230, -200}, 180, 0.1},
    {{240, 210}, {260, 240}, 220, 0.08},
}};
// Where the orb's disc is uniform: inside the rim that fades out (the last tenth of its radius).
constexpr qreal kOrbFlatShare = 0.9;
// The height of the bands that cover a rim.
constexpr int kRimBand = 24;

// The still glow, up and to the right.
constexpr QPointF kGlowOffset(190, -200);
constexpr qreal kGlowRadius = 100;

QPixmap blankPixmap(QSizeF size, qreal devicePixelRatio) {
    QPixmap pixmap((size * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A disc of white whose rim is softened a little, like a light blur.
QPixmap orbImage(qreal radius, qreal opacity, qreal devicePixelRatio) {
    QPixmap image = blankPixmap(QSizeF(2 * radius, 2 * radius), devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient fill(QPointF(radius, radius), radius);
    fill.setColorAt(0, white(opacity));
    fill.setColorAt(kOrbFlatShare, white(opacity));
    fill.setColorAt(1, white(0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QPointF(radius, radius), radius, radius);
    // The gradient's middle varies by a unit here and there; a flat fill makes it the same wherever
    // the orb stands, so that a move changes the rim alone.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setBrush(white(opacity));
    const qreal flat = radius * kOrbFlatShare - 0.5;
    painter.drawEllipse(QPointF(radius, radius), flat, flat);
    return image;
}

// The pixels of a disc of `radius` with its top-left corner at `at` that are not part of its flat
// middle: the rim, a pixel wider on either side for the antialiasing, in horizontal bands.
QRegion rimOf(QPointF at, qreal radius) {
    const QPointF centre = at + QPointF(radius, radius);
    const qreal outer = radius + 1;
    const qreal inner = radius * kOrbFlatShare - 1;
    const auto halfChord = [](qreal circle, qreal dy) {
        return dy >= circle ? 0.0 : std::sqrt(circle * circle - dy * dy);
    };
    QRegion rim;
    for (int top = int(std::floor(centre.y() - outer)); top < centre.y() + outer; top += kRimBand) {
        const qreal bottom = top + kRimBand;
        // The band's widest reach of the outer circle, and the narrowest of the inner one.
        const qreal nearest = (top <= centre.y() && centre.y() <= bottom)
                                  ? 0.0
                                  : std::min(std::abs(top - centre.y()), std::abs(bottom - centre.y()));
        const qreal farthest = std::max(std::abs(top - centre.y()), std::abs(bottom - centre.y()));
        const qreal reach = halfChord(outer, nearest);
        const qreal hollow = halfChord(inner, farthest);
        const int left = int(std::floor(centre.x() - reach));
        const int right = int(std::ceil(centre.x() + reach));
        if (hollow <= 0) {
            rim += QRect(left, top, right - left, kRimBand);
            continue;
        }
        const int hollowLeft = int(std::ceil(centre.x() - hollow));
        const int hollowRight = int(std::floor(centre.x() + hollow));
        rim += QRect(left, top, hollowLeft - left, kRimBand);
        rim += QRect(hollowRight, top, right - hollowRight, kRimBand);
    }
    return rim;
}

qreal snapped(qreal logical, qreal devicePixelRatio) {
    return std::round(logical * devicePixelRatio) / devicePixelRatio;
}

} // namespace

void Backdrop::prepare(QSize size, qreal cornerRadius, qreal devicePixelRatio) {
    if (size == m_size && cornerRadius == m_cornerRadius && devicePixelRatio == m_devicePixelRatio)
        return;
    m_size = size;
    m_cornerRadius = cornerRadius;
    m_devicePixelRatio = devicePixelRatio;

    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    m_base = blankPixmap(bounds.size(), devicePixelRatio);
    QPainter painter(&m_base);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.setClipPath(card);
    const QColor brand = QS::Color::brand();
    painter.fillRect(bounds, brand);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    gradient.setColorAt(0, brand);
    gradient.setColorAt(1, QS::Color::withOpacity(QS::Color::brandSoft(), 0.92));
    painter.fillRect(bounds, gradient);
    QLinearGradient sheen(bounds.topLeft(), QPointF(bounds.left(), bounds.center().y()));
    sheen.setColorAt(0, white(0.18));
    sheen.setColorAt(1, white(0.0));
    painter.fillRect(bounds, sheen);
    const QPointF glowCentre = bounds.center() + kGlowOffset;
    QRadialGradient glow(glowCentre, kGlowRadius);
    glow.setColorAt(0, white(0.14));
    glow.setColorAt(0.1, white(0.14));
    glow.setColorAt(1, white(0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(glowCentre, kGlowRadius, kGlowRadius);

    for (std::size_t i = 0; i < m_orbs.size(); ++i) {
        m_orbs[i].image = orbImage(kOrbs[i].radius, kOrbs[i].opacity, devicePixelRatio);
        m_orbs[i].at = orbPosition(int(i), m_phase);
        m_orbs[i].area = orbArea(int(i), m_orbs[i].at);
    }
}

QPointF Backdrop::orbPosition(int index, qreal phase) const {
    const OrbShape& shape = kOrbs[index];
    const QPointF centre =
        QRectF(QPointF(0, 0), QSizeF(m_size)).center() + shape.from + (shape.to - shape.from) * phase;
    return {snapped(centre.x() - shape.radius, m_devicePixelRatio),
            snapped(centre.y() - shape.radius, m_devicePixelRatio)};
}

QRect Backdrop::orbArea(int index, QPointF at) const {
    const qreal side = 2 * kOrbs[index].radius;
    return QRectF(at, QSizeF(side, side)).toAlignedRect();
}

QRegion Backdrop::setPhase(qreal phase) {
    m_phase = phase;
    QRegion changed;
    for (std::size_t i = 0; i < m_orbs.size(); ++i) {
        const QPointF moved = orbPosition(int(i), phase);
        if (moved == m_orbs[i].at)
            continue;
        // The flat middle looks the same wherever it is: only the rims, before and after, change.
        changed += rimOf(m_orbs[i].at, kOrbs[i].radius);
        m_orbs[i].at = moved;
        m_orbs[i].area = orbArea(int(i), moved);
        changed += rimOf(m_orbs[i].at, kOrbs[i].radius);
    }
    return changed;
}

void Backdrop::paint(QPainter& painter, const QRegion& exposed) const {
    const QRect bounds = exposed.boundingRect();
    painter.drawPixmap(
        bounds, m_base,
        QRectF(QPointF(bounds.topLeft()) * m_devicePixelRatio, QSizeF(bounds.size()) * m_devicePixelRatio)
            .toRect());
    const QRectF card(QPointF(0, 0), QSizeF(m_size));
    // The orbs reach past the card; its rounded corners are kept clear only where they are painted.
    const int corner = qCeil(m_cornerRadius);
    QRegion corners;
    for (const QPoint at :
         {QPoint(0, 0), QPoint(m_size.width() - corner, 0), QPoint(0, m_size.height() - corner),
          QPoint(m_size.width() - corner, m_size.height() - corner)})
        corners += QRect(at, QSize(corner, corner));
    painter.save();
    if (exposed.intersects(corners)) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(card, m_cornerRadius, m_cornerRadius);
        painter.setClipPath(shape, Qt::IntersectClip);
    }
    for (const Orb& orb : m_orbs) {
        if (exposed.intersects(orb.area))
            painter.drawPixmap(orb.at, orb.image);
    }
    painter.restore();
}
