#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProcess;
class QTemporaryDir;

// What a test needs of the headless GNOME Shell session it runs under
// (scripts/with-wayland-session.sh gnome): the user's keyboard, the Shell's windows, GNOME's own
// applications and what their fields hold.
namespace GnomeSession {

// Whether the test runs under GNOME Shell (QS_WAYLAND_COMPOSITOR, as the harness names it).
bool isGnome();

// Runs a command of the session (gsettings, gnome-extensions...) and waits for it; true when it
// exited with 0. Its standard output goes to `output` when given.
bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
// Binds `binding` ("<Shift><Super>v") to `command` as the user does in GNOME's keyboard settings:
// the settings daemon's one custom shortcut.
bool bindCustomShortcut(const QString& command, const QString& binding);

// The user's own keyboard: mutter's remote-desktop input, where keys go as a physical keyboard's do.
// One session serves the whole test program: a device made per key makes XWayland drop the next
// key. Keys are evdev codes. While it is open, GNOME shows its screen-sharing indicator.
class UsersKeyboard {
public:
    // The keyboard of this test program, opened at its first use.
    static UsersKeyboard& instance();

    // False when mutter would not open a session (the reason is in error()).
    bool isValid() const { return !m_session.isEmpty(); }
    const QString& error() const { return m_error; }

    // Each key down, or up, in order; false when mutter refused one.
    bool press(const std::vector<std::uint32_t>& keys);
    bool release(const std::vector<std::uint32_t>& keys);
    // Pressed in order, released in reverse order.
    bool type(const std::vector<std::uint32_t>& chord);
    // Each character as the keyboard's layout types it (by its keysym).
    bool typeText(const QString& text);

private:
    UsersKeyboard();
    bool key(std::uint32_t code, bool pressed);
    bool keysym(std::uint32_t keysym, bool pressed);
    bool call(const QString& method, const QVariantList& arguments);

    QString m_session;
    QString m_error;
};

// A window as the Shell sees it.
struct Window {
    quint64 id = 0;
    QString title;
    // The desktop-file id of its application with ".desktop" ("org.gnome.TextEditor.desktop"), or the
    // Shell's made-up "window:N" for a window it cannot tie to one.
    QString app;
    QString wmClass;
    qint64 pid = 0;
    bool wayland = false;
    bool focused = false;
};

QList<Window> windows();
std::optional<Window> focusedWindow();
// The first window that `matches`, waiting for it up to `timeoutMs`.
std::optional<Window> waitForWindow(const std::function<bool(const Window&)>& matches, int timeoutMs = 30000);
// Brings the window to the front with the keyboard focus, as a click on it would; true once it has
// the focus. GNOME leaves a window that opened without the user's asking behind the one in front.
bool focus(const Window& window, int timeoutMs = 20000);
// What holds the keys inside the Shell itself (its top bar's menus, the overview's search), for a
// failure message.
QString shellKeyFocus();
// Until the Shell sees a modifier held (`held`) or none: keys pressed on the user's keyboard reach
// its state some time after the call that pressed them returned.
bool waitForModifiersHeld(bool held, int timeoutMs = 20000);

// A program of the session (the test's child, killed when this goes) and its window once shown.
class Application {
public:
    enum class Kind {
        // GNOME Text Editor (GTK 4): its text is read through the accessibility bus.
        textEditor,
        // GNOME Console, running `cat` into the output file.
        console,
        // foot, running `cat` into the output file.
        foot,
        // A GTK 3 window on Wayland (python3-gi) with one text field, which prints "text CONTENT"
        // after each change.
        gtk3Field,
    };

    // Starts it; `output` is the file a terminal's `cat` writes (unused by the others).
    Application(Kind kind, const QString& output = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Kind kind() const { return m_kind; }
    // Its window, waited for (a terminal's, until the terminal runs its command); nothing when it did
    // not show one (failure() says why).
    std::optional<Window> window(int timeoutMs = 30000);
    // Its window, brought to the front with the keyboard.
    bool focus();
    // What its field holds (a terminal: what its `cat` wrote); nothing when it cannot be read.
    std::optional<QString> text();
    // Waits until its field holds `expected`.
    bool waitForText(const QString& expected, int timeoutMs = 20000);
    // The desktop-file id its window carries, as a copy in it names the source.
    QString desktopId() const;
    // Its output and state, for a failure message.
    QString failure();
    QProcess& process() { return *m_process; }

private:
    Kind m_kind;
    QString m_output;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_dataFolder;
    std::optional<Window> m_window;
    QString m_lastText;
    QString m_printed;
};

} // namespace GnomeSession
