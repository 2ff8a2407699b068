#pragma once

#include "RunningQuillstack.h"

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest/QTest>

#include <functional>
#include <optional>

// The real program's history panel, driven as a user does with the X11 pointer and keyboard
// (xdotool: the panel is an X11 window, under XWayland too), and followed through what the program's
// diagnostic log says of it.
namespace HistoryPanelDriver {

// Where the multi-selection bar's buttons sit from the panel's bottom-right corner while items are
// multi-selected (the bar stands above the footer).
constexpr QPoint kPasteQueueFromBottomRight{-175, -70};
constexpr QPoint kPasteAllFromBottomRight{-70, -70};
constexpr int kDeadlineMs = 30000;

inline QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Asks for the panel with `request` (the user's keys, or the command a desktop binds to keys; false
// when it could not be asked) and waits until the program has shown it with the keyboard.
inline bool showPanel(const RunningQuillstack& quillstack, const std::function<bool()>& request,
                      int timeoutMs = 10000) {
    const qsizetype shownBefore = quillstack.log().count(QStringLiteral("panel shown"));
    if (!request())
        return false;
    return QTest::qWaitFor(
        [&] {
            return quillstack.log().count(QStringLiteral("panel shown")) > shownBefore &&
                   xdotool({"getwindowfocus", "getwindowname"}) == QLatin1String("Quillstack");
        },
        timeoutMs);
}

// The panel as the program showed it last: where its first row's centre was on the screen and how
// far apart rows are, its frame, the available area of its screen, and its footer (empty when hidden).
struct Shown {
    QPoint firstRow;
    int rowPitch = 0;
    QRect frame;
    QRect available;
    QRect footer;
};
inline Shown lastShown(const QString& log) {
    static const QRegularExpression line(
        QStringLiteral("first row at (\\d+),(\\d+) height (\\d+); panel at (-?\\d+),(-?\\d+) width (\\d+) "
                       "height (\\d+) in (-?\\d+),(-?\\d+) (\\d+)x(\\d+); footer at (-?\\d+),(-?\\d+) "
                       "(\\d+)x(\\d+)"));
    QRegularExpressionMatch last;
    for (auto it = line.globalMatch(log); it.hasNext();)
        last = it.next();
    const auto number = [&](int n) {
        return last.captured(n).toInt();
    };
    return {QPoint(number(1), number(2)), number(3), QRect(number(4), number(5), number(6), number(7)),
            QRect(number(8), number(9), number(10), number(11)),
            QRect(number(12), number(13), number(14), number(15))};
}

// The panel's state as it last reported it: rows listed, the selected row, how many are
// multi-selected; all -1 before it has reported any.
struct State {
    int rows = -1;
    int selectedRow = -1;
    int multiSelected = -1;
};
inline State lastState(const QString& log) {
    static const QRegularExpression report(
        QStringLiteral("panel state: (\\d+) rows; selected row (-?\\d+); (\\d+) multi-selected"));
    State state;
    for (auto it = report.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        state = {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
    }
    return state;
}
// Until the panel has taken the keys and clicks sent to it: its state is as `expected` says.
inline bool waitForState(const RunningQuillstack& quillstack,
                         const std::function<bool(const State&)>& expected) {
    return QTest::qWaitFor([&] { return expected(lastState(quillstack.log())); }, kDeadlineMs);
}

// The frame of the window with the keyboard focus (the panel, while it is shown), as the X server
// has it now: the window manager may have moved the panel since it was shown.
inline QRect focusedFrame() {
    const QString geometry = xdotool({"getwindowfocus", "getwindowgeometry", "--shell"});
    const auto value = [&](const char* key) {
        return QRegularExpression(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(key)))
            .match(geometry)
            .captured(1)
            .toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

// Clicks at `at` in the panel's frame as it is now, the pointer resting there first as a hand's does.
inline void clickInPanel(const std::function<QPoint(const QRect&)>& at, const QStringList& click) {
    const QPoint point = at(focusedFrame());
    xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
    QTest::qWait(100);
    xdotool(click);
}

// Ctrl+click on the row `row` of the panel the log says was shown last, `fromCentre` away from its
// centre; true once the panel has taken it (its multi-selection changed). The panel stands in
// `frame` on the screen: where the X server has it at the click, unless given (where a hand that
// does not wait for the panel to move would click).
inline bool ctrlClickRow(const RunningQuillstack& quillstack, int row,
                         std::optional<QRect> frame = std::nullopt, QPoint fromCentre = {}) {
    const Shown shown = lastShown(quillstack.log());
    const int before = lastState(quillstack.log()).multiSelected;
    clickInPanel(
        [&](const QRect& current) {
            return frame.value_or(current).topLeft() + (shown.firstRow - shown.frame.topLeft()) +
                   QPoint(0, row * shown.rowPitch) + fromCentre;
        },
        {"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
    return waitForState(quillstack, [before](const State& state) { return state.multiSelected != before; });
}

// Clicks a button of the multi-selection bar (`fromBottomRight` of the panel) once the panel lists
// a multi-selection; false when it never did.
inline bool clickBarButton(const RunningQuillstack& quillstack, QPoint fromBottomRight) {
    if (!waitForState(quillstack, [](const State& state) { return state.multiSelected > 0; }))
        return false;
    clickInPanel([&](const QRect& frame) { return frame.bottomRight() + fromBottomRight; }, {"click", "1"});
    return true;
}
inline bool clickPasteQueue(const RunningQuillstack& quillstack) {
    return clickBarButton(quillstack, kPasteQueueFromBottomRight);
}
inline bool clickPasteAll(const RunningQuillstack& quillstack) {
    return clickBarButton(quillstack, kPasteAllFromBottomRight);
}

} // namespace HistoryPanelDriver
