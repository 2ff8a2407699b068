#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <vector>

// What the benchmarks that time steps themselves share.
namespace BenchSupport {

// The monotonic clock in milliseconds: the clock Qt stamps log lines with ("%{time boot}") and
// QDeadlineTimer reads, so a step another process logged can be timed against one taken here.
inline double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The middle value (the upper one of an even count); 0 without values.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Series {
    const char* name;
    const std::vector<double>& values;
};

// The medians of a measurement and of its baseline, and their ratio.
inline void reportMedians(benchmark::State& state, const Series& measured, const Series& baseline,
                          const char* ratioName) {
    const double measuredMs = median(measured.values);
    const double baselineMs = median(baseline.values);
    state.counters[measured.name] = measuredMs;
    state.counters[baseline.name] = baselineMs;
    state.counters[ratioName] = baselineMs > 0 ? measuredMs / baselineMs : 0;
}

} // namespace BenchSupport
