/*
 * Paints a rounded, translucent card in one of two material colours, with a light sheen along its
 * top. The card is available as a widget and as a static routine that other painters can reuse.
 * `PanelBackground` picks the material from its colour scheme when built and on every palette
 * change. It paints the material over an opaque, window-coloured card and lays a tint on top.
 */
#include "VisualEffectBackground.h"

#include "Color.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

VisualEffectBackground::VisualEffectBackground(Material material, QWidget* parent)
    : QWidget(parent), m_material(material) {
    // Keeps the area outside the rounded card see-through instead of filled.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void VisualEffectBackground::setMaterial(Material material) {
    // Setting the material it already has skips the repaint.
    if (material == m_material)
        return;
    m_material = material;
    update();
}

void VisualEffectBackground::setCornerRadius(qreal radius) {
    m_cornerRadius = radius;
    update();
}

QColor VisualEffectBackground::materialColor(Material material) {
    switch (material) {
    case Material::Popover:
        return QColor(236, 236, 240, 214);
    case Material::Menu:
        return QColor(30, 30, 34, 224);
    }
    // Reached only for a value outside the enum's named members.
    return QColor(Qt::transparent);
}

void VisualEffectBackground::paintMaterial(QPainter& painter, const QRectF& rect, qreal cornerRadius,
                                           Material material) {
    // Saved and restored so the antialiasing hint stays local to this call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.fillPath(card, materialColor(material));
    // A faint sheen towards the top edge gives the glass its depth.
    QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
    sheen.setColorAt(0.0, QColor(255, 255, 255, material == Material::Popover ? 40 : 14));
    // The gradient is transparent from 35 % of the height down; padding carries that stop to the
    // bottom, so the rest of the card has no sheen.
    sheen.setColorAt(0.35, QColor(255, 255, 255, 0));
    painter.fillPath(card, sheen);
    painter.restore();
}

void VisualEffectBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMaterial(painter, QRectF(rect()), m_cornerRadius, m_material);
}

namespace {
// Dark maps to the smoky Menu glass, and any other scheme to the light Popover glass.
VisualEffectBackground::Material materialFor(QS::Color::Scheme scheme) {
    return scheme == QS::Color::Scheme::Dark ? VisualEffectBackground::Material::Menu
                                             : VisualEffectBackground::Material::Popover;
}
} // namespace

PanelBackground::PanelBackground(QWidget* parent) : VisualEffectBackground(Material::Popover, parent) {
    // The base starts on Popover, then the widget's own scheme decides the material.
    setMaterial(materialFor(QS::Color::schemeOf(*this)));
}

void PanelBackground::changeEvent(QEvent* event) {
    // A scheme switch arrives as a palette change, so the material is picked again before the base
    // class handles the event.
    if (event->type() == QEvent::PaletteChange)
        setMaterial(materialFor(QS::Color::schemeOf(*this)));
    VisualEffectBackground::changeEvent(event);
}

QColor PanelBackground::tint() const {
    if (QS::Color::schemeOf(*this) == QS::Color::Scheme::Dark)
        return QS::Color::withOpacity(palette().color(QPalette::Window), 0.35);
    return QS::Color::withOpacity(Qt::white, 0.65);
}

void PanelBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(bounds, cornerRadius(), cornerRadius());
    // What a window without a compositor shows under the material: the same card either way.
    QColor base = palette().color(QPalette::Window);
    // Alpha is forced to 255 so the base card is opaque even when the palette's window colour is
    // translucent.
    base.setAlpha(255);
    painter.fillPath(card, base);
    paintMaterial(painter, bounds, cornerRadius(), material());
    // The tint goes on last: it lightens the material in light mode and pulls it towards the
    // window colour in dark mode.
    painter.fillPath(card, tint());
}
