/*
 * Connects tests to a headless GNOME Shell session: mutter's RemoteDesktop API sends keyboard
 * input, a test-only D-Bus service (kTestSession) reports windows, focus and modifier state, and
 * child processes run GNOME applications and gsettings. UsersKeyboard opens one RemoteDesktop
 * session at first use and sends every key through it, recording the last failure in m_error.
 * Window queries poll the test service with QTest::qWaitFor, which keeps the event loop running
 * while they wait. Application starts a program, finds its window by process id, and reads its
 * text by a route that depends on its Kind.
 */
#include "GnomeSession.h"

#include "EvdevKeys.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtTest/QTest>

namespace GnomeSession {
namespace {

// Bounds every blocking D-Bus call and every child-process wait in this file.
constexpr int kCallTimeoutMs = 20000;

const QString kRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kTestSession = QStringLiteral("dev.corvinel.QuillstackTestSession");
const QString kTestSessionPath = QStringLiteral("/dev/corvinel/QuillstackTestSession");

using namespace EvdevKeys;

// When the test service is missing, the reply is an error message, and callers treat it as an
// empty result.
QDBusMessage callTestSession(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(kTestSession, kTestSessionPath, kTestSession, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, kCallTimeoutMs);
}

// Missing keys convert to zero, empty or false, so a map without an id gives id 0.
Window windowOf(const QVariantMap& properties) {
    Window window;
    window.id = properties.value(QStringLiteral("id")).toULongLong();
    window.title = properties.value(QStringLiteral("title")).toString();
    window.app = properties.value(QStringLiteral("app")).toString();
    window.wmClass = properties.value(QStringLiteral("wmClass")).toString();
    window.pid = properties.value(QStringLiteral("pid")).toLongLong();
    window.wayland = properties.value(QStringLiteral("wayland")).toBool();
    window.focused = properties.value(QStringLiteral("focused")).toBool();
    return window;
}

// QS_GNOME_SUPPORT_DIR must expand to a string literal, because it is joined to "/" by literal
// concatenation.
QString supportFile(const char* name) {
    return QStringLiteral(QS_GNOME_SUPPORT_DIR "/") + QLatin1String(name);
}

} // namespace

bool isGnome() {
    // Any other value, or no variable at all, means not GNOME.
    return qEnvironmentVariable("QS_WAYLAND_COMPOSITOR") == QLatin1String("gnome");
}

bool run(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.start(program, arguments);
    // A timeout, a crash or a nonzero exit all count as failure, yet output is still read, so a
    // failing command's output stays available.
    const bool ran = process.waitForFinished(kCallTimeoutMs) &&
                     process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return ran;
}

bool bindCustomShortcut(const QString& command, const QString& binding) {
    // A fixed path, so a second call rewrites the one test shortcut rather than adding another.
    const QString path =
        QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/test/");
    const QString schema =
        QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + path;
    const QString gsettings = QStringLiteral("gsettings");
    // Sets name, command and binding on the relocatable schema at that path, then replaces the
    // custom-keybindings list with that path alone. The && chain stops at the first failing
    // gsettings and leaves the later keys unset.
    return run(gsettings, {QStringLiteral("set"), schema, QStringLiteral("name"), QStringLiteral("test")}) &&
           run(gsettings, {QStringLiteral("set"), schema, QStringLiteral("command"), command}) &&
           run(gsettings, {QStringLiteral("set"), schema, QStringLiteral("binding"), binding}) &&
           run(gsettings,
               {QStringLiteral("set"), QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"),
                QStringLiteral("custom-keybindings"), QStringLiteral("['%1']").arg(path)});
}

UsersKeyboard& UsersKeyboard::instance() {
    // Kept to the end of the program, whose end closes the session with its bus connection.
    static auto* keyboard = new UsersKeyboard;
    return *keyboard;
}

UsersKeyboard::UsersKeyboard() {
    // CreateSession returns the new session's object path. An error reply leaves m_session empty,
    // so isValid() is false and m_error holds the reason.
    const QDBusMessage created = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kRemoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                       kRemoteDesktop, QStringLiteral("CreateSession")),
        QDBus::Block, kCallTimeoutMs);
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        m_error = created.errorMessage();
        return;
    }
    m_session = created.arguments().constFirst().value<QDBusObjectPath>().path();
    // A session that will not Start is cleared too; call() has already recorded why.
    if (!call(QStringLiteral("Start"), {})) {
        m_session.clear();
        return;
    }
    // The first key of a new device is lost on its way to the window: a Shift tap takes that place.
    if (!type({kLeftShift}))
        m_session.clear();
}

