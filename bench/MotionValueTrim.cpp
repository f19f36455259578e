// Trimming a clip's motion to a window, as every cut, trim and ripple does, on a list of 50,000
// keys with curves (a 6–10 MB document, under the read limit). Baseline: ordering the same keys
// by time, the copy and sort the trim starts with; at 5,000 keys too, to show how both grow.
// Single-threaded on both sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "GeneratedProject.hpp"
#include "Motion/MotionValue.hpp"

namespace kavri {
namespace {

std::vector<MotionKeyframe> makeKeys(int count) {
    const MotionTimingCurve shapes[] = {curve(MotionCurvePreset::smooth), curve(MotionCurvePreset::accelerate),
                                        curve(MotionCurvePreset::decelerate)};
    std::vector<MotionKeyframe> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        MotionKeyframe k;
        k.time = i * 0.04;
        k.x = (i * 37) % 400;
        k.y = (i * 11) % 300;
        k.scale = 1 + (i % 7) * 0.1;
        k.outgoingCurve = shapes[i % 3];
        keys.push_back(k);
    }
    return keys;
}

const std::vector<MotionKeyframe>& keysOf(int count) {
    static const std::vector<MotionKeyframe> small = makeKeys(5000);
    static const std::vector<MotionKeyframe> large = makeKeys(50000);
    return count == 5000 ? small : large;
}

void TrimmedKeyframes(benchmark::State& state) {
    const auto& keys = keysOf(static_cast<int>(state.range(0)));
    const double end = keys.back().time;
    const auto ids = std::pair{Uuid::random(), Uuid::random()};
    for (auto _ : state) {
        auto trimmed = trimmedKeyframes(keys, ids, end * 0.1 + 0.01, end * 0.9 + 0.01);
        benchmark::DoNotOptimize(trimmed.data());
    }
}
BENCHMARK(TrimmedKeyframes)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void OrderKeysByTime(benchmark::State& state) {
    const auto& keys = keysOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto ordered = keyframesOrderedByTime(keys);
        benchmark::DoNotOptimize(ordered.data());
    }
}
BENCHMARK(OrderKeysByTime)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    return kavri::bench::runAndReport(argc, argv, [](const auto& times) {
        for (const std::string n : {"5000", "50000"})
            if (auto r = kavri::bench::ratioOf(times, "TrimmedKeyframes/" + n, "OrderKeysByTime/" + n))
                std::printf("%s keys: one trim costs %.2f orderings of the keys\n", n.c_str(), *r);
        if (auto r = kavri::bench::ratioOf(times, "TrimmedKeyframes/50000", "TrimmedKeyframes/5000"))
            std::printf("ten times the keys: trim time x%.1f\n", *r);
    });
}
