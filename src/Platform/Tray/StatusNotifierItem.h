#pragma once

#include <Platform/SystemTray.h>

#include <QDBusConnection>
#include <QIcon>
#include <QObject>

#include <functional>
#include <memory>

namespace Platform {

// The status icon as a StatusNotifierItem on the session bus, for panels that host such items
// (XFCE's panel, for one). Its menu is exported over DBusMenu and the item says it is only a menu,
// so the panel opens that one menu, drawn in the panel's own look, on a left and a right click
// alike. (QSystemTrayIcon's own item cannot say so: a left click there reached us as an activation
// while a right click opened the panel's drawing of the menu.)
class StatusNotifierItem final : public QObject {
    Q_OBJECT
public:
    // Registers the item with the watcher (again whenever the watcher restarts), and says how each
    // registration went. `menu` gives the entries each time the panel is about to open the menu.
    StatusNotifierItem(QDBusConnection bus, std::function<MenuModel()> menu, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& toolTip);

signals:
    // A panel that ignores "only a menu" asked the item to act on a click (Activate, ContextMenu).
    void clicked();
    // The watcher took the item: its panel shows it.
    void registered();
    // The watcher refused the item, or could not be reached; `reason` is its error.
    void refused(const QString& reason);

private:
    class ItemObject;
    class MenuObject;
    // `attempt`: how many times the watcher has been asked, this one included.
    void registerWithWatcher(int attempt = 1);

    QDBusConnection m_bus;
    QString m_service;
    std::unique_ptr<ItemObject> m_item;
    std::unique_ptr<MenuObject> m_menu;
};

// Follows whether a panel hosts status notifier items, without ever waiting for the answer: asked
// by ask(), and again by itself whenever a watcher starts (a panel started after the program, or
// restarted) or a host registers with the watcher.
class StatusNotifierHosts final : public QObject {
    Q_OBJECT
public:
    explicit StatusNotifierHosts(QDBusConnection bus, QObject* parent = nullptr);

public slots:
    void ask();

signals:
    // Each answer: whether a host is registered with the watcher.
    void answered(bool hosted);

private:
    void askWatcher(int attempt);

    QDBusConnection m_bus;
};

} // namespace Platform
