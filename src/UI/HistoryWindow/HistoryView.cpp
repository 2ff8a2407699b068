/*
 * The history panel's contents: a card stacking a drag strip, a search row with source-app menu
 * and kind-filter chips, a row with the list and a preview pane, a multi-selection bar and a
 * footer of key hints, a permission warning and a count. The HistoryListModel holds the shared
 * state. Its listChanged signal refreshes the list page, count, empty state and chips, and its
 * stateChanged signal refreshes the preview and the multi-selection bar. Event filters on the
 * view, the search field, the list and its viewport turn keys, clicks and pointer moves into model
 * changes or the onSelect, onPasteAll, onStartQueue, onPasteText and onDismiss callbacks.
 * prepareForShow and panelHidden bracket each showing.
 */
#include "HistoryView.h"

#include "HistoryContextMenu.h"
#include "ItemRowDelegate.h"
#include "PanelPlacement.h"

#include <Analysis/FutureDelivery.h>
#include <Capture/VeskIntegration.h>
#include <Hotkeys/Shortcut.h>
#include <Platform/SessionType.h>
#include <Platform/Workspace.h>
#include <Storage/HistoryStore.h>
#include <Storage/ImageStore.h>
#include <UI/Design/AppIconCache.h>
#include <UI/Design/Color.h>
#include <UI/Design/Font.h>
#include <UI/Design/KeyNotation.h>
#include <UI/Design/Motion.h>
#include <UI/Design/QSKeyCap.h>
#include <UI/Design/SchemeFollower.h>
#include <UI/Design/ScreenFit.h>
#include <UI/Design/SymbolIcon.h>
#include <UI/Design/ThinScrollbarConfigurator.h>
#include <UI/Design/Transition.h>
#include <UI/Design/VisualEffectBackground.h>
#include <UI/Design/WindowDragHandle.h>
#include <UI/Preview/PreviewPane.h>
#include <UI/Preview/QuickLookView.h>
#include <UI/Preview/VeskPromoOverlay.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <numbers>

namespace {

// With QtInfoMsg as the threshold, info messages and above are on by default; the qCDebug line in
// openContextMenu only appears once logging rules enable debug output for this category.
Q_LOGGING_CATEGORY(lcHistoryView, "quillstack.panel.view", QtInfoMsg)

using QS::Color::Scheme;

// Used for the outline drawn by paneFill and passed to the preview pane, so the list pane, the
// preview pane and the preview's own corners share one curve.
constexpr qreal kPaneCornerRadius = 14;
// The opacities between which the warning's orange tint pulses; at rest it shows the lower one.
constexpr qreal kWarningTintRest = 0.18;
// The pulse animation runs from the rest value to this one and, through its cosine easing, back
// again within one loop.
constexpr qreal kWarningTintPeak = 0.32;

// A widget drawn by a function: the panel's capsules, cards and strips.
class PaintedBox : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QWidget&)>;
    // The function is stored and called on every paint, with antialiasing already on. It receives
    // the widget itself so it can read the size and the scheme the widget is drawn in.
    explicit PaintedBox(Painter paint, QWidget* parent = nullptr)
        : QWidget(parent), m_paint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, *this);
    }

private:
    Painter m_paint;
};

// The pixmap is rendered at the parent's device pixel ratio (1.0 without a parent) so it stays
// sharp on high-density screens. Its colour is fixed when it is made and does not follow later
// scheme changes, unlike the labels from textLabel. The fixed size keeps layouts from stretching
// it.
QLabel* symbolLabel(const QString& name, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcon::pixmap(name, size, color, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    return label;
}

// A colour of the design for the scheme a widget is drawn in.
using Tint = QColor (*)(Scheme);

// Brand and white look the same in both schemes; these two ignore the scheme only so that they fit
// the Tint pointer type textLabel takes.
QColor brandTint(Scheme) {
    return QS::Color::brand();
}

QColor whiteTint(Scheme) {
    return Qt::white;
}

// A plain-text label whose colour follows the appearance.
QLabel* textLabel(const QString& text, const QFont& font, Tint tint, QWidget* parent) {
    // Plain text, so characters such as '<' in a name or message are shown as they are and never
    // read as rich text.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // The closure runs now and again at every scheme change, each time putting the tint for the
    // new scheme into the label's window-text colour.
    QS::Color::follow(*label, [label, tint](Scheme scheme) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, tint(scheme));
        label->setPalette(palette);
    });
    return label;
}

