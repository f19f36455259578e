// Playing a prepared two-layer 1080p30 timeline (a full-frame clip under a half-size clip with
// opacity and a fade) through the timeline compositor and the player to the null sound output,
// as fast as the pipeline allows, against the same two tracks through the pass-through
// compositor in the same run. Both use the player's own threads.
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
double timelineFps = 0, passthroughFps = 0;
std::shared_ptr<dispatch::ManualMainQueue> mainQueue;

void makeMovie(const std::string& path, const std::string& pattern) {
    bench::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", pattern + "=size=1920x1080:rate=30", "-f", "lavfi",
                       "-i", "sine=frequency=440:sample_rate=48000", "-frames:v", std::to_string(kFrames), "-t", "5",
                       "-c:v", "libx264", "-preset", "veryfast", "-b:v", "12M", "-g", "60", "-pix_fmt", "yuv420p",
                       "-c:a", "aac", "-ac", "2", path});
}

StudioProject twoLayerProject() {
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
    return p;
}

std::shared_ptr<PlayerItem> timelineItem() {
    videoengine::PreparedTimeline prepared = videoengine::prepare(twoLayerProject());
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

struct CountingSink final : FrameSink {
    std::atomic<int> frames{0};
    void present(const PresentedFrame&) override { ++frames; }
};

template <class Pred>
void drainUntil(Pred done) {
    mainQueue->runUntilIdle();
    while (!done()) {
        if (!mainQueue->waitForWork(120)) throw std::runtime_error("player stalled");
        mainQueue->runUntilIdle();
    }
}

double play(benchmark::State& state, const std::shared_ptr<PlayerItem>& item) {
    auto sink = std::make_shared<CountingSink>();
    Player player(PlayerOptions{std::make_shared<NullSoundOutput>(std::make_shared<SteppingPlaybackClock>()), sink});
    player.replaceCurrentItem(item);
    bool ready = false;
    player.seek(MediaTime::zero(), [&](bool) { ready = true; });
    drainUntil([&] { return ready; });
    bool ended = false;
    player.setPlayedToEndHandler([&] { ended = true; });
    const int before = sink->frames;
    auto start = std::chrono::steady_clock::now();
    player.play();
    drainUntil([&] { return ended; });
    const double s = bench::secondsSince(start);
    state.SetIterationTime(s);
    return (sink->frames - before) / s;
}

void BM_PlayTimelineThroughTimelineCompositor(benchmark::State& state) {
    for (auto _ : state) timelineFps = std::max(timelineFps, play(state, timelineItem()));
}

void BM_PlaySameTracksThroughPassthrough(benchmark::State& state) {
    for (auto _ : state) passthroughFps = std::max(passthroughFps, play(state, passthroughItem()));
}

BENCHMARK(BM_PlayTimelineThroughTimelineCompositor)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaySameTracksThroughPassthrough)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    folder = new testing::TempFolder;
    pathA = folder->file("a-1080p.mp4");
    pathB = folder->file("b-1080p.mp4");
    makeMovie(pathA, "testsrc2");
    makeMovie(pathB, "smptehdbars");
    mainQueue = std::make_shared<dispatch::ManualMainQueue>();
    auto previous = dispatch::MainQueue::install(mainQueue);
    benchmark::RunSpecifiedBenchmarks();
    if (timelineFps > 0)
        std::printf("timeline compositor: %.1f frames/s = %.2f x real time of the 30 fps sequence (aim >= 3)\n", timelineFps,
                    timelineFps / kFrameRate);
    if (timelineFps > 0 && passthroughFps > 0)
        std::printf("ratio timeline compositor/pass-through of the same tracks: %.2f\n", timelineFps / passthroughFps);
    dispatch::MainQueue::install(previous);
    benchmark::Shutdown();
    delete folder;
    return 0;
}
