// Capture in a Wayland session (data control beside XWayland's clipboard): from a new Wayland
// selection to the item stored in a 1,000-item history, against one data-control read of the same
// clip measured in the same iterations; and the same for an X11 owner on XWayland in that session,
// against one X11 read. Runs itself under a headless sway (scripts/with-wayland-session.sh) unless
// started in a Wayland session.
#include "ClipboardBenchSupport.h"

#include <Capture/DefaultSettings.h>
#include <Capture/PasteboardMonitor.h>
#include <Platform/Scheduling/QtScheduler.h>
#include <Platform/UserDefaults.h>
#include <Platform/Wayland/DataControlPasteboard.h>
#include <Platform/Wayland/WaylandConnection.h>
#include <Platform/Wayland/WaylandSessionPasteboard.h>
#include <Platform/X11/X11Pasteboard.h>
#include <Platform/X11/X11Workspace.h>
#include <Storage/HistoryStore.h>
#include <Storage/ImageStore.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Session {
    Session() {
        App::registerDefaultSettings(defaults);
        HistoryStore::Options options;
        options.databasePath = root.filePath(QStringLiteral("history.sqlite"));
        options.images = &images;
        options.defaults = &defaults;
        defaults.setValue(App::SettingsKeys::historyLimit, 100000);
        store = HistoryStore::open(options);
        for (int i = 0; i < 1000; ++i) {
            NewClipboardItem content;
            content.plainText = QStringLiteral("existing item %1").arg(i);
            content.dedupeKey = QStringLiteral("txt:existing%1").arg(i);
            store->add(ClipboardItem::make(content));
        }
        connection = Platform::Wayland::WaylandConnection::open();
        ownerConnection = Platform::Wayland::WaylandConnection::open();
        if (!connection || !ownerConnection)
            return;
        wayland = Platform::Wayland::DataControlPasteboard::create(*connection);
        // Another Wayland program's copies, on a connection of its own.
        owner = Platform::Wayland::DataControlPasteboard::create(*ownerConnection);
        if (!wayland || !owner || !x11.isValid())
            return;
        x11.ignoreWindowManagerOwner();
        pasteboard = std::make_unique<Platform::Wayland::WaylandSessionPasteboard>(x11, *wayland);
        monitor = std::make_unique<PasteboardMonitor>(PasteboardMonitor::Dependencies{
            *pasteboard, workspace, defaults, scheduler, images, [this](const ClipboardItemPtr& item) {
                store->add(item);
            }});
        monitor->start();
    }
    bool isValid() const { return monitor && store; }

    QTemporaryDir root;
    ImageStore images{root.filePath(QStringLiteral("Images"))};
    Platform::UserDefaults defaults;
    std::unique_ptr<Platform::Wayland::WaylandConnection> connection;
    std::unique_ptr<Platform::Wayland::WaylandConnection> ownerConnection;
    std::unique_ptr<Platform::Wayland::DataControlPasteboard> wayland;
    std::unique_ptr<Platform::Wayland::DataControlPasteboard> owner;
    Platform::X11::X11Pasteboard x11;
    std::unique_ptr<Platform::Wayland::WaylandSessionPasteboard> pasteboard;
    Platform::X11::X11Workspace workspace;
    Platform::QtScheduler scheduler;
    std::unique_ptr<HistoryStore> store;
    std::unique_ptr<PasteboardMonitor> monitor;
};

Session* session = nullptr;

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

enum class Side { Wayland, X11 };
enum class Kind { Text, Png };

