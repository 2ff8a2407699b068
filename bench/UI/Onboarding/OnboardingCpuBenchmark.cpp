// The processor share of the onboarding window left untouched: the real quillstack binary at its
// first start (the onboarding on screen, its background drifting) against a bare Qt program showing
// an idle window, each measured over the same span in the same run, on the same display, with a
// private session bus each. The share is the process's user and system time over the wall time.
#include <PrivateSessionBus.h>
#include <ProgramUnderMeasure.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

// Past the window's entrance (its fade, the rows, the button's first pulse).
constexpr auto kSettle = std::chrono::seconds(3);
constexpr auto kWindow = std::chrono::seconds(10);

// The process's user and system time so far, in seconds; nothing once it has gone.
std::optional<double> processorSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces; the fields after it are plain numbers.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime, the 14th and 15th fields of the line, come 11th and 12th after the name.
    if (fields.size() < 13)
        return std::nullopt;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Whether a window of this exact title is viewable on the display.
bool windowShown(const QString& title) {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)});
    return search.waitForFinished(5000) && search.exitCode() == 0 &&
           !search.readAllStandardOutput().isEmpty();
}

// Starts `program`, waits for its window (when `title` names one) and the settling time, and returns
// its share of one core over the measuring window, in percent.
std::optional<double> percentOfCore(const QString& program, const QStringList& arguments,
                                    const QProcessEnvironment& environment, const QString& title) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(program, arguments);
    if (!child.waitForStarted(10000))
        return std::nullopt;
    bool shown = title.isEmpty();
    for (QDeadlineTimer deadline(15000); !shown && !deadline.hasExpired(); QThread::msleep(100))
        shown = windowShown(title);
    std::optional<double> share;
    if (shown) {
        QThread::sleep(std::chrono::seconds(kSettle).count());
        const auto before = processorSeconds(child.processId());
        QElapsedTimer wall;
        wall.start();
        QThread::sleep(std::chrono::seconds(kWindow).count());
        const auto after = processorSeconds(child.processId());
        const double seconds = wall.nsecsElapsed() / 1e9;
        if (before && after && child.state() == QProcess::Running)
            share = 100.0 * (*after - *before) / seconds;
    }
    child.terminate();
    if (!child.waitForFinished(5000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    return share;
}

void BM_UntouchedOnboardingProcessorShare(benchmark::State& state) {
    PrivateSessionBus bus;
    if (!bus.isRunning()) {
        state.SkipWithError("dbus-daemon did not start");
        return;
    }
    double onboarding = 0;
    double idleWindow = 0;
    for (auto _ : state) {
        // A first start: no settings but the language, so the onboarding opens.
        QTemporaryDir home;
        const QProcessEnvironment environment =
            ProgramUnderMeasure::homeEnvironment(bus, home, R"({"appLanguage": "en"})");
        const auto baseline =
            percentOfCore(QStringLiteral(QS_BARE_QT_PROGRAM), {QStringLiteral("--window")}, environment, {});
        const auto quillstack =
            percentOfCore(ProgramUnderMeasure::quillstackBinary(QStringLiteral(QS_QUILLSTACK_BINARY)), {},
                          environment, QStringLiteral("Welcome to Quillstack"));
        if (!baseline || !quillstack) {
            state.SkipWithError("a program did not start, did not show its window or did not stay up");
            return;
        }
        idleWindow = *baseline;
        onboarding = *quillstack;
        state.SetIterationTime(double(std::chrono::seconds(kWindow).count()));
    }
    state.counters["onboarding_pct_core"] = onboarding;
    state.counters["idle_window_pct_core"] = idleWindow;
    // Both are counted in clock ticks (10 ms, a tenth of a percent over the window): below one tick a
    // share reads as one, so the ratio stays finite.
    const double resolution =
        100.0 / double(sysconf(_SC_CLK_TCK)) / double(std::chrono::seconds(kWindow).count());
    state.counters["over_baseline"] = std::max(onboarding, resolution) / std::max(idleWindow, resolution);
}
BENCHMARK(BM_UntouchedOnboardingProcessorShare)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
