// The main road in GNOME's Wayland session, under a headless GNOME Shell with Quillstack's extension
// loaded as at a login (scripts/with-wayland-session.sh gnome, which this program runs itself under
// unless started inside that session).
//
// The extension: FocusedWindow, and TypeKeys with one Ctrl+V into GNOME Text Editor in front, each
// from the call to its answer, against a Ping of the Shell on the same bus in the same iterations
// (the round trip any call to the Shell pays). The extension answers the owner of Quillstack's bus
// name alone: this program owns it while it plays the program.
//
// The shortcut: the real program running in the installed layout, Shift+Super+V typed on the user's
// keyboard (mutter's remote-desktop keyboard) until the panel is painted. GNOME's settings daemon
// carries the keys to the program by running `quillstack --shortcut showHistory`, which hands the
// press over D-Bus. Every GNOME custom shortcut starts a process, so the keys are measured against
// that process start done from here in the same iterations: `quillstack --show-history` to the panel
// painted, and a bare `gdbus call` of Ping on the program's bus name. The program stamps its log with
// the monotonic clock, so each step is timed where it happened, not when its line reached us.
#include "EvdevKeys.h"
#include "GnomeSession.h"
#include "InsideWaylandSession.h"
#include "Measure.h"
#include "ProgramUnderMeasure.h"
#include "RunningQuillstack.h"

#include <Platform/Gnome/ShellExtension.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::monotonicMs;
using BenchSupport::reportMedians;
using GnomeSession::Application;
using Platform::Gnome::ShellExtension;
using Platform::Gnome::ShellKey;

using namespace EvdevKeys;

// Generous: the machine may be loaded.
constexpr int kDeadlineMs = 30000;
// How long a typed shortcut may take to reach the program before it is typed again: the settings
// daemon takes in a new custom shortcut a moment after the program wrote it.
constexpr int kShortcutRetryMs = 3000;

const QString kProgramBusName = QStringLiteral("dev.corvinel.quillstack");
const QString kPasted = QStringLiteral("pasted ");

// What the benchmarks share: GNOME Text Editor in front, the clipboard it pastes from.
struct Session {
    QTemporaryDir folder;
    std::unique_ptr<Application> editor;
    QProcess clipboardOwner;

    ~Session() {
        clipboardOwner.kill();
        clipboardOwner.waitForFinished(kDeadlineMs);
    }

    // The editor brought to the front, started on first use.
    bool editorInFront() {
        if (!editor)
            editor = std::make_unique<Application>(Application::Kind::textEditor);
        return editor->focus();
    }

    // `text` offered on the clipboard by an X11 program, which mutter hands to Wayland programs.
    bool offer(const QByteArray& text) {
        const QString file = folder.filePath(QStringLiteral("offer"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return false;
        out.close();
        clipboardOwner.kill();
        clipboardOwner.waitForFinished(kDeadlineMs);
        clipboardOwner.start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-i", file});
        return QTest::qWaitFor(
            [&] {
                QProcess reader;
                reader.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
                return reader.waitForFinished(kDeadlineMs) && reader.readAllStandardOutput() == text;
            },
            kDeadlineMs);
    }
};

Session* session = nullptr;

// Milliseconds of one round trip, or a negative value when it did not get a reply.
double timedCall(const QDBusMessage& call) {
    const double start = monotonicMs();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kDeadlineMs);
    const double elapsed = monotonicMs() - start;
    return reply.type() == QDBusMessage::ReplyMessage ? elapsed : -1;
}

QDBusMessage extensionCall(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(ShellExtension::kBusName),
                                                          QLatin1String(ShellExtension::kObjectPath),
                                                          QLatin1String(ShellExtension::kInterface), method);
    message.setArguments(arguments);
    return message;
}

// This program as Quillstack on the session bus, for as long as it lives: the extension answers it.
class PlayingTheProgram {
public:
    PlayingTheProgram() : m_owned(QDBusConnection::sessionBus().registerService(kProgramBusName)) {}
    ~PlayingTheProgram() {
        if (m_owned)
            QDBusConnection::sessionBus().unregisterService(kProgramBusName);
    }
    PlayingTheProgram(const PlayingTheProgram&) = delete;
    PlayingTheProgram& operator=(const PlayingTheProgram&) = delete;