// Every session method goes through here, and the method name is prefixed to the error so error()
// shows which step failed.
bool UsersKeyboard::call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        kRemoteDesktop, m_session, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method);
    message.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    m_error = method + QStringLiteral(": ") + reply.errorMessage();
    return false;
}

// Keycode events carry evdev codes, matching EvdevKeys.
bool UsersKeyboard::key(std::uint32_t code, bool pressed) {
    return call(QStringLiteral("NotifyKeyboardKeycode"), {QVariant::fromValue(code), pressed});
}

// Keysym events name a symbol rather than a key; typeText uses them.
bool UsersKeyboard::keysym(std::uint32_t keysym, bool pressed) {
    return call(QStringLiteral("NotifyKeyboardKeysym"), {QVariant::fromValue(keysym), pressed});
}

// Stops at the first refused key and leaves the earlier ones held.
bool UsersKeyboard::press(const std::vector<std::uint32_t>& keys) {
    for (const std::uint32_t code : keys) {
        if (!key(code, true))
            return false;
    }
    return true;
}

bool UsersKeyboard::release(const std::vector<std::uint32_t>& keys) {
    for (const std::uint32_t code : keys) {
        if (!key(code, false))
            return false;
    }
    return true;
}

// {Ctrl, V} goes Ctrl down, V down, V up, Ctrl up; if a press fails, nothing is released.
bool UsersKeyboard::type(const std::vector<std::uint32_t>& chord) {
    return press(chord) && release({chord.rbegin(), chord.rend()});
}

bool UsersKeyboard::typeText(const QString& text) {
    for (const char32_t character : text.toUcs4()) {
        // A line ends with Return; Latin-1 keysyms are their code points, the rest Unicode keysyms.
        const std::uint32_t sym = character == U'\n'  ? 0xff0d
                                  : character < 0x100 ? character
                                                      : 0x01000000 + character;
        // Each character is pressed and released before the next. 'a' (0x61) is sent as 0x61, 'é'
        // (U+00E9) as 0xE9, and '€' (U+20AC) as 0x010020AC.
        if (!keysym(sym, true) || !keysym(sym, false))
            return false;
    }
    return true;
}

QList<Window> windows() {
    // An error reply gives an empty list, the same as no windows.
    const QDBusMessage reply = callTestSession(QStringLiteral("Windows"));
    QList<Window> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    // The reply is an array of string-keyed maps, read one map at a time.
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QVariantMap properties;
        list >> properties;
        found << windowOf(properties);
    }
    list.endArray();
    return found;
}

std::optional<Window> focusedWindow() {
    // The first focused window in the order the service lists them.
    for (const Window& window : windows()) {
        if (window.focused)
            return window;
    }
    return std::nullopt;
}

