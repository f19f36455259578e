// Playing a prepared two-layer 1080p30 timeline (a full-frame clip under a half-size clip with
// opacity and a fade) through the timeline compositor and the player to the null sound output,
// as fast as the pipeline allows, against the ffmpeg command line decoding and overlaying the
// same two files the same way, and against the same two tracks through the pass-through
// compositor. Every figure is taken with all cores, then again in a second pass held to one core.
#include "BenchSupport.hpp"
#include "Platform/AV/Player.hpp"
#include "Platform/Dispatch/ManualMainQueue.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "support/MediaFixtures.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace kavri;
using namespace kavri::av;

namespace {

testing::TempFolder* folder = nullptr;
std::string pathA, pathB;
constexpr int kFrames = 150;  // 5 s at 30 frames per second
constexpr double kFrameRate = 30;
std::vector<double> timelineRuns, adjustedRuns, passthroughRuns, ffmpegRuns;  // frames per second of each repetition

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
std::shared_ptr<dispatch::ManualMainQueue> mainQueue;

StudioProject twoLayerProject(bool adjusted = false) {
    StudioProject p;
    p.workspace = Workspace::video;
    for (const std::string& path : {pathA, pathB}) {
        MediaAsset a;
        a.name = path.substr(path.rfind('/') + 1);
        a.path = path;
        a.kind = MediaKind::video;
        a.width = 1920;
        a.height = 1080;
        a.duration = 5;
        a.hasAudio = true;
        p.assets.push_back(a);
        TimelineClip c;
        c.name = a.name;
        c.assetID = a.id;
        c.track = static_cast<int>(p.clips.size());
        c.duration = 5;
        p.clips.push_back(c);
    }
    TimelineClip& top = p.clips.mutableAt(1);
    top.scale = 0.5;
    top.opacity = 0.8;
    top.fadeIn = 1;
    if (adjusted) top.adjustments.exposure = 0.5;  // through the image engine on the exact path
    return p;
}

std::shared_ptr<PlayerItem> timelineItem(bool adjusted = false) {
    videoengine::PreparedTimeline prepared = videoengine::prepare(twoLayerProject(adjusted));
    return std::make_shared<PlayerItem>(prepared.composition, prepared.videoComposition, prepared.audioMix);
}

std::shared_ptr<PlayerItem> passthroughItem() {
    videoengine::PreparedTimeline prepared = videoengine::prepare(twoLayerProject());
    VideoComposition video = *prepared.videoComposition;
    video.customVideoCompositorClass = PassthroughVideoCompositor::compositorClass();
    const std::vector<TrackID> tracks{prepared.layers[0].trackID, prepared.layers[1].trackID};
    video.instructions = {std::make_shared<TrackListInstruction>(MediaTimeRange::fromSeconds(0, 5), tracks)};
    return std::make_shared<PlayerItem>(prepared.composition, video, prepared.audioMix);
}

double play(benchmark::State& state, const std::shared_ptr<PlayerItem>& item) {
    auto sink = std::make_shared<bench::CountingSink>();
    Player player(PlayerOptions{std::make_shared<NullSoundOutput>(std::make_shared<SteppingPlaybackClock>()), sink});
    player.replaceCurrentItem(item);
    bool ready = false;
    player.seek(MediaTime::zero(), [&](bool) { ready = true; });
    bench::drainUntil(*mainQueue, [&] { return ready; });
    bool ended = false;
    player.setPlayedToEndHandler([&] { ended = true; });
    const int before = sink->frames;
    auto start = std::chrono::steady_clock::now();
    player.play();
    bench::drainUntil(*mainQueue, [&] { return ended; });
    const double s = bench::secondsSince(start);
    state.SetIterationTime(s);
    return (sink->frames - before) / s;
}

void BM_PlayTimelineThroughTimelineCompositor(benchmark::State& state) {
    for (auto _ : state) timelineRuns.push_back(play(state, timelineItem()));
}

void BM_PlayTimelineWithAClipAdjustment(benchmark::State& state) {
    if (bench::holdsToOneCore()) {
        state.SkipWithError("all cores only: the exact path takes minutes on one core");
        return;
    }
    for (auto _ : state) adjustedRuns.push_back(play(state, timelineItem(true)));
}

void BM_PlaySameTracksThroughPassthrough(benchmark::State& state) {
    for (auto _ : state) passthroughRuns.push_back(play(state, passthroughItem()));
}

// The same picture from the command line: the top file at half size, 80 % opacity, faded in over
// 1 s, centred over the bottom one, converted to BGRA and thrown away.
void BM_FfmpegOverlaySameSources(benchmark::State& state) {
    const std::string threads = std::to_string(bench::holdsToOneCore() ? 1 : std::thread::hardware_concurrency());
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bench::runProgram({"ffmpeg", "-v", "error", "-threads", threads, "-i", pathA, "-threads", threads, "-i", pathB,
                           "-filter_threads", threads, "-filter_complex",
                           "[1:v]scale=960:540,format=rgba,colorchannelmixer=aa=0.8,fade=in:st=0:d=1:alpha=1[top];"
                           "[0:v][top]overlay=480:270,format=bgra",
                           "-an", "-f", "null", "-"});
        const double s = bench::secondsSince(start);
        state.SetIterationTime(s);
        ffmpegRuns.push_back(kFrames / s);
    }
}

BENCHMARK(BM_PlayTimelineThroughTimelineCompositor)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayTimelineWithAClipAdjustment)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegOverlaySameSources)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaySameTracksThroughPassthrough)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::keepToOneCoreWhenAsked();
    const std::vector<std::string> arguments(argv, argv + argc);
    benchmark::Initialize(&argc, argv);
    folder = new testing::TempFolder;
    pathA = folder->file("a-1080p.mp4");
    pathB = folder->file("b-1080p.mp4");
    bench::writeTestMovie(pathA, "testsrc2", kFrames);
    bench::writeTestMovie(pathB, "smptehdbars", kFrames);
    mainQueue = std::make_shared<dispatch::ManualMainQueue>();
    auto previous = dispatch::MainQueue::install(mainQueue);
    benchmark::RunSpecifiedBenchmarks();
    const double timelineFps = median(timelineRuns), ffmpegFps = median(ffmpegRuns), passthroughFps = median(passthroughRuns);
    const char* cores = bench::holdsToOneCore() ? "one core" : "all cores";
    if (timelineFps > 0)
        std::printf("[%s] timeline compositor, median: %.1f frames/s = %.2f x real time of the 30 fps sequence (aim >= 3)\n", cores,
                    timelineFps, timelineFps / kFrameRate);
    if (!adjustedRuns.empty())
        std::printf("[%s] with an exposure adjustment on the top clip: %.1f frames/s = %.2f x real time\n", cores,
                    median(adjustedRuns), median(adjustedRuns) / kFrameRate);
    if (timelineFps > 0 && ffmpegFps > 0)
        std::printf("[%s] ratio timeline compositor/ffmpeg decode+overlay of the same files: %.2f\n", cores, timelineFps / ffmpegFps);
    if (timelineFps > 0 && passthroughFps > 0)
        std::printf("[%s] ratio timeline compositor/pass-through of the same tracks: %.2f\n", cores, timelineFps / passthroughFps);
    dispatch::MainQueue::install(previous);
    benchmark::Shutdown();
    delete folder;
    bench::runOneCorePass(arguments);
    return 0;
}
