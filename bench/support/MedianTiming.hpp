#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace kavri::bench {

// Times each call of the state's loop on the wall clock and reports their median and minimum as the
// counters `median_ms` and `min_ms`; returns the median (0 without a call).
template <class Call>
double medianOfEachCall(benchmark::State& state, Call&& call) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        call();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    state.counters["median_ms"] = median;
    state.counters["min_ms"] = ms.empty() ? 0 : ms.front();
    return median;
}

}  // namespace kavri::bench