// Each poll fetches the whole list again, and the first match in list order wins.
std::optional<Window> waitForWindow(const std::function<bool(const Window&)>& matches, int timeoutMs) {
    std::optional<Window> found;
    // Nothing found within the time leaves `found` empty.
    (void)QTest::qWaitFor(
        [&] {
            for (const Window& window : windows()) {
                if (matches(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool focus(const Window& window, int timeoutMs) {
    // Activate answers with a bool; false or an error returns at once without waiting.
    const QDBusMessage reply = callTestSession(QStringLiteral("Activate"), {QVariant::fromValue(window.id)});
    if (reply.type() != QDBusMessage::ReplyMessage || !reply.arguments().value(0).toBool())
        return false;
    // Then polls until the Shell reports this id as focused.
    return QTest::qWaitFor(
        [&] {
            const std::optional<Window> focused = focusedWindow();
            return focused && focused->id == window.id;
        },
        timeoutMs);
}

QString shellKeyFocus() {
    // An error reply has no arguments, so this gives an empty string.
    return callTestSession(QStringLiteral("KeyFocus")).arguments().value(0).toString();
}

// An error never matches, so a failing service runs out the time.
bool waitForModifiersHeld(bool held, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            const QDBusMessage reply = callTestSession(QStringLiteral("ModifiersHeld"));
            return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool() == held;
        },
        timeoutMs);
}

Application::Application(Kind kind, const QString& output)
    : m_kind(kind), m_output(output), m_process(std::make_unique<QProcess>()) {
    QString program;
    QStringList arguments;
    // Starts from the test's own environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // GTK draws these on Wayland unless told otherwise.
    environment.remove(QStringLiteral("GDK_BACKEND"));
    // sh -c passes the word after the script as $0, so cat writes into output, and exec replaces
    // the shell with cat.
    const QStringList catInto{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec cat > \"$0\""),
                              output};
    switch (kind) {
    case Kind::textEditor:
        // A program of its own, not a window of a Text Editor another test left running.
        program = QStringLiteral("gnome-text-editor");
        arguments = {QStringLiteral("--standalone")};
        // With folders of its own: it keeps its open documents as drafts and brings them back at the
        // next start, which would add an earlier test's text to this one's.
        m_dataFolder = std::make_unique<QTemporaryDir>();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataFolder->filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dataFolder->filePath(QStringLiteral("state")));
        break;
    case Kind::console:
        program = QStringLiteral("kgx");
        // kgx runs the command that follows --.
        arguments = QStringList{QStringLiteral("--")} + catInto;
        break;
    case Kind::foot:
        program = QStringLiteral("foot");
        arguments = catInto;
        break;
    case Kind::gtk3Field:
        program = QStringLiteral("/usr/bin/python3");
        arguments = {supportFile("gtk3-field.py")};
        break;
    }
    m_process->setProcessEnvironment(environment);
    m_process->start(program, arguments);
    // Only start is awaited here; the window is awaited in window().
    m_process->waitForStarted(kCallTimeoutMs);
}

Application::~Application() {
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(kCallTimeoutMs);
    }
}

std::optional<Window> Application::window(int timeoutMs) {
    if (!m_window) {
        // A found window is cached; a miss leaves m_window empty, so the next call searches again.
        const qint64 pid = m_process->processId();
        m_window = waitForWindow([pid](const Window& window) { return window.pid == pid; }, timeoutMs);
        // A terminal takes what is typed once its shell has started `cat`, which makes the file first.
        if (m_window && (m_kind == Kind::console || m_kind == Kind::foot) &&
            !QTest::qWaitFor([&] { return QFile::exists(m_output); }, timeoutMs))
            m_window.reset();
    }
    return m_window;
}

bool Application::focus() {
    const std::optional<Window> shown = window();
    return shown && GnomeSession::focus(*shown);
}

std::optional<QString> Application::text() {
    switch (m_kind) {
    case Kind::console:
    case Kind::foot: {
        // Reads the whole file on every call, partial lines included.
        QFile file(m_output);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    }
    case Kind::gtk3Field:
        // The last line it printed.
        m_printed += QString::fromUtf8(m_process->readAllStandardOutput());
        for (const QString& line : m_printed.split(u'\n')) {
            if (line.startsWith(QStringLiteral("text ")))
                m_lastText = line.mid(5);
        }
        m_printed = m_printed.section(u'\n', -1);
        return m_lastText;
    case Kind::textEditor: {
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {supportFile("accessible-text.py"), QString::number(m_process->processId())});
        if (!reader.waitForFinished(kCallTimeoutMs) || reader.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(reader.readAllStandardOutput());
    }
    }
    return std::nullopt;
}

bool Application::waitForText(const QString& expected, int timeoutMs) {
    // The comparison includes nullopt, so an unreadable text never matches.
    return QTest::qWaitFor([&] { return text() == expected; }, timeoutMs);
}

QString Application::desktopId() const {
    switch (m_kind) {
    case Kind::textEditor:
        return QStringLiteral("org.gnome.TextEditor");
    case Kind::console:
        return QStringLiteral("org.gnome.Console");
    case Kind::foot:
        return QStringLiteral("foot");
    case Kind::gtk3Field:
        return QStringLiteral("dev.corvinel.QuillstackTestField");
    }
    return {};
}

QString Application::failure() {
    // Calls the Shell and, for some kinds, a helper process, so it can block up to those calls'
    // timeouts.
    return QStringLiteral("%1 (%2): text %3; output %4 %5; window %6; Shell key focus %7")
        .arg(m_process->program(),
             m_process->state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("running"),
             text().value_or(QStringLiteral("(unreadable)")),
             QString::fromUtf8(m_process->readAllStandardOutput()),
             QString::fromUtf8(m_process->readAllStandardError()),
             m_window ? m_window->title : QStringLiteral("(none)"), shellKeyFocus());
}

} // namespace GnomeSession
