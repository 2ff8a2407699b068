#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QDBusServiceWatcher;

namespace Platform::Gnome {

// The window with the keyboard focus, as GNOME Shell names it.
struct ShellWindow {
    quint64 id = 0;
    // Its application's desktop-file id, without ".desktop"; empty when the Shell ties it to none.
    QString desktopId;
    // That application's name; empty without a desktop file.
    QString name;
    // The window's own application id (a Wayland window's app id, an X11 window's WM_CLASS class).
    QString windowClass;
    qint64 pid = 0;
    bool wayland = false;

    friend bool operator==(const ShellWindow&, const ShellWindow&) = default;
};

// A key as the extension's TypeKeys takes it: an evdev code, pressed or released.
struct ShellKey {
    std::uint32_t code = 0;
    bool pressed = false;
};
QDBusArgument& operator<<(QDBusArgument& argument, const ShellKey& key);
const QDBusArgument& operator>>(const QDBusArgument& argument, ShellKey& key);

// Quillstack's extension inside GNOME Shell (src/Platform/Gnome/extension), as the program reaches
// it on the session bus: the window with the focus, pushed by the extension whenever it changes, and
// keys typed on a keyboard of the Shell's own. The extension answers the owner of our bus name only,
// so the program must own it on the same connection. The extension is checked when it appears (its
// interface version), followed while it stays, and looked for again when it goes (GNOME disables
// extensions while the screen is locked, and the Shell may restart); everything here is
// asynchronous, so the program never waits for the Shell.
class ShellExtension : public QObject {
    Q_OBJECT
public:
    // The interface this program speaks; an extension of another version is not used.
    static constexpr uint kInterfaceVersion = 1;
    static constexpr const char* kBusName = "dev.corvinel.quillstack.Shell";
    static constexpr const char* kObjectPath = "/dev/corvinel/quillstack/Shell";
    static constexpr const char* kInterface = "dev.corvinel.quillstack.Shell";

    enum class State {
        // Not on the bus: not installed, not enabled, not loaded yet (GNOME loads an extension at
        // login), disabled for the lock screen, or the Shell is restarting.
        absent,
        // Being checked, just appeared.
        checking,
        // On the bus with an interface of another version (left by another version of Quillstack).
        otherVersion,
        // Answering: the window in front is known, and keys can be typed.
        running,
    };

    explicit ShellExtension(QDBusConnection bus, QObject* parent = nullptr);
    ~ShellExtension() override;

    State state() const { return m_state; }
    // The interface version of the extension on the bus, once checked (0 before).
    uint foundVersion() const { return m_foundVersion; }
    // GNOME Shell's major version, once it has answered (0 before, and without a Shell).
    int shellMajorVersion() const { return m_shellMajor; }
    // The window with the focus while the extension runs; nothing when no window has it (the
    // Shell's overview, say) or the extension does not run.
    const std::optional<ShellWindow>& focusedWindow() const { return m_focused; }

    // Has the Shell type `keys` (evdev codes, each pressed or released, in order) on its keyboard
    // once the user holds no modifier (a key another keyboard holds cannot be released on it). False
    // when the extension does not run; keys it refuses later (the user held a modifier too long)
    // are told by keysNotTyped().
    bool typeKeys(const std::vector<std::pair<std::uint32_t, bool>>& keys);

signals:
    void stateChanged();
    void focusChanged();
    // The Shell took a paste key but did not type it (the user held a modifier all along).
    void keysNotTyped();

private slots:
    void takeFocus(const QVariantMap& window);

private:
    void check();
    void askShellVersion();
    void askFocus();
    void setState(State state);
    void lost();

    QDBusConnection m_bus;
    QDBusServiceWatcher* m_watcher = nullptr;
    State m_state = State::absent;
    uint m_foundVersion = 0;
    int m_shellMajor = 0;
    std::optional<ShellWindow> m_focused;
    // Each check's answers are taken only while it is the latest (the extension may go and come
    // back meanwhile).
    quint64 m_check = 0;
    // Said once per run, however often the extension goes (each screen lock).
    bool m_toldLost = false;
};

} // namespace Platform::Gnome

Q_DECLARE_METATYPE(Platform::Gnome::ShellKey)
