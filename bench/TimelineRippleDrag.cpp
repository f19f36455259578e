// One drag step of a ripple trim: apply the session to the pointer's offset and compare the
// result with the previous step's, on a 2,000-clip project over 16 tracks. The baseline is the
// least any edit of that project costs: one shared copy, one clip changed, one comparison.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "GeneratedProject.hpp"
#include "Timeline/TimelineEditSession.hpp"

namespace kavri {
namespace {

constexpr int kClipCount = 2000;
constexpr int kTracks = 16;

const StudioProject& benchProject() {
    static const StudioProject project = [] {
        StudioProject p = testing::generatedTimelineProject(kClipCount);
        p.frameRate = 30;
        for (int i = 0; i < kClipCount; ++i) {
            TimelineClip& clip = p.clips.mutableAt(i);
            clip.track = i % kTracks;
            clip.start = (i / kTracks) * 2.0;
            clip.mediaRole = TimelineMediaRole::video;
        }
        return p;
    }();
    return project;
}

void RippleTrimDragStep(benchmark::State& state) {
    const StudioProject& project = benchProject();
    const Uuid grabbed = project.clips[kClipCount / 2].id;  // halfway: a thousand clips move
    const TimelineEditSession session(project, grabbed, TimelineEditOperation::ripple(TimelineClipEdge::end), 0,
                                      TimelineEditTimingPolicy::frames);
    CowList<TimelineClip> previous = session.apply(-0.5).clips;
    int step = 0;
    for (auto _ : state) {
        // The pointer moves back and forth by a frame, as in a drag.
        const double offset = (step++ % 2) ? -0.5 : -0.5 - 1.0 / 30;
        TimelineEditResult result = session.apply(offset);
        bool same = result.clips == previous;
        benchmark::DoNotOptimize(same);
        previous = std::move(result.clips);
    }
}
BENCHMARK(RippleTrimDragStep)->Unit(benchmark::kMicrosecond)->Repetitions(9);

void SharedCopyOneClipChange(benchmark::State& state) {
    const StudioProject& original = benchProject();
    for (auto _ : state) {
        StudioProject copy = original;
        copy.clips.mutableAt(kClipCount / 2).duration = 1.5;
        bool equal = copy == original;
        benchmark::DoNotOptimize(equal);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(SharedCopyOneClipChange)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kavri::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    if (t.count("RippleTrimDragStep") && t.count("SharedCopyOneClipChange"))
        std::printf("ripple drag step: %.1f us median, %.1fx one shared copy + one-clip change (%.2f us)\n",
                    t["RippleTrimDragStep"], t["RippleTrimDragStep"] / t["SharedCopyOneClipChange"],
                    t["SharedCopyOneClipChange"]);
    benchmark::Shutdown();
    return 0;
}
