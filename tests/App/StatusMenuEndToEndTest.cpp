// The real quillstack binary docked in real panels along the bottom of the test session's screen
// (trayer, an XEmbed tray, and XFCE's panel, a StatusNotifierItem host), clicked with xdotool as a
// user would: the icon stands out on a dark and on a light panel, a left and a right click open the
// same menu, and pausing from that menu turns the icon into its paused form, still legible. A panel
// started after the program gets the icon as well, once; a panel whose watcher refuses the item
// leaves it to the XEmbed tray; and while a tray shows the icon, nothing says there is none.
#include "RunningQuillstack.h"
#include "StatusNotifierWatcher.h"

#include <ColourContrast.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using ColourContrast::chroma;
using ColourContrast::luminance;

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Visible windows found by xdotool with `criteria`, with their geometry.
QList<QRect> visibleWindows(const QStringList& criteria) {
    QList<QRect> windows;
    const QStringList ids = run(QStringLiteral("xdotool"), QStringList{"search", "--onlyvisible"} + criteria)
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        int x = 0, y = 0, width = 0, height = 0;
        for (const QString& line :
             run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id}).split(u'\n')) {
            const QString value = line.section(u'=', 1);
            if (line.startsWith(QLatin1String("X=")))
                x = value.toInt();
            else if (line.startsWith(QLatin1String("Y=")))
                y = value.toInt();
            else if (line.startsWith(QLatin1String("WIDTH=")))
                width = value.toInt();
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                height = value.toInt();
        }
        if (width > 0 && height > 0)
            windows << QRect(x, y, width, height);
    }
    return windows;
}

QImage grab(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The part of `panel` drawn in colours plainly apart from the panel's own (read at its far end), so
// that a faint highlight of the panel's button around the icon does not count.
QRect iconArea(const QImage& panel) {
    const QRgb background = panel.pixel(panel.width() - 2, panel.height() / 2);
    QRect area;
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x)
            if (ColourContrast::ratio(panel.pixel(x, y), background) > 1.2)
                area |= QRect(x, y, 1, 1);
    return area;
}

// The lowest contrast against the panel along the middle third of each side of the icon: the
// edge of its badge, clear of the rounded corners.
double edgeContrast(const QImage& icon, QRgb panelColor) {
    double lowest = 21.0;
    const auto take = [&](int x, int y) {
        lowest = std::min(lowest, ColourContrast::ratio(icon.pixel(x, y), panelColor));
    };
    for (int i = icon.width() / 3; i < icon.width() * 2 / 3; ++i) {
        take(i, 0);
        take(i, icon.height() - 1);
    }
    for (int i = icon.height() / 3; i < icon.height() * 2 / 3; ++i) {
        take(0, i);
        take(icon.width() - 1, i);
    }
    return lowest;
}

// The contrast between the icon's dark and light tenths: its glyph against the badge.
double glyphContrast(const QImage& icon) {
    std::vector<QRgb> pixels;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            pixels.push_back(icon.pixel(x, y));
    std::sort(pixels.begin(), pixels.end(), [](QRgb a, QRgb b) { return luminance(a) < luminance(b); });
    return ColourContrast::ratio(pixels[pixels.size() / 10], pixels[pixels.size() * 9 / 10]);
}

// The panels the icon docks in: trayer, an XEmbed tray, and XFCE's panel, which hosts
// StatusNotifierItems (and draws their menus itself).
enum class Host { Trayer, Xfce };

// The contrast against the panel of the icon's tenth that stands out most: a one-colour glyph.
double glyphOnPanel(const QImage& icon, QRgb panelColor) {
    std::vector<double> ratios;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            ratios.push_back(ColourContrast::ratio(icon.pixel(x, y), panelColor));
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() * 9 / 10];
}

struct PanelCase {
    const char* name;
    Host host;
    QRgb color;
    bool dark;
    // The icon's one-colour forms installed in the icon theme, as `cmake --install` puts them: a
    // panel that looks the icon up by name draws it in its own colours.
    bool themed = false;
    // The panel starts after the program, as one started with the session may.
    bool late = false;
};