// One kind-filter chip: a capsule, filled with the brand gradient while it is the chosen filter.
class FilterChip : public QAbstractButton {
public:
    // NoFocus keeps the keyboard in the search field when a chip is clicked. The object name is
    // built from the filter's raw value, so each chip has its own name.
    FilterChip(ItemFilter filter, QWidget* parent) : QAbstractButton(parent), m_filter(filter) {
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("chip_") + ItemFilters::rawValue(filter));
        setText(ItemFilters::title(filter));
    }
    ItemFilter filter() const { return m_filter; }
    QSize sizeHint() const override {
        const QFontMetrics metrics(QS::Font::system(11, QFont::Bold));
        // Left padding 11, symbol 10, gap 5, text, right padding 11; height is the text plus 12.
        // For a title 40 pixels wide that is 77 by about 26. The width is measured in the bold
        // font even though unchecked chips paint in DemiBold, so a chip keeps its width when it is
        // chosen.
        return {11 + 10 + 5 + metrics.horizontalAdvance(text()) + 11, metrics.height() + 12};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Scheme scheme = QS::Color::schemeOf(*this);
        const QColor brand = QS::Color::brand();
        // Half a pixel in on every side, so the one-pixel stroke falls on pixel centres and is not
        // cut at the widget's edge.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = bounds.height() / 2;
        // The chosen chip's fill is the highlight behind the chips, which glides between them.
        painter.setBrush(isChecked() ? QBrush(Qt::NoBrush) : QBrush(QS::Color::glassFill(scheme)));
        painter.setPen(QPen(isChecked() ? QS::Color::withOpacity(brand, 0.55)
                                        : QS::Color::withOpacity(QS::Color::cardStroke(scheme), 0.6),
                            1));
        painter.drawRoundedRect(bounds, radius, radius);
        // The soft brand colour reads on the dark highlight only; on the light one a deep brand colour.
        const QColor chosen = scheme == Scheme::Dark ? QS::Color::brandSoft() : brand.darker(150);
        const QColor foreground = isChecked() ? chosen : QS::Color::secondaryText(scheme);
        const QPixmap symbol =
            SymbolIcon::pixmap(ItemFilters::symbolName(m_filter), 10, foreground, devicePixelRatioF());
        // The 10-pixel symbol is centred vertically: on a chip 26 high it sits at y = 8.
        painter.drawPixmap(QPointF(11, (height() - 10) / 2.0), symbol);
        painter.setFont(QS::Font::system(11, isChecked() ? QFont::Bold : QFont::DemiBold));
        painter.setPen(foreground);
        // The text box starts after padding, symbol and gap (26) and runs to the right edge; the
        // right padding comes from sizeHint's width, not from this box.
        painter.drawText(QRectF(11 + 10 + 5, 0, width() - 26, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }

private:
    ItemFilter m_filter;
};

// The chosen chip's fill: a capsule with the brand gradient and a soft brand shadow, placed behind
// the chips so that it can glide from one chip to the next.
class ChipHighlight : public QWidget {
public:
    // The highlight is larger than the chip by this margin on every side to leave room for its
    // shadow; around() and paintEvent must use the same value, or the capsule would not land
    // exactly on the chip.
    static constexpr int kShadowMargin = 4;
    explicit ChipHighlight(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chipHighlight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The geometry that puts the capsule exactly over `chip`.
    static QRect around(const QRect& chip) {
        // For a chip at (10, 5) sized 60 by 24 this gives (6, 1) sized 68 by 32.
        return chip.adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor brand = QS::Color::brand();
        const QRectF capsule = QRectF(rect()).adjusted(kShadowMargin + 0.5, kShadowMargin + 0.5,
                                                       -kShadowMargin - 0.5, -kShadowMargin - 0.5);
        const qreal radius = capsule.height() / 2;
        // Shadow: brand at 0.25, spread a few points and offset one down, fading outwards.
        painter.setPen(Qt::NoPen);
        // Four layers with spread 4 down to 1, each at 0.25 / 5 = 0.05 brand opacity. They
        // overlap, so the inner rings collect more layers and read darker than the outer ones: the
        // fade outwards.
        for (int spread = kShadowMargin; spread >= 1; --spread) {
            const QRectF layer = capsule.translated(0, 1).adjusted(-spread, -spread, spread, spread);
            painter.setBrush(QS::Color::withOpacity(brand, 0.25 / (kShadowMargin + 1)));
            painter.drawRoundedRect(layer, radius + spread, radius + spread);
        }
        // A diagonal fill from 0.32 brand at the top left to 0.18 at the bottom right, drawn
        // inside the shadow margin.
        QLinearGradient gradient(capsule.topLeft(), capsule.bottomRight());
        gradient.setColorAt(0, QS::Color::withOpacity(brand, 0.32));
        gradient.setColorAt(1, QS::Color::withOpacity(brand, 0.18));
        painter.setBrush(gradient);
        painter.drawRoundedRect(capsule, radius, radius);
    }
};

// A small button of the multi-selection bar: plain (text only), bordered (a glass capsule with a
// hairline) or prominent (filled with the brand colour, white label).
class BarButton : public QPushButton {
public:
    enum class Look { plain, bordered, prominent };
    static constexpr int kHeight = 22;

    BarButton(Look look, const QString& symbolName, const QString& text, QWidget* parent)
        : QPushButton(text, parent), m_look(look), m_symbolName(symbolName) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(QS::Font::system(11, QFont::DemiBold));
        setAttribute(Qt::WA_Hover);
    }
    // Padding 8 on each side, plus the 11-pixel symbol and a 4-pixel gap when there is one; the
    // height is fixed at 22. minimumSizeHint returns the same size so a crowded layout never
    // squeezes the label.
    QSize sizeHint() const override {
        const int symbol = m_symbolName.isEmpty() ? 0 : kSymbolSize + kSpacing;
        return {kPadding + symbol + fontMetrics().horizontalAdvance(text()) + kPadding, kHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Scheme scheme = QS::Color::schemeOf(*this);
        // Set before anything is drawn, so the fill, the stroke, the symbol and the text are all
        // dimmed alike.
        if (!isEnabled())
            painter.setOpacity(0.45);
        const bool pressed = isDown();
        // WA_Hover, set in the constructor, makes the button repaint on entering and leaving, so
        // underMouse() is current here; a disabled button never shows the hover look.
        const bool hovered = underMouse() && isEnabled();
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        constexpr qreal radius = 6;
        QColor foreground = QS::Color::label(scheme);
        switch (m_look) {
        case Look::plain:
            foreground = QS::Color::secondaryText(scheme);
            if (hovered || pressed)
                foreground = QS::Color::label(scheme);
            break;
        case Look::bordered: {
            const QColor label = QS::Color::label(scheme);
            // The glass fill grows with interaction: 0.08 at rest, 0.12 hovered, 0.16 pressed.
            painter.setBrush(QS::Color::withOpacity(label, pressed ? 0.16 : hovered ? 0.12 : 0.08));
            painter.setPen(QPen(QS::Color::cardStroke(scheme), 1));
            painter.drawRoundedRect(bounds, radius, radius);
            break;
        }
        case Look::prominent: {
            QColor fill = QS::Color::brand();
            // The brand fill goes darker when pressed and slightly lighter when hovered; a
            // vertical gradient from a lighter top then gives it depth.
            if (pressed)
                fill = fill.darker(118);
            else if (hovered)
                fill = fill.lighter(108);
            QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
            gradient.setColorAt(0, fill.lighter(106));
            gradient.setColorAt(1, fill);
            painter.setBrush(gradient);
            painter.setPen(QPen(QS::Color::withOpacity(fill.darker(125), 0.6), 1));
            painter.drawRoundedRect(bounds, radius, radius);
            foreground = Qt::white;
            break;
        }
        }
        // The symbol, when there is one, comes first, and the text box starts after it and the
        // gap.
        qreal x = kPadding;
        if (!m_symbolName.isEmpty()) {
            const QPixmap symbol =
                SymbolIcon::pixmap(m_symbolName, kSymbolSize, foreground, devicePixelRatioF());
            painter.drawPixmap(QPointF(x, (height() - kSymbolSize) / 2.0), symbol);
            x += kSymbolSize + kSpacing;
        }
        painter.setFont(font());
        painter.setPen(foreground);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr int kPadding = 8;
    static constexpr int kSymbolSize = 11;
    static constexpr int kSpacing = 4;
    Look m_look;
    QString m_symbolName;
};

// A still picture of part of the panel, drawn over it while what lies below moves or changes: a row
// gliding to its new place, or the list before a filter chip changed it.
class Snapshot : public QWidget {
public:
    // Transparent for mouse events, so a snapshot lying over the list never takes the clicks or
    // moves meant for the rows below.
    Snapshot(const QString& name, QWidget* parent) : QWidget(parent) {
        setObjectName(name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setPicture(const QPixmap& picture) {
        m_picture = picture;
        update();
    }

protected:
    // The picture is drawn at the widget's origin with no scaling, so the widget's geometry has to
    // match the rectangle the picture was grabbed from.
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, m_picture); }

private:
    QPixmap m_picture;
};

// Lets the panel's glass show through a field or list. Only the base colour changes: the window
// colour still tells the light scheme from the dark one.
void clearBase(QWidget& widget) {
    // Only QPalette::Base is made transparent; widgets that paint their background from Base then
    // let the card show through.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    widget.setPalette(palette);
}

// Brings an overlay over `area`: with an animation it grows from `scale` and fades in, else at once.
void presentOverlay(QWidget& overlay, const QRect& area, double scale,
                    const std::optional<QS::Motion::Animation>& animation) {
    // The geometry is set before the transition starts, so the overlay grows into its final area
    // rather than moving.
    overlay.setGeometry(area);
    if (animation)
        QS::Transition::appear(overlay, area, scale, *animation);
    else
        overlay.show();
}

// Takes an overlay away: with an animation it shrinks to `scale` and fades before it goes, else it
// is hidden at once. Either way it is deleted later: the request may come from the overlay's own
// close button, whose click is still being handled.
void dismissOverlay(QWidget* overlay, const QRect& area, double scale,
                    const std::optional<QS::Motion::Animation>& animation) {
    // Callers pass what std::exchange took from their member, which is null when no overlay was
    // open; that case is ignored.
    if (!overlay)
        return;
    if (animation) {
        // Deletion waits for the transition's completion callback, so the overlay stays alive
        // until it has faded out.
        QS::Transition::disappear(*overlay, area, scale, *animation, [overlay] { overlay->deleteLater(); });
        return;
    }
    overlay->hide();
    overlay->deleteLater();
}

// A press on a key with Ctrl (the in-window counterpart of the Command key).
bool hasCommand(const QKeyEvent& event) {
    // testFlag checks Ctrl alone, so Ctrl with Shift or Alt held as well counts too, as in
    // Ctrl+Shift+Return.
    return event.modifiers().testFlag(Qt::ControlModifier);
}

// The digit 1 to 9 of a Ctrl+digit pick. The key decides, not the text it types: with Ctrl, X turns
// most digits into control characters, and some layouts (French) type other characters on the digit
// row without Shift. So a key of the digit row counts whatever the layout types on it; otherwise a
// key Qt reports as a digit (the keypad's, or the key of an event that carries no key position).
std::optional<int> pickedDigit(const QKeyEvent& event) {
    // Index n of this array stands for digit n + 1, in key-position order.
    static constexpr Hotkeys::Key digitRow[] = {Hotkeys::Key::one,   Hotkeys::Key::two,   Hotkeys::Key::three,
                                                Hotkeys::Key::four,  Hotkeys::Key::five,  Hotkeys::Key::six,
                                                Hotkeys::Key::seven, Hotkeys::Key::eight, Hotkeys::Key::nine};
    // The key position is checked first, so the digit row counts whatever character the layout
    // puts on it.
    if (const std::optional<Hotkeys::Shortcut> pressed = Hotkeys::Shortcut::fromKeyEvent(event)) {
        for (std::size_t n = 0; n < std::size(digitRow); ++n) {
            if (pressed->key() == digitRow[n])
                return int(n) + 1;
        }
    }
    // Qt::Key_0 to Qt::Key_9 are consecutive, so Key_5 minus Key_0 gives 5.
    if (event.key() >= Qt::Key_1 && event.key() <= Qt::Key_9)
        return event.key() - Qt::Key_0;
    return std::nullopt;
}

// A source application as the desktop names it: the name in its desktop file (in the interface
// language), else the name recorded with its items, else its id.
QString sourceAppName(const HistoryStore::SourceApp& app) {
    // When the desktop lookup yields a real name (one that differs from the id), or nothing was
    // recorded with the items, the lookup's result is used; when the lookup gives back the id
    // itself and a name was recorded, the recorded name wins.
    const QString installed = AppIconCache::displayName(app.bundleID);
    return installed != app.bundleID || app.name.isEmpty() ? installed : app.name;
}

} // namespace

// Builds the widgets top to bottom, wires the model and the store, then makes every part agree
// with the current state once.
HistoryView::HistoryView(HistoryStore& store, HistoryViewCallbacks callbacks, HistoryViewServices services,
                         QWidget* parent)
    : QWidget(parent), m_store(store), m_callbacks(std::move(callbacks)), m_services(std::move(services)),
      m_model(new HistoryListModel(store, this)) {
    setObjectName(QStringLiteral("historyView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Without an image store the model gets no image directory.
    if (m_services.images)
        m_model->setImageDirectory(m_services.images->directory());
    // A default icon source is put in place, so the menu, the row delegate and the previews can
    // call appIcon without checking for it.
    if (!m_services.appIcon)
        m_services.appIcon = [](const QString& bundleID) {
            return AppIconCache::icon(bundleID);
        };

    m_card = new PanelBackground(this);
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Top to bottom: drag strip, header, the content row (stretch 1, so it takes any spare
    // height), the multi-selection bar, the footer.
    column->addWidget(buildDragBar());
    auto* headerBlock = new QWidget(m_card);
    auto* headerLayout = new QVBoxLayout(headerBlock);
    headerLayout->setContentsMargins(14, 0, 14, 12);
    headerLayout->addWidget(buildHeader());
    column->addWidget(headerBlock);
    column->addWidget(buildContent(), 1);
    column->addWidget(buildMultiBar());
    m_footer = buildFooter();
    column->addWidget(m_footer);

    // Over the list, just above the footer; untrusted text never reaches it, but it stays plain.
    m_notice = textLabel({}, QS::Font::system(11, QFont::DemiBold), &whiteTint, m_card);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    // A fixed dark, nearly opaque capsule with a faint white border, matching the white text,
    // whatever the scheme.
    m_notice->setStyleSheet(
        QStringLiteral(
            "QLabel { border-radius: 10px; padding: 7px 12px; background: %1; border: 1px solid %2; }")
            .arg(QS::Color::withOpacity(QColor(28, 28, 32), 0.92).name(QColor::HexArgb),
                 QS::Color::withOpacity(QColor(Qt::white), 0.14).name(QColor::HexArgb)));
    m_notice->hide();
    // Single-shot: each showNotice restarts it, so a second notice gets the full duration again
    // before the label hides.
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kNoticeDurationMs);
    connect(&m_noticeTimer, &QTimer::timeout, m_notice, &QWidget::hide);

    connect(m_model, &HistoryListModel::listChanged, this, &HistoryView::onListChanged);
    connect(m_model, &HistoryListModel::stateChanged, this, &HistoryView::onStateChanged);
    // The model names an item by id; rowOf can answer -1 when it is not in the list, and
    // scrollToCentre ignores that.
    connect(m_model, &HistoryListModel::scrollRequested, this,
            [this](const QUuid& id) { scrollToCentre(m_model->rowOf(id)); });
    // Adding or removing items can change which applications have items, so the source-app menu is
    // rebuilt.
    connect(&m_store, &HistoryStore::itemsChanged, this, &HistoryView::rebuildAppMenu);
    // The previews follow changes of the item they show (recognised text arriving, an edited snippet).
    connect(&m_store, &HistoryStore::itemChanged, this, [this](const QUuid& id) {
        // Either view is refreshed only when it shows the changed item; the preview may show no
        // item at all, which the null check covers.
        if (m_preview && m_preview->item() && m_preview->item()->id() == id)
            m_preview->refresh();
        if (m_quickLook && m_quickLook->item()->id() == id)
            m_quickLook->refresh();
    });

    // The poll only runs while the panel is shown: prepareForShow starts it and panelHidden stops
    // it.
    m_axTimer.setInterval(kPermissionCheckIntervalMs);
    connect(&m_axTimer, &QTimer::timeout, this, &HistoryView::checkPermission);
    // Without a check service the permission counts as granted and the warning stays hidden.
    m_axTrusted = m_services.accessibilityTrusted ? m_services.accessibilityTrusted() : true;

    // Keys reaching the view, the search field or the list all pass through handleKey; the list's
    // viewport is filtered separately for mouse events and the context-menu key.
    for (QWidget* target :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(m_search), static_cast<QWidget*>(m_list)})
        target->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

    // The first sync: size, source-app menu, list and state, key caps, then the warning and its
    // static tint. Every widget these touch was created above.
    updateSize();
    rebuildAppMenu();
    onListChanged();
    onStateChanged();
    updateShortcutCaps();
    m_warning->setVisible(!m_axTrusted);
    setPulse(!m_axTrusted, false);
}

HistoryView::~HistoryView() = default;

QWidget* HistoryView::buildDragBar() {
    // The grip is drawn by the strip; the drag handle over it takes the presses.
    auto* bar = new PaintedBox(
        [](QPainter& painter, const QWidget& widget) {
            const QColor label = QS::Color::label(QS::Color::schemeOf(widget));
            // A 40 by 5 capsule centred in the strip and moved 2 pixels down; in a strip 16 high
            // its top is at (16 - 5) / 2 + 2 = 7.5.
            const QRectF capsule((widget.width() - 40) / 2.0, (widget.height() - 5) / 2.0 + 2, 40, 5);
            QLinearGradient gradient(capsule.topLeft(), capsule.topRight());
            gradient.setColorAt(0, QS::Color::withOpacity(label, 0.18));
            gradient.setColorAt(1, QS::Color::withOpacity(label, 0.32));
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawRoundedRect(capsule, 2.5, 2.5);
        },
        m_card);
    bar->setFixedHeight(16);
    // Through translated, the tooltip is set now and set again in the new language on each
    // language change.
    translated([bar] { bar->setToolTip(tr("Drag to move window")); });
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WindowDragHandle(bar));
    return bar;
}

QWidget* HistoryView::buildHeader() {
    auto* header = new QWidget(m_card);
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    auto* searchRow = new PaintedBox(
        [](QPainter& painter, const QWidget& widget) {
            const Scheme scheme = QS::Color::schemeOf(widget);
            const QRectF bounds = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            QLinearGradient stroke(bounds.topLeft(), bounds.bottomRight());
            stroke.setColorAt(0, QS::Color::withOpacity(QS::Color::brand(), 0.35));
            stroke.setColorAt(1, QS::Color::cardStroke(scheme));
            painter.setBrush(QS::Color::glassFill(scheme));
            painter.setPen(QPen(QBrush(stroke), 1));
            painter.drawRoundedRect(bounds, 12, 12);
        },
        header);
    auto* search = new QHBoxLayout(searchRow);
    search->setContentsMargins(14, 11, 14, 11);
    search->setSpacing(10);
    search->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 14,
                                  QS::Color::withOpacity(QS::Color::brand(), 0.85), searchRow));
    m_search = new QLineEdit(searchRow);
    m_search->setObjectName(QStringLiteral("searchField"));
    translated([this] { m_search->setPlaceholderText(tr("Search history…")); });
    m_search->setFrame(false);
    m_search->setFont(QS::Font::system(14, QFont::Medium));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    clearBase(*m_search);
    // Each edit shows or hides the clear button, filters the model by the new query and updates
    // the empty-state wording.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clearSearch->setVisible(!text.isEmpty());
        m_model->setQuery(text);
        updateEmptyState();
    });
    search->addWidget(m_search, 1);

    m_clearSearch = new QToolButton(searchRow);
    m_clearSearch->setObjectName(QStringLiteral("clearSearch"));
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->setFocusPolicy(Qt::NoFocus);
    QS::Color::follow(*m_clearSearch, [this](Scheme scheme) {
        m_clearSearch->setIcon(
            SymbolIcon::icon(QStringLiteral("xmark.circle.fill"), QS::Color::secondaryText(scheme)));
    });
    m_clearSearch->setVisible(false);
    // Clearing the field emits textChanged with an empty text, so the same handler resets the
    // query and hides this button.
    connect(m_clearSearch, &QToolButton::clicked, m_search, &QLineEdit::clear);
    search->addWidget(m_clearSearch);

    search->addWidget(buildPausedNotice(searchRow));

    m_appFilter = new QToolButton(searchRow);
    m_appFilter->setObjectName(QStringLiteral("appFilter"));
    m_appFilter->setAutoRaise(true);
    m_appFilter->setFocusPolicy(Qt::NoFocus);
    // InstantPopup opens the menu on the first click, with no separate arrow to press.
    m_appFilter->setPopupMode(QToolButton::InstantPopup);
    translated([this] { m_appFilter->setToolTip(tr("Filter by source app")); });
    m_appMenu = new QMenu(m_appFilter);
    m_appFilter->setMenu(m_appMenu);
    QS::Color::follow(*m_appFilter, [this](Scheme) { styleAppFilter(); });
    search->addWidget(m_appFilter);

    // Empty here; updateShortcutCaps fills it with the show-history keys, or hides it when there
    // are none.
    m_searchKeyCap = new QSKeyCap(QString(), searchRow);
    search->addWidget(m_searchKeyCap);
    rows->addWidget(searchRow);
    rows->addWidget(buildStorageNotice(header));

    auto* chips = new QHBoxLayout;
    chips->setSpacing(7);
    // Created as a sibling of the chips and lowered below them later, so the chosen chip's
    // transparent fill shows the highlight through it.
    m_chipHighlight = new ChipHighlight(header);
    m_chipHighlight->hide();
    m_chipGlide = new QVariantAnimation(this);
    // The glide animates a QRect; each step moves and resizes the highlight, so it can also take
    // on a different chip width.
    connect(m_chipGlide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_chipHighlight->setGeometry(value.toRect()); });
    for (const ItemFilter filter : ItemFilters::allCases()) {
        auto* chip = new FilterChip(filter, header);
        // The filter follows the chips' Move and Resize events, keeping the highlight on the
        // chosen chip whenever the layout places it.
        chip->installEventFilter(this);
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { chooseFilterFromChip(filter); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch();
    rows->addLayout(chips);
    // The chips have no real geometry yet; the first Move and Resize events from the layout bring
    // the highlight to its proper place.
    updateChips();
    return header;
}

// A capsule in the grey of the paused status icon: capture is off, nothing is wrong.
QWidget* HistoryView::buildPausedNotice(QWidget* parent) {
    auto* notice = new PaintedBox(
        [](QPainter& painter, const QWidget& widget) {
            const Scheme scheme = QS::Color::schemeOf(widget);
            const QRectF bounds = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            painter.setBrush(QS::Color::withOpacity(QS::Color::label(scheme), 0.08));
            painter.setPen(QPen(QS::Color::cardStroke(scheme), 1));
            painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        },
        parent);
    notice->setObjectName(QStringLiteral("pausedNotice"));
    auto* layout = new QHBoxLayout(notice);
    layout->setContentsMargins(8, 4, 10, 4);
    layout->setSpacing(5);
    auto* symbol = new QLabel(notice);
    symbol->setFixedSize(11, 11);
    QS::Color::follow(*symbol, [symbol](Scheme scheme) {
        symbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("pause.circle.fill"), 11,
                                             QS::Color::secondaryText(scheme), symbol->devicePixelRatioF()));
    });
    layout->addWidget(symbol);
    QLabel* text = textLabel({}, QS::Font::system(10, QFont::Bold), &QS::Color::secondaryText, notice);
    layout->addWidget(text);
    translated([notice, text] {
        text->setText(tr("Monitoring paused"));
        notice->setToolTip(tr("New copies are not added to the history until monitoring is resumed."));
    });
    // Hidden until setMonitoringPaused(true).
    notice->setVisible(false);
    m_pausedNotice = notice;
    return notice;
}

