// The status icon under a StatusNotifierItem host, on the test session's X server and a session bus
// of the test's own: what the host is handed (no menu of ours to draw in its toolkit, the drawn
// icon at tray sizes, the themed one-colour name when the theme has it) and the one menu that both
// clicks open.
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

namespace {

const QString kIcons = QStringLiteral(QS_TEST_SOURCE_DIR "/resources/icons");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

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

    // A click as the host passes it on: Activate for the left button, ContextMenu for the right.
    bool call(const char* method) const {
        QDBusMessage click =
            QDBusMessage::createMethodCall(m_service, m_path, kItemInterface, QLatin1String(method));
        click.setArguments({200, 200});
        return QDBusConnection::sessionBus().call(click, QDBus::BlockWithGui, 5000).type() ==
               QDBusMessage::ReplyMessage;
    }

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
            model.push_back({QStringLiteral("Show History"), {}, [] {
                             }});
            model.push_back(Platform::MenuEntry::separator());
            model.push_back({QStringLiteral("Quit Quillstack"), QStringLiteral("Ctrl+Q"), [] {
                             }});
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
    std::unique_ptr<HostView> item;
};

TEST_F(StatusNotifierTray, LeftAndRightClickOpenTheSameMenuDrawnByUs) {
    // No exported menu for the host to draw in its own toolkit: it asks the item instead.
    EXPECT_EQ(item->property(QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
              QStringLiteral("/NO_DBUSMENU"));
    EXPECT_FALSE(item->property(QStringLiteral("ItemIsMenu")).toBool());

    QMenu* shown[2] = {};
    int index = 0;
    for (const char* click : {"Activate", "ContextMenu"}) {
        SCOPED_TRACE(click);
        const int openingsBefore = openings;
        ASSERT_TRUE(item->call(click));
        ASSERT_TRUE(QTest::qWaitFor([] { return openMenu() != nullptr; }, 5000)) << "no menu opened";
        QMenu* menu = openMenu();
        EXPECT_EQ(titles(*menu), (QStringList{"Show History", "-", "Quit Quillstack"}));
        EXPECT_EQ(openings, openingsBefore + 1) << "rebuilt at the opening";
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
