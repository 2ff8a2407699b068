// What finding the paste key of the window in front costs the GUI thread: once per pick, again when
// the key is posted, and at each release of a paste key while the paste queue runs. A real xterm is
// in front, identified through the X server's properties and the installed desktop files. Measured
// against one X round trip and against writing a 1 KB text to the clipboard (what every pick does
// anyway), in the same iterations.
// Run under the test session: scripts/with-test-session.sh build/bin/CapturePasteKeyBenchmark
#include "ClipboardBenchSupport.h"

#include <Capture/PasteService.h>
#include <Platform/Scheduling/QtScheduler.h>
#include <Platform/UserDefaults.h>
#include <Platform/X11/X11Pasteboard.h>
#include <Platform/X11/X11SyntheticKeyboard.h>
#include <Platform/X11/X11Workspace.h>
#include <Storage/ImageStore.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

struct Pasting {
    QTemporaryDir root;
    ImageStore images{root.filePath(QStringLiteral("Images"))};
    Platform::UserDefaults defaults;
    Platform::X11::X11Pasteboard pasteboard;
    Platform::X11::X11SyntheticKeyboard keyboard;
    Platform::X11::X11Workspace workspace;
    Platform::QtScheduler scheduler;
    PasteService paste{pasteboard, keyboard, workspace, scheduler, defaults, images};
};

Pasting* pasting = nullptr;

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void BM_PasteKeyOfTheWindowInFront(benchmark::State& state) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const QString text = QString::fromUtf8(BenchSupport::repeatedText(1024));
    double ours = 0;
    double roundTrip = 0;
    double write = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const Platform::PasteKey key = pasting->paste.pasteKeyInFront();
        const auto looked = Clock::now();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        const auto answered = Clock::now();
        pasting->pasteboard.writeString(text);
        const auto written = Clock::now();
        if (key != Platform::PasteKey::shiftInsert)
            state.SkipWithError("xterm in front was not recognised");
        ours += seconds(looked - start);
        roundTrip += seconds(answered - looked);
        write += seconds(written - answered);
        state.SetIterationTime(seconds(looked - start));
    }
    xcb_disconnect(c);
    const double n = double(state.iterations());
    state.counters["lookup_us"] = ours / n * 1e6;
    state.counters["round_trip_us"] = roundTrip / n * 1e6;
    state.counters["clipboard_write_us"] = write / n * 1e6;
    state.counters["ratio_to_round_trip"] = roundTrip > 0 ? ours / roundTrip : 0;
    state.counters["ratio_to_clipboard_write"] = write > 0 ? ours / write : 0;
}

// An xterm in front with the keyboard focus; false when none came within 20 s.
bool xtermInFront(QProcess& xterm, Platform::X11::X11Workspace& workspace) {
    xterm.start(QStringLiteral("xterm"), {"-e", "sleep", "600"});
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        const auto front = workspace.frontmostApplication();
        if (front && front->pid == xterm.processId())
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace

BENCHMARK(BM_PasteKeyOfTheWindowInFront)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    Pasting session;
    QProcess xterm;
    if (!session.pasteboard.isValid() || !xtermInFront(xterm, session.workspace))
        return 1;
    pasting = &session;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    pasting = nullptr;
    xterm.kill();
    xterm.waitForFinished(5000);
    return 0;
}
