#pragma once

#include "RunningQuillstack.h"
#include "TestSession.h"

#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest/QTest>

#include <optional>

// The real program's settings window, driven as a user does with the X11 pointer and keyboard
// (xdotool: the window is an X11 window, under XWayland too).
namespace SettingsWindowDriver {

inline const QString kSettingsTitle = QStringLiteral("Quillstack Settings");
// The tab bar as laid out in the window: 84-wide cards 6 apart, centred, 12 below the top.
constexpr int kCardWidth = 84;
constexpr int kCardSpacing = 6;
constexpr int kCardCentreY = 12 + 56 / 2;

inline QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The settings window's X id once it is the active window with the keyboard focus; 0 otherwise.
inline quint32 settingsInFront() {
    quint32 id = 0;
    (void)QTest::qWaitFor(
        [&] {
            const quint32 active = xdotool({"getactivewindow"}).toUInt();
            if (active == 0 || xdotool({"getwindowname", QString::number(active)}) != kSettingsTitle)
                return false;
            id = active;
            return TestSession::hasInputFocus(active);
        },
        8000);
    return TestSession::hasInputFocus(id) ? id : 0;
}

// Clicks at a point of the window `window`, in its own coordinates: where a window manager's frame
// puts the window on the screen is the X server's to say (mutter's frames are not where the window's
// geometry reads them).
inline void clickAt(quint32 window, const QPoint& point) {
    xdotool({"mousemove", "--window", QString::number(window), QString::number(point.x()),
             QString::number(point.y()), "click", "1"});
}

// Opens the page `page`, the card `card` of the bar (counted from 0), of the settings window
// `settings`, and finds where a place on it is in the window: `place` matches the line the page logs
// of it, capturing its point in the page. Nothing when the page or the place was not logged in time.
inline std::optional<QPoint> openPage(const RunningQuillstack& quillstack, quint32 settings, int card,
                                      const QString& page, const QString& place) {
    const QString geometry = xdotool({"getwindowgeometry", "--shell", QString::number(settings)});
    const int width =
        QRegularExpression(QStringLiteral("WIDTH=(-?\\d+)")).match(geometry).captured(1).toInt();
    // The bar is centred across the window (a window manager that makes every window fill the
    // screen widens it).
    const int barLeft = (width - (6 * kCardWidth + 5 * kCardSpacing)) / 2;
    clickAt(settings, QPoint(barLeft + card * (kCardWidth + kCardSpacing) + kCardWidth / 2, kCardCentreY));
    // Where the page settled and where the place is on it, from the program's log.
    QRegularExpressionMatch settled;
    QRegularExpressionMatch found;
    if (!QTest::qWaitFor(
            [&] {
                settled = QRegularExpression(
                              QStringLiteral("page %1 in place at (\\d+),(\\d+) in the window").arg(page))
                              .match(quillstack.log());
                found = QRegularExpression(place).match(quillstack.log());
                return settled.hasMatch() && found.hasMatch();
            },
            5000))
        return std::nullopt;
    return QPoint(settled.captured(1).toInt(), settled.captured(2).toInt()) +
           QPoint(found.captured(1).toInt(), found.captured(2).toInt());
}

// Opens the Shortcuts page of the settings window `settings` and clicks into the field of the
// shortcut `name`, which then records the next chord. False when the field did not start recording
// (the program's log says where it stopped).
inline bool startRecording(const RunningQuillstack& quillstack, quint32 settings, const QString& name) {
    const std::optional<QPoint> field =
        openPage(quillstack, settings, 1, QStringLiteral("shortcuts"),
                 QStringLiteral("shortcut field %1 at (\\d+),(\\d+) in the page")
                     .arg(QRegularExpression::escape(name)));
    if (!field)
        return false;
    const qsizetype recordingBefore = quillstack.log().count(QStringLiteral("shortcut recording on"));
    clickAt(settings, *field);
    return QTest::qWaitFor(
        [&] { return quillstack.log().count(QStringLiteral("shortcut recording on")) > recordingBefore; },
        30000);
}

} // namespace SettingsWindowDriver
