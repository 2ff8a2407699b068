// The status icon under a StatusNotifierItem host, on the test session's X server and a session bus
// of the test's own: what the host is handed (an item that is only a menu, that menu over DBusMenu
// rebuilt at each opening, the drawn icon at tray sizes, the themed one-colour name when the theme
// has it), and the one menu of ours for a host that asks the item to act on a click instead.
#include "StatusNotifierWatcher.h"

#include <Platform/Tray/QtSystemTray.h>
#include <Platform/Tray/StatusIcon.h>
#include <PrivateSessionBus.h>

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace {

const QString kIcons = QStringLiteral(QS_TEST_SOURCE_DIR "/resources/icons");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// The private bus and its watcher are set up before anything in the process reaches D-Bus: Qt
// decides once per process, at the first tray icon, whether a host is there.
class HostedSession : public ::testing::Environment {
public:
    void SetUp() override {
        bus = std::make_unique<PrivateSessionBus>();
        ASSERT_TRUE(bus->isRunning());
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
        watcherThread = std::make_unique<QThread>();
        watcherThread->start();
        watcher = std::make_unique<StatusNotifierWatcher>(
            QDBusConnection::connectToBus(bus->address(), QStringLiteral("watcher")));
        watcher->moveToThread(watcherThread.get());
        ASSERT_TRUE(watcher->isRegistered());
    }
    void TearDown() override {
        watcherThread->quit();
        watcherThread->wait();
        watcherThread.reset();
        watcher.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
        bus.reset();
    }

    static inline std::unique_ptr<PrivateSessionBus> bus;
    static inline std::unique_ptr<QThread> watcherThread;
    static inline std::unique_ptr<StatusNotifierWatcher> watcher;
};
const auto* const kSession = ::testing::AddGlobalTestEnvironment(new HostedSession);

// One status notifier item as the host sees it.
class HostView {
public:
    explicit HostView(const QString& address)
        : m_service(address.section(u'/', 0, 0)), m_path(u'/' + address.section(u'/', 1)) {}

    QVariant property(const QString& name) const {
        QDBusMessage get = QDBusMessage::createMethodCall(
            m_service, m_path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments({kItemInterface, name});
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::BlockWithGui, 5000);
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // The pictures of IconPixmap by size, as the host decodes them (ARGB32 in network order).
    std::map<int, QImage> iconPixmaps() const {
        std::map<int, QImage> images;
        const QDBusArgument argument = property(QStringLiteral("IconPixmap")).value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            int width = 0;
            int height = 0;
            QByteArray bytes;
            argument.beginStructure();
            argument >> width >> height >> bytes;
            argument.endStructure();
            QImage image(width, height, QImage::Format_ARGB32);
            if (bytes.size() != qsizetype(width) * height * 4)
                continue;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const auto* p =
                        reinterpret_cast<const uchar*>(bytes.constData()) + (qsizetype(y) * width + x) * 4;
                    image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
                }
            if (width == height)
                images[width] = image;
        }
        argument.endArray();
        return images;
    }

    // A call on the item (`interface` of `path`) as the host makes it; the reply's arguments, or
    // nothing when it failed.
    std::optional<QList<QVariant>> call(const QString& path, const QString& interface, const char* method,
                                        const QList<QVariant>& arguments) const {
        QDBusMessage message =
            QDBusMessage::createMethodCall(m_service, path, interface, QLatin1String(method));
        message.setArguments(arguments);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::BlockWithGui, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply.arguments();
    }

    // The menu's entries as a host reads them from GetLayout: "label|shortcut" or "-".
    QStringList menuEntries() const {
        const auto reply = call(menuPath(), kMenuInterface, "GetLayout", {0, -1, QStringList()});
        if (!reply || reply->size() != 2)
            return {QStringLiteral("(no layout)")};
        QStringList entries;
        const QDBusArgument layout = reply->at(1).value<QDBusArgument>();
        int id = 0;
        QVariantMap properties;
        layout.beginStructure();
        layout >> id >> properties;
        layout.beginArray();
        while (!layout.atEnd()) {
            QDBusVariant child;
            layout >> child;
            const QDBusArgument item = child.variant().value<QDBusArgument>();
            QVariantMap itemProperties;
            item.beginStructure();
            item >> id >> itemProperties;
            item.endStructure();
            if (itemProperties.value(QStringLiteral("type")).toString() == QLatin1String("separator")) {
                entries << QStringLiteral("-");
                continue;
            }
            QStringList keys;
            const QDBusArgument shortcut =
                itemProperties.value(QStringLiteral("shortcut")).value<QDBusArgument>();
            if (shortcut.currentType() == QDBusArgument::ArrayType) {
                shortcut.beginArray();
                while (!shortcut.atEnd()) {
                    QStringList press;
                    shortcut >> press;
                    keys << press.join(u'+');
                }
                shortcut.endArray();
            }
            entries << itemProperties.value(QStringLiteral("label")).toString() + u'|' + keys.join(u' ');
        }
        layout.endArray();
        layout.endStructure();
        return entries;
    }

    QString menuPath() const { return property(QStringLiteral("Menu")).value<QDBusObjectPath>().path(); }

private:
    QString m_service;
    QString m_path;
};