    // Owns the name, and the extension answers it.
    bool answered() const {
        return m_owned &&
               QTest::qWaitFor([] { return timedCall(extensionCall(QStringLiteral("FocusedWindow"))) >= 0; },
                               kDeadlineMs);
    }

private:
    bool m_owned;
};

QDBusMessage shellPing() {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
}

enum class ExtensionMethod { focusedWindow, typeKeys };

void extensionAgainstShellPing(benchmark::State& state, ExtensionMethod method) {
    PlayingTheProgram program;
    if (!program.answered()) {
        state.SkipWithError("the extension does not answer");
        return;
    }
    if (!session->editorInFront()) {
        state.SkipWithError(
            qPrintable(QStringLiteral("the editor is not in front: ") + session->editor->failure()));
        return;
    }
    // What the editor holds once the pastes so far have landed.
    QString expected;
    if (method == ExtensionMethod::typeKeys) {
        expected = session->editor->text().value_or(QString());
        if (!session->offer(kPasted.toUtf8())) {
            state.SkipWithError("nothing on the clipboard to paste");
            return;
        }
    }
    const QDBusMessage call =
        method == ExtensionMethod::focusedWindow
            ? extensionCall(QStringLiteral("FocusedWindow"))
            : extensionCall(QStringLiteral("TypeKeys"),
                            {QVariant::fromValue(QList<ShellKey>{
                                {kLeftCtrl, true}, {kV, true}, {kV, false}, {kLeftCtrl, false}})});
    const QDBusMessage ping = shellPing();
    std::vector<double> answers;
    std::vector<double> pings;
    for (auto _ : state) {
        const double answer = timedCall(call);
        const double pinged = timedCall(ping);
        if (answer < 0 || pinged < 0) {
            state.SkipWithError("a call got no answer");
            return;
        }
        answers.push_back(answer);
        pings.push_back(pinged);
        state.SetIterationTime(answer / 1000);
        if (method == ExtensionMethod::typeKeys) {
            // The paste has landed before the next: pastes that overlap read the clipboard at once.
            expected += kPasted;
            if (!session->editor->waitForText(expected, kDeadlineMs)) {
                state.SkipWithError(
                    qPrintable(QStringLiteral("Ctrl+V did not paste: ") + session->editor->failure()));
                return;
            }
        }
    }
    if (method == ExtensionMethod::focusedWindow) {
        // The answer names the editor.
        const QVariantMap window = qdbus_cast<QVariantMap>(
            QDBusConnection::sessionBus().call(call, QDBus::Block, kDeadlineMs).arguments().value(0));
        if (window.value(QStringLiteral("desktopId")).toString() != session->editor->desktopId() ||
            !window.value(QStringLiteral("wayland")).toBool()) {
            state.SkipWithError("FocusedWindow did not name the editor");
            return;
        }
        reportMedians(state, {"focused_window_ms", answers}, {"shell_ping_ms", pings},
                      "focused_window_over_shell_ping");
    } else {
        reportMedians(state, {"type_keys_ms", answers}, {"shell_ping_ms", pings},
                      "type_keys_over_shell_ping");
    }
}

void BM_ExtensionFocusedWindow(benchmark::State& state) {
    extensionAgainstShellPing(state, ExtensionMethod::focusedWindow);
}
void BM_ExtensionTypeKeysCtrlV(benchmark::State& state) {
    extensionAgainstShellPing(state, ExtensionMethod::typeKeys);
}

// The running program's log, each line stamped with the monotonic clock in seconds (Qt's
// "%{time boot}"), the clock monotonicMs() reads.
class StampedLog {
public:
    explicit StampedLog(const RunningQuillstack& program) : m_program(program) {}