// A card in the orange of warnings under the search row: copies are kept, but the file does not
// take them. Its texts name the cause and the path, which can be long: they wrap.
QWidget* HistoryView::buildStorageNotice(QWidget* parent) {
    auto* notice = new PaintedBox(
        [](QPainter& painter, const QWidget& widget) {
            const Scheme scheme = QS::Color::schemeOf(widget);
            const QColor orange = QS::Color::system(QS::Color::System::Orange, scheme);
            const QRectF bounds = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            painter.setBrush(QS::Color::withOpacity(orange, scheme == Scheme::Dark ? 0.16 : 0.12));
            painter.setPen(QPen(QS::Color::withOpacity(orange, 0.55), 1));
            painter.drawRoundedRect(bounds, 10, 10);
        },
        parent);
    notice->setObjectName(QStringLiteral("storageNotice"));
    auto* layout = new QHBoxLayout(notice);
    layout->setContentsMargins(10, 7, 12, 8);
    layout->setSpacing(8);
    auto* symbol = new QLabel(notice);
    symbol->setFixedSize(14, 14);
    QS::Color::follow(*symbol, [symbol](Scheme scheme) {
        symbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 14,
                                             QS::Color::system(QS::Color::System::Orange, scheme),
                                             symbol->devicePixelRatioF()));
    });
    // Top-aligned, so the symbol stays beside the first line when the texts wrap over several
    // lines.
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_storageProblemText = textLabel({}, QS::Font::system(11, QFont::Bold), &QS::Color::label, notice);
    m_storageProblemText->setObjectName(QStringLiteral("storageProblem"));
    m_storageProblemText->setWordWrap(true);
    texts->addWidget(m_storageProblemText);
    m_storageKeptText = textLabel({}, QS::Font::system(10), &QS::Color::secondaryText, notice);
    m_storageKeptText->setWordWrap(true);
    texts->addWidget(m_storageKeptText);
    layout->addLayout(texts, 1);
    m_storageNotice = notice;
    // Sets both texts in the current language and shows the card only while the store reports a
    // problem.
    translated([this] { updateStorageNotice(); });
    connect(&m_store, &HistoryStore::storageProblemChanged, this, [this] {
        // Read before the update, so that a problem going away while the card was shown can be
        // told apart from a change that never showed it.
        const bool wasShown = !m_storageNotice->isHidden();
        updateStorageNotice();
        // For example: the file stops taking copies and the card appears; later the store clears
        // the problem, the card hides, and a short notice says the history is saved again.
        if (wasShown && !m_store.storageProblem())
            showNotice(StorageProblem::savedAgainMessage());
    });
    return notice;
}

