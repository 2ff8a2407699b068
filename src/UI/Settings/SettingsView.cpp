/*
 * This view is the body of the settings window: a centred row of tab buttons above a one-pixel
 * divider, with the selected tab's page below it. makePage builds a fresh page on every switch and
 * the old page is deleted. During a switch, a spring animation slides the new page up from the
 * bottom while the old one slides down, and opacity effects cross-fade the two. m_page, m_leaving
 * and m_switch are shared by selectTab, the animation's valueChanged handler, resizeEvent and
 * finishSwitch; only finishSwitch disposes of the leaving page and sets the final geometry.
 */
#include "SettingsView.h"

#include "AppearanceSettingsTab.h"
#include "GeneralSettingsTab.h"
#include "LanguageSettingsTab.h"
#include "PrivacySettingsTab.h"
#include "SettingsTabButton.h"
#include "ShortcutsSettingsTab.h"
#include "SnippetsSettingsTab.h"

#include <UI/Design/Color.h>
#include <UI/Design/Motion.h>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace UI {

namespace {
// Each button keeps this much room around its card for the hover growth.
constexpr int kCardMargin = 2;
// Above and below the cards, and between them.
constexpr int kTabBarTop = 12;
constexpr int kTabBarBottom = 10;
constexpr int kTabSpacing = 6;

// rawValue names a tab in object names ("tab.general", "page.general") and in rawValue(); title is
// translated in the UI::SettingsView context.
struct TabDescription {
    SettingsTab tab;
    const char* rawValue;
    const char* title;
    const char* symbol;
};

// The entries must stay in the enum's numeric order: describe() indexes this array by the tab's
// value, and tabButton() indexes buttons that were appended in this order.
const TabDescription kTabs[] = {
    {SettingsTab::General, "general", QT_TRANSLATE_NOOP("UI::SettingsView", "General"), "gearshape.fill"},
    {SettingsTab::Shortcuts, "shortcuts", QT_TRANSLATE_NOOP("UI::SettingsView", "Shortcuts"),
     "keyboard.fill"},
    {SettingsTab::Snippets, "snippets", QT_TRANSLATE_NOOP("UI::SettingsView", "Snippets"), "note.text"},
    {SettingsTab::Appearance, "appearance", QT_TRANSLATE_NOOP("UI::SettingsView", "Appearance"),
     "paintbrush.fill"},
    {SettingsTab::Privacy, "privacy", QT_TRANSLATE_NOOP("UI::SettingsView", "Privacy"), "lock.fill"},
    {SettingsTab::Language, "language", QT_TRANSLATE_NOOP("UI::SettingsView", "Language"), "globe"},
};

const TabDescription& describe(SettingsTab tab) {
    return kTabs[static_cast<int>(tab)];
}

// Reuses the widget's opacity effect, or installs a new one in place of any other effect. A
// progress outside 0..1, as a spring can produce, is clamped.
void setOpacity(QWidget* widget, qreal opacity) {
    if (!widget)
        return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::clamp(opacity, 0.0, 1.0));
}
} // namespace

SettingsView::SettingsView(SettingsServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_tabBar(new QWidget(this)),
      m_switch(new QVariantAnimation(this)) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* bar = new QHBoxLayout(m_tabBar);
    bar->setContentsMargins(0, 0, 0, 0);
    // Spacing between buttons subtracts both neighbours' card margins, so the cards stand
    // kTabSpacing apart: a spacing of 6 - 2×2 = 2, plus a margin of 2 on each side, gives 6.
    bar->setSpacing(kTabSpacing - 2 * kCardMargin);
    bar->addStretch(1);
    for (const TabDescription& description : kTabs) {
        auto* button =
            new SettingsTabButton(description.title, QString::fromLatin1(description.symbol), m_tabBar);
        button->setObjectName(QStringLiteral("tab.") + QLatin1String(description.rawValue));
        // Only the button for the starting m_tab is selected.
        button->setSelected(description.tab == m_tab);
        connect(button, &QAbstractButton::clicked, this, [this, tab = description.tab] { selectTab(tab); });
        bar->addWidget(button);
        m_buttons.append(button);
    }
    bar->addStretch(1);

    // As progress goes from 0 to 1, the new page rises from one page height below and the leaving
    // page sinks by the same amount. For example, with a height of 400 and a progress of 0.25, the
    // new page sits 300 below the area's top and the old page 100 below it.
    connect(m_switch, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal progress = value.toReal();
        const QRect area = pageArea();
        if (m_page) {
            m_page->move(area.left(), area.top() + qRound((1.0 - progress) * area.height()));
            setOpacity(m_page, progress);
        }
        if (m_leaving) {
            m_leaving->move(area.left(), area.top() + qRound(progress * area.height()));
            setOpacity(m_leaving, 1.0 - progress);
        }
    });
    connect(m_switch, &QVariantAnimation::finished, this, &SettingsView::finishSwitch);

    // The first page appears in place, without any animation.
    m_page = makePage(m_tab);
    m_page->show();
}

