// Playing a prepared two-layer 1080p30 timeline (a full-frame clip under a half-size clip with
// opacity and a fade) through the timeline compositor and the player to the null sound output,
// as fast as the pipeline allows, against the ffmpeg command line decoding and overlaying the
// same two files the same way, and against the same two tracks through the pass-through
// compositor. Every figure is taken with all cores, then again in a second pass held to one core.
#include "BenchSupport.hpp"
#include "Platform/AV/Player.hpp"
#include "Platform/Dispatch/ManualMainQueue.hpp"
#include "Platform/Foundation/HeapReuse.hpp"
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
std::string pathA4K, pathB4K;  // made when the 4K run first needs them
constexpr int kFrames = 150;  // 5 s at 30 frames per second
constexpr double kFrameRate = 30;
std::vector<double> timelineRuns, adjustedRuns, adjusted4KRuns, passthroughRuns, ffmpegRuns, ffmpeg4KRuns;  // frames per second of each repetition
std::vector<double> adjusted4KPeaks, ffmpeg4KPeaks;  // peak resident kB of each 4K repetition
std::vector<double> adjusted4KStarts, adjusted4KKept;  // resident kB before and after each 4K play

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
std::shared_ptr<dispatch::ManualMainQueue> mainQueue;

StudioProject twoLayerProject(bool adjusted = false, bool fourK = false) {
    StudioProject p;
    p.workspace = Workspace::video;
    if (fourK) {
        p.canvasWidth = 3840;
        p.canvasHeight = 2160;
    }
    for (const std::string& path : fourK ? std::vector{pathA4K, pathB4K} : std::vector{pathA, pathB}) {
        MediaAsset a;
        a.name = path.substr(path.rfind('/') + 1);
        a.path = path;
        a.kind = MediaKind::video;
        a.width = fourK ? 3840 : 1920;
        a.height = fourK ? 2160 : 1080;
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

std::shared_ptr<PlayerItem> timelineItem(bool adjusted = false, bool fourK = false) {
    videoengine::PreparedTimeline prepared = videoengine::prepare(twoLayerProject(adjusted, fourK));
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
    player.seek(MediaTime::zero(), MediaTime::zero(), MediaTime::zero(), [&](bool) { ready = true; });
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

void make4KMovies();

// The same two layers from 3840 × 2160 movies onto a 4K canvas, played one after another in this
// process as a user plays a timeline again: each play's peak is measured afresh from the resident
// set at its start, which is what the plays before it left behind.
void BM_Play4KTimelineWithAClipAdjustment(benchmark::State& state) {
    if (bench::holdsToOneCore()) {
        state.SkipWithError("all cores only: the exact path takes minutes on one core");
        return;
    }
    make4KMovies();
    for (auto _ : state) {
        adjusted4KStarts.push_back(double(bench::residentKilobytes()));
        bench::resetPeakMemory();
        adjusted4KRuns.push_back(play(state, timelineItem(true, true)));
        adjusted4KPeaks.push_back(double(bench::peakMemoryKilobytes()));
        waitUntilFreedHeapMemoryReturned();  // as a user's next play comes well after it
        adjusted4KKept.push_back(double(bench::residentKilobytes()));
    }
}

// The 4K layers through the command line (as the 1080p run below), for the speed and peak memory
// of the same work.
void BM_FfmpegOverlay4KSameSources(benchmark::State& state) {
    if (bench::holdsToOneCore()) {
        state.SkipWithError("all cores only, beside the 4K timeline");
        return;
    }
    make4KMovies();
    const std::string threads = std::to_string(std::thread::hardware_concurrency());
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const long peak = bench::peakOfProgram({"ffmpeg", "-v", "error", "-threads", threads, "-i", pathA4K, "-threads", threads, "-i",
                                             pathB4K, "-filter_threads", threads, "-filter_complex",
                                             "[1:v]scale=1920:1080,format=rgba,colorchannelmixer=aa=0.8,fade=in:st=0:d=1:alpha=1[top];"
                                             "[0:v][top]overlay=960:540,format=bgra",
                                             "-an", "-f", "null", "-"},
                                            folder->file("ffmpeg-peak.txt"));
        const double s = bench::secondsSince(start);
        state.SetIterationTime(s);
        ffmpeg4KRuns.push_back(kFrames / s);
        ffmpeg4KPeaks.push_back(double(peak));
    }
}

void make4KMovies() {
    if (pathA4K.empty()) {
        pathA4K = folder->file("a-2160p.mp4");
        pathB4K = folder->file("b-2160p.mp4");
        for (const auto& [path, pattern] : {std::pair{pathA4K, "testsrc2"}, std::pair{pathB4K, "smptehdbars"}})
            bench::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", std::string(pattern) + "=size=3840x2160:rate=30", "-f",
                               "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-frames:v", std::to_string(kFrames), "-t", "5",
                               "-c:v", "libx264", "-preset", "veryfast", "-b:v", "40M", "-g", "60", "-pix_fmt", "yuv420p", "-c:a",
                               "aac", "-ac", "2", path});
    }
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
BENCHMARK(BM_PlayTimelineWithAClipAdjustment)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Play4KTimelineWithAClipAdjustment)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegOverlay4KSameSources)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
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
        std::printf("[%s] with an exposure adjustment on the top clip, median: %.1f frames/s = %.2f x real time (aim >= 4)\n",
                    cores, median(adjustedRuns), median(adjustedRuns) / kFrameRate);
    if (!adjusted4KRuns.empty())
        std::printf("[%s] the same at 4K, median: %.1f frames/s = %.2f x real time (aim >= 1.2)\n", cores,
                    median(adjusted4KRuns), median(adjusted4KRuns) / kFrameRate);
    const double ffmpegPeak = median(ffmpeg4KPeaks);
    for (std::size_t i = 0; i < adjusted4KPeaks.size(); ++i) {
        std::printf("[%s] 4K play %zu of %zu in this process: resident before it %.0f kB, peak %.0f kB, resident after it "
                    "%.0f kB",
                    cores, i + 1, adjusted4KPeaks.size(), adjusted4KStarts[i], adjusted4KPeaks[i], adjusted4KKept[i]);
        if (ffmpegPeak > 0) std::printf(" = %.2f x ffmpeg's peak (aim <= 1.5)", adjusted4KPeaks[i] / ffmpegPeak);
        std::printf("\n");
    }
    for (std::size_t i = 0; i < ffmpeg4KPeaks.size(); ++i)
        std::printf("[%s] ffmpeg's 4K overlay, run %zu: peak %.0f kB at %.1f frames/s\n", cores, i + 1, ffmpeg4KPeaks[i],
                    ffmpeg4KRuns[i]);
    if (!adjusted4KPeaks.empty() && ffmpegPeak > 0) {
        const double highest = *std::max_element(adjusted4KPeaks.begin(), adjusted4KPeaks.end());
        std::printf("[%s] 4K peak memory: highest play %.0f kB against ffmpeg's overlay %.0f kB = %.2f x (aim <= 1.5); "
                    "last play %+.0f kB from the first (aim: level)\n",
                    cores, highest, ffmpegPeak, highest / ffmpegPeak, adjusted4KPeaks.back() - adjusted4KPeaks.front());
    }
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
