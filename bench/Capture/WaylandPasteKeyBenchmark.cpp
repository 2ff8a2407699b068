// Typing the paste key into the Wayland window in front, through the paste service and the keyboard
// the compositor offers (sway's virtual keyboard, KWin's fake input), which asks the seat for the
// keymap in force at every paste. Measured against a bare wl_display_roundtrip on a connection of
// its own and against writing a 1 KB text to the Wayland clipboard through data control (what every
// pick does anyway), in the same iterations; the paste's parts apart (the keymap asked for, the keys
// worked out from it); and the descriptors the process holds before and after 200 pastes with
// another program's virtual keyboard (wtype) typing between them, each bringing its own keymap to
// the seat (and the time XWayland then takes to answer, which every paste's look at the window in
// front waits for, apart). A Qt text field on Wayland, in front, prints each key it gets, so the key's
// arrival is seen without a read of the clipboard. Runs itself under headless sway and KWin
// (scripts/with-wayland-session.sh) unless started in a Wayland session, where it runs once.
#include "InsideWaylandSession.h"

#include <Capture/DefaultSettings.h>
#include <Capture/PasteService.h>
#include <Platform/Fakes/FakeScheduler.h>
#include <Platform/UserDefaults.h>
#include <Platform/Wayland/ActiveWindowWatcher.h>
#include <Platform/Wayland/DataControlPasteboard.h>
#include <Platform/Wayland/WaylandConnection.h>
#include <Platform/Wayland/WaylandWorkspace.h>
#include <Platform/WaylandKeys/FakeInputKeyboard.h>
#include <Platform/WaylandKeys/FrontWindowKeyboard.h>
#include <Platform/WaylandKeys/PasteKeystrokes.h>
#include <Platform/WaylandKeys/WaylandKeyboard.h>
#include <Platform/X11/X11SyntheticKeyboard.h>
#include <Platform/X11/X11Workspace.h>
#include <Storage/ImageStore.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <wayland-client.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDeadlineMs = 20000;
const QString kWindowAppId = QStringLiteral("qs-bench-key-window");
const QByteArray kPasteKeyLine = "key Ctrl+V";

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Lets the event loop run until `condition` holds; false when it did not within `ms`.
bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.hasExpired(ms))
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

struct Pasting {
    Pasting() {
        App::registerDefaultSettings(defaults);
        connection = Platform::Wayland::WaylandConnection::open();
        bare = wl_display_connect(nullptr);
        if (!connection || !bare)
            return;
        pasteboard = Platform::Wayland::DataControlPasteboard::create(*connection);
        windows = Platform::Wayland::ActiveWindowWatcher::create(*connection);
        auto seatKeyboard = Platform::WaylandKeys::createWaylandKeyboard(connection->display());
        if (!pasteboard || !windows || !seatKeyboard)
            return;
        waylandKeyboard = seatKeyboard.get();
        workspace = std::make_unique<Platform::Wayland::WaylandWorkspace>(x11Workspace, *windows);
        keyboard = std::make_unique<Platform::WaylandKeys::FrontWindowKeyboard>(
            std::make_unique<Platform::X11::X11SyntheticKeyboard>(), std::move(seatKeyboard), [this] {
                // A Wayland window has no X11 window behind it.
                const auto front = workspace->frontmostApplication();
                return front && front->window == 0;
            });
        paste =
            std::make_unique<PasteService>(*pasteboard, *keyboard, *workspace, scheduler, defaults, images);
        paste->setFailureReporter([this](const QString& message) { failure = message; });
    }
    ~Pasting() {
        paste.reset();
        if (bare)
            wl_display_disconnect(bare);
    }
    bool isValid() const { return paste != nullptr; }

    // The text field on Wayland that prints its keys, in front with the keyboard focus.
    bool windowInFront() {
        window.setProgram(QStringLiteral(QS_BENCH_KEY_WINDOW));
        window.setArguments({QStringLiteral("--report-keys")});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        window.setProcessEnvironment(environment);
        window.start();
        return window.waitForStarted(kDeadlineMs) &&
               waitFor([this] { return windows->activeAppId() == kWindowAppId; }, kDeadlineMs);
    }

    // Types the paste key as an automatic paste does once its delay has passed (the manual clock
    // runs it at once) and returns when the keys have been sent; false when the paste service said
    // it could not type it.
    bool typePasteKey() {
        failure.clear();
        if (!paste->autoPasteIfEnabled())
            return false;
        scheduler.advance(PasteService::kAutoPasteDelay);
        return failure.isEmpty();
    }

