// Capture in a Wayland session (data control beside XWayland's clipboard): from a new Wayland
// selection to the item stored in a 1,000-item history, against one data-control read of the same
// clip measured in the same iterations; and the same for an X11 owner on XWayland in that session,
// against one X11 read. Then a hung owner on either side (a data-control source that takes the
// request for data and never writes or closes the pipe; an X11 owner that never answers): the time to
// give its read up and the next copy's time to the store, the Wayland figures against the X11 ones
// measured in the same run. Runs itself under a headless sway (scripts/with-wayland-session.sh)
// unless started in a Wayland session.
#include "ClipboardBenchSupport.h"
#include "InsideWaylandSession.h"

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
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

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
        // A read that does not end in time is an error of the run, not a run without end.
        QTimer::singleShot(10000, &readLoop, &QEventLoop::quit);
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

// Takes the CLIPBOARD on a connection of its own and never answers a request for it.
class HungX11Owner {
public:
    HungX11Owner() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_window = BenchSupport::makeHelperWindow(m_connection);
        xcb_set_selection_owner(m_connection, m_window, BenchSupport::internAtom(m_connection, "CLIPBOARD"),
                                XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    ~HungX11Owner() { xcb_disconnect(m_connection); }
    HungX11Owner(const HungX11Owner&) = delete;
    HungX11Owner& operator=(const HungX11Owner&) = delete;

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
};

// A data-control source in a program of its own that takes every request for data and never writes
// or closes the pipe; it ends once another selection replaces its own.
class HungWaylandSource {
public:
    explicit HungWaylandSource(const QString& offerFile) {
        m_process.start(QStringLiteral(QS_BENCH_WAYLAND_SOURCE),
                        {QStringLiteral("--hang"), QStringLiteral("text/plain;charset=utf-8=") + offerFile});
    }
    ~HungWaylandSource() {
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    HungWaylandSource(const HungWaylandSource&) = delete;
    HungWaylandSource& operator=(const HungWaylandSource&) = delete;

private:
    QProcess m_process;
};

// The last figures of the X11 hung owner, which the Wayland case is measured against.
double x11GiveUpMs = 0;
double x11NextCaptureMs = 0;

void hungOwnerThenNextCopy(benchmark::State& state, Side side) {
    std::unique_ptr<BenchSupport::ClipboardOwner> x11Owner;
    if (side == Side::X11)
        x11Owner = std::make_unique<BenchSupport::ClipboardOwner>("UTF8_STRING");
    const QString offerFile = session->root.filePath(QStringLiteral("hung-offer"));
    {
        QFile offer(offerFile);
        offer.open(QIODevice::WriteOnly);
        offer.write("never delivered");
    }
    // 1 KB texts that no other case copies, so each is a new item.
    const QByteArray text = BenchSupport::repeatedText(1024);
    const auto next = [&text](int round) {
        return ("after a hung owner " + QByteArray::number(round) + ' ' + text).left(1024);
    };
    double givingUp = 0;
    double nextCapture = 0;
    static int round = 0;
    for (auto _ : state) {
        // The hung owner: the clock starts when its side's clipboard announces it (the session's
        // clipboard announces a change once it has read it) and stops when the session's read of it
        // has been given up. A change left over from before (an owner that went away) reads at once
        // and is passed over; the hung owner's own announcement is the last before the give-up.
        Platform::Pasteboard& direct =
            side == Side::X11 ? static_cast<Platform::Pasteboard&>(session->x11) : *session->wayland;
        Clock::time_point changed;
        Clock::time_point givenUp;
        QEventLoop changeLoop;
        const QMetaObject::Connection onSideChange =
            QObject::connect(&direct, &Platform::Pasteboard::changed, &changeLoop, [&] {
                if (givenUp == Clock::time_point{})
                    changed = Clock::now();
            });
        const QMetaObject::Connection onChange =
            QObject::connect(session->pasteboard.get(), &Platform::Pasteboard::changed, &changeLoop, [&] {
                session->pasteboard->read().then(&changeLoop, [&](const Platform::PasteboardClip& clip) {
                    if (clip.timedOut && givenUp == Clock::time_point{}) {
                        givenUp = Clock::now();
                        changeLoop.quit();
                    }
                });
            });
        QTimer::singleShot(20000, &changeLoop, &QEventLoop::quit);
        std::unique_ptr<HungX11Owner> hungX11;
        std::unique_ptr<HungWaylandSource> hungWayland;
        if (side == Side::X11)
            hungX11 = std::make_unique<HungX11Owner>();
        else
            hungWayland = std::make_unique<HungWaylandSource>(offerFile);
        changeLoop.exec();
        QObject::disconnect(onSideChange);
        QObject::disconnect(onChange);
        if (givenUp == Clock::time_point{} || changed == Clock::time_point{}) {
            state.SkipWithError("no read of the hung owner was given up");
            return;
        }

        // The next copy, from a sound owner: from its announcement to the stored item.
        const QByteArray payload = next(round++);
        const qsizetype countBefore = session->store->items().size();
        QEventLoop loop;
        Clock::time_point nextChanged;
        Clock::time_point stored;
        const QMetaObject::Connection onNextChange =
            QObject::connect(session->pasteboard.get(), &Platform::Pasteboard::changed, &loop, [&] {
                if (nextChanged == Clock::time_point{})
                    nextChanged = Clock::now();
            });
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
        else
            session->owner->writeString(QString::fromUtf8(payload));
        loop.exec();
        QObject::disconnect(onNextChange);
        QObject::disconnect(onStored);
        if (stored == Clock::time_point{} || nextChanged == Clock::time_point{}) {
            state.SkipWithError("the copy after the hung owner was not stored");
            return;
        }
        state.SetIterationTime(seconds(givenUp - changed));
        givingUp += seconds(givenUp - changed);
        nextCapture += seconds(stored - nextChanged);
    }
    const double n = double(state.iterations());
    const double giveUpMs = givingUp / n * 1e3;
    const double nextCaptureMs = nextCapture / n * 1e3;
    state.counters["give_up_ms"] = giveUpMs;
    state.counters["next_capture_ms"] = nextCaptureMs;
    if (side == Side::X11) {
        x11GiveUpMs = giveUpMs;
        x11NextCaptureMs = nextCaptureMs;
    } else if (x11GiveUpMs > 0 && x11NextCaptureMs > 0) {
        state.counters["give_up_vs_x11"] = giveUpMs / x11GiveUpMs;
        state.counters["next_capture_vs_x11"] = nextCaptureMs / x11NextCaptureMs;
    }
}

void BM_X11HungOwnerInWaylandSession(benchmark::State& state) {
    hungOwnerThenNextCopy(state, Side::X11);
}
void BM_WaylandHungSource(benchmark::State& state) {
    hungOwnerThenNextCopy(state, Side::Wayland);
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

// The X11 figures first: the Wayland case is reported against them.
BENCHMARK(BM_X11HungOwnerInWaylandSession)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WaylandHungSource)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Not in a Wayland session: run again inside a headless one.
        return BenchSupport::runInsideWaylandSession(QS_TEST_SOURCE_DIR, "sway", argc, argv);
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