// With no problem the texts are left as they were and the card just hides; the next problem
// replaces them before it is shown again.
void HistoryView::updateStorageNotice() {
    const std::optional<StorageProblem>& problem = m_store.storageProblem();
    if (problem) {
        m_storageProblemText->setText(problem->message());
        m_storageKeptText->setText(StorageProblem::keptInMemoryMessage());
    }
    m_storageNotice->setVisible(problem.has_value());
}

// isVisibleTo(this) asks whether the card would be visible within this view, whether or not the
// panel window itself is on the screen.
bool HistoryView::isStorageNoticeShown() const {
    return m_storageNotice->isVisibleTo(this);
}

void HistoryView::setMonitoringPaused(bool paused) {
    m_pausedNotice->setVisible(paused);
}

bool HistoryView::isPausedNoticeShown() const {
    return m_pausedNotice->isVisibleTo(this);
}

// Rebuilt from scratch each time: after the store's items change, at every showing, on a language
// change and after each pick in the menu, so the check marks and the app list stay current.
void HistoryView::rebuildAppMenu() {
    m_appMenu->clear();
    const auto& current = m_model->appFilterBundleID();
    const QColor check = QS::Color::brand();
    QAction* all = m_appMenu->addAction(tr("All Apps"));
    // All Apps is not checkable; it gets a check-mark icon instead while no app filter is set.
    if (!current)
        all->setIcon(SymbolIcon::icon(QStringLiteral("checkmark"), check));
    connect(all, &QAction::triggered, this, [this] {
        m_model->setAppFilterBundleID(std::nullopt);
        rebuildAppMenu();
        updateEmptyState();
    });
    const QList<HistoryStore::SourceApp> apps = m_store.sourceApps();
    // The separator only appears when there are applications to list below it.
    if (!apps.isEmpty())
        m_appMenu->addSeparator();
    for (const HistoryStore::SourceApp& app : apps) {
        // Application names are shown as they are, never as markup.
        QAction* action =
            m_appMenu->addAction(m_services.appIcon(app.bundleID),
                                 sourceAppName(app).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // Each entry carries the application's id as data and is checked when its id is the
        // current filter.
        action->setData(app.bundleID);
        action->setCheckable(true);
        action->setChecked(current == app.bundleID);
        // The id is copied into the closure, so the entry still works after `app` goes out of
        // scope.
        connect(action, &QAction::triggered, this, [this, id = app.bundleID] {
            m_model->setAppFilterBundleID(id);
            rebuildAppMenu();
            updateEmptyState();
        });
    }

    styleAppFilter();
}

// The source-application button: the chosen application's icon on a brand tint, else a plain symbol.
void HistoryView::styleAppFilter() {
    const std::optional<QString>& current = m_model->appFilterBundleID();
    const bool filtering = current.has_value();
    const Scheme scheme = QS::Color::drawnScheme(*m_appFilter);
    const QColor tint = filtering ? QS::Color::brand() : QS::Color::secondaryText(scheme);
    // appIcon can give a null icon, as for an application whose icon is not found; the app symbol
    // in the tint takes its place.
    QIcon icon = filtering ? m_services.appIcon(*current) : QIcon();
    if (icon.isNull())
        icon = SymbolIcon::icon(QStringLiteral("app.badge"), tint);
    m_appFilter->setIcon(icon);
    m_appFilter->setIconSize(QSize(12, 12));
    // A brand-tinted capsule while filtering, the plain glass fill otherwise; the menu arrow is
    // hidden so the button shows only its icon.
    m_appFilter->setStyleSheet(
        QStringLiteral("QToolButton { border-radius: 9px; padding: 3px 6px; background: %1; }"
                       "QToolButton::menu-indicator { image: none; }")
            .arg((filtering ? QS::Color::withOpacity(QS::Color::brand(), 0.16) : QS::Color::glassFill(scheme))
                     .name(QColor::HexArgb)));
}

QWidget* HistoryView::buildContent() {
    auto* content = new QWidget(m_card);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(14, 0, 14, 12);
    // Kept so updateMultiBar can shrink the row's bottom margin while the multi-selection bar is
    // shown.
    m_contentRow = row;
    row->setSpacing(12);

    // Shared by the list pane and the preview pane: a 4% label-colour fill, a brand wash fading to
    // nothing towards the bottom right, and a hairline at 8%. The 0.25 inset keeps the half-pixel
    // pen inside the widget.
    const auto paneFill = [](QPainter& painter, const QWidget& widget) {
        const QColor label = QS::Color::label(QS::Color::schemeOf(widget));
        const QRectF bounds = QRectF(widget.rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        QPainterPath path;
        path.addRoundedRect(bounds, kPaneCornerRadius, kPaneCornerRadius);
        painter.fillPath(path, QS::Color::withOpacity(label, 0.04));
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, QS::Color::withOpacity(QS::Color::brand(), 0.04));
        gradient.setColorAt(1, Qt::transparent);
        painter.fillPath(path, gradient);
        painter.setPen(QPen(QS::Color::withOpacity(label, 0.08), 0.5));
        painter.drawPath(path);
    };

    // Its width is fixed by updateSize in proportion to the panel's width; the preview column
    // takes the rest.
    auto* listColumn = new PaintedBox(paneFill, content);
    m_listColumn = listColumn;
    listColumn->setObjectName(QStringLiteral("listColumn"));
    auto* listLayout = new QVBoxLayout(listColumn);
    m_listStack = new QStackedWidget(listColumn);
    m_list = new QListView(m_listStack);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setModel(m_model);
    m_delegate = new ItemRowDelegate(m_services.images, m_services.appIcon, m_list);
    m_list->setItemDelegate(m_delegate);
    // Only the row whose thumbnail arrived is repainted; rowOf gives -1 when that item is no
    // longer listed, and then nothing is repainted.
    connect(m_delegate, &ItemRowDelegate::thumbnailReady, this, [this](const QUuid& id) {
        const int row = m_model->rowOf(id);
        if (row >= 0)
            m_list->update(m_model->index(row));
    });
    // The selection and the picks live in the model; the view keeps no selection of its own and
    // never takes the focus, so typed keys stay in the search field.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    // Tracking sends MouseMove with no button held, which the viewport filter turns into the
    // model's pointer-enter and pointer-leave calls.
    m_list->setMouseTracking(true);
    m_list->setSpacing(1);
    listLayout->setContentsMargins(7, 7, 7, 7);
    // Per-pixel scrolling lets the scroll animation set any value, so an animated scroll moves
    // smoothly rather than row by row.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    // Right clicks arrive as customContextMenuRequested with a viewport position, handled by
    // showContextMenu.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->setAutoFillBackground(false);
    clearBase(*m_list);
    ThinScrollbarConfigurator::apply(*m_list);
    // A child of the viewport, so its coordinates are the same viewport coordinates visualRect
    // reports; it stays hidden until a pin toggle moves a row.
    m_rowGlide = new Snapshot(QStringLiteral("rowGlide"), m_list->viewport());
    m_rowGlide->hide();
    m_rowGlideAnimation = new QVariantAnimation(this);
    // Only the vertical position is animated; the snapshot keeps the row's horizontal place.
    connect(m_rowGlideAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_rowGlide->move(m_rowGlide->x(), value.toInt()); });
    connect(m_rowGlideAnimation, &QVariantAnimation::finished, this, &HistoryView::endRowGlide);
    m_scrollAnimation = new QVariantAnimation(this);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_list->verticalScrollBar()->setValue(value.toInt()); });
    connect(m_list, &QListView::customContextMenuRequested, this, &HistoryView::showContextMenu);
    // The stack's pages: the list, and the empty state that onListChanged shows when no row is
    // visible.
    m_listStack->addWidget(m_list);
    m_listStack->addWidget(buildEmptyState());
    // Parented to the list column rather than the stack, so it can lie over the stack while the
    // stack's page changes beneath it.
    m_listFade = new Snapshot(QStringLiteral("listFade"), listColumn);
    m_listFade->hide();
    listLayout->addWidget(m_listStack);
    row->addWidget(listColumn);

    m_previewColumn = new PaintedBox(paneFill, content);
    auto* previewLayout = new QVBoxLayout(m_previewColumn);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1: the preview takes whatever width the fixed-width list column leaves.
    row->addWidget(m_previewColumn, 1);
    return content;
}