    // Reads the window's lines until the paste key; false when it did not come within the deadline.
    bool pasteKeyArrived() {
        QElapsedTimer elapsed;
        elapsed.start();
        for (;;) {
            while (window.canReadLine()) {
                if (window.readLine().trimmed() == kPasteKeyLine)
                    return true;
            }
            const qint64 left = kDeadlineMs - elapsed.elapsed();
            if (left <= 0 || !window.waitForReadyRead(int(left)))
                return false;
        }
    }

    QTemporaryDir root;
    ImageStore images{root.filePath(QStringLiteral("Images"))};
    Platform::UserDefaults defaults;
    Platform::FakeScheduler scheduler;
    std::unique_ptr<Platform::Wayland::WaylandConnection> connection;
    // The baseline's connection, on which nothing else happens.
    wl_display* bare = nullptr;
    std::unique_ptr<Platform::Wayland::DataControlPasteboard> pasteboard;
    std::unique_ptr<Platform::Wayland::ActiveWindowWatcher> windows;
    Platform::X11::X11Workspace x11Workspace;
    std::unique_ptr<Platform::Wayland::WaylandWorkspace> workspace;
    Platform::WaylandKeys::WaylandKeyboard* waylandKeyboard = nullptr;
    std::unique_ptr<Platform::SyntheticKeyboard> keyboard;
    std::unique_ptr<PasteService> paste;
    QString failure;
    QProcess window;
};

Pasting* pasting = nullptr;

// Times the baselines of one iteration: a bare round trip, then a 1 KB clipboard write.
struct Baselines {
    double roundTrip = 0;
    double write = 0;

    bool measure(const QString& text) {
        const auto start = Clock::now();
        if (wl_display_roundtrip(pasting->bare) < 0)
            return false;
        const auto answered = Clock::now();
        if (!pasting->pasteboard->writeString(text))
            return false;
        const auto written = Clock::now();
        roundTrip += seconds(answered - start);
        write += seconds(written - answered);
        return true;
    }
};

void BM_PasteKeyIntoWaylandWindow(benchmark::State& state) {
    const QString text = QString(1024, QLatin1Char('x'));
    Baselines baselines;
    double typed = 0;
    double arrived = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!pasting->typePasteKey()) {
            state.SkipWithError(("the paste key was not typed: " + pasting->failure).toUtf8().constData());
            return;
        }
        const auto sent = Clock::now();
        if (!pasting->pasteKeyArrived()) {
            state.SkipWithError("the paste key did not arrive in the window in front");
            return;
        }
        const auto seen = Clock::now();
        if (!baselines.measure(text)) {
            state.SkipWithError("a baseline failed");
            return;
        }
        state.SetIterationTime(seconds(sent - start));
        typed += seconds(sent - start);
        arrived += seconds(seen - start);
    }
    const double n = double(state.iterations());
    state.counters["paste_us"] = typed / n * 1e6;
    state.counters["arrival_us"] = arrived / n * 1e6;
    state.counters["round_trip_us"] = baselines.roundTrip / n * 1e6;
    state.counters["clipboard_write_us"] = baselines.write / n * 1e6;
    state.counters["paste_vs_round_trip"] = typed / baselines.roundTrip;
    state.counters["paste_vs_clipboard_write"] = typed / baselines.write;
    state.counters["arrival_vs_round_trip"] = arrived / baselines.roundTrip;
}

