#pragma once

#include <Platform/SystemTray.h>

#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

namespace Platform {

class StatusNotifierHosts;
class StatusNotifierItem;

// SystemTray as a StatusNotifierItem of our own where the panel hosts those, else over
// QSystemTrayIcon in an XEmbed tray. A panel that starts after the program (later at login, or
// restarted) gets the icon too: an XEmbed tray when it appears, a host of status notifier items
// when its watcher starts. Only when no tray of either kind has appeared a while after the start
// does standard error say that the desktop has none. Icons are SVG files named after their symbol
// in `iconDirectory`.
class QtSystemTray final : public SystemTray {
public:
    explicit QtSystemTray(QString iconDirectory);
    ~QtSystemTray() override;

    void show(const QString& symbolName, const QString& description) override;
    void setSymbol(const QString& symbolName, const QString& description, bool dimmed) override;
    void setMenuBuilder(std::function<MenuModel()> builder) override;
    void showMessage(const QString& title, const QString& message) override;
    void showMessageBeforeQuitting(const QString& title, const QString& message) override;

private:
    void popUpMenu();
    void rebuildMenu();
    void useStatusNotifierItem();
    // Once the start's grace period is over: says on standard error when no tray shows the icon.
    void reportWhereTheIconIs();

    QString m_iconDirectory;
    // Each symbol's icon (with its themed name, when the theme has one), made once: the same icon
    // again is no new picture to draw and send (any program on the bus may toggle the pause
    // thousands of times).
    QHash<QString, QIcon> m_icons;
    QMenu m_menu; // declared first: the icon refers to it and goes before it
    QSystemTrayIcon m_icon;
    std::function<MenuModel()> m_builder;
    std::unique_ptr<StatusNotifierHosts> m_hosts;
    std::unique_ptr<StatusNotifierItem> m_item;
    // Whether m_icon docks in an XEmbed tray (Qt's choice for the process), once known.
    std::optional<bool> m_iconDocksInXEmbed;
    // A panel's watcher took the item.
    bool m_itemShown = false;
    // Why the last watcher refused the item, if it did.
    QString m_refusal;
    bool m_graceOver = false;
    bool m_saidNoTray = false;
};

} // namespace Platform