QWidget* HistoryView::buildEmptyState() {
    m_empty = new QWidget(m_listStack);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(m_empty);
    layout->setContentsMargins(16, 56, 16, 16);
    layout->setSpacing(14);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* badge = new PaintedBox(
        [](QPainter& painter, const QWidget& widget) {
            // A 72 by 72 badge with a radial fill of radius 40 from its centre, deep brand near
            // the middle fading outwards.
            QRadialGradient gradient(QRectF(widget.rect()).center(), 40);
            gradient.setColorAt(0.1, QS::Color::withOpacity(QS::Color::brand(), 0.28));
            gradient.setColorAt(1, QS::Color::withOpacity(QS::Color::brand(), 0.06));
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawEllipse(QRectF(widget.rect()));
        },
        m_empty);
    badge->setFixedSize(72, 72);
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setAlignment(Qt::AlignCenter);
    m_emptyIcon = new QLabel(badge);
    m_emptyIcon->setFixedSize(28, 28);
    badgeLayout->addWidget(m_emptyIcon);
    layout->addWidget(badge, 0, Qt::AlignHCenter);

    m_emptyTitle = textLabel({}, QS::Font::system(14, QFont::Bold), &QS::Color::label, m_empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setWordWrap(true);
    layout->addWidget(m_emptyTitle);
    m_emptyMessage = textLabel({}, QS::Font::system(12, QFont::Medium), &QS::Color::secondaryText, m_empty);
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    m_emptyMessage->setWordWrap(true);
    layout->addWidget(m_emptyMessage);

    // Its key cap gets the show-history keys in updateShortcutCaps; the line is hidden when there
    // are none or while a filter is active.
    m_emptyShortcutLine = new QWidget(m_empty);
    auto* line = new QHBoxLayout(m_emptyShortcutLine);
    line->setContentsMargins(0, 4, 0, 0);
    line->setSpacing(6);
    QLabel* openWith =
        textLabel({}, QS::Font::system(11, QFont::Medium), &QS::Color::tertiaryText, m_emptyShortcutLine);
    translated([openWith] { openWith->setText(tr("Open anytime with")); });
    line->addWidget(openWith);
    m_emptyKeyCap = new QSKeyCap(QString(), m_emptyShortcutLine);
    line->addWidget(m_emptyKeyCap);
    layout->addWidget(m_emptyShortcutLine, 0, Qt::AlignHCenter);
    return m_empty;
}

QWidget* HistoryView::buildMultiBar() {
    auto* slot = new QWidget(m_card);
    auto* slotLayout = new QVBoxLayout(slot);
    // The slot's 8-pixel bottom margin, together with the content row's margin shrunk to 8 while
    // the bar is shown, keeps the spacing even.
    slotLayout->setContentsMargins(14, 0, 14, 8);
    auto* bar = new PaintedBox(
        [](QPainter& painter, const QWidget& widget) {
            const QColor brand = QS::Color::brand();
            const QRectF bounds = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            QLinearGradient gradient(bounds.topLeft(), bounds.topRight());
            gradient.setColorAt(0, QS::Color::withOpacity(brand, 0.16));
            gradient.setColorAt(1, QS::Color::withOpacity(brand, 0.08));
            painter.setBrush(gradient);
            painter.setPen(QPen(QS::Color::withOpacity(brand, 0.3), 1));
            painter.drawRoundedRect(bounds, 12, 12);
        },
        slot);
    bar->setObjectName(QStringLiteral("multiPasteBar"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    layout->addWidget(symbolLabel(QStringLiteral("checklist"), 13, QS::Color::brand(), bar));
    m_multiCount = textLabel({}, QS::Font::system(12, QFont::Bold), &QS::Color::label, bar);
    layout->addWidget(m_multiCount);
    layout->addStretch();
    auto* clear = new BarButton(BarButton::Look::plain, QString(), QString(), bar);
    translated([clear] { clear->setText(tr("Clear")); });
    clear->setObjectName(QStringLiteral("multiClear"));
    connect(clear, &QPushButton::clicked, m_model, &HistoryListModel::clearMultiSelection);
    layout->addWidget(clear);
    auto* queue =
        new BarButton(BarButton::Look::bordered, QStringLiteral("arrow.right.to.line"), QString(), bar);
    queue->setObjectName(QStringLiteral("pasteQueue"));
    translated([queue] {
        queue->setText(tr("Paste Queue"));
        // The paste keys are Ctrl with whichever key types V in the layout.
        queue->setToolTip(
            tr("Paste first item, then press %1 repeatedly for the rest")
                .arg(KeyNotation::withModifiers(Hotkeys::ModifierFlag::Control, QStringLiteral("V"))));
    });
    // Queue and Paste All hand the model's chosen items to the callbacks, which may be unset; then
    // the buttons do nothing.
    connect(queue, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onStartQueue)
            m_callbacks.onStartQueue(m_model->multiSelectedItems());
    });
    layout->addWidget(queue);
    auto* all = new BarButton(BarButton::Look::prominent, QStringLiteral("doc.on.doc"), QString(), bar);
    translated([all] { all->setText(tr("Paste All")); });
    all->setObjectName(QStringLiteral("pasteAll"));
    connect(all, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onPasteAll)
            m_callbacks.onPasteAll(m_model->multiSelectedItems());
    });
    layout->addWidget(all);
    m_pasteQueueButton = queue;
    m_pasteAllButton = all;
    slotLayout->addWidget(bar);
    m_multiBar = slot;
    // Hidden until updateMultiBar finds at least one item chosen.
    m_multiBar->setVisible(false);
    return slot;
}

QWidget* HistoryView::buildFooter() {
    auto* footer = new PaintedBox(
        [](QPainter& painter, const QWidget& widget) {
            const QColor label = QS::Color::label(QS::Color::schemeOf(widget));
            QLinearGradient gradient(0, 0, 0, widget.height());
            gradient.setColorAt(0, QS::Color::withOpacity(label, 0.02));
            gradient.setColorAt(1, QS::Color::withOpacity(label, 0.055));
            // The band ends at the card's rounded lower corners, beyond which the desktop shows.
            QPainterPath band;
            band.addRect(QRectF(widget.rect()));
            QPainterPath card;
            // The card's rectangle moved into the footer's coordinates (the footer is a child of
            // the card), so the intersection cuts the band along the card's lower rounded corners.
            card.addRoundedRect(QRectF(widget.parentWidget()->rect()).translated(-widget.pos()),
                                PanelBackground::kCornerRadius, PanelBackground::kCornerRadius);
            painter.fillPath(band.intersected(card), gradient);
        },
        m_card);
    auto* layout = new QHBoxLayout(footer);
    // Keys written out in words take room: a little tighter than elsewhere, so that the hints in
    // Polish and the permission warning fit side by side.
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    // The keys of the panel, written as the desktop writes them (in the interface language), and
    // what they do.
    struct Hint {
        // A function rather than a fixed text, so the key names are written again in the new
        // language at every retranslation.
        std::function<QString()> keys;
        // The untranslated source text, marked by QT_TR_NOOP for extraction and translated by tr()
        // each time the closure runs.
        const char* label;
    };
    // Returns a function that writes the shortcut with KeyNotation when it is called, capturing
    // the key and the modifiers by value.
    const auto shortcut = [](Hotkeys::Key key, Hotkeys::ModifierFlags modifiers = {}) {
        return [key, modifiers] {
            return KeyNotation::text(Hotkeys::Shortcut(key, modifiers));
        };
    };
    const Hint hints[] = {
        {shortcut(Hotkeys::Key::return_), QT_TR_NOOP("Paste")},
        {shortcut(Hotkeys::Key::return_, Hotkeys::ModifierFlag::Control), QT_TR_NOOP("Plain text")},
        {[] { return KeyNotation::withModifiers(Hotkeys::ModifierFlag::Control, KeyNotation::click()); },
         QT_TR_NOOP("Multi")},
        {shortcut(Hotkeys::Key::space), QT_TR_NOOP("Quick Look")},
        {shortcut(Hotkeys::Key::escape), QT_TR_NOOP("Close")}};
    for (const Hint& h : hints) {
        auto* hint = new QWidget(footer);
        auto* hintLayout = new QHBoxLayout(hint);
        hintLayout->setContentsMargins(0, 0, 0, 0);
        hintLayout->setSpacing(3);
        auto* key = new QSKeyCap(QString(), hint);
        hintLayout->addWidget(key);
        QLabel* label = textLabel({}, QS::Font::system(10, QFont::Medium), &QS::Color::secondaryText, hint);
        hintLayout->addWidget(label);
        // `h` is captured by value, so each closure keeps its own hint after the array goes out of
        // scope.
        translated([key, label, h] {
            key->setKey(h.keys());
            label->setText(tr(h.label));
        });
        layout->addWidget(hint);
    }
    layout->addStretch();

    auto* warning = new QPushButton(footer);
    warning->setObjectName(QStringLiteral("accessibilityWarning"));
    warning->setFocusPolicy(Qt::NoFocus);
    warning->setCursor(Qt::PointingHandCursor);
    // Without XTest nothing can press the paste keys for the user: picks are only copied. The General
    // settings page says why.
    translated([warning] {
        warning->setText(tr("No automatic pasting"));
        warning->setToolTip(
            Platform::isWaylandSession()
                ? tr("Picked items are only copied to the clipboard: automatic pasting needs the XTest "
                     "extension of the X server, which XWayland does not offer here. Click to open the "
                     "General settings.")
                : tr("Picked items are only copied to the clipboard: automatic pasting needs an X11 "
                     "session with the XTest extension. Click to open the General settings."));
    });
    warning->setFont(QS::Font::system(10, QFont::Bold));
    connect(warning, &QPushButton::clicked, this, [this] {
        if (m_services.openGeneralSettings)
            m_services.openGeneralSettings();
    });
    m_warning = warning;
    // To the peak and back in one loop (each way eased in and out over 1.2 s), looping for as long
    // as the permission is missing.
    m_pulseAnimation = new QVariantAnimation(this);
    m_pulseAnimation->setStartValue(kWarningTintRest);
    m_pulseAnimation->setEndValue(kWarningTintPeak);
    // One loop is 2400 ms. The easing 0.5 - 0.5·cos(2πt) gives 0 at t = 0, 1 at t = 0.5 and 0
    // again at t = 1, so the tint goes from rest up to the peak at 1.2 s and back down to rest by
    // 2.4 s.
    m_pulseAnimation->setDuration(2 * 1200);
    QEasingCurve thereAndBack;
    thereAndBack.setCustomType(
        [](qreal t) -> qreal { return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t); });
    m_pulseAnimation->setEasingCurve(thereAndBack);
    // A loop count of -1 repeats it until it is stopped, by setPulse or by panelHidden.
    m_pulseAnimation->setLoopCount(-1);
    // Every new value restyles the button; styleWarning reads the animation's current value rather
    // than the signal's argument.
    connect(m_pulseAnimation, &QVariantAnimation::valueChanged, this, &HistoryView::styleWarning);
    QS::Color::follow(*warning, [this, warning](Scheme scheme) {
        warning->setIcon(SymbolIcon::icon(QStringLiteral("exclamationmark.triangle.fill"),
                                          QS::Color::system(QS::Color::System::Orange, scheme)));
        styleWarning();
    });
    layout->addWidget(warning);

    // Shows the number of visible rows, written by onListChanged.
    m_footerCount = textLabel({}, QS::Font::system(11, QFont::Bold), &brandTint, footer);
    m_footerCount->setObjectName(QStringLiteral("footerCount"));
    m_footerCount->setStyleSheet(
        QStringLiteral("QLabel { border-radius: 10px; padding: 4px 9px; background: %1; }")
            .arg(QS::Color::withOpacity(QS::Color::brand(), 0.14).name(QColor::HexArgb)));
    layout->addWidget(m_footerCount);
    return footer;
}

// The permission warning: orange on an orange tint that pulses while the permission is missing.
void HistoryView::styleWarning() {
    const QColor orange = QS::Color::system(QS::Color::System::Orange, QS::Color::drawnScheme(*m_warning));
    const QVariant pulse = m_pulseAnimation->currentValue();
    // The current value is invalid before the animation has ever run or been set; then the rest
    // tint is used.
    const qreal tint = pulse.isValid() ? pulse.toDouble() : kWarningTintRest;
    m_warning->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 11px; padding: 5px 9px; "
                       "color: %1; background: %2; }")
            .arg(orange.name(), QS::Color::withOpacity(orange, tint).name(QColor::HexArgb)));
}

// Applies the texts at once and keeps the closure for changeEvent. The closures hold raw pointers
// to widgets this view owns, so they are only run while those widgets live.
void HistoryView::translated(std::function<void()> apply) {
    apply();
    m_retranslations.append(std::move(apply));
}