QMenu* openMenu() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
            return menu;
    return nullptr;
}

QStringList titles(const QMenu& menu) {
    QStringList entries;
    for (const QAction* action : menu.actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

class StatusNotifierTray : public ::testing::Test {
protected:
    void SetUp() override {
        tray.setMenuBuilder([this] {
            ++openings;
            Platform::MenuModel model;
            const auto record = [this](const char* name) {
                return [this, name] {
                    ran << QLatin1String(name);
                };
            };
            model.push_back(
                {openings % 2 ? QStringLiteral("Pause Monitoring") : QStringLiteral("Resume Monitoring"),
                 {},
                 record("pause")});
            model.push_back(Platform::MenuEntry::separator());
            model.push_back({QStringLiteral("Settings…"), QStringLiteral("Ctrl+,"), record("settings")});
            model.push_back({QStringLiteral("Quit_Quillstack"), QStringLiteral("Ctrl+Q"), record("quit")});
            return model;
        });
        const qsizetype before = HostedSession::watcher->items().size();
        tray.show(QStringLiteral("quillstack-status"), QStringLiteral("Quillstack"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return HostedSession::watcher->items().size() > before; }, 5000))
            << "the icon did not register with the host";
        item = std::make_unique<HostView>(HostedSession::watcher->items().constLast());
    }

    Platform::QtSystemTray tray{kIcons};
    int openings = 0;
    QStringList ran;
    std::unique_ptr<HostView> item;
};

// The item is only a menu: the host opens it on either click and draws it itself.
TEST_F(StatusNotifierTray, HostOpensTheOneExportedMenuRebuiltAtEachOpening) {
    EXPECT_TRUE(item->property(QStringLiteral("ItemIsMenu")).toBool());
    ASSERT_EQ(item->menuPath().toStdString(), "/MenuBar");

    const int before = openings;
    const auto aboutToShow = item->call(item->menuPath(), kMenuInterface, "AboutToShow", {0});
    ASSERT_TRUE(aboutToShow);
    EXPECT_TRUE(aboutToShow->value(0).toBool()) << "the host is told to read the rebuilt layout";
    EXPECT_EQ(openings, before + 1);
    const QStringList entries = item->menuEntries();
    // An underscore would mark a mnemonic: it is doubled.
    EXPECT_EQ(entries.join(u'\n').toStdString(),
              QStringList({entries.value(0), "-", "Settings…|Control+comma", "Quit__Quillstack|Control+q"})
                  .join(u'\n')
                  .toStdString());
    const QString first = entries.value(0);
    ASSERT_TRUE(item->call(item->menuPath(), kMenuInterface, "AboutToShow", {0}));
    EXPECT_NE(item->menuEntries().value(0).toStdString(), first.toStdString()) << "titles follow the state";

    // Choosing an entry runs its action once the host's menu has closed.
    ASSERT_TRUE(item->call(item->menuPath(), kMenuInterface, "Event",
                           {3, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 2000));
    EXPECT_EQ(ran, QStringList{"settings"});
    ASSERT_TRUE(item->call(item->menuPath(), kMenuInterface, "Event",
                           {2, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}));
    // That nothing runs within a while is what is checked.
    QTest::qWait(50);
    EXPECT_EQ(ran, QStringList{"settings"}) << "a separator does nothing";
}

// A host that asks the item to act on a click anyway gets our one menu for both buttons.
TEST_F(StatusNotifierTray, ActivateAndContextMenuOpenTheSameMenuOfOurs) {
    QMenu* shown[2] = {};
    int index = 0;
    for (const char* click : {"Activate", "ContextMenu"}) {
        SCOPED_TRACE(click);
        ASSERT_TRUE(item->call(QStringLiteral("/StatusNotifierItem"), kItemInterface, click, {200, 200}));
        ASSERT_TRUE(QTest::qWaitFor([] { return openMenu() != nullptr; }, 5000)) << "no menu opened";
        QMenu* menu = openMenu();
        EXPECT_EQ(titles(*menu).size(), 4);
        shown[index++] = menu;
        menu->hide();
    }
    EXPECT_EQ(shown[0], shown[1]);
}

TEST_F(StatusNotifierTray, HostGetsTheDrawnIconAtTraySizesAndTheThemedNameOnlyWhenInstalled) {
    const auto expectDrawn = [&](const char* symbol, bool dimmed) {
        const std::map<int, QImage> pixmaps = item->iconPixmaps();
        for (const int size : {16, 22, 24}) {
            SCOPED_TRACE(size);
            ASSERT_TRUE(pixmaps.count(size));
            const QImage expected =
                Platform::statusIcon(QDir(kIcons).filePath(QLatin1String(symbol) + ".svg"), {}, dimmed)
                    .pixmap(size, size)
                    .toImage()
                    .convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(pixmaps.at(size), expected);
        }
    };
    EXPECT_EQ(item->property(QStringLiteral("IconName")).toString(), QString()) << "not in the icon theme";
    expectDrawn("quillstack-status", false);

    tray.setSymbol(QStringLiteral("quillstack-status-paused"), QStringLiteral("Quillstack"), true);
    expectDrawn("quillstack-status-paused", true);

    // Installed into the theme, as `cmake --install` puts them.
    QTemporaryDir share;
    const QString apps = share.filePath(QStringLiteral("hicolor/symbolic/apps"));
    ASSERT_TRUE(QDir().mkpath(apps));
    for (const char* name : {"quillstack-status-symbolic.svg", "quillstack-status-paused-symbolic.svg"})
        ASSERT_TRUE(QFile::copy(QDir(kIcons).filePath(QLatin1String(name)),
                                QDir(apps).filePath(QLatin1String(name))));
    QIcon::setThemeSearchPaths({share.path(), QStringLiteral("/usr/share/icons")});
    tray.setSymbol(QStringLiteral("quillstack-status-paused"), QStringLiteral("Quillstack"), true);
    EXPECT_EQ(item->property(QStringLiteral("IconName")).toString(),
              QStringLiteral("quillstack-status-paused-symbolic"));
    expectDrawn("quillstack-status-paused", true);
    tray.setSymbol(QStringLiteral("quillstack-status"), QStringLiteral("Quillstack"), false);
    EXPECT_EQ(item->property(QStringLiteral("IconName")).toString(),
              QStringLiteral("quillstack-status-symbolic"));
}

} // namespace