    qsizetype count(const QString& text) const { return m_program.log().count(text); }
    // Until the log holds `text` more than `before` times.
    bool waitFor(const QString& text, qsizetype before, int timeoutMs = kDeadlineMs) const {
        return QTest::qWaitFor([&] { return count(text) > before; }, timeoutMs);
    }
    // When the last line with `text` was written, in monotonic milliseconds; negative without one.
    double lastTime(const QString& text) const {
        const QString& log = m_program.log();
        const qsizetype at = log.lastIndexOf(text);
        if (at < 0)
            return -1;
        const qsizetype lineStart = log.lastIndexOf(u'\n', at) + 1;
        const QString line = log.mid(lineStart, at - lineStart).trimmed();
        bool ok = false;
        const double seconds = line.section(u' ', 0, 0).toDouble(&ok);
        return ok ? seconds * 1000 : -1;
    }

private:
    const RunningQuillstack& m_program;
};

const QString kToggled = QStringLiteral("toggle the history panel");
const QString kPainted = QStringLiteral("panel painted");

GnomeSession::UsersKeyboard& keyboard() {
    return GnomeSession::UsersKeyboard::instance();
}

// Presses Shift+Super+V and lets go of it as a user does; the time V went down.
std::optional<double> typeShowHistory() {
    if (!keyboard().press({kLeftShift, kLeftSuper}))
        return std::nullopt;
    const double pressed = monotonicMs();
    if (!keyboard().press({kV}) || !keyboard().release({kV, kLeftSuper, kLeftShift}))
        return std::nullopt;
    return pressed;
}

bool panelOpen(qint64 program) {
    const QList<GnomeSession::Window> windows = GnomeSession::windows();
    return std::any_of(windows.begin(), windows.end(), [program](const GnomeSession::Window& window) {
        return window.pid == program && window.title == QLatin1String("Quillstack");
    });
}

// Hides the panel with the shortcut, which toggles it, and waits until its window has gone. The
// panel may have gone meanwhile of itself (another window took the focus): then the keys show it
// again, and once more hide it.
bool hidePanel(RunningQuillstack& program, const StampedLog& log) {
    const qint64 pid = program.process().processId();
    const QDeadlineTimer deadline(kDeadlineMs);
    while (panelOpen(pid)) {
        if (deadline.hasExpired())
            return false;
        const qsizetype toggles = log.count(kToggled);
        if (!typeShowHistory() || !log.waitFor(kToggled, toggles))
            return false;
        // Gone once its fade has ended, unless the keys showed it.
        (void)QTest::qWaitFor([&] { return !panelOpen(pid); }, 2000);
    }
    return true;
}

// Types the shortcut until the program takes it: the settings daemon takes in a custom shortcut the
// program has just written a moment later.
bool firstPress(const StampedLog& log) {
    return QTest::qWaitFor(
        [&] {
            const qsizetype toggles = log.count(kToggled);
            return typeShowHistory() && log.waitFor(kToggled, toggles, kShortcutRetryMs);
        },
        kDeadlineMs);
}