// Where a paste's time goes: the paste key of the window in front looked up (the paste service and
// the keyboard each look once), the keymap asked of the seat, and the keys worked out from it (the
// keymap compiled) as the compositor's keyboard works them out, which a paste pays only when the
// keymap is not one of the last few it typed with; each against a bare round trip in the same
// iterations.
void BM_PasteKeyParts(benchmark::State& state) {
    const auto workOut = dynamic_cast<Platform::WaylandKeys::FakeInputKeyboard*>(pasting->waylandKeyboard)
                             ? Platform::WaylandKeys::sharedStatePasteKeystrokes
                             : Platform::WaylandKeys::pasteKeystrokes;
    double lookedUp = 0;
    double asked = 0;
    double workedOut = 0;
    double roundTrip = 0;
    qsizetype keymapSize = 0;
    for (auto _ : state) {
        const auto lookup = Clock::now();
        const Platform::PasteKey key = pasting->paste->pasteKeyInFront();
        const auto start = Clock::now();
        const QByteArray keymap = pasting->waylandKeyboard->seatKeymap();
        const auto received = Clock::now();
        const auto keys = workOut(keymap, key);
        const auto found = Clock::now();
        wl_display_roundtrip(pasting->bare);
        const auto answered = Clock::now();
        if (key != Platform::PasteKey::controlV || !keys) {
            state.SkipWithError("the seat's keymap has no Ctrl+V");
            return;
        }
        state.SetIterationTime(seconds(found - start));
        lookedUp += seconds(start - lookup);
        asked += seconds(received - start);
        workedOut += seconds(found - received);
        roundTrip += seconds(answered - found);
        keymapSize = keymap.size();
    }
    const double n = double(state.iterations());
    state.counters["front_lookup_us"] = lookedUp / n * 1e6;
    state.counters["keymap_asked_us"] = asked / n * 1e6;
    state.counters["keys_worked_out_us"] = workedOut / n * 1e6;
    state.counters["round_trip_us"] = roundTrip / n * 1e6;
    state.counters["keymap_asked_vs_round_trip"] = asked / roundTrip;
    state.counters["keys_worked_out_vs_round_trip"] = workedOut / roundTrip;
    state.counters["front_lookup_vs_round_trip"] = lookedUp / roundTrip;
    state.counters["keymap_bytes"] = double(keymapSize);
}

int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot).size());
}

// 200 pastes, each after another program's virtual keyboard typed (wtype; KWin offers other
// programs none, so there the pastes follow each other). The program's events are taken in between,
// as its event loop does.
void BM_DescriptorsAfterPastes(benchmark::State& state) {
    const bool othersType = qEnvironmentVariable("QS_WAYLAND_COMPOSITOR") != QLatin1String("kwin");
    constexpr int kPastes = 200;
    double typed = 0;
    double x11Answer = 0;
    int change = 0;
    for (auto _ : state) {
        const int before = openDescriptors();
        for (int i = 0; i < kPastes; ++i) {
            if (othersType && QProcess::execute(QStringLiteral("wtype"), {QStringLiteral("x")}) != 0) {
                state.SkipWithError("wtype failed");
                return;
            }
            QCoreApplication::processEvents();
            // XWayland compiles the keymap of each keyboard that typed before it answers again: the
            // paste's own look at the X11 window in front would wait for that, which is not ours.
            const auto asked = Clock::now();
            pasting->x11Workspace.frontmostApplication();
            const auto start = Clock::now();
            x11Answer += seconds(start - asked);
            const bool sent = pasting->typePasteKey();
            typed += seconds(Clock::now() - start);
            if (!sent || !pasting->pasteKeyArrived()) {
                state.SkipWithError("a paste did not arrive");
                return;
            }
            QCoreApplication::processEvents();
        }
        change = openDescriptors() - before;
        state.SetIterationTime(typed / kPastes);
    }
    state.counters["descriptor_change"] = change;
    state.counters["paste_after_other_keyboard_us"] = typed / kPastes * 1e6;
    state.counters["first_x11_answer_us"] = x11Answer / kPastes * 1e6;
    state.SetLabel(othersType ? "wtype typing before each paste" : "pastes alone");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return BenchSupport::runInsideEachWaylandSession(QS_TEST_SOURCE_DIR, {"sway", "kwin"}, argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    Pasting running;
    if (!running.isValid() || !running.windowInFront())
        return 1;
    pasting = &running;
    // A first paste makes the keyboard carry its keymap before anything is measured.
    if (!running.typePasteKey() || !running.pasteKeyArrived())
        return 1;
    const std::string compositor =
        qEnvironmentVariable("QS_WAYLAND_COMPOSITOR", QStringLiteral("session")).toStdString();
    const auto add = [&](const char* name, void (*function)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark((std::string(name) + "/" + compositor).c_str(), function)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(iterations);
    };
    add("BM_PasteKeyIntoWaylandWindow", BM_PasteKeyIntoWaylandWindow, 200);
    add("BM_PasteKeyParts", BM_PasteKeyParts, 200);
    add("BM_DescriptorsAfterPastes", BM_DescriptorsAfterPastes, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    pasting = nullptr;
    running.window.kill();
    running.window.waitForFinished(5000);
    return 0;
}