// XFCE's panel configuration: one panel of 28 px along the bottom, in `color`, holding only the
// notification area.
QByteArray xfcePanelChannel(QRgb color, bool dark) {
    const auto channel = [](int value) {
        return QByteArray::number(value / 255.0, 'f', 4);
    };
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value=")" +
           QByteArray(dark ? "true" : "false") + R"("/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value=")" +
           channel(qRed(color)) + R"("/><value type="double" value=")" + channel(qGreen(color)) +
           R"("/><value type="double" value=")" + channel(qBlue(color)) +
           R"("/><value type="double" value="1"/>
      </property>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";
}

class StatusMenuEndToEnd : public ::testing::TestWithParam<PanelCase> {
protected:
    void TearDown() override {
        // The panel goes first, while the bus it shares with the program is still there.
        for (auto process = m_panel.rbegin(); process != m_panel.rend(); ++process) {
            (*process)->terminate();
            if (!(*process)->waitForFinished(5000))
                (*process)->kill();
            (*process)->waitForFinished(2000);
        }
    }

    QProcess& startPanelProcess(const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& environment) {
        m_panel.push_back(std::make_unique<QProcess>());
        QProcess& process = *m_panel.back();
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        return process;
    }

    // `true` when a D-Bus call on the program's bus answers with something containing `expected`.
    bool busAnswers(const QStringList& call, const QString& expected) const {
        return run(QStringLiteral("gdbus"),
                   QStringList{"call", "--address", m_quillstack.bus().address()} + call)
            .contains(expected);
    }