void captureToStore(benchmark::State& state, Side side, Kind kind,
                    const std::function<QByteArray(int)>& make) {
    std::unique_ptr<BenchSupport::ClipboardOwner> x11Owner;
    if (side == Side::X11)
        x11Owner =
            std::make_unique<BenchSupport::ClipboardOwner>(kind == Kind::Png ? "image/png" : "UTF8_STRING");
    Platform::Pasteboard& direct =
        side == Side::X11 ? static_cast<Platform::Pasteboard&>(session->x11) : *session->wayland;
    double ours = 0;
    double baseline = 0;
    static int round = 0;
    for (auto _ : state) {
        const QByteArray payload = make(round++);
        const qsizetype countBefore = session->store->items().size();
        QEventLoop loop;
        Clock::time_point changed;
        Clock::time_point stored;
        // The change as the session's clipboard announces it starts the clock.
        const QMetaObject::Connection onChange =
            QObject::connect(session->pasteboard.get(), &Platform::Pasteboard::changed, &loop,
                             [&] { changed = Clock::now(); });
        const QMetaObject::Connection onStored =
            QObject::connect(session->store.get(), &HistoryStore::itemsChanged, &loop, [&] {
                if (session->store->items().size() > countBefore) {
                    stored = Clock::now();
                    loop.quit();
                }
            });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (side == Side::X11)
            x11Owner->takeSelection(payload);
        else if (kind == Kind::Png)
            session->owner->writePng(payload);
        else
            session->owner->writeString(QString::fromUtf8(payload));
        loop.exec();
        QObject::disconnect(onChange);
        QObject::disconnect(onStored);
        if (stored == Clock::time_point{}) {
            state.SkipWithError("the clip was not stored");
            return;
        }

        // Baseline: one read of the same clip from the owner already in place, on its own side.
        const auto readStart = Clock::now();
        QEventLoop readLoop;
        qsizetype readSize = 0;
        direct.read().then(&readLoop, [&](const Platform::PasteboardClip& clip) {
            readSize = clip.png ? clip.png->size() : clip.string ? clip.string->toUtf8().size() : 0;
            readLoop.quit();
        });
        readLoop.exec();
        const auto readDone = Clock::now();
        if (readSize != payload.size()) {
            state.SkipWithError("the baseline read did not deliver the payload");
            return;
        }
        state.SetIterationTime(seconds(stored - changed));
        ours += seconds(stored - changed);
        baseline += seconds(readDone - readStart);
    }
    const double n = double(state.iterations());
    state.counters["stored_ms"] = ours / n * 1e3;
    state.counters["read_only_ms"] = baseline / n * 1e3;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}

std::function<QByteArray(int)> taggedText(qsizetype size) {
    const QByteArray base = BenchSupport::repeatedText(size);
    return [base](int round) {
        QByteArray payload = base;
        const QByteArray tag = QByteArray::number(round);
        payload.replace(0, tag.size(), tag);
        return payload;
    };
}

std::function<QByteArray(int)> pictures() {
    // A few different pictures, so every capture is a new item.
    static const QList<QByteArray> list = [] {
        QList<QByteArray> made;
        for (int i = 0; i < 4; ++i)
            made << BenchSupport::noisyPng();
        return made;
    }();
    return [](int round) {
        if (round % list.size() == 0) {
            // Stored already: removed (untimed) so each capture is new again.
            for (const ClipboardItemPtr& item : QList<ClipboardItemPtr>(session->store->items())) {
                if (item->type() == ItemType::image)
                    session->store->deleteItem(item);
            }
        }
        return list.at(round % list.size());
    };
}

void BM_WaylandCaptureText1KB(benchmark::State& state) {
    captureToStore(state, Side::Wayland, Kind::Text, taggedText(1024));
}
void BM_WaylandCaptureText1MB(benchmark::State& state) {
    captureToStore(state, Side::Wayland, Kind::Text, taggedText(1024 * 1024));
}
void BM_WaylandCapturePng3_4MB(benchmark::State& state) {
    captureToStore(state, Side::Wayland, Kind::Png, pictures());
}
void BM_X11CaptureInWaylandSessionText1KB(benchmark::State& state) {
    captureToStore(state, Side::X11, Kind::Text, taggedText(1024));
}
void BM_X11CaptureInWaylandSessionText1MB(benchmark::State& state) {
    captureToStore(state, Side::X11, Kind::Text, taggedText(1024 * 1024));
}

} // namespace

BENCHMARK(BM_WaylandCaptureText1KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_WaylandCaptureText1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_WaylandCapturePng3_4MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_X11CaptureInWaylandSessionText1KB)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);
BENCHMARK(BM_X11CaptureInWaylandSessionText1MB)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Not in a Wayland session: run again inside a headless one.
        std::vector<char*> arguments{const_cast<char*>(QS_TEST_SOURCE_DIR "/scripts/with-wayland-session.sh"),
                                     const_cast<char*>("sway")};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        execv(arguments.front(), arguments.data());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    Session running;
    if (!running.isValid())
        return 1;
    session = &running;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session = nullptr;
    return 0;
}
