// The real quillstack binary docked in a real system tray (trayer, an XEmbed tray, as a panel at the
// bottom of the test session's screen), clicked with xdotool as a user would: the icon stands out on
// a dark and on a light panel, a left and a right click open the same menu, and pausing from that
// menu turns the icon into its paused form, still legible.
#include "RunningQuillstack.h"

#include <ColourContrast.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The part of `panel` drawn in other colours than the panel's own (read at its far end).
QRect iconArea(const QImage& panel) {
    const QRgb background = panel.pixel(panel.width() - 2, panel.height() / 2);
    QRect area;
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x)
            if (panel.pixel(x, y) != background)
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

struct PanelCase {
    const char* name;
    const char* tint;
    QRgb color;
    const char* appearance;
};

class StatusMenuEndToEnd : public ::testing::TestWithParam<PanelCase> {
protected:
    void TearDown() override {
        if (m_tray.state() != QProcess::NotRunning) {
            m_tray.terminate();
            m_tray.waitForFinished(5000);
        }
    }

    // A panel along the bottom of the screen holding the system tray.
    QRect startTray(const char* tint) {
        m_tray.start(QStringLiteral("trayer"), {"--edge",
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
                                                QLatin1String(tint),
                                                "--SetDockType",
                                                "true",
                                                "--SetPartialStrut",
                                                "true"});
        QRect panel;
        const bool shown = QTest::qWaitFor(
            [&] {
                for (const QRect& window : visibleWindows({"--class", "trayer"}))
                    if (window.height() == 28 && window.width() > 100)
                        panel = window;
                return !panel.isNull();
            },
            10000);
        return shown ? panel : QRect();
    }

    // The popup menu of the program: its one visible window taller than the tray icon.
    QRect openMenu(qint64 pid) {
        QRect menu;
        const bool opened = QTest::qWaitFor(
            [&] {
                for (const QRect& window : visibleWindows({"--pid", QString::number(pid)}))
                    if (window.height() > 60)
                        menu = window;
                return !menu.isNull();
            },
            5000);
        return opened ? menu : QRect();
    }

    bool menuCloses(qint64 pid) {
        return QTest::qWaitFor(
            [&] {
                const QList<QRect> windows = visibleWindows({"--pid", QString::number(pid)});
                return std::none_of(windows.begin(), windows.end(),
                                    [](const QRect& w) { return w.height() > 60; });
            },
            5000);
    }

    static void save(const QImage& image, const QString& name) {
        const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
        QDir().mkpath(directory);
        image.save(directory + u'/' + name + QStringLiteral(".png"));
    }

    QProcess m_tray;
};

TEST_P(StatusMenuEndToEnd, IconStandsOutAndBothClicksOpenTheOneMenu) {
    const PanelCase& panelCase = GetParam();
    const QString name = QLatin1String(panelCase.name);
    const QRect panel = startTray(panelCase.tint);
    ASSERT_FALSE(panel.isNull()) << "trayer did not show its panel";

    RunningQuillstack quillstack;
    ASSERT_TRUE(quillstack.start(QStringLiteral(R"({"hasCompletedOnboarding": true, "appearance": "%1"})")
                                     .arg(QLatin1String(panelCase.appearance))
                                     .toUtf8()))
        << qPrintable(quillstack.log());
    const qint64 pid = quillstack.process().processId();

    QRect icon;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(icon = iconArea(grab(panel))).isEmpty(); }, 10000))
        << "no icon docked in the tray\n"
        << qPrintable(quillstack.log());
    icon.translate(panel.topLeft());
    const QRgb panelColor = grab(panel).pixel(panel.width() - 2, panel.height() / 2);
    EXPECT_LE(std::abs(qRed(panelColor) - qRed(panelCase.color)), 2) << "the panel's tint";
    const QRect shot(panel.x(), panel.y(), 96, panel.height());
    QTest::qWait(200);
    const QImage capturing = grab(icon);
    save(grab(shot), QStringLiteral("status-icon-%1-capturing").arg(name));
    EXPECT_GE(edgeContrast(capturing, panelColor), 3.0);
    EXPECT_GE(glyphContrast(capturing), 3.0);

    // Left, then right: the same menu, drawn the same, at the same place.
    const QString x = QString::number(icon.center().x());
    const QString y = QString::number(icon.center().y());
    QImage menus[2];
    const char* buttons[2] = {"1", "3"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(buttons[i]);
        run(QStringLiteral("xdotool"), {"mousemove", x, y, "click", QLatin1String(buttons[i])});
        const QRect menu = openMenu(pid);
        ASSERT_FALSE(menu.isNull()) << "no menu opened";
        QTest::qWait(300);
        menus[i] = grab(menu);
        save(menus[i], QStringLiteral("status-menu-%1-%2")
                           .arg(name, i == 0 ? QStringLiteral("left") : QStringLiteral("right")));
        run(QStringLiteral("xdotool"), {"key", "Escape"});
        ASSERT_TRUE(menuCloses(pid));
    }
    EXPECT_EQ(menus[0].size(), menus[1].size());
    EXPECT_TRUE(menus[0] == menus[1]) << "the two clicks show menus that look different";

    // Pause Monitoring, the menu's second entry, chosen from the keyboard.
    run(QStringLiteral("xdotool"), {"mousemove", x, y, "click", "1"});
    ASSERT_FALSE(openMenu(pid).isNull());
    run(QStringLiteral("xdotool"), {"key", "Down", "Down", "Return"});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return quillstack.log().contains(QLatin1String("monitoring paused")); }, 5000))
        << qPrintable(quillstack.log());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chroma(grab(icon)) <= 2; }, 5000))
        << "the icon did not turn grey";
    QTest::qWait(200);
    const QImage paused = grab(icon);
    save(grab(shot), QStringLiteral("status-icon-%1-paused").arg(name));
    EXPECT_GE(edgeContrast(paused, panelColor), 3.0);
    EXPECT_GE(glyphContrast(paused), 3.0);
    EXPECT_FALSE(paused == capturing);
}

INSTANTIATE_TEST_SUITE_P(Panels, StatusMenuEndToEnd,
                         ::testing::Values(PanelCase{"dark", "0x303030", qRgb(0x30, 0x30, 0x30), "dark"},
                                           PanelCase{"light", "0xf0f0f0", qRgb(0xf0, 0xf0, 0xf0), "light"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