void HistoryView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        for (const std::function<void()>& apply : std::as_const(m_retranslations))
            apply();
        // The chips' titles are not set through translated: each one is set again here, and
        // updateGeometry lets the layout take the new widths.
        for (QWidget* chip : std::as_const(m_chips)) {
            auto* filterChip = static_cast<FilterChip*>(chip);
            filterChip->setText(ItemFilters::title(filterChip->filter()));
            filterChip->updateGeometry();
        }
        rebuildAppMenu();
        updateEmptyState();
        updateMultiBar();
        // The rows' section headers and texts are painted by the delegate: in the new language too.
        m_list->viewport()->update();
        // The chips have new widths: the highlight goes straight to the chosen one's new place.
        if (QLayout* layout = m_card->layout())
            layout->activate();
        // Forgetting the highlighted filter makes updateChips treat the highlight as not yet
        // placed, so it jumps to the chip instead of gliding.
        m_highlightedFilter.reset();
        updateChips();
    }
    QWidget::changeEvent(event);
}

void HistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The card, the notice and any open overlay follow the view's size; the overlays always cover
    // the whole view.
    m_card->setGeometry(rect());
    placeNotice();
    for (QWidget* overlay : {static_cast<QWidget*>(m_quickLook), static_cast<QWidget*>(m_veskPromo)}) {
        if (overlay)
            overlay->setGeometry(rect());
    }
}

// Runs at each showing: the focus goes to the search field, the first row is selected and brought
// into view, the key caps and the app menu are refreshed, and the permission poll starts.
void HistoryView::prepareForShow() {
    m_search->setFocus(Qt::OtherFocusReason);
    // A new search replaces the kept one as it is typed; the arrow keys still move the selection.
    m_search->selectAll();
    m_model->selectFirst();
    revealSelection();
    updateShortcutCaps();
    rebuildAppMenu();
    m_axTimer.start();
    // Checked again at once rather than at the poll's first tick, so the warning is right from the
    // first frame; at showing the missing permission pulses with movement.
    m_axTrusted = m_services.accessibilityTrusted ? m_services.accessibilityTrusted() : true;
    m_warning->setVisible(!m_axTrusted);
    if (!m_axTrusted)
        setPulse(true, true);
}

// The list as it was left may be scrolled anywhere: the selected row comes into sight at once, and
// the first row with the section header above it.
void HistoryView::revealSelection() {
    // A scroll still running would keep moving the scroll bar after the jump below.
    m_scrollAnimation->stop();
    // -1 when nothing is selected or the selected item is no longer listed; then nothing scrolls.
    const int row = m_model->selectedID() ? m_model->rowOf(*m_model->selectedID()) : -1;
    if (row < 0)
        return;
    // EnsureVisible scrolls as little as needed; only the first row instead scrolls fully to the
    // top.
    if (m_model->visibleCount() > 0 && m_model->visibleItem(0)->id() == *m_model->selectedID())
        m_list->scrollToTop();
    else
        m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}

// Forgetting the last pointer position means the first move after the next showing counts even if
// the pointer has not moved since.
void HistoryView::panelHidden() {
    m_axTimer.stop();
    m_pulseAnimation->stop();
    m_lastPointer.reset();
}

void HistoryView::checkPermission() {
    const bool trusted = m_services.accessibilityTrusted ? m_services.accessibilityTrusted() : true;
    // Only a change of the answer does anything; the poll otherwise leaves the warning as it is.
    if (trusted == m_axTrusted)
        return;
    m_axTrusted = trusted;
    m_warning->setVisible(!trusted);
    // A change found while the panel is open shows the static tint rather than starting the pulse.
    setPulse(!trusted, false);
}

void HistoryView::setPulse(bool pulse, bool animated) {
    m_axPulse = pulse;
    m_pulseAnimation->stop();
    // It only moves when asked to and when the desktop does not ask for reduced motion; otherwise
    // it stands still at the look of its state.
    if (pulse && animated && !QS::Motion::reduceMotion()) {
        m_pulseAnimation->start();
        return;
    }
    // The look of the state, without movement: the peak is half way through the loop.
    m_pulseAnimation->setCurrentTime(pulse ? m_pulseAnimation->duration() / 2 : 0);
    // The emit forces styleWarning to run even when the value did not change, so the button's
    // style always matches the state.
    emit m_pulseAnimation->valueChanged(pulse ? kWarningTintPeak : kWarningTintRest);
}

bool HistoryView::isAccessibilityWarningShown() const {
    return m_warning->isVisibleTo(this);
}

void HistoryView::updateShortcutCaps() {
    // Both key caps get the same keys; with none, the search row's cap and the empty state's
    // shortcut line are hidden.
    const QString keys = m_services.showHistoryKeys ? m_services.showHistoryKeys() : QString();
    m_searchKeyCap->setKey(keys);
    m_searchKeyCap->setVisible(!keys.isEmpty());
    m_emptyKeyCap->setKey(keys);
    m_emptyShortcutLine->setVisible(!keys.isEmpty());
}

void HistoryView::onListChanged() {
    // Rows moved: a glide towards a place in the old list would end in the wrong one.
    if (m_scrollAnimation->state() == QAbstractAnimation::Running)
        m_scrollAnimation->stop();
    if (isRowGliding()) {
        m_rowGlideAnimation->stop();
        endRowGlide();
    }
    // With no visible rows the stack shows the empty state; otherwise the list.
    const bool empty = m_model->visibleCount() == 0;
    m_listStack->setCurrentWidget(empty ? m_empty : static_cast<QWidget*>(m_list));
    m_footerCount->setText(QString::number(m_model->visibleCount()));
    updateEmptyState();
    updateChips();
}

void HistoryView::onStateChanged() {
    updatePreview();
    updateMultiBar();
}

void HistoryView::updateChips() {
    QWidget* chosen = nullptr;
    // Each chip is checked exactly when its filter is the model's, whether the change came from a
    // chip or from elsewhere.
    for (QWidget* widget : m_chips) {
        auto* chip = static_cast<FilterChip*>(widget);
        chip->setChecked(chip->filter() == m_model->filter());
        if (chip->isChecked())
            chosen = chip;
    }
    // Nothing moves when no chip matches or the highlight already stands on the chosen filter.
    if (!chosen || m_highlightedFilter == m_model->filter())
        return;
    // The first placement, and any after a language change reset, jumps; later changes glide.
    const bool placed = m_highlightedFilter.has_value();
    m_highlightedFilter = m_model->filter();
    const QRect target = ChipHighlight::around(chosen->geometry());
    m_chipGlide->stop();
    // honouringReduceMotion makes the spring instant when reduced motion is asked for, and then
    // the highlight jumps.
    const QS::Motion::Animation glide = QS::Motion::honouringReduceMotion(QS::Motion::spring());
    m_chipHighlight->show();
    // Lowered below the chips so it lies behind the chosen chip, whose own fill is left empty.
    m_chipHighlight->lower();
    if (!placed || glide.isInstant()) {
        m_chipHighlight->setGeometry(target);
        return;
    }
    // Starting from the current geometry lets a glide that is interrupted carry on from where it
    // stood.
    m_chipGlide->setStartValue(m_chipHighlight->geometry());
    m_chipGlide->setEndValue(target);
    QS::Motion::configure(*m_chipGlide, glide);
    m_chipGlide->start();
}

void HistoryView::chooseFilterFromChip(ItemFilter filter) {
    // The list changes inside the chip's spring: the rows as they were fade away over the new ones.
    const QS::Motion::Animation fade = QS::Motion::honouringReduceMotion(QS::Motion::spring());
    // Only animated and with the list stack on screen; a hidden stack has nothing worth fading.
    const bool fades = !fade.isInstant() && m_listStack->isVisible();
    // Grabbed before the filter changes, so the picture holds the old rows.
    if (fades)
        static_cast<Snapshot*>(m_listFade)->setPicture(m_listStack->grab());
    m_model->chooseFilter(filter);
    updateChips();
    if (!fades)
        return;
    m_listFade->setGeometry(m_listStack->geometry());
    m_listFade->show();
    m_listFade->raise();
    // Scale 1.0, so the old picture only fades, without shrinking; no completion action is given.
    QS::Transition::disappear(*m_listFade, m_listStack->geometry(), 1.0, fade, {});
}

bool HistoryView::isListFading() const {
    return QS::Transition::isRunning(*m_listFade);
}

bool HistoryView::isChipHighlightGliding() const {
    return m_chipGlide->state() == QAbstractAnimation::Running;
}

void HistoryView::updateEmptyState() {
    // Filtering means a query or a source-app filter is set: the empty state then says nothing
    // matched instead of inviting a first copy.
    const bool filtering = !m_model->query().isEmpty() || m_model->appFilterBundleID().has_value();
    const QColor brand = QS::Color::brand();
    m_emptyIcon->setPixmap(
        SymbolIcon::pixmap(filtering ? QStringLiteral("magnifyingglass") : QStringLiteral("doc.on.clipboard"),
                           28, brand, devicePixelRatioF()));
    if (filtering) {
        m_emptyTitle->setVisible(false);
        m_emptyMessage->setText(tr("No results for “%1”").arg(m_model->query()));
        m_emptyShortcutLine->setVisible(false);
    } else {
        m_emptyTitle->setVisible(true);
        m_emptyTitle->setText(tr("No items yet"));
        m_emptyMessage->setText(tr("Copy something and it will appear here"));
        // Visible only when a show-history key combination exists to show in it.
        m_emptyShortcutLine->setVisible(!m_emptyKeyCap->key().isEmpty());
    }
}

void HistoryView::updatePreview() {
    const ClipboardItemPtr item = m_model->previewItem();
    // The same item keeps its pane. An open Quick Look showing a different item is replaced by one
    // for the current item.
    if (m_preview && m_preview->item() == item) {
        if (m_quickLook && m_quickLook->item() != item)
            setQuickLookShown(true);
        return;
    }
    // A fresh pane for every newly previewed item.
    delete m_preview;
    m_preview = new PreviewPane(
        item, m_callbacks.onPasteText, [this] { setVeskPromoShown(true, QS::Motion::soft()); },
        previewServices(), m_previewColumn);
    m_preview->setCornerRadius(kPaneCornerRadius);
    // Leaving the editor gives the keys back to the search field, where the panel's keys work.
    connect(m_preview, &PreviewPane::editingFinished, m_search, [this] { m_search->setFocus(); });
    m_previewColumn->layout()->addWidget(m_preview);
    // An open Quick Look follows the preview: it is replaced for the new item, or closed when
    // there is no item.
    if (m_quickLook) {
        if (item)
            setQuickLookShown(true);
        else
            setQuickLookShown(false);
    }
}

