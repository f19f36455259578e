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
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

constexpr int kClipCount = 2000;

TimelineClip makeClip(const Uuid& assetID, int i) {
    TimelineClip clip;
    clip.assetID = assetID;
    clip.name = "클립 " + std::to_string(i);
    clip.track = i % 4;
    clip.start = i * 2.0;
    clip.duration = 2;
    for (int k = 0; k < 6; ++k) {
        MotionKeyframe key;
        key.time = k * 0.4;
        key.x = 10.0 * k;
        key.scale = 1 + 0.1 * k;
        clip.keyframes.push_back(key);
    }
    LayerMask mask;
    MaskComponent brush;
    for (int p = 0; p < 24; ++p) brush.points.push_back({0.3 + 0.01 * p, 0.4});
    mask.components = {brush};
    clip.masks = std::vector<LayerMask>{mask};
    clip.effects = std::vector<EditorEffect>{EditorEffect(EffectKind::gaussianBlur), EditorEffect(EffectKind::filmGrain)};
    clip.adjustments.advancedColor = AdvancedColorSettings{};
    return clip;
}

StudioProject makeProject() {
    StudioProject p;
    p.workspace = Workspace::video;
    for (int a = 0; a < 20; ++a) {
        MediaAsset asset;
        asset.name = "소스 " + std::to_string(a);
        asset.path = "/media/source-" + std::to_string(a) + ".mov";
        asset.kind = MediaKind::video;
        asset.width = 3840;
        asset.height = 2160;
        asset.duration = 120;
        p.assets.push_back(asset);
    }
    for (int i = 0; i < kClipCount; ++i) p.clips.push_back(makeClip(p.assets[i % 20].id, i));
    return p;
}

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
        StudioProject copy = original;
        copy.assets = CowList<MediaAsset>(original.assets.begin(), original.assets.end());
        copy.clips = CowList<TimelineClip>(original.clips.begin(), original.clips.end());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(ProjectFullCopy)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Keeps each benchmark's median time so the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kavri::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& m = reporter.medians;
    if (m.count("StoreCommitOneClipEdit") && m.count("ProjectValueCopy") && m.count("ProjectFullCopy")) {
        double commit = m["StoreCommitOneClipEdit"];
        std::printf("committed one-clip edit / full project copy (median): %.3f\n", commit / m["ProjectFullCopy"]);
        std::printf("committed one-clip edit / value copy of the project (median): %.1f\n",
                    commit / m["ProjectValueCopy"]);
    }
    benchmark::Shutdown();
    return 0;
}