SettingsView::~SettingsView() = default;

const QList<SettingsTab>& SettingsView::tabs() {
    // The same order as kTabs.
    static const QList<SettingsTab> all{SettingsTab::General,  SettingsTab::Shortcuts,
                                        SettingsTab::Snippets, SettingsTab::Appearance,
                                        SettingsTab::Privacy,  SettingsTab::Language};
    return all;
}

QString SettingsView::rawValue(SettingsTab tab) {
    return QString::fromLatin1(describe(tab).rawValue);
}

SettingsTabButton* SettingsView::tabButton(SettingsTab tab) const {
    // QList::value returns nullptr for an index out of range.
    return m_buttons.value(static_cast<int>(tab));
}

bool SettingsView::isSwitching() const {
    return m_switch->state() == QAbstractAnimation::Running;
}

int SettingsView::dividerTop() const {
    // The divider's y is 12 + the card height + 10.
    return kTabBarTop + SettingsTabButton::kCardSize.height() + kTabBarBottom;
}

QRect SettingsView::pageArea() const {
    // The page area starts just below the one-pixel divider; its height is clamped at 0 when the
    // window is shorter than the tab bar.
    const int top = dividerTop() + 1;
    return QRect(0, top, width(), std::max(0, height() - top));
}

void SettingsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bar is placed kCardMargin above kTabBarTop, so the cards themselves begin at kTabBarTop.
    m_tabBar->setGeometry(0, kTabBarTop - kCardMargin, width(), m_tabBar->sizeHint().height());
    // While a switch runs, the animation owns the page's position, so only its size follows the
    // window. finishSwitch sets the full geometry at the end.
    if (!isSwitching() && m_page)
        m_page->setGeometry(pageArea());
    else if (m_page)
        m_page->resize(pageArea().size());
}

void SettingsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor separator = QS::Color::withOpacity(QS::Color::label(QS::Color::schemeOf(*this)), 0.18);
    painter.fillRect(QRect(0, dividerTop(), width(), 1), QS::Color::withOpacity(separator, 0.45));
}

void SettingsView::selectTab(SettingsTab tab) {
    // Choosing the current tab does nothing and emits nothing.
    if (tab == m_tab)
        return;
    // A switch still running ends where it was going before the next one starts.
    if (isSwitching()) {
        // stop() does not emit finished, so finishSwitch is called directly to dispose of the
        // leaving page.
        m_switch->stop();
        finishSwitch();
    }
    m_tab = tab;
    for (SettingsTab each : tabs())
        tabButton(each)->setSelected(each == tab);

    m_leaving = m_page;
    m_page = makePage(tab);
    const QRect area = pageArea();
    const bool reduceMotion = QS::Motion::reduceMotion();
    // With reduced motion, or while the view is hidden, the swap completes at once and the old
    // page is deleted right away.
    if (reduceMotion || !isVisible()) {
        finishSwitch();
    } else {
        // The leaving page takes no clicks or input while it slides away.
        m_leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_leaving->setEnabled(false);
        // The new page starts one page height below its place, fully transparent and above the
        // leaving page.
        m_page->setGeometry(area.translated(0, area.height()));
        setOpacity(m_page, 0.0);
        m_page->show();
        m_page->raise();
        QS::Motion::runTo(*m_switch, 0.0, 1.0, QS::Motion::spring());
    }
    // Emitted on both paths, before any animation ends.
    emit tabChanged(tab);
}

void SettingsView::finishSwitch() {
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
        m_leaving = nullptr;
    }
    if (m_page) {
        // Once the page is in place, it is drawn without the opacity effect.
        m_page->setGraphicsEffect(nullptr);
        m_page->setGeometry(pageArea());
        m_page->show();
        // In the window's own coordinates: a window manager may have moved the window unseen.
        const QPoint origin = m_page->mapTo(window(), QPoint(0, 0));
        qCDebug(lcSettings, "page %s in place at %d,%d in the window", qPrintable(rawValue(m_tab)),
                origin.x(), origin.y());
    }
}

QWidget* SettingsView::makePage(SettingsTab tab) {
    QWidget* page = nullptr;
    switch (tab) {
    case SettingsTab::General:
        page = new GeneralSettingsTab(m_services, this);
        break;
    case SettingsTab::Shortcuts:
        page = new ShortcutsSettingsTab(m_services, this);
        break;
    case SettingsTab::Snippets:
        page = new SnippetsSettingsTab(m_services, this);
        break;
    case SettingsTab::Appearance:
        page = new AppearanceSettingsTab(m_services, this);
        break;
    case SettingsTab::Privacy:
        page = new PrivacySettingsTab(m_services, this);
        break;
    case SettingsTab::Language:
        // This page receives only the language manager, which is dereferenced here, so
        // services.language must be set before this tab is opened.
        page = new LanguageSettingsTab(*m_services.language, this);
        break;
    }
    page->setObjectName(QStringLiteral("page.") + rawValue(tab));
    page->setGeometry(pageArea());
    return page;
}

} // namespace UI
