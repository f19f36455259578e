// The culling window's selection after a filter change in a 50,000-photo shoot: the selected photo
// is filtered out and the selection moves to the next photo still shown, far down the old list.
// Baseline: one pass that puts the visible photos in a hash set, the least any answer must read.
// Single-threaded on both sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "GeneratedProject.hpp"
#include "Photo/PhotoCullingMetadata.hpp"

namespace kavri {
namespace {

constexpr std::size_t kPhotos = 50000;

struct Shoot {
    std::vector<Uuid> previous;  // every photo, the list before the filter changed
    std::vector<Uuid> visible;   // every third photo, and none between 1,000 and 40,000
    Uuid current;                // filtered out
};

const Shoot& shoot() {
    static const Shoot s = [] {
        Shoot s;
        for (std::size_t i = 0; i < kPhotos; ++i) s.previous.push_back(Uuid::random());
        for (std::size_t i = 0; i < kPhotos; i += 3)
            if (i < 1000 || i > 40000) s.visible.push_back(s.previous[i]);
        s.current = s.previous[1001];
        return s;
    }();
    return s;
}

void ResolveSelectionAfterFilterChange(benchmark::State& state) {
    const Shoot& s = shoot();
    const std::unordered_set<Uuid> skipped;
    for (auto _ : state) {
        auto next = resolveCullingSelection(s.current, s.visible, s.previous, false, skipped);
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(ResolveSelectionAfterFilterChange)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void HashVisiblePhotos(benchmark::State& state) {
    const Shoot& s = shoot();
    for (auto _ : state) {
        std::unordered_set<Uuid> set(s.visible.begin(), s.visible.end());
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(HashVisiblePhotos)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    return kavri::bench::runAndReport(argc, argv, [](const auto& times) {
        if (auto r = kavri::bench::ratioOf(times, "ResolveSelectionAfterFilterChange", "HashVisiblePhotos"))
            std::printf("50,000 photos: one selection costs %.2f hash passes over the visible photos\n", *r);
    });
}
