#pragma once

#include <QJsonDocument>
#include <QString>
#include <QStringList>

// What a test needs of the headless compositor it runs under (scripts/with-wayland-session.sh).
namespace WaylandCompositor {

// QS_WAYLAND_COMPOSITOR, as the harness names it.
inline bool isKWin() {
    return qEnvironmentVariable("QS_WAYLAND_COMPOSITOR") == QLatin1String("kwin");
}

// sway's IPC socket, beside its Wayland socket; empty under another compositor.
QString swaySocket();
// A sway command's answer.
QJsonDocument swaymsg(const QStringList& arguments);

// Sets the keyboard layouts as the user does in the desktop's settings (XKB names, the first in
// force: "us", "ru,us"; variants likewise), through sway's input command or KWin's kxkbrc, which
// KWin reads again when told so on the session bus. The compositor then announces the new keymap to
// its clients. False when the compositor could not be told.
bool setKeyboardLayout(const QString& layouts, const QString& variants = {});

// A Wayland terminal emulator that runs here, running `cat` into a file.
struct Terminal {
    QString program;
    QStringList arguments;
    // The application id its window carries.
    QString appId;
};
// foot; under KWin Weston's terminal, as foot 1.13 divides by zero on an output without a physical
// size, which KWin's virtual output is. `scratch` is a folder for a script it may need.
Terminal catInto(const QString& output, const QString& scratch);

} // namespace WaylandCompositor