PreviewServices HistoryView::previewServices() {
    PreviewServices services;
    services.images = m_services.images;
    services.workspace = m_services.workspace;
    services.defaults = m_services.defaults;
    services.appIcon = m_services.appIcon;
    services.performSmartAction = m_services.performSmartAction;
    // Failures reported by the preview or Quick Look appear as the transient notice over the list.
    services.reportFailure = [this](const QString& reason) {
        showNotice(reason);
    };
    return services;
}

void HistoryView::updateMultiBar() {
    // The count is of chosen ids; the buttons depend on the items those ids resolve to, so ids
    // whose items cannot be resolved leave the bar shown with its buttons disabled.
    const qsizetype count = m_model->multiSelected().size();
    m_multiBar->setVisible(count > 0);
    // %n with the count lets each language choose its plural form.
    m_multiCount->setText(tr("%n selected", nullptr, static_cast<int>(count)));
    const bool enabled = !m_model->multiSelectedItems().isEmpty();
    m_pasteQueueButton->setEnabled(enabled);
    m_pasteAllButton->setEnabled(enabled);
    // The bar brings its own spacing: the content row keeps less room below while it is shown.
    m_contentRow->setContentsMargins(14, 0, 14, count > 0 ? 8 : 12);
}

// The area is kept so later size updates use it as well.
void HistoryView::fitTo(const QRect& available) {
    m_available = available;
    updateSize();
}

QSize HistoryView::panelSize() const {
    // The bar takes its room from the list and the preview, never from the screen: a window that
    // grew would be moved by a window manager that keeps it centred (sway), taking the rows away
    // from under the pointer between two Ctrl+clicks.
    const QSize preferred(kWidth, kHeight);
    if (!m_available)
        return preferred;
    // Shrinks the preferred size to fit the available area less the placement margin, but not
    // below the minimum size.
    return ScreenFit::fit(preferred, QSize(kMinimumWidth, kMinimumHeight), *m_available,
                          PanelPlacement::kMargin);
}

void HistoryView::updateSize() {
    const QSize size = panelSize();
    // The list column keeps its share: at a panel width of 80% of kWidth, the column is 80% of
    // kListWidth, and the preview takes the rest.
    m_listColumn->setFixedWidth(qRound(kListWidth * qreal(size.width()) / kWidth));
    // With the size unchanged nothing is resized and sizeChanged is not emitted.
    if (minimumSize() == size && maximumSize() == size)
        return;
    setFixedSize(size);
    // When the view sits inside another window, that window is resized to the same size.
    if (QWidget* top = window(); top != this)
        top->resize(size);
    emit sizeChanged();
}

void HistoryView::setQuickLookShown(bool shown, std::optional<QS::Motion::Animation> animation) {
    constexpr double kQuickLookScale = 0.98;
    // A replaced overlay goes at once; a closed one leaves with the transition.
    dismissOverlay(std::exchange(m_quickLook, nullptr), rect(), kQuickLookScale,
                   shown ? std::nullopt : animation);
    const ClipboardItemPtr item = m_model->previewItem();
    // With no item to show, the call only closes the old overlay.
    if (!shown || !item)
        return;
    m_quickLook = new QuickLookView(
        item, [this] { setQuickLookShown(false); }, m_callbacks.onPasteText, previewServices(), this);
    presentOverlay(*m_quickLook, rect(), kQuickLookScale, animation);
    // The promo overlay stays above a newly opened Quick Look.
    if (m_veskPromo)
        m_veskPromo->raise();
}

void HistoryView::showVeskPromo() {
    setVeskPromoShown(true, QS::Motion::soft());
}

void HistoryView::setVeskPromoShown(bool shown, std::optional<QS::Motion::Animation> animation) {
    constexpr double kPromoScale = 0.97;
    // A replaced overlay goes at once; a closed one leaves with the transition.
    dismissOverlay(std::exchange(m_veskPromo, nullptr), rect(), kPromoScale,
                   shown ? std::nullopt : animation);
    if (!shown)
        return;
    QPixmap editorIcon;
    // The editor icon is only looked up when a workspace exists and the editor's application path
    // is found; otherwise the promo gets a null pixmap.
    if (m_services.workspace) {
        const VeskIntegration vesk(*m_services.workspace);
        if (vesk.applicationPath())
            editorIcon = vesk.icon(64).pixmap(64, 64);
    }
    // Its close button closes it with the soft transition; its links are opened through the
    // workspace, and nothing opens without one.
    m_veskPromo = new VeskPromoOverlay([this] { setVeskPromoShown(false, QS::Motion::soft()); },
                                       [this](const QUrl& url) {
                                           if (m_services.workspace)
                                               m_services.workspace->openUrl(url);
                                       },
                                       editorIcon, this);
    presentOverlay(*m_veskPromo, rect(), kPromoScale, animation);
    m_veskPromo->raise();
}

// The target is measured by letting scrollTo jump there and reading the scroll bar, then the bar
// is put back and animated. From 120 to 480 it glides; from 480 to 480, or with reduced motion,
// the jump stands.
void HistoryView::scrollToCentre(int row) {
    if (row < 0)
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    m_scrollAnimation->stop();
    const int from = bar->value();
    m_list->scrollTo(m_model->index(row), QAbstractItemView::PositionAtCenter);
    const int to = bar->value();
    const QS::Motion::Animation glide = QS::Motion::honouringReduceMotion(QS::Motion::fast());
    if (from == to || glide.isInstant())
        return;
    bar->setValue(from);
    m_scrollAnimation->setStartValue(from);
    m_scrollAnimation->setEndValue(to);
    QS::Motion::configure(*m_scrollAnimation, glide);
    m_scrollAnimation->start();
}

void HistoryView::togglePin(const ClipboardItemPtr& item) {
    // The id is read before the store call, and rows are looked up by id before and after, since
    // pinning moves the item in the list.
    const QUuid id = item->id();
    // A glide still running ends where it was going: its row is painted by the list again.
    m_rowGlideAnimation->stop();
    endRowGlide();
    const int rowBefore = m_model->rowOf(id);
    // The row's top before the change, in viewport coordinates; 0 when the item is not listed, in
    // which case the glide is skipped below.
    const int topBefore = rowBefore >= 0 ? m_list->visualRect(m_model->index(rowBefore)).top() : 0;
    m_store.togglePin(item);
    const QS::Motion::Animation glide = QS::Motion::honouringReduceMotion(QS::Motion::spring());
    // Read right after the store call; a row that is not listed before or after, or no motion,
    // means no glide.
    const int rowAfter = m_model->rowOf(id);
    if (rowBefore < 0 || rowAfter < 0 || glide.isInstant())
        return;
    // Lays out the items now, so visualRect gives the row's new place rather than the old one.
    m_list->doItemsLayout();
    const QRect after = m_list->visualRect(m_model->index(rowAfter));
    // No glide when the row keeps its height on screen or has no valid rectangle.
    if (after.top() == topBefore || !after.isValid())
        return;
    // The row's picture at its new place glides there from the old one; the list leaves the new
    // place empty meanwhile.
    static_cast<Snapshot*>(m_rowGlide)->setPicture(m_list->viewport()->grab(after));
    m_rowGlide->setGeometry(after.left(), topBefore, after.width(), after.height());
    m_rowGlide->show();
    m_rowGlide->raise();
    // The delegate leaves the row's new place empty until endRowGlide, so the row does not appear
    // twice.
    m_delegate->setHiddenRow(id);
    m_list->viewport()->update();
    m_rowGlideAnimation->setStartValue(topBefore);
    m_rowGlideAnimation->setEndValue(after.top());
    QS::Motion::configure(*m_rowGlideAnimation, glide);
    m_rowGlideAnimation->start();
}

// Shows the real row again and repaints the viewport; called on the animation's end and whenever a
// glide is cut short.
void HistoryView::endRowGlide() {
    m_rowGlide->hide();
    m_delegate->setHiddenRow(std::nullopt);
    m_list->viewport()->update();
}

bool HistoryView::isRowGliding() const {
    return m_rowGlideAnimation->state() == QAbstractAnimation::Running;
}

bool HistoryView::isListScrolling() const {
    return m_scrollAnimation->state() == QAbstractAnimation::Running;
}

bool HistoryView::handleKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Up:
        m_model->moveSelection(-1);
        return true;
    case Qt::Key_Down:
        m_model->moveSelection(1);
        return true;
    // Return pastes all chosen items when there are any; otherwise the previewed item, as plain
    // text when Ctrl is held. With neither, the key is not taken.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_model->multiSelected().isEmpty()) {
            if (m_callbacks.onPasteAll)
                m_callbacks.onPasteAll(m_model->multiSelectedItems());
            return true;
        }
        if (const ClipboardItemPtr item = m_model->previewItem()) {
            if (m_callbacks.onSelect)
                m_callbacks.onSelect(item, hasCommand(event));
            return true;
        }
        return false;
    case Qt::Key_Escape:
        // Escape undoes the innermost thing first: the promo, then Quick Look, then the editor,
        // then the multi-selection, and only then dismisses the panel. It is always taken.
        if (m_veskPromo)
            setVeskPromoShown(false);
        else if (m_quickLook)
            setQuickLookShown(false);
        else if (m_preview && m_preview->isEditing())
            m_preview->cancelEditing();
        else if (!m_model->multiSelected().isEmpty())
            m_model->clearMultiSelection();
        else if (m_callbacks.onDismiss)
            m_callbacks.onDismiss();
        return true;
    case Qt::Key_F10:
        // Shift+F10 asks for a context menu as the Menu key does (which arrives as a context-menu
        // event instead).
        if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
            return false;
        return showSelectionContextMenu();
    case Qt::Key_Space:
        // The search field has the keys: once a query is being typed, Space is part of it. With an
        // empty query (or Quick Look open) it toggles Quick Look.
        if (!m_model->previewItem())
            return false;
        if (!m_quickLook && !m_search->text().isEmpty())
            return false;
        setQuickLookShown(!m_quickLook, QS::Motion::spring());
        return true;
    default:
        break;
    }
    if (hasCommand(event)) {
        // A digit beyond the visible rows is not taken. With five rows, Ctrl+3 pastes the third
        // (index 2) and Ctrl+7 passes through.
        if (const std::optional<int> n = pickedDigit(event); n && *n <= m_model->visibleCount()) {
            if (m_callbacks.onSelect)
                m_callbacks.onSelect(m_model->visibleItem(*n - 1), false);
            return true;
        }
    }
    return false;
}

