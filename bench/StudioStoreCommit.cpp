// One committed edit of one clip through the store on a 2,000-clip project: copy the project,
// change the clip, compare, commit (history record, dirty mark, autosave timer) and hand one
// preview request to the video scheduler. Baseline: copying the project once, both as a value
// copy (its lists shared) and as a full copy of every element.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "Platform/Dispatch/ManualMainQueue.hpp"
#include "GeneratedProject.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

constexpr int kClipCount = 2000;

StudioProject makeProject() { return testing::generatedTimelineProject(kClipCount); }

// Counts preview requests so the benchmark can check that each edit asked for exactly one.
struct CountingScheduler : StoreVideoPreviewScheduler {
    long requests = 0;
    void submit(VideoPreviewRequest) override { ++requests; }
};

void StoreCommitOneClipEdit(benchmark::State& state) {
    auto queue = std::make_shared<dispatch::ManualMainQueue>();
    auto previous = dispatch::MainQueue::install(queue);
    MemoryUserDefaults defaults;
    auto scheduler = std::make_shared<CountingScheduler>();
    StudioStore::Options options;
    options.defaults = &defaults;
    options.services.videoPreviewScheduler = scheduler;
    {
        StudioStore store(std::move(options));
        store.project = makeProject();
        store.reconcileSelection();
        store.showingHome = false;
        long edits = 0;
        for (auto _ : state) {
            StudioProject edited = *store.project;
            TimelineClip& clip = edited.clips.mutableAt(static_cast<std::size_t>(edits % kClipCount));
            clip.opacity = clip.opacity == 1 ? 0.5 : 1;
            store.applyDocumentEdit(std::move(edited));
            if (++edits % 1000 == 0) {
                state.PauseTiming();
                queue->advance(1.0);  // lets the inert autosave run and drops cancelled timers
                state.ResumeTiming();
            }
        }
        if (scheduler->requests != edits) state.SkipWithError("an edit did not ask for exactly one preview");
    }
    dispatch::MainQueue::install(previous);
}
BENCHMARK(StoreCommitOneClipEdit)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void ProjectValueCopy(benchmark::State& state) {
    const StudioProject original = makeProject();
    for (auto _ : state) {
        StudioProject copy = original;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(ProjectValueCopy)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void ProjectFullCopy(benchmark::State& state) {
    const StudioProject original = makeProject();
    for (auto _ : state) {
        StudioProject copy = bench::plainCopy(original);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(ProjectFullCopy)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kavri::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& m = reporter.times;
    if (m.count("StoreCommitOneClipEdit") && m.count("ProjectValueCopy") && m.count("ProjectFullCopy")) {
        double commit = m["StoreCommitOneClipEdit"];
        std::printf("committed one-clip edit / full project copy (median): %.3f\n", commit / m["ProjectFullCopy"]);
        std::printf("committed one-clip edit / value copy of the project (median): %.1f\n",
                    commit / m["ProjectValueCopy"]);
    }
    benchmark::Shutdown();
    return 0;
}