    // A panel along the bottom of the screen holding the system tray; null when it did not come up.
    QRect startPanel(const PanelCase& panelCase) {
        if (panelCase.host == Host::Trayer) {
            const QString tint =
                QStringLiteral("0x%1").arg(panelCase.color & 0xffffff, 6, 16, QLatin1Char('0'));
            startPanelProcess(QStringLiteral("trayer"), {"--edge",
                                                         "bottom",
                                                         "--align",
                                                         "left",
                                                         "--widthtype",
                                                         "pixel",
                                                         "--width",
                                                         "300",
                                                         "--height",
                                                         "28",
                                                         "--transparent",
                                                         "true",
                                                         "--alpha",
                                                         "0",
                                                         "--tint",
                                                         tint,
                                                         "--SetDockType",
                                                         "true",
                                                         "--SetPartialStrut",
                                                         "true"},
                              QProcessEnvironment::systemEnvironment());
            return panelWindow(QStringLiteral("trayer"));
        }
        // XFCE's panel reads its configuration through xfconfd, on the bus it shares with the
        // program, from a configuration folder of the test's own.
        const QString channels = m_xfceConfig.filePath(QStringLiteral("xfce4/xfconf/xfce-perchannel-xml"));
        QDir().mkpath(channels);
        QFile channel(channels + QStringLiteral("/xfce4-panel.xml"));
        if (!channel.open(QIODevice::WriteOnly) ||
            channel.write(xfcePanelChannel(panelCase.color, panelCase.dark)) < 0)
            return {};
        channel.close();
        QProcessEnvironment environment = m_quillstack.bus().environment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_xfceConfig.path());
        if (panelCase.themed)
            environment.insert(QStringLiteral("XDG_DATA_DIRS"), themedDataDirs());
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        const QStringList xfconfd = QDir(QStringLiteral("/usr/lib")).entryList({"*-linux-gnu*"}, QDir::Dirs);
        for (const QString& triplet : xfconfd) {
            const QString program = QStringLiteral("/usr/lib/%1/xfce4/xfconf/xfconfd").arg(triplet);
            if (QFileInfo(program).isExecutable()) {
                startPanelProcess(program, {}, environment);
                break;
            }
        }
        const QStringList hasOwner{"--dest",         "org.freedesktop.DBus",
                                   "--object-path",  "/org/freedesktop/DBus",
                                   "--method",       "org.freedesktop.DBus.NameHasOwner",
                                   "org.xfce.Xfconf"};
        if (!QTest::qWaitFor([&] { return busAnswers(hasOwner, QStringLiteral("true")); }, 10000))
            return {};
        startPanelProcess(QStringLiteral("xfce4-panel"), {}, environment);
        const QStringList hosted{"--dest",
                                 "org.kde.StatusNotifierWatcher",
                                 "--object-path",
                                 "/StatusNotifierWatcher",
                                 "--method",
                                 "org.freedesktop.DBus.Properties.Get",
                                 "org.kde.StatusNotifierWatcher",
                                 "IsStatusNotifierHostRegistered"};
        if (!QTest::qWaitFor([&] { return busAnswers(hosted, QStringLiteral("true")); }, 15000))
            return {};
        return panelWindow(QStringLiteral("xfce4-panel"));
    }

    // Data folders with the icon's one-colour forms in the hicolor theme, before the system's.
    QString themedDataDirs() {
        const QString apps = m_themedShare.filePath(QStringLiteral("icons/hicolor/symbolic/apps"));
        QDir().mkpath(apps);
        for (const char* icon : {"quillstack-status-symbolic.svg", "quillstack-status-paused-symbolic.svg"})
            QFile::copy(QStringLiteral(QS_TEST_SOURCE_DIR "/resources/icons/") + QLatin1String(icon),
                        apps + u'/' + QLatin1String(icon));
        return m_themedShare.path() + QStringLiteral(":/usr/local/share:/usr/share");
    }

    static QRect panelWindow(const QString& windowClass) {
        QRect panel;
        const bool shown = QTest::qWaitFor(
            [&] {
                for (const QRect& window : visibleWindows({"--class", windowClass}))
                    if (window.height() == 28 && window.width() > 100)
                        panel = window;
                return !panel.isNull();
            },
            10000);
        return shown ? panel : QRect();
    }

    // The menu that opens above the panel: the part of `area` that changed since `before`, once it
    // has stopped changing.
    static QRect openedMenu(const QRect& area, const QImage& before) {
        QRect menu;
        QImage last;
        const bool opened = QTest::qWaitFor(
            [&] {
                const QImage now = grab(area);
                QRect changed;
                for (int y = 0; y < now.height(); ++y)
                    for (int x = 0; x < now.width(); ++x)
                        if (now.pixel(x, y) != before.pixel(x, y))
                            changed |= QRect(x, y, 1, 1);
                const bool settled = !changed.isEmpty() && now == last;
                last = now;
                menu = changed.translated(area.topLeft());
                return settled;
            },
            5000);
        return opened ? menu : QRect();
    }

    static bool menuCloses(const QRect& area, const QImage& before) {
        return QTest::qWaitFor([&] { return grab(area) == before; }, 5000);
    }

    static void save(const QImage& image, const QString& name) {
        const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
        QDir().mkpath(directory);
        image.save(directory + u'/' + name + QStringLiteral(".png"));
    }

    RunningQuillstack m_quillstack;
    QTemporaryDir m_xfceConfig;
    QTemporaryDir m_themedShare;
    std::vector<std::unique_ptr<QProcess>> m_panel;
};

