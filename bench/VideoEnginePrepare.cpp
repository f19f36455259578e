// Preparing a 500-clip timeline into a composition, video composition and mix, against encoding
// the same project to JSON once (the cheapest whole-project pass the editor makes on a save).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "GeneratedProject.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "support/MovieAssetFixture.hpp"

namespace kavri {
namespace {

// Two benchmarks run over one generated project: the first prepares its timeline, the second
// encodes the whole project to JSON and dumps it to text. Both take the project from timeline(),
// which builds it once on first use and before the timed loop, so neither figure includes writing
// the movie or the clips. After the runs, main prints the first time as a multiple of the second.
constexpr int kClipCount = 500;

struct BenchTimeline {
    testing::TempFolder folder;
    StudioProject project;
    BenchTimeline() {
        project.workspace = Workspace::video;
        const MediaAsset movie = testing::writeMovieAsset(folder, "source.mp4", 320, 180, 30, /*withSound=*/true);
        project.assets = {movie};
        for (int i = 0; i < kClipCount; ++i) {
            TimelineClip clip;
            clip.name = "clip " + std::to_string(i);
            clip.assetID = movie.id;
            clip.track = i % 2;  // two tracks, each clip overlapping its neighbour on the other
            // Clip 0 runs from 0 to 0.75 s and clip 1 from 0.5 to 1.25 s, so they overlap for 0.25
            // s, the length of the fade. Clip 2, back on the first track, starts at 1.0 s, so
            // clips on one track never overlap.
            clip.start = 0.5 * i;
            clip.duration = 0.75;
            clip.fadeIn = 0.25;
            project.clips.push_back(clip);
        }
    }
};

const BenchTimeline& timeline() {
    static const BenchTimeline t;
    return t;
}

void PrepareTimeline(benchmark::State& state) {
    const StudioProject& project = timeline().project;
    for (auto _ : state) {
        videoengine::PreparedTimeline prepared = videoengine::prepare(project);
        benchmark::DoNotOptimize(prepared);
    }
}
BENCHMARK(PrepareTimeline)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void EncodeProjectJson(benchmark::State& state) {
    const StudioProject& project = timeline().project;
    for (auto _ : state) {
        std::string text = json::encode(project).dump();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(EncodeProjectJson)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    return kavri::bench::runAndReport(argc, argv, [](const std::map<std::string, double>& times) {
        // Both strings must stay equal to the benchmark function names above; without a ratio
        // nothing is printed.
        if (const auto ratio = kavri::bench::ratioOf(times, "PrepareTimeline", "EncodeProjectJson")) {
            std::printf("preparing %d clips vs encoding the project to JSON once (medians): %.1fx\n", kavri::kClipCount, *ratio);
        }
    });
}
