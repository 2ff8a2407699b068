#pragma once

#include <QPixmap>
#include <QRect>
#include <QRegion>

#include <array>

class QPainter;

// The onboarding card's background: the brand gradient with its sheen and a still glow, and two
// soft orbs that drift over it with the orb phase. Each is drawn once into a pixmap for the card's
// size and pixel ratio; a frame only blends them. An orb stands on whole device pixels, so a change
// of phase repaints something only when an orb has moved by one, and then only its soft rim: its
// flat middle looks the same wherever it is.
class Backdrop {
public:
    // The card's size and rounding, and the pixel ratio it is shown at. Draws the pixmaps anew when
    // any of them changes.
    void prepare(QSize size, qreal cornerRadius, qreal devicePixelRatio);
    // Moves the orbs to `phase` (0...1); returns the area that changed, empty when no orb moved.
    QRegion setPhase(qreal phase);
    // Paints what falls within `exposed`.
    void paint(QPainter& painter, const QRegion& exposed) const;

private:
    struct Orb {
        QPixmap image;
        QPointF at; // its top-left corner in the card's coordinates, on a device pixel
        QRect area; // the logical pixels it touches
    };
    QPointF orbPosition(int index, qreal phase) const;
    QRect orbArea(int index, QPointF at) const;

    QSize m_size;
    qreal m_cornerRadius = 0;
    qreal m_devicePixelRatio = 0;
    qreal m_phase = 0;
    QPixmap m_base;
    std::array<Orb, 2> m_orbs;
};