TEST_P(StatusMenuEndToEnd, IconStandsOutAndBothClicksOpenTheOneMenu) {
    const PanelCase& panelCase = GetParam();
    const QString name = QLatin1String(panelCase.name);
    QRect panel;
    if (!panelCase.late) {
        panel = startPanel(panelCase);
        ASSERT_FALSE(panel.isNull()) << "the panel did not come up";
    }

    if (panelCase.themed)
        m_quillstack.setEnvironment(QStringLiteral("XDG_DATA_DIRS"), themedDataDirs());
    ASSERT_TRUE(m_quillstack.start(QStringLiteral(R"({"hasCompletedOnboarding": true, "appearance": "%1"})")
                                       .arg(panelCase.dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                       .toUtf8()))
        << qPrintable(m_quillstack.log());
    if (panelCase.late) {
        panel = startPanel(panelCase);
        ASSERT_FALSE(panel.isNull()) << "the panel did not come up";
    }
    // XFCE's panel shows our own item, registered with its watcher (when it starts after the
    // program, too).
    if (panelCase.host == Host::Xfce) {
        const QStringList registered{"--dest",
                                     "org.kde.StatusNotifierWatcher",
                                     "--object-path",
                                     "/StatusNotifierWatcher",
                                     "--method",
                                     "org.freedesktop.DBus.Properties.Get",
                                     "org.kde.StatusNotifierWatcher",
                                     "RegisteredStatusNotifierItems"};
        const QString item =
            QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(m_quillstack.process().processId());
        EXPECT_TRUE(QTest::qWaitFor([&] { return busAnswers(registered, item); }, 10000))
            << "the item is not registered with the panel\n"
            << qPrintable(m_quillstack.log());
    }

    // The pointer away from the panel, which may highlight what it hovers.
    run(QStringLiteral("xdotool"), {"mousemove", "960", "300"});
    QRect icon;
    // One icon: a panel that hosts both kinds shows our item and not also the XEmbed icon.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            icon = iconArea(grab(panel));
            return !icon.isEmpty() && icon.width() <= panel.height();
        },
        10000))
        << "no icon, or more than one, docked in the tray: " << icon.width() << " px wide\n"
        << qPrintable(m_quillstack.log());
    QTest::qWait(300);
    icon = iconArea(grab(panel)).translated(panel.topLeft());
    const QRgb panelColor = grab(panel).pixel(panel.width() - 2, panel.height() / 2);
    EXPECT_LE(ColourContrast::ratio(panelColor, panelCase.color), 1.05) << "the panel's colour";
    const QRect shot(panel.x(), panel.y(), 96, panel.height());
    const QImage capturing = grab(icon);
    save(grab(shot), QStringLiteral("status-icon-%1-capturing").arg(name));
    const auto expectLegible = [&](const QImage& shown) {
        if (panelCase.themed) {
            EXPECT_GE(glyphOnPanel(shown, panelColor), 3.0);
            return;
        }
        EXPECT_GE(edgeContrast(shown, panelColor), 3.0);
        EXPECT_GE(glyphContrast(shown), 3.0);
    };
    expectLegible(capturing);

    // Left, then right: the same menu, drawn the same, at the same place.
    const QString x = QString::number(icon.center().x());
    const QString y = QString::number(icon.center().y());
    const QRect above(panel.x(), panel.y() - 400, 600, 400);
    const QImage before = grab(above);
    QImage menus[2];
    const char* buttons[2] = {"1", "3"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(buttons[i]);
        run(QStringLiteral("xdotool"), {"mousemove", x, y, "click", QLatin1String(buttons[i])});
        const QRect menu = openedMenu(above, before);
        ASSERT_FALSE(menu.isNull()) << "no menu opened";
        menus[i] = grab(menu);
        save(menus[i], QStringLiteral("status-menu-%1-%2")
                           .arg(name, i == 0 ? QStringLiteral("left") : QStringLiteral("right")));
        run(QStringLiteral("xdotool"), {"key", "Escape"});
        ASSERT_TRUE(menuCloses(above, before));
    }
    EXPECT_GT(menus[0].height(), 100) << "a menu of five entries";
    EXPECT_EQ(menus[0].size(), menus[1].size());
    EXPECT_TRUE(menus[0] == menus[1]) << "the two clicks show menus that look different";

    // Pause Monitoring, the menu's second entry, chosen from the keyboard.
    run(QStringLiteral("xdotool"), {"mousemove", x, y, "click", "1"});
    ASSERT_FALSE(openedMenu(above, before).isNull());
    run(QStringLiteral("xdotool"), {"key", "Down", "Down", "Return"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_quillstack.log().contains(QLatin1String("monitoring paused")); }, 5000))
        << qPrintable(m_quillstack.log());
    run(QStringLiteral("xdotool"), {"mousemove", "960", "300"});
    // Drawn in greys, or, in the panel's own colours, as the paused form.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage now = grab(icon);
            return panelCase.themed ? now != capturing : chroma(now) <= 2;
        },
        5000))
        << "the icon did not turn into its paused form";
    QTest::qWait(300);
    const QImage paused = grab(icon);
    save(grab(shot), QStringLiteral("status-icon-%1-paused").arg(name));
    expectLegible(paused);
    EXPECT_FALSE(paused == capturing);

    // Once the program has given a tray time to appear, it finds the one there and says nothing of
    // a desktop without one.
    if (!panelCase.late) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return m_quillstack.log().contains(QLatin1String("status icon in the system tray")); },
            30000))
            << qPrintable(m_quillstack.log());
        EXPECT_FALSE(m_quillstack.log().contains(QLatin1String("no system tray")))
            << qPrintable(m_quillstack.log());
    }
}

