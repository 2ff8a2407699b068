#include "QtSystemTray.h"

#include "StatusIcon.h"
#include "StatusNotifierItem.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QIcon>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QTimer>

#include <chrono>
#include <cstdio>

Q_LOGGING_CATEGORY(lcTray, "quillstack.tray", QtInfoMsg)

namespace Platform {

namespace {
// How long after the start a panel may take to appear (one started with the session, beside the
// program) before standard error says that there is no tray.
constexpr auto trayGracePeriod = std::chrono::seconds(10);

// The watcher's reason for refusing, as it may be shown on a terminal: whatever program owns the
// watcher's name wrote it, so it is cut short and kept to printable characters.
QString printableReason(const QString& reason) {
    constexpr qsizetype longest = 200;
    QString printable;
    for (const QChar c : reason.left(longest))
        printable += c.isPrint() ? c : QChar(u'?');
    return reason.size() > longest ? printable + QStringLiteral("…") : printable;
}

// The desktop's notification of `message`.
QDBusMessage notification(const QString& title, const QString& message) {
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("quillstack")},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    notify.setArguments({QStringLiteral("Quillstack"), 0u, QStringLiteral("quillstack"), title, message,
                         QStringList(), hints, -1});
    return notify;
}

// How long the notification said as the program ends may take to reach the desktop.
constexpr int kLastNotificationTimeoutMs = 2000;
} // namespace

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
    // A panel that hosts StatusNotifierItems gets our own item, whose menu it opens on either
    // click; otherwise QSystemTrayIcon docks in an XEmbed tray, now or when one appears. Asked
    // again whenever a panel's watcher starts or a host registers with it.
    m_hosts = std::make_unique<StatusNotifierHosts>(QDBusConnection::sessionBus());
    QObject::connect(m_hosts.get(), &StatusNotifierHosts::answered, &m_menu, [this](bool hosted) {
        // Qt chose, when the icon was made just before, how QSystemTrayIcon shows for the whole
        // process: as an item of its own where a host was registered, else in an XEmbed tray.
        if (!m_iconDocksInXEmbed)
            m_iconDocksInXEmbed = !hosted;
        if (hosted)
            useStatusNotifierItem();
        else if (!m_itemShown && *m_iconDocksInXEmbed)
            m_icon.show();
    });
    m_hosts->ask();
    QTimer::singleShot(trayGracePeriod, &m_menu, [this] {
        m_graceOver = true;
        reportWhereTheIconIs();
    });
}

void QtSystemTray::useStatusNotifierItem() {
    if (m_item)
        return;
    m_item = std::make_unique<StatusNotifierItem>(QDBusConnection::sessionBus(),
                                                  [this] { return m_builder ? m_builder() : MenuModel{}; });
    m_item->setIcon(m_icon.icon());
    m_item->setToolTip(m_icon.toolTip());
    QObject::connect(m_item.get(), &StatusNotifierItem::clicked, &m_menu, [this] { popUpMenu(); });
    QObject::connect(m_item.get(), &StatusNotifierItem::registered, &m_menu, [this] {
        qCDebug(lcTray) << "status icon registered with the panel";
        m_itemShown = true;
        m_refusal.clear();
        // An XEmbed tray of the same panel would show it twice.
        m_icon.hide();
    });
    QObject::connect(m_item.get(), &StatusNotifierItem::refused, &m_menu, [this](const QString& reason) {
        qCDebug(lcTray) << "the panel refused the status icon:" << reason;
        m_itemShown = false;
        m_refusal = printableReason(reason);
        if (m_iconDocksInXEmbed.value_or(false))
            m_icon.show();
        if (m_graceOver)
            reportWhereTheIconIs();
    });
}

void QtSystemTray::reportWhereTheIconIs() {
    if (m_itemShown || (m_iconDocksInXEmbed.value_or(false) && QSystemTrayIcon::isSystemTrayAvailable())) {
        qCDebug(lcTray) << "status icon in the system tray";
        return;
    }
    if (m_saidNoTray)
        return;
    m_saidNoTray = true;
    const QString text =
        m_refusal.isEmpty()
            ? QCoreApplication::translate("Platform::QtSystemTray",
                                          "Quillstack: this desktop has no system tray; the status icon will "
                                          "appear when one becomes available.")
            : QCoreApplication::translate("Platform::QtSystemTray",
                                          "Quillstack: the panel refused the status icon (%1); the icon will "
                                          "appear when a system tray takes it.")
                  .arg(m_refusal);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void QtSystemTray::setSymbol(const QString& symbolName, const QString& description, bool dimmed) {
    // The one-colour form is offered only when the icon theme has it (it is installed with the
    // program); otherwise a host would be sent looking for a name it cannot find.
    const QString symbolicName = symbolName + QStringLiteral("-symbolic");
    const QString themeName = QIcon::hasThemeIcon(symbolicName) ? symbolicName : QString();
    const QString key = symbolName + u' ' + themeName + (dimmed ? QStringLiteral(" dimmed") : QString());
    auto icon = m_icons.constFind(key);
    if (icon == m_icons.constEnd()) {
        icon = m_icons.insert(key,
                              statusIcon(QDir(m_iconDirectory).filePath(symbolName + QStringLiteral(".svg")),
                                         themeName, dimmed));
    }
    m_icon.setIcon(*icon);
    m_icon.setToolTip(description);
    if (m_item) {
        m_item->setIcon(*icon);
        m_item->setToolTip(description);
    }
}

void QtSystemTray::setMenuBuilder(std::function<MenuModel()> builder) {
    m_builder = std::move(builder);
    rebuildMenu();
}

void QtSystemTray::showMessageBeforeQuitting(const QString& title, const QString& message) {
    QDBusConnection::sessionBus().call(notification(title, message), QDBus::Block,
                                       kLastNotificationTimeoutMs);
}

void QtSystemTray::showMessage(const QString& title, const QString& message) {
    // The desktop's notification service shows it whether or not there is a tray; without one, the
    // tray icon's own balloon.
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(notification(title, message)), &m_menu);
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
