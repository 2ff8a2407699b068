#pragma once

#include "RunningQuillstack.h"
#include "TestSession.h"

#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest/QTest>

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

// Opens the Shortcuts page of the settings window `settings` and clicks into the field of the
// shortcut `name`, which then records the next chord. False when the field did not start recording
// (the program's log says where it stopped).
inline bool startRecording(const RunningQuillstack& quillstack, quint32 settings, const QString& name) {
    const QString geometry = xdotool({"getwindowgeometry", "--shell", QString::number(settings)});
    const auto value = [&](const char* key) {
        return QRegularExpression(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(key)))
            .match(geometry)
            .captured(1)
            .toInt();
    };
    // Clicks at a point of the window, in its own coordinates: where a window manager's frame puts
    // the window on the screen is the X server's to say (mutter's frames are not where the window's
    // geometry reads them).
    const auto clickAt = [settings](const QPoint& point) {
        xdotool({"mousemove", "--window", QString::number(settings), QString::number(point.x()),
                 QString::number(point.y()), "click", "1"});
    };

    // The Shortcuts card, second in the bar, which is centred across the window (a window manager
    // that makes every window fill the screen widens it).
    const int barLeft = (value("WIDTH") - (6 * kCardWidth + 5 * kCardSpacing)) / 2;
    clickAt(QPoint(barLeft + kCardWidth + kCardSpacing + kCardWidth / 2, kCardCentreY));
    // Where the page settled and where the field is on it, from the program's log.
    QRegularExpressionMatch page;
    QRegularExpressionMatch recorder;
    if (!QTest::qWaitFor(
            [&] {
                page = QRegularExpression(
                           QStringLiteral("page shortcuts in place at (\\d+),(\\d+) in the window"))
                           .match(quillstack.log());
                recorder = QRegularExpression(QStringLiteral("shortcut field %1 at (\\d+),(\\d+) in the page")
                                                  .arg(QRegularExpression::escape(name)))
                               .match(quillstack.log());
                return page.hasMatch() && recorder.hasMatch();
            },
            5000))
        return false;

    const QPoint field = QPoint(page.captured(1).toInt(), page.captured(2).toInt()) +
                         QPoint(recorder.captured(1).toInt(), recorder.captured(2).toInt());
    const qsizetype recordingBefore = quillstack.log().count(QStringLiteral("shortcut recording on"));
    clickAt(field);
    return QTest::qWaitFor(
        [&] { return quillstack.log().count(QStringLiteral("shortcut recording on")) > recordingBefore; },
        30000);
}

} // namespace SettingsWindowDriver
