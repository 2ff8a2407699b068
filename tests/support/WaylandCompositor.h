#pragma once

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

struct org_kde_kwin_fake_input;
struct wl_display;

namespace Platform::WaylandKeys {
class SeatConnection;
}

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

// Crashes the session's XWayland (SIGSEGV), which KWin then starts again, and waits until the new
// one takes this program's connections (run by root, it admits root's programs once told again, as
// the harness told the first). False when it did not come back.
bool crashXWayland();

// The user's own keyboard, on the seat's shared state: KWin's fake input, bound by the test program
// (the harness grants it as it grants Quillstack). Not valid under another compositor.
class UsersKeyboard {
public:
    explicit UsersKeyboard(wl_display* display);
    ~UsersKeyboard();
    bool isValid() const { return m_input != nullptr; }

    // Each key (evdev code) down, or up, in order; taken in by KWin when this returns.
    void press(const std::vector<std::uint32_t>& keys);
    void release(const std::vector<std::uint32_t>& keys);
    // Pressed in order, released in reverse order.
    void type(const std::vector<std::uint32_t>& chord);

private:
    void send(const std::vector<std::uint32_t>& keys, bool pressed);

    std::unique_ptr<Platform::WaylandKeys::SeatConnection> m_seat;
    org_kde_kwin_fake_input* m_input = nullptr;
};

} // namespace WaylandCompositor
