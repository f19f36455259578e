// An undo snapshot of a project: copy it, change one clip, compare with the original. The
// copy-on-write lists make this cost one clip; the baseline duplicates every element, as a
// project held in plain vectors would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "GeneratedProject.hpp"

namespace kavri {
namespace {

// Used here only to pick the clip to change, index 2000 / 2 = 1000, so the generated project must
// hold more than 1,000 clips.
constexpr int kClipCount = 2000;

// Built on the first call and then shared by the benchmarks, so they measure the same project and
// must leave it unchanged.
const StudioProject& benchProject() {
    static const StudioProject project = testing::generatedTimelineProject();
    return project;
}

StudioProject deepCopy(const StudioProject& p) { return bench::plainCopy(p); }

void SharedCopyChangeCompare(benchmark::State& state) {
    const StudioProject& original = benchProject();
    for (auto _ : state) {
        // Copied inside the timed loop, so each round starts from lists still shared with the
        // original and pays again for separating the changed clip.
        StudioProject copy = original;
        copy.clips.mutableAt(kClipCount / 2).opacity = 0.5;
        bool equal = copy == original;
        // Without these two calls the optimizer could drop the unused comparison and copy.
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(SharedCopyChangeCompare)->Unit(benchmark::kMicrosecond);

void DeepCopy(benchmark::State& state) {
    const StudioProject& original = benchProject();
    for (auto _ : state) {
        StudioProject copy = deepCopy(original);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(DeepCopy)->Unit(benchmark::kMicrosecond);

// Same edit and comparison as SharedCopyChangeCompare, so the two differ only in how the copy is
// made.
void DeepCopyChangeCompare(benchmark::State& state) {
    const StudioProject& original = benchProject();
    for (auto _ : state) {
        StudioProject copy = deepCopy(original);
        copy.clips.mutableAt(kClipCount / 2).opacity = 0.5;
        bool equal = copy == original;
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(DeepCopyChangeCompare)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kavri::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    // A benchmark filter can leave a name out, and both ratios need the shared time as divisor.
    if (t.count("SharedCopyChangeCompare") && t.count("DeepCopy") && t.count("DeepCopyChangeCompare")) {
        double shared = t["SharedCopyChangeCompare"];
        // Baseline over shared: 500 against 10 would print 50.0x.
        std::printf("shared copy + change + compare vs deep copy: %.1fx faster\n", t["DeepCopy"] / shared);
        std::printf("shared copy + change + compare vs deep copy + change + compare: %.1fx faster\n",
                    t["DeepCopyChangeCompare"] / shared);
    }
    benchmark::Shutdown();
    return 0;
}
