#include "QtSystemTray.h"

#include "StatusIcon.h"
#include "StatusNotifierItem.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QIcon>
#include <QKeySequence>

#include <cstdio>

namespace Platform {

QtSystemTray::QtSystemTray(QString iconDirectory) : m_iconDirectory(std::move(iconDirectory)) {
    QObject::connect(&m_menu, &QMenu::aboutToShow, &m_menu, [this] { rebuildMenu(); });
    // In an XEmbed tray a left and a right click open our one menu. It is not made the icon's
    // context menu, which Qt would export to a StatusNotifierItem host for a right click only.
    QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_menu,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                             popUpMenu();
                     });
}

QtSystemTray::~QtSystemTray() = default;

void QtSystemTray::show(const QString& symbolName, const QString& description) {
    setSymbol(symbolName, description, false);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fprintf(stderr, "Quillstack: this desktop has no system tray; the status icon will appear "
                             "when one becomes available.\n");
    // A panel that hosts StatusNotifierItems gets our own item, whose menu it opens on either
    // click; otherwise QSystemTrayIcon docks in an XEmbed tray.
    StatusNotifierItem::askForHost(QDBusConnection::sessionBus(), &m_menu, [this](bool hosted) {
        if (!hosted) {
            m_icon.show();
            return;
        }
        m_item = std::make_unique<StatusNotifierItem>(
            QDBusConnection::sessionBus(), [this] { return m_builder ? m_builder() : MenuModel{}; });
        m_item->setIcon(m_icon.icon());
        m_item->setToolTip(m_icon.toolTip());
        QObject::connect(m_item.get(), &StatusNotifierItem::clicked, &m_menu, [this] { popUpMenu(); });
    });
}

void QtSystemTray::setSymbol(const QString& symbolName, const QString& description, bool dimmed) {
    // The one-colour form is offered only when the icon theme has it (it is installed with the
    // program); otherwise a host would be sent looking for a name it cannot find.
    const QString symbolicName = symbolName + QStringLiteral("-symbolic");
    const QIcon icon = statusIcon(QDir(m_iconDirectory).filePath(symbolName + QStringLiteral(".svg")),
                                  QIcon::hasThemeIcon(symbolicName) ? symbolicName : QString(), dimmed);
    m_icon.setIcon(icon);
    m_icon.setToolTip(description);
    if (m_item) {
        m_item->setIcon(icon);
        m_item->setToolTip(description);
    }
}

void QtSystemTray::setMenuBuilder(std::function<MenuModel()> builder) {
    m_builder = std::move(builder);
    rebuildMenu();
}

void QtSystemTray::showMessage(const QString& title, const QString& message) {
    // The desktop's notification service shows it whether or not there is a tray; without one, the
    // tray icon's own balloon.
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("quillstack")},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    notify.setArguments({QStringLiteral("Quillstack"), 0u, QStringLiteral("quillstack"), title, message,
                         QStringList(), hints, -1});
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), &m_menu);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_menu, [this, watcher, title, message] {
        watcher->deleteLater();
        if (watcher->isError())
            m_icon.showMessage(title, message, QSystemTrayIcon::Warning);
    });
}

void QtSystemTray::popUpMenu() {
    if (!m_menu.isVisible())
        m_menu.popup(QCursor::pos());
}

void QtSystemTray::rebuildMenu() {
    m_menu.clear();
    if (!m_builder)
        return;
    for (MenuEntry& entry : m_builder()) {
        if (entry.isSeparator()) {
            m_menu.addSeparator();
            continue;
        }
        QAction* action = m_menu.addAction(entry.title);
        if (!entry.shortcut.isEmpty())
            action->setShortcut(QKeySequence(entry.shortcut, QKeySequence::PortableText));
        // Queued, so the action runs after the menu has closed (a modal alert may follow).
        QObject::connect(action, &QAction::triggered, &m_menu, std::move(entry.action), Qt::QueuedConnection);
    }
}

} // namespace Platform