using StatusIconFallbackEndToEnd = StatusMenuEndToEnd;

// The icon in an XEmbed tray (trayer) moves to a panel hosting status notifier items when one comes
// up, and back when the panel, restarted, refuses the item: never left without a tray.
TEST_F(StatusIconFallbackEndToEnd, AnItemThePanelRefusesIsShownInTheXEmbedTrayAgain) {
    const QRect panel = startPanel({"xembed-dark", Host::Trayer, qRgb(0x30, 0x30, 0x30), true});
    ASSERT_FALSE(panel.isNull()) << "the panel did not come up";
    ASSERT_TRUE(m_quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(m_quillstack.log());
    run(QStringLiteral("xdotool"), {"mousemove", "960", "300"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !iconArea(grab(panel)).isEmpty(); }, 10000))
        << "no icon docked in the tray\n"
        << qPrintable(m_quillstack.log());

    QThread watcherThread;
    watcherThread.start();
    const auto startWatcher = [&](const QString& refusal, int notReadyAnswers) {
        auto watcher = std::make_unique<StatusNotifierWatcher>(
            QDBusConnection::connectToBus(m_quillstack.bus().address(), QStringLiteral("watcher")), refusal,
            notReadyAnswers);
        EXPECT_TRUE(watcher->isRegistered());
        watcher->moveToThread(&watcherThread);
        return watcher;
    };
    const auto stopWatcher = [&](std::unique_ptr<StatusNotifierWatcher> watcher) {
        // Destroyed on its own thread's side of the bus: the thread is stopped first.
        watcherThread.quit();
        watcherThread.wait();
        watcher.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    };
    // A host comes up, its watcher answering a moment after taking its name (as if it had no
    // object yet): the item is registered with it, and the XEmbed icon goes.
    auto accepting = startWatcher({}, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !accepting->items().isEmpty(); }, 10000))
        << qPrintable(m_quillstack.log());
    EXPECT_TRUE(QTest::qWaitFor([&] { return iconArea(grab(panel)).isEmpty(); }, 10000))
        << "the XEmbed icon stayed beside the item";
    stopWatcher(std::move(accepting));

    // The panel restarts and refuses the item: the icon is back in the XEmbed tray.
    watcherThread.start();
    auto refusing = startWatcher(QStringLiteral("no room in this panel"), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m_quillstack.log().contains(QLatin1String("the panel refused the status icon")); },
        10000))
        << qPrintable(m_quillstack.log());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !iconArea(grab(panel)).isEmpty(); }, 10000))
        << "the icon did not come back to the XEmbed tray\n"
        << qPrintable(m_quillstack.log());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m_quillstack.log().contains(QLatin1String("status icon in the system tray")); }, 30000))
        << qPrintable(m_quillstack.log());
    EXPECT_FALSE(m_quillstack.log().contains(QLatin1String("will appear when")))
        << qPrintable(m_quillstack.log());
    stopWatcher(std::move(refusing));
}

INSTANTIATE_TEST_SUITE_P(
    Panels, StatusMenuEndToEnd,
    ::testing::Values(PanelCase{"xembed-dark", Host::Trayer, qRgb(0x30, 0x30, 0x30), true},
                      PanelCase{"xembed-light", Host::Trayer, qRgb(0xf0, 0xf0, 0xf0), false},
                      PanelCase{"xfce-dark", Host::Xfce, qRgb(0x30, 0x30, 0x30), true},
                      PanelCase{"xfce-light", Host::Xfce, qRgb(0xf0, 0xf0, 0xf0), false},
                      PanelCase{"xfce-themed-dark", Host::Xfce, qRgb(0x30, 0x30, 0x30), true, true},
                      PanelCase{"xfce-themed-light", Host::Xfce, qRgb(0xf0, 0xf0, 0xf0), false, true},
                      PanelCase{"xembed-late", Host::Trayer, qRgb(0x30, 0x30, 0x30), true, false, true},
                      PanelCase{"xfce-late", Host::Xfce, qRgb(0x30, 0x30, 0x30), true, false, true}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
