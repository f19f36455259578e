// An undo snapshot of a project: copy it, change one clip, compare with the original. The
// copy-on-write lists make this cost one clip; the baseline duplicates every element, as a
// project held in plain vectors would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "Model/StudioProject.hpp"

namespace kavri {
namespace {

constexpr int kClipCount = 2000;

LayerMask makeMask(int seed) {
    MaskComponent brush;
    brush.tool = MaskTool::brush;
    for (int i = 0; i < 24; ++i) brush.points.push_back({0.3 + 0.01 * i, 0.4 + 0.005 * ((i + seed) % 7)});
    MaskComponent radial;
    radial.tool = MaskTool::radial;
    radial.points = {{0.5, 0.5}, {0.7, 0.7}};
    LayerMask mask;
    mask.components = {brush, radial};
    mask.feather = 0.1;
    mask.adjustments.exposure = 0.3;
    return mask;
}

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
        key.y = -5.0 * k;
        key.scale = 1 + 0.1 * k;
        key.outgoingCurve = MotionTimingCurve{0.42, 0, 0.58, 1};
        clip.keyframes.push_back(key);
    }
    clip.masks = std::vector<LayerMask>{makeMask(i)};
    clip.effects = std::vector<EditorEffect>{EditorEffect(EffectKind::gaussianBlur), EditorEffect(EffectKind::chromaKey),
                                             EditorEffect(EffectKind::filmGrain)};
    clip.adjustments.advancedColor = AdvancedColorSettings{};
    return clip;
}

const StudioProject& benchProject() {
    static const StudioProject project = [] {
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
    }();
    return project;
}

// A copy that duplicates every element of every list.
template <class T>
CowList<T> duplicated(const CowList<T>& list) {
    return CowList<T>(list.begin(), list.end());
}

StudioProject deepCopy(const StudioProject& p) {
    StudioProject copy = p;
    copy.assets = duplicated(p.assets);
    copy.layers = duplicated(p.layers);
    copy.clips = duplicated(p.clips);
    if (p.mediaBins) copy.mediaBins = duplicated(*p.mediaBins);
    if (p.trackStates) copy.trackStates = duplicated(*p.trackStates);
    return copy;
}

void SharedCopyChangeCompare(benchmark::State& state) {
    const StudioProject& original = benchProject();
    for (auto _ : state) {
        StudioProject copy = original;
        copy.clips.mutableAt(kClipCount / 2).opacity = 0.5;
        bool equal = copy == original;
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

// Keeps each benchmark's time per iteration so the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kavri::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    if (t.count("SharedCopyChangeCompare") && t.count("DeepCopy") && t.count("DeepCopyChangeCompare")) {
        double shared = t["SharedCopyChangeCompare"];
        std::printf("shared copy + change + compare vs deep copy: %.1fx faster\n", t["DeepCopy"] / shared);
        std::printf("shared copy + change + compare vs deep copy + change + compare: %.1fx faster\n",
                    t["DeepCopyChangeCompare"] / shared);
    }
    benchmark::Shutdown();
    return 0;
}
