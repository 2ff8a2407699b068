/*
 * Paints the onboarding screens' custom widgets by hand with QPainter, in translucent white over a
 * coloured backdrop: buttons, feature rows, an app icon badge, a symbol halo, chips, note and key
 * cards, step dots and a confetti overlay. The Button base tracks hover and keyboard focus, so its
 * subclasses can pick fill shades and draw a focus ring only after keyboard navigation. Several
 * widgets take an animation value (scale, reveal, appearance, presence, position, strength)
 * through a setter that stores it and repaints, so an outside animation drives them frame by
 * frame. Setters that change a widget's size also call updateGeometry. Each widget's sizeHint and
 * paintEvent read the same constants, so the layout and the drawing agree.
 */
#include "OnboardingWidgets.h"

#include <UI/Design/Color.h>
#include <UI/Design/Font.h>
#include <UI/Design/SymbolIcon.h>

#include <QEnterEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>

namespace Onboarding {

namespace {

// A corner radius of half the height turns both short ends into full semicircles; a 40-tall rect
// gets radius 20.
QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = rect.height() / 2.0;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// `rect` scaled by `scale` around its centre.
QRectF scaled(const QRectF& rect, qreal scale) {
    const QSizeF size = rect.size() * scale;
    // For example, a 32×32 tile at (10,10) scaled by 0.5 becomes a 16×16 box at (18,18) with the
    // same centre.
    return QRectF(rect.center() - QPointF(size.width() / 2.0, size.height() / 2.0), size);
}

// Uses the shorter side of the box, rounded to whole points, as a square symbol size, so a box
// that is not square still gets a centred square symbol; the device pixel ratio is passed on to
// SymbolIcon::pixmap.
void drawSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color,
                qreal devicePixelRatio) {
    const int side = static_cast<int>(std::lround(std::min(box.width(), box.height())));
    const QPixmap symbol = SymbolIcon::pixmap(name, side, color, devicePixelRatio);
    // Places a side×side square so that its centre is the box's centre.
    painter.drawPixmap(QPointF(box.center().x() - side / 2.0, box.center().y() - side / 2.0), symbol);
}

// Rounds the fractional advance up, so a text measuring 57.3 reserves 58 and a size hint never
// cuts off its last pixel.
int textWidth(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

// Shared helper for every translucent white fill, pen and text colour below.
QColor white(qreal opacity) {
    return QS::Color::withOpacity(Qt::white, opacity);
}

// ---- Button

Button::Button(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // TabFocus means clicks do not take focus, so focus, and with it the ring, comes from keyboard
    // navigation.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt send hover events to the button.
    setAttribute(Qt::WA_Hover);
}

// Draws nothing unless showsFocusRing() is true. The ring sits 2.5 outside the shape, and its
// radius grows by the same 2.5 so its corners stay concentric with the shape's. save/restore keep
// the caller's pen and brush.
void Button::paintFocusRing(QPainter& painter, const QRectF& shape, qreal radius) const {
    if (!showsFocusRing())
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(white(0.85), 1.5));
    painter.drawRoundedRect(shape.adjusted(-2.5, -2.5, 2.5, 2.5), radius + 2.5, radius + 2.5);
    painter.restore();
}

void Button::focusInEvent(QFocusEvent* event) {
    // Only Tab and Backtab count as keyboard focus; focus that arrives for any other reason leaves
    // m_keyboardFocus false.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void Button::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    // Repaints so that paintEvent picks the hover shade.
    update();
    QAbstractButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event) {
    m_hovered = false;
    // Repaints so that the resting shade returns.
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- PrimaryButton

namespace {
// The button's layout metrics; sizeHint and paintEvent both read them, so the text always fits the
// capsule it is measured for.
constexpr int kPrimaryPaddingX = 26;
constexpr int kPrimaryPaddingY = 11;
constexpr int kPrimarySymbolSize = 12;
constexpr int kPrimarySymbolGap = 6;
constexpr qreal kPrimaryShadowRadius = 10;
constexpr QPointF kPrimaryShadowOffset(0, 4);
} // namespace

PrimaryButton::PrimaryButton(QWidget* parent) : Button(parent) {
    setFont(QS::Font::system(13, QFont::DemiBold));
}

void PrimaryButton::setTrailingSymbol(const QString& symbol) {
    m_symbol = symbol;
    updateGeometry();
    update();
}

void PrimaryButton::setScale(qreal scale) {
    m_scale = scale;
    update();
}

// The widget is larger than its capsule by the shadow's reach plus a growth margin on each side,
// so neither the shadow nor the pulsed, enlarged capsule is clipped at the widget's edge.
// Fractional reach is truncated to whole points.
QMargins PrimaryButton::capsuleMargins() {
    const QMarginsF reach = SoftShadow::reachOf(kPrimaryShadowRadius, kPrimaryShadowOffset);
    // The pulse grows the capsule by 4 %: a few points more on every side.
    constexpr int growth = 4;
    return QMargins(static_cast<int>(reach.left()) + growth, static_cast<int>(reach.top()) + growth,
                    static_cast<int>(reach.right()) + growth, static_cast<int>(reach.bottom()) + growth);
}

QSize PrimaryButton::sizeHint() const {
    // Example: a text 80 wide gives 80 + 52 = 132, plus 18 with a trailing symbol = 150. A font
    // height of 17 gives 17 + 22 = 39 tall. Both are then grown by capsuleMargins.
    int width = textWidth(font(), text()) + 2 * kPrimaryPaddingX;
    if (!m_symbol.isEmpty())
        width += kPrimarySymbolGap + kPrimarySymbolSize;
    const int height = static_cast<int>(std::ceil(QFontMetricsF(font()).height())) + 2 * kPrimaryPaddingY;
    return QSize(width, height).grownBy(capsuleMargins());
}

QRectF PrimaryButton::capsule() const {
    // The capsule is the widget rect minus capsuleMargins; resizeEvent and paintEvent both derive
    // their geometry from it.
    return QRectF(rect().marginsRemoved(capsuleMargins()));
}

void PrimaryButton::resizeEvent(QResizeEvent* event) {
    // The shadow depends on the capsule's size, so it is rebuilt on each resize rather than on
    // each paint. Alpha 51 is 20 % black.
    m_shadow = SoftShadow(capsulePath(capsule()), QColor(0, 0, 0, 51), kPrimaryShadowRadius,
                          kPrimaryShadowOffset, devicePixelRatioF());
    Button::resizeEvent(event);
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Translating to the centre, scaling, then translating back makes m_scale grow the capsule
    // evenly about its centre. The shadow, text and focus ring are all drawn under the same
    // transform, so they pulse together.
    const QPointF centre = capsule().center();
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);

    m_shadow.paint(painter);
    QColor fill = QS::Color::brand();
    // Pressed takes precedence over hovered.
    if (isDown())
        fill = fill.darker(112);
    else if (isHovered())
        fill = fill.lighter(108);
    painter.fillPath(capsulePath(capsule()), fill);
    // A hairline of light along the top edge lifts the capsule off the gradient behind it.
    painter.setPen(QPen(white(0.18), 1));
    // A stroke is centred on its path, so an inset of half its 1-point width keeps the whole
    // hairline inside the fill.
    painter.drawPath(capsulePath(capsule().adjusted(0.5, 0.5, -0.5, -0.5)));

    // Horizontal padding is taken from both sides. With a symbol, the text's box also gives up gap
    // plus symbol width on the right, and the symbol sits flush at the content's right edge,
    // centred vertically.
    const QRectF content = capsule().adjusted(kPrimaryPaddingX, 0, -kPrimaryPaddingX, 0);
    painter.setFont(font());
    painter.setPen(Qt::white);
    if (m_symbol.isEmpty()) {
        painter.drawText(content, Qt::AlignCenter, text());
    } else {
        const QRectF label = content.adjusted(0, 0, -(kPrimarySymbolGap + kPrimarySymbolSize), 0);
        painter.drawText(label, Qt::AlignCenter, text());
        const QRectF symbol(content.right() - kPrimarySymbolSize,
                            content.center().y() - kPrimarySymbolSize / 2.0, kPrimarySymbolSize,
                            kPrimarySymbolSize);
        drawSymbol(painter, m_symbol, symbol, Qt::white, devicePixelRatioF());
    }
    paintFocusRing(painter, capsule(), capsule().height() / 2.0);
}

// ---- TextButton

TextButton::TextButton(qreal opacity, QMargins padding, QWidget* parent)
    : Button(parent), m_opacity(opacity), m_padding(padding) {
    // TextButton has no background; its look is only the text's opacity.
    setFont(QS::Font::system(13, QFont::Medium));
}

QSize TextButton::sizeHint() const {
    const int height = static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
    // The text's width and font height, grown by the padding given to the constructor.
    return QSize(textWidth(font(), text()), height).grownBy(m_padding);
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    // Pressed shows 80 % of the resting opacity, and hover shows full white. With m_opacity 0.6,
    // pressed gives 0.48.
    const qreal opacity = isDown() ? m_opacity * 0.8 : (isHovered() ? 1.0 : m_opacity);
    painter.setPen(white(opacity));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    // The ring reaches 2.5 beyond its shape, so insetting the shape by 3 keeps the whole ring
    // inside the widget.
    paintFocusRing(painter, QRectF(rect()).adjusted(3, 3, -3, -3), 6);
}

// ---- ChipLayout and CapsuleButton

QSize ChipLayout::sizeFor(const QFont& font, const QString& text) const {
    // The height is the larger of symbol and font height. The width is padding on both sides, plus
    // the symbol, the gap and the text.
    const int height = std::max(symbolSize, static_cast<int>(std::ceil(QFontMetricsF(font).height())));
    return {2 * paddingX + symbolSize + gap + textWidth(font, text), height + 2 * paddingY};
}

void ChipLayout::paint(QPainter& painter, const QRectF& bounds, const QFont& font, const QString& text,
                       const QColor& colour, qreal devicePixelRatio) const {
    // The symbol sits at the left padding, centred vertically; the text starts after symbol and
    // gap and is left-aligned in the rest of the bounds.
    const QRectF box(bounds.left() + paddingX, bounds.center().y() - symbolSize / 2.0, symbolSize,
                     symbolSize);
    drawSymbol(painter, symbol, box, colour, devicePixelRatio);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(bounds.adjusted(paddingX + symbolSize + gap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
}

CapsuleButton::CapsuleButton(const QString& symbol, QWidget* parent)
    : Button(parent), m_layout{symbol, 14, 7, 11, 6} {
    setFont(QS::Font::system(11, QFont::Medium));
}

QSize CapsuleButton::sizeHint() const {
    return m_layout.sizeFor(font(), text());
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Pressed dims the capsule below its resting shade, and hover brightens it.
    painter.fillPath(capsulePath(bounds), white(isDown() ? 0.1 : (isHovered() ? 0.22 : 0.14)));
    // ChipLayout places the symbol and text, so the same layout serves both sizeHint and painting.
    m_layout.paint(painter, bounds, font(), text(), white(0.95), devicePixelRatioF());
    paintFocusRing(painter, bounds, bounds.height() / 2.0);
}

// ---- CloseButton

CloseButton::CloseButton(QWidget* parent) : Button(parent) {}

void CloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1-point inset leaves room for the antialiased edge of the disc.
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(isDown() ? 0.12 : (isHovered() ? 0.3 : 0.18)));
    painter.drawEllipse(disc);
    // The cross symbol is half the disc's size and centred in it.
    drawSymbol(painter, QStringLiteral("xmark"), scaled(disc, 0.5), white(0.92), devicePixelRatioF());
    paintFocusRing(painter, disc, disc.height() / 2.0);
}

// ---- FeatureRow

namespace {
// The card is kRowWidth wide; kRowShift is how far it slides in from the left as it is revealed.
constexpr int kRowWidth = 340;
constexpr int kRowShift = 16;
constexpr int kRowPaddingX = 14;
constexpr int kRowPaddingY = 12;
constexpr int kRowTile = 32;
constexpr int kRowGap = 12;
constexpr qreal kRowRadius = 12;
} // namespace

FeatureRow::FeatureRow(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol) {
    setFont(QS::Font::system(14, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FeatureRow::setText(const QString& text) {
    m_text = text;
    update();
}

void FeatureRow::setReveal(qreal reveal) {
    m_reveal = reveal;
    update();
}

QSize FeatureRow::sizeHint() const {
    // Room on both sides for the slide, so the card stays centred where it lands.
    return {kRowWidth + 2 * kRowShift, kRowTile + 2 * kRowPaddingY};
}

void FeatureRow::paintEvent(QPaintEvent*) {
    // m_reveal 0 means hidden and 1 means landed. Opacity is clamped, but the slide below uses
    // m_reveal unclamped, so a value past 1 carries the card past its resting place.
    const qreal opacity = std::clamp(m_reveal, 0.0, 1.0);
    // Returns before a QPainter is made, so a hidden row paints nothing.
    if (opacity <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    // The card's left edge is kRowShift × m_reveal: 0 when hidden and 16 when landed, the latter
    // centring the 340-wide card in the 372-wide widget.
    const QRectF card(kRowShift - kRowShift * (1.0 - m_reveal), 0, kRowWidth, height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.12));
    painter.drawRoundedRect(card, kRowRadius, kRowRadius);

    const QRectF tile(card.left() + kRowPaddingX, card.top() + kRowPaddingY, kRowTile, kRowTile);
    painter.setBrush(white(0.16));
    painter.drawRoundedRect(tile, 8, 8);
    drawSymbol(painter, m_symbol, scaled(tile, 0.5), Qt::white, devicePixelRatioF());

    // The label starts after tile and gap. labelSize gives 340 − 28 − 32 − 12 = 268 wide and 32 +
    // 24 = 56 tall, the full row height.
    const QRectF label(QPointF(tile.right() + kRowGap, card.top()), labelSize());
    painter.setFont(font());
    painter.setPen(Qt::white);
    // A text longer than the row (a shortcut of many keys) takes a second line; only what two lines
    // cannot hold is cut.
    if (showsWholeText()) {
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_text);
    } else {
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, label.width()));
    }
}

QSizeF FeatureRow::labelSize() const {
    // Derived only from constants, so paintEvent and showsWholeText measure the same box.
    return {qreal(kRowWidth - 2 * kRowPaddingX - kRowTile - kRowGap), qreal(kRowTile + 2 * kRowPaddingY)};
}

bool FeatureRow::showsWholeText() const {
    // Only the size matters for the measurement, so the box sits at the origin.
    const QRectF label(QPointF(), labelSize());
    // True when the word-wrapped text fits within the label's 56-point height; otherwise
    // paintEvent draws one elided line instead.
    return QFontMetricsF(font()).boundingRect(label, Qt::TextWordWrap, m_text).height() <= label.height();
}

// ---- AppIconBadge

namespace {
// Disc and icon sizes in unscaled points; paintEvent scales everything by m_sizeFactor and the
// appearance.
constexpr qreal kBadgeDisc = 132;
constexpr qreal kBadgeIcon = 100;
constexpr qreal kBadgeIconRadius = 22;
constexpr qreal kBadgeShadowRadius = 20;
constexpr QPointF kBadgeShadowOffset(0, 10);

// The icon's drawing fills its canvas but for a margin of 8 units in 128.
const QRectF kIconArtwork(8, 8, 112, 112);

// The image side is ceil(100 × ratio) pixels, so a ratio of 1.5 gives 150. Setting the view box
// crops the drawing to its artwork, so the artwork fills the image edge to edge. An unreadable
// file leaves the image fully transparent.
QImage renderAppIcon(qreal devicePixelRatio) {
    const int side = static_cast<int>(std::ceil(kBadgeIcon * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(SymbolIcon::filePath(QStringLiteral("quillstack")));
    if (renderer.isValid()) {
        renderer.setViewBox(kIconArtwork);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
    }
    // With its ratio set, the image paints at 100 logical points whatever its pixel size.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}
} // namespace

AppIconBadge::AppIconBadge(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppIconBadge::setAppearance(qreal appearance) {
    m_appearance = appearance;
    update();
}

void AppIconBadge::setSizeFactor(qreal factor) {
    m_sizeFactor = factor;
    updateGeometry();
    update();
}

QSize AppIconBadge::sizeHint() const {
    // The disc, and below it the room the shadow of the icon reaches into.
    return (QSizeF(kBadgeDisc + 24, kBadgeDisc + 14) * m_sizeFactor).toSize();
}

void AppIconBadge::paintEvent(QPaintEvent*) {
    // The icon and its shadow are rendered on the first paint and again only when the widget's
    // device pixel ratio changes. The shadow shape is centred at the origin because painting
    // happens in disc-centred coordinates.
    if (m_icon.isNull() || !qFuzzyCompare(m_icon.devicePixelRatio(), devicePixelRatioF())) {
        m_icon = renderAppIcon(devicePixelRatioF());
        QPainterPath iconShape;
        iconShape.addRoundedRect(QRectF(-kBadgeIcon / 2, -kBadgeIcon / 2, kBadgeIcon, kBadgeIcon),
                                 kBadgeIconRadius, kBadgeIconRadius);
        m_shadow = SoftShadow(iconShape, QColor(0, 0, 0, 89), kBadgeShadowRadius, kBadgeShadowOffset,
                              devicePixelRatioF());
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin moves to the disc's centre: horizontally centred, and one disc radius down from
    // the top.
    painter.translate(width() / 2.0, kBadgeDisc * m_sizeFactor / 2.0);
    // Appearance 0 draws at 70 % size and turned 8° anticlockwise; 1 draws at full size, upright.
    // For example, 0.5 gives 0.85 and −4°.
    const qreal scale = (0.7 + 0.3 * m_appearance) * m_sizeFactor;
    painter.scale(scale, scale);
    painter.rotate(-8.0 * (1.0 - m_appearance));

    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.12));
    painter.drawEllipse(QPointF(0, 0), kBadgeDisc / 2, kBadgeDisc / 2);
    // The shadow is painted before the clip is set, so it falls onto the disc around the icon. The
    // clip then rounds the corners of the square image.
    m_shadow.paint(painter);
    QPainterPath clip;
    const QRectF icon(-kBadgeIcon / 2, -kBadgeIcon / 2, kBadgeIcon, kBadgeIcon);
    clip.addRoundedRect(icon, kBadgeIconRadius, kBadgeIconRadius);
    painter.setClipPath(clip);
    painter.drawImage(icon, m_icon);
}

// ---- SymbolHalo

SymbolHalo::SymbolHalo(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolHalo::setRingScale(qreal scale) {
    m_ringScale = scale;
    update();
}

void SymbolHalo::setSizeFactor(qreal factor) {
    m_sizeFactor = factor;
    updateGeometry();
    update();
}

QSize SymbolHalo::sizeHint() const {
    // 132 points square, scaled by m_sizeFactor.
    return (QSizeF(132, 132) * m_sizeFactor).toSize();
}

void SymbolHalo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Everything below is drawn about the widget's centre, in points scaled by m_sizeFactor.
    painter.translate(QRectF(rect()).center());
    painter.scale(m_sizeFactor, m_sizeFactor);
    const QPointF centre(0, 0);
    // Only the outer ring follows m_ringScale; the inner disc keeps radius 50 and the symbol box
    // keeps 48.
    const qreal ring = 60 * m_ringScale;
    painter.setPen(QPen(white(0.2), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, ring, ring);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.16));
    painter.drawEllipse(centre, 50, 50);
    drawSymbol(painter, m_symbol, QRectF(centre - QPointF(24, 24), QSizeF(48, 48)), Qt::white,
               devicePixelRatioF());
}

// ---- Chip, StatusBadge and HintCard

Chip::Chip(ChipLayout layout, const QFont& font, QWidget* parent)
    : QWidget(parent), m_layout(std::move(layout)) {
    // The font is set on the widget, so font() in sizeFor and paintContent agree.
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setText(const QString& text) {
    m_text = text;
    // The width depends on the text, so the layout is told.
    updateGeometry();
    update();
}

void Chip::setSymbol(const QString& symbol) {
    // Swapping the symbol keeps its size, so only a repaint is needed.
    m_layout.symbol = symbol;
    update();
}

void Chip::paintContent(QPainter& painter, const QColor& colour) const {
    // Used by the subclasses after they draw their own background; the content spans the whole
    // widget rect.
    m_layout.paint(painter, QRectF(rect()), font(), m_text, colour, devicePixelRatioF());
}

StatusBadge::StatusBadge(const QString& symbol, QWidget* parent)
    : Chip({symbol, 20, 10, 16, 8}, QS::Font::system(14, QFont::DemiBold), parent) {}

void StatusBadge::setPresence(qreal presence) {
    m_presence = presence;
    update();
}

void StatusBadge::paintEvent(QPaintEvent*) {
    // Presence at or below 0 paints nothing.
    if (m_presence <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(m_presence, 0.0, 1.0));
    const QRectF bounds(rect());
    // Opacity is clamped, but the scale follows presence unclamped: 0.6 at 0 and 1.0 at 1.
    // Presence 0.5 gives 80 % size at half opacity.
    const qreal scale = 0.6 + 0.4 * m_presence;
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    painter.fillPath(capsulePath(bounds), white(0.2));
    painter.setPen(QPen(white(0.35), 0.5));
    // A 0.5 pen inset by half its width stays inside the capsule.
    painter.drawPath(capsulePath(bounds.adjusted(0.25, 0.25, -0.25, -0.25)));
    paintContent(painter, Qt::white);
}

HintCard::HintCard(const QString& symbol, QWidget* parent)
    : Chip({symbol, 16, 10, 14, 8}, QS::Font::system(12, QFont::Medium), parent) {}

void HintCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(white(0.25), 0.5));
    painter.setBrush(white(0.14));
    // The same 0.5 pen, inset by half its width, drawn as a rounded card rather than a capsule.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    paintContent(painter, white(0.95));
}

// ---- NoteCard

namespace {
constexpr int kNotePaddingX = 16;
constexpr int kNotePaddingY = 12;
constexpr int kNoteSymbol = 14;
constexpr int kNoteGap = 10;
} // namespace

NoteCard::NoteCard(const QString& symbol, int width, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_label(new QLabel(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(QS::Font::system(12, QFont::Medium));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, white(0.95));
    m_label->setPalette(palette);
    // The label starts after the symbol column: x = 16 + 14 + 10 = 40, y = 12.
    m_label->move(kNotePaddingX + kNoteSymbol + kNoteGap, kNotePaddingY);
    // The label fills what is left of the fixed width, less the right padding; a card 300 wide
    // gives a label 244 wide.
    m_label->setFixedWidth(width - m_label->x() - kNotePaddingX);
    setFixedWidth(width);
}

void NoteCard::setText(const QString& text) {
    // The card's height is set only here, so a card sized before setText has no height fitted to
    // any text.
    m_label->setText(text);
    // As tall as the paragraph needs at the card's width.
    m_label->setFixedHeight(m_label->heightForWidth(m_label->width()));
    // The card's height is the label's height plus 12 of padding above and below.
    setFixedHeight(m_label->height() + 2 * kNotePaddingY);
}

QString NoteCard::text() const {
    return m_label->text();
}

void NoteCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(white(0.25), 0.5));
    painter.setBrush(white(0.14));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    // The symbol stands by the paragraph's first line.
    const qreal firstLine = QFontMetricsF(m_label->font()).height();
    const QRectF symbol(kNotePaddingX, kNotePaddingY + (firstLine - kNoteSymbol) / 2.0, kNoteSymbol,
                        kNoteSymbol);
    drawSymbol(painter, m_symbol, symbol, white(0.95), devicePixelRatioF());
}

// ---- KeyGlyphCard

namespace {
// The card is at least 200 × 88; each key glyph is at least 36 wide before its padding.
constexpr QSizeF kKeyCard(200, 88);
constexpr qreal kKeyCardRadius = 22;
constexpr qreal kKeyCardPadding = 18;
constexpr qreal kGlyphSpacing = 8;
constexpr qreal kGlyphMinWidth = 36;
// Keys are words ("Shift", "Super"): room on either side of each.
constexpr qreal kGlyphPaddingX = 11;
constexpr qreal kGlyphPaddingY = 4;
constexpr qreal kGlyphRadius = 8;
} // namespace

KeyGlyphCard::KeyGlyphCard(QWidget* parent) : QWidget(parent) {
    setFont(QS::Font::system(24, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyGlyphCard::setKeys(const QStringList& keys) {
    m_keys = keys;
    updateGeometry();
    update();
}

void KeyGlyphCard::setScale(qreal scale) {
    m_scale = scale;
    update();
}

QSizeF KeyGlyphCard::glyphSize(const QString& key) const {
    const QFontMetricsF metrics(font());
    // A key gets at least the minimum width, plus padding on each side. "Shift" at 60 wide gives
    // 82; a single narrow character still gets 36 + 22 = 58.
    const qreal width = std::max(kGlyphMinWidth, metrics.horizontalAdvance(key)) + 2 * kGlyphPaddingX;
    return {width, metrics.height() + 2 * kGlyphPaddingY};
}

QSize KeyGlyphCard::sizeHint() const {
    qreal glyphs = 0;
    for (const QString& key : m_keys)
        glyphs += glyphSize(key).width();
    // One spacing between each pair of keys. The max with 0 keeps an empty list from subtracting a
    // spacing.
    glyphs += kGlyphSpacing * std::max<qsizetype>(0, m_keys.size() - 1);
    // A shortcut with many modifiers widens the card beyond its usual size.
    return QSizeF(std::max(kKeyCard.width(), glyphs + 2 * kKeyCardPadding), kKeyCard.height()).toSize();
}

void KeyGlyphCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.translate(bounds.center());
    // Scaling about the centre makes the whole card, glyphs included, grow or shrink in place.
    painter.scale(m_scale, m_scale);
    painter.translate(-bounds.center());

    const QRectF card = bounds.adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.14));
    painter.drawRoundedRect(card, kKeyCardRadius, kKeyCardRadius);
    // A vertical gradient gives the border a bright top edge fading towards the bottom.
    QLinearGradient border(card.topLeft(), card.bottomLeft());
    border.setColorAt(0, white(0.55));
    border.setColorAt(1, white(0.15));
    painter.setPen(QPen(QBrush(border), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, kKeyCardRadius, kKeyCardRadius);

    // Recomputes the same total as sizeHint so the row of glyphs is centred in the card.
    qreal total = 0;
    for (const QString& key : m_keys)
        total += glyphSize(key).width();
    total += kGlyphSpacing * std::max<qsizetype>(0, m_keys.size() - 1);
    qreal x = bounds.center().x() - total / 2.0;
    painter.setFont(font());
    for (const QString& key : m_keys) {
        const QSizeF size = glyphSize(key);
        const QRectF glyph(QPointF(x, bounds.center().y() - size.height() / 2.0), size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(0.18));
        painter.drawRoundedRect(glyph, kGlyphRadius, kGlyphRadius);
        painter.setPen(Qt::white);
        painter.drawText(glyph, Qt::AlignCenter, key);
        x += size.width() + kGlyphSpacing;
    }
}

// ---- StepDots

namespace {
// There are three dots; the current one is wide and the others narrow.
constexpr int kDotCount = 3;
constexpr qreal kDotNarrow = 8;
constexpr qreal kDotWide = 24;
constexpr qreal kDotSpacing = 4;
constexpr qreal kDotHeight = 8;
} // namespace

StepDots::StepDots(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StepDots::setPosition(qreal position) {
    m_position = position;
    update();
}

QSize StepDots::sizeHint() const {
    // One wide dot, plus two narrow dots and two spacings: 24 + 16 + 8 = 48 by 8.
    return QSizeF(kDotWide + (kDotCount - 1) * kDotNarrow + (kDotCount - 1) * kDotSpacing, kDotHeight)
        .toSize();
}

qreal StepDots::dotWidth(int index, qreal position) {
    // Nearness is 1 at a dot's own index and falls linearly to 0 one step away. At position 0.25
    // the widths are 20, 12 and 8, which total 40, the same as at rest.
    const qreal nearness = std::clamp(1.0 - std::abs(position - index), 0.0, 1.0);
    return kDotNarrow + (kDotWide - kDotNarrow) * nearness;
}

qreal StepDots::dotOpacity(int index, qreal position) {
    const qreal nearness = std::clamp(1.0 - std::abs(position - index), 0.0, 1.0);
    // Steps already passed stay a little brighter than those still to come.
    const qreal resting = index < position ? 0.45 : 0.32;
    return resting + (1.0 - resting) * nearness;
}

void StepDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The sum of the widths stays the same while the wide dot slides, so the row keeps its place.
    const qreal position = std::clamp(m_position, 0.0, qreal(kDotCount - 1));
    qreal x = 0;
    for (int i = 0; i < kDotCount; ++i) {
        const qreal width = dotWidth(i, position);
        painter.setBrush(white(dotOpacity(i, position)));
        painter.drawRoundedRect(QRectF(x, (height() - kDotHeight) / 2.0, width, kDotHeight), kDotHeight / 2,
                                kDotHeight / 2);
        x += width + kDotSpacing;
    }
}

// ---- CelebrationOverlay

namespace {
// The burst lasts 1.9 seconds and has 56 pieces of confetti.
constexpr int kBurstMs = 1900;
constexpr int kPieces = 56;

struct Piece {
    // Each piece's launch values are fixed, and paintEvent derives its path from them and the
    // elapsed time.
    qreal angle; // launch direction, radians from straight up
    qreal speed; // points per second
    qreal spin;  // degrees per second
    qreal size;
    int colour;
    bool round;
    qreal delay; // seconds
};

// A fixed scatter, so every celebration looks alike and tests see the same frames.
const std::array<Piece, kPieces>& pieces() {
    // Built once, on the first call. Each field draws from next() in a fixed order, so reordering
    // the draws changes every piece.
    static const std::array<Piece, kPieces> scatter = [] {
        std::array<Piece, kPieces> made{};
        quint32 state = 0x2545F491u;
        const auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Returns a value in [0, 1) in steps of 0.0001.
            return (state % 10000) / 10000.0;
        };
        for (Piece& piece : made) {
            // The results span: angles within about ±1.15 radians of straight up, speeds 300–660,
            // spin ±450 degrees per second, sizes 6–11, roughly 30 % round, and delays up to 0.18
            // seconds.
            piece.angle = (next() - 0.5) * 2.3;
            piece.speed = 300 + next() * 360;
            piece.spin = (next() - 0.5) * 900;
            piece.size = 6 + next() * 5;
            // Selects one of five colours, 0 to 4.
            piece.colour = static_cast<int>(next() * 5) % 5;
            piece.round = next() < 0.3;
            piece.delay = next() * 0.18;
        }
        return made;
    }();
    return scatter;
}

QColor pieceColour(int index) {
    switch (index) {
    case 0:
        return Qt::white;
    case 1:
        return QColor(255, 214, 102);
    case 2:
        return QColor(255, 150, 190);
    case 3:
        return QColor(130, 232, 206);
    default:
        // Index 4, and any other index, gets a lightened brand tint.
        return QS::Color::brandSoft().lighter(115);
    }
}
} // namespace

CelebrationOverlay::CelebrationOverlay(QWidget* parent)
    : QWidget(parent), m_time(new AnimatedValue(
                           0.0, [this] { update(); }, this)) {
    // The overlay passes clicks through to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CelebrationOverlay::burst() {
    // Resetting to 0 first makes a repeated burst replay from the start.
    m_time->set(0.0);
    QS::Motion::Animation linear{kBurstMs, QEasingCurve(QEasingCurve::Linear)};
    // Linear over 1900 ms up to 1.9, so the value is the elapsed time in seconds.
    m_time->animateTo(kBurstMs / 1000.0, linear);
}

void CelebrationOverlay::setStrength(qreal strength) {
    m_strength = strength;
    // The overlay is hidden while its strength is 0.
    setVisible(strength > 0.0);
    update();
}

void CelebrationOverlay::paintEvent(QPaintEvent*) {
    if (m_strength <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(m_strength, 0.0, 1.0));

    // A soft glow behind the burst.
    const QPointF origin(width() / 2.0, height() * 0.36);
    QRadialGradient glow(origin, width() * 0.45);
    glow.setColorAt(0, white(0.35));
    glow.setColorAt(1, white(0.0));
    painter.fillRect(rect(), glow);

    constexpr qreal gravity = 620;
    const qreal now = m_time->value();
    painter.setPen(Qt::NoPen);
    for (const Piece& piece : pieces()) {
        // Each piece starts moving only after its own delay.
        const qreal t = now - piece.delay;
        if (t <= 0)
            continue;
        // Angle 0 points straight up, since negative y is up. Gravity then pulls down by half of
        // g·t². A piece launched straight up at 400, at t = 0.5, is 200 − 77.5 = 122.5 above the
        // origin.
        const QPointF velocity(std::sin(piece.angle) * piece.speed, -std::cos(piece.angle) * piece.speed);
        const QPointF at = origin + velocity * t + QPointF(0, 0.5 * gravity * t * t);
        // Pieces fade over the last third of their flight.
        const qreal fade = std::clamp((kBurstMs / 1000.0 - now) / 0.6, 0.0, 1.0);
        painter.save();
        painter.translate(at);
        painter.rotate(piece.spin * t);
        painter.setBrush(QS::Color::withOpacity(pieceColour(piece.colour), fade));
        if (piece.round)
            painter.drawEllipse(QPointF(0, 0), piece.size / 2, piece.size / 2);
        else
            painter.drawRoundedRect(QRectF(-piece.size / 2, -piece.size / 4, piece.size, piece.size / 2), 1,
                                    1);
        painter.restore();
    }
}

} // namespace Onboarding