void HistoryView::clickRow(const ClipboardItemPtr& item, bool multiModifier) {
    // Once anything is chosen, a plain click also adds or removes a row, the same as a Ctrl click;
    // only with an empty multi-selection does a click paste.
    if (multiModifier || !m_model->multiSelected().isEmpty()) {
        m_model->toggleMulti(item->id());
        m_model->commitSelection(item->id(), false);
        return;
    }
    if (m_callbacks.onSelect)
        m_callbacks.onSelect(item, false);
}

void HistoryView::rowPointerMoved(const QPoint& viewportPos, const QPointF& globalPos) {
    // An event at the same global position as the last one changes nothing, so a pointer that has
    // not moved does not change the hovered row.
    if (m_lastPointer && *m_lastPointer == globalPos)
        return;
    m_lastPointer = globalPos;
    // itemAt gets -1 when the pointer is over no row; the hovered id is then empty.
    const ClipboardItemPtr item = m_model->itemAt(m_list->indexAt(viewportPos).row());
    const std::optional<QUuid> id = item ? std::optional(item->id()) : std::nullopt;
    if (id == m_pointerRow)
        return;
    // The model hears of the row left before the row entered, and only when the hovered row
    // actually changes.
    if (m_pointerRow)
        m_model->pointerLeft(*m_pointerRow);
    m_pointerRow = id;
    if (id)
        m_model->pointerEntered(*id);
}

bool HistoryView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override for Escape, Return and Enter makes Qt deliver them as key
        // presses, which reach handleKey below; returning true keeps the field from treating them
        // first.
        if (event->type() == QEvent::ShortcutOverride) {
            // Keys the panel handles must reach it as key presses, not as the field's shortcuts.
            if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                event->accept();
                return true;
            }
            return false;
        }
        // Keys handleKey does not take go on to the field, which is how typing reaches the search.
        if (handleKey(*key))
            return true;
        return false;
    }
    // The Menu key asks for the context menu of what has the focus: in the panel, that is the
    // selected item (not the search field's editing menu).
    if (event->type() == QEvent::ContextMenu && (watched == m_search || watched == this) &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
        return showSelectionContextMenu();
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        m_chips.contains(qobject_cast<QWidget*>(watched))) {
        // The layout placed the chips: the highlight stays on the chosen one unless it is gliding.
        auto* chip = static_cast<QAbstractButton*>(watched);
        if (chip->isChecked() && !isChipHighlightGliding())
            m_chipHighlight->setGeometry(ChipHighlight::around(chip->geometry()));
        return false;
    }
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            rowPointerMoved(mouse->position().toPoint(), mouse->globalPosition());
            break;
        }
        // Leaving the viewport clears the hovered row and the remembered position, so re-entering
        // at the same spot counts as a move.
        case QEvent::Leave:
            if (m_pointerRow)
                m_model->pointerLeft(*m_pointerRow);
            m_pointerRow.reset();
            m_lastPointer.reset();
            break;
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press is remembered; any other button leaves -1, so its release cannot
            // count as a click.
            m_pressedRow =
                mouse->button() == Qt::LeftButton ? m_list->indexAt(mouse->position().toPoint()).row() : -1;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int row = m_list->indexAt(mouse->position().toPoint()).row();
            // A click needs a left release on the same row it was pressed on; std::exchange also
            // clears the press for the next one. A press dragged to another row does nothing here.
            const int pressed = std::exchange(m_pressedRow, -1);
            if (mouse->button() == Qt::LeftButton && row >= 0 && row == pressed) {
                if (const ClipboardItemPtr item = m_model->itemAt(row)) {
                    // Ctrl is read at the release from the application's keyboard state; the
                    // handled release is consumed.
                    clickRow(item, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
                    return true;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryView::showContextMenu(const QPoint& viewportPos) {
    // A right click over empty space below the rows opens no menu.
    if (const ClipboardItemPtr item = m_model->itemAt(m_list->indexAt(viewportPos).row()))
        openContextMenu(item, viewportPos);
}

bool HistoryView::showSelectionContextMenu() {
    const ClipboardItemPtr item = m_model->previewItem();
    if (!item)
        return false;
    // On its row while the row is in view, else at the top of the list.
    const QRect row = m_list->visualRect(m_model->index(m_model->rowOf(item->id())));
    const QRect viewport = m_list->viewport()->rect();
    openContextMenu(item, row.intersects(viewport) ? row.center() : viewport.topLeft());
    return true;
}

void HistoryView::openContextMenu(const ClipboardItemPtr& item, const QPoint& viewportPos) {
    QMenu* menu = makeContextMenu(item, this);
    // Deleted when it closes; popup() returns at once, so the menu lives on after this call.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_list->viewport()->mapToGlobal(viewportPos));
    // Open, it takes the keys: for tests that drive it through the X server.
    qCDebug(lcHistoryView, "context menu shown with %d entries", static_cast<int>(menu->actions().size()));
}

void HistoryView::pasteWhenReady(const QFuture<QString>& text) {
    // The result is handed over through deliverOnContextThread with this view as the context, then
    // given to onPasteText.
    deliverOnContextThread(text, this, [this](const QString& made) {
        if (m_callbacks.onPasteText)
            m_callbacks.onPasteText(made);
    });
}

void HistoryView::showNotice(const QString& text) {
    // The text is set before placeNotice measures it; a notice already shown is replaced and its
    // timer starts over.
    m_notice->setText(text);
    placeNotice();
    m_notice->show();
    m_notice->raise();
    m_noticeTimer.start();
}

void HistoryView::placeNotice() {
    if (!m_notice || !m_footer)
        return;
    // One line when it fits, wrapped within the card otherwise (the padding and border are 26 pixels).
    const int width =
        std::min(m_notice->fontMetrics().horizontalAdvance(m_notice->text()) + 26, m_card->width() - 80);
    const int height = m_notice->heightForWidth(width);
    // Centred in the card, with its bottom 10 pixels above the footer's top.
    m_notice->setGeometry((m_card->width() - width) / 2, m_footer->y() - height - 10, width, height);
}

QMenu* HistoryView::makeContextMenu(const ClipboardItemPtr& item, QWidget* parent) {
    using HistoryContextMenu::Action;
    auto* menu = new QMenu(parent);
    const QColor iconColor = QS::Color::label(QS::Color::schemeOf(*this));
    // A weak pointer, so an open menu does not keep the item alive; if the item is gone when an
    // action fires, nothing happens.
    const std::weak_ptr<ClipboardItem> weakItem = item;
    // A std::function captured by reference, so that it can call itself for submenus; it is only
    // used while this method builds the menu.
    const std::function<void(QMenu*, const QList<HistoryContextMenu::Entry>&)> fill =
        [&](QMenu* target, const QList<HistoryContextMenu::Entry>& entries) {
            for (const HistoryContextMenu::Entry& entry : entries) {
                if (entry.action == Action::separator) {
                    target->addSeparator();
                    continue;
                }
                // Menu titles may come from item text (smart-action payloads): never mnemonics.
                const QString title = QString(entry.title).replace(QLatin1Char('&'), QStringLiteral("&&"));
                if (!entry.children.isEmpty()) {
                    QMenu* submenu = target->addMenu(title);
                    fill(submenu, entry.children);
                    continue;
                }
                QAction* action = target->addAction(title);
                // Each action's object name carries its action's number, so every kind of entry
                // has a distinct name.
                action->setObjectName(QStringLiteral("menu_%1").arg(static_cast<int>(entry.action)));
                if (!entry.symbolName.isEmpty())
                    action->setIcon(SymbolIcon::icon(entry.symbolName, iconColor));
                // `entry` is copied into the closure, which therefore keeps its transform or smart
                // action after the entry list is gone.
                connect(action, &QAction::triggered, this, [this, entry, weakItem] {
                    const ClipboardItemPtr target = weakItem.lock();
                    if (!target)
                        return;
                    // An item with no plain text gives an empty string to the transforms and to
                    // the snippet.
                    const QString text = target->plainText().value_or(QString());
                    switch (entry.action) {
                    case Action::paste:
                        if (m_callbacks.onSelect)
                            m_callbacks.onSelect(target, false);
                        break;
                    case Action::pastePlainText:
                        if (m_callbacks.onSelect)
                            m_callbacks.onSelect(target, true);
                        break;
                    case Action::copy:
                        if (m_services.copyToPasteboard)
                            m_services.copyToPasteboard(target);
                        break;
                    case Action::toggleQueue:
                        m_model->toggleMulti(target->id());
                        break;
                    case Action::pasteOCRText:
                        if (m_callbacks.onPasteText)
                            m_callbacks.onPasteText(target->ocrText().value_or(QString()));
                        break;
                    case Action::transform:
                        // The transform runs on the thread pool through QtConcurrent::run; its
                        // result is pasted through pasteWhenReady once it is ready.
                        pasteWhenReady(QtConcurrent::run(&TextTransforms::apply, *entry.transform, text));
                        break;
                    case Action::smartAction:
                        if (m_services.performSmartAction) {
                            ContentClassifier::Replies replies;
                            // The replies are tied to this view as their context: pasted text goes
                            // to onPasteText and failures to the notice.
                            replies.context = this;
                            replies.pasteText = [this](const QString& pasted) {
                                if (m_callbacks.onPasteText)
                                    m_callbacks.onPasteText(pasted);
                            };
                            replies.failed = [this](const QString& reason) {
                                showNotice(reason);
                            };
                            m_services.performSmartAction(*entry.smartAction, replies);
                        }
                        break;
                    case Action::saveAsSnippet:
                        m_store.addSnippet(target->previewTitle(), text);
                        break;
                    case Action::togglePin:
                        togglePin(target);
                        break;
                    case Action::quickLook:
                        // The item is made the current one first, so Quick Look opens on it rather
                        // than on the item previewed before.
                        m_model->commitSelection(target->id(), false);
                        setQuickLookShown(true);
                        break;
                    case Action::deleteItem:
                        m_store.deleteItem(target);
                        break;
                    case Action::transformSubmenu:
                    case Action::smartActionSubmenu:
                    case Action::separator:
                        break;
                    }
                });
            }
        };
    // The entries depend on whether the item is among the chosen ones, for example the wording of
    // the queue entry.
    fill(menu, HistoryContextMenu::entries(*item, m_model->multiSelected().contains(item->id())));
    return menu;
}