void BM_ShortcutToPanel(benchmark::State& state) {
    if (!session->editorInFront()) {
        state.SkipWithError("the editor is not in front");
        return;
    }
    RunningQuillstack program;
    program.setBinary(ProgramUnderMeasure::quillstackBinary(program.binary()));
    // On the session's bus, where the settings daemon runs the shortcut's command and the extension
    // is, with GNOME's settings as the session has them.
    program.useSessionBus();
    program.setEnvironment(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time boot} %{message}"));
    const StampedLog log(program);
    if (!program.start(R"({"hasCompletedOnboarding": true})") ||
        !program.copyIntoHistory("a row in the panel")) {
        state.SkipWithError(qPrintable(QStringLiteral("the program did not start: ") + program.log()));
        return;
    }
    if (!firstPress(log) || !log.waitFor(kPainted, 0) || !hidePanel(program, log)) {
        state.SkipWithError(
            qPrintable(QStringLiteral("the shortcut did not show the panel: ") + program.log()));
        return;
    }
    std::vector<double> shortcuts;
    std::vector<double> keysToRequest;
    std::vector<double> commands;
    std::vector<double> pings;
    for (auto _ : state) {
        // The keys.
        qsizetype painted = log.count(kPainted);
        const std::optional<double> pressed = typeShowHistory();
        if (!pressed || !log.waitFor(kPainted, painted)) {
            state.SkipWithError("the shortcut did not show the panel");
            return;
        }
        const double shortcut = log.lastTime(kPainted) - *pressed;
        const double request = log.lastTime(kToggled) - *pressed;
        if (!hidePanel(program, log)) {
            state.SkipWithError("the panel did not hide");
            return;
        }

        // The command the shortcut's process would hand over, run from here.
        painted = log.count(kPainted);
        const double started = monotonicMs();
        if (program.launchAgain({QStringLiteral("--show-history")}).exitCode != 0 ||
            !log.waitFor(kPainted, painted)) {
            state.SkipWithError("quillstack --show-history did not show the panel");
            return;
        }
        const double command = log.lastTime(kPainted) - started;
        if (!hidePanel(program, log)) {
            state.SkipWithError("the panel did not hide");
            return;
        }

        // A process started for one round trip to the program.
        QProcess gdbus;
        const double pingStarted = monotonicMs();
        gdbus.start(QStringLiteral("gdbus"),
                    {"call", "--session", "--dest", kProgramBusName, "--object-path",
                     "/dev/corvinel/quillstack", "--method", "org.freedesktop.DBus.Peer.Ping"});
        if (!gdbus.waitForFinished(kDeadlineMs) || gdbus.exitStatus() != QProcess::NormalExit ||
            gdbus.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("gdbus could not ping the program: ") +
                                           QString::fromUtf8(gdbus.readAllStandardError())));
            return;
        }
        const double ping = monotonicMs() - pingStarted;

        if (shortcut <= 0 || request <= 0 || command <= 0) {
            state.SkipWithError("the program's log is out of order");
            return;
        }
        shortcuts.push_back(shortcut);
        keysToRequest.push_back(request);
        commands.push_back(command);
        pings.push_back(ping);
        state.SetIterationTime(shortcut / 1000);
    }
    reportMedians(state, {"keys_to_panel_ms", shortcuts}, {"show_history_command_ms", commands},
                  "keys_to_panel_over_show_history_command");
    reportMedians(state, {"keys_to_request_ms", keysToRequest}, {"gdbus_ping_ms", pings},
                  "keys_to_request_over_gdbus_ping");
    std::vector<double> requestToPanel;
    for (std::size_t i = 0; i < shortcuts.size(); ++i)
        requestToPanel.push_back(shortcuts[i] - keysToRequest[i]);
    state.counters["request_to_panel_ms"] = median(requestToPanel);
}

} // namespace

// The extension first: it needs this program on Quillstack's bus name, which the real program takes
// later.
BENCHMARK(BM_ExtensionFocusedWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ExtensionTypeKeysCtrlV)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ShortcutToPanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv) {
    if (!GnomeSession::isGnome()) {
        // Not in the headless GNOME session: run again inside one, Quillstack's extension loaded as at
        // a login after it was enabled.
        QByteArray extensions = QS_GNOME_EXTENSION;
        if (const char* more = std::getenv("QS_GNOME_EXTENSIONS"); more && *more)
            extensions += ':' + QByteArray(more);
        setenv("QS_GNOME_EXTENSIONS", extensions.constData(), 1);
        return BenchSupport::runInsideWaylandSession(QS_TEST_SOURCE_DIR, "gnome", argc, argv);
    }
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<ShellKey>();
    qDBusRegisterMetaType<QList<ShellKey>>();
    // The headless Shell's seat has no keyboard until one is made, and a Wayland window takes keys
    // only once it has seen the seat gain one: the user's keyboard comes first, as on a desktop.
    if (!keyboard().isValid()) {
        std::fprintf(stderr, "no keyboard for the user: %s\n", qPrintable(keyboard().error()));
        return 1;
    }
    Session running;
    session = &running;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session = nullptr;
    return 0;
}
