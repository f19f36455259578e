// The headline: one 1080p frame of a figure on a wall through the video "인물 자동" matte
// (VideoAutomaticMaskEngine::segmentationMatte: the frame's 8-bit video codes reduced to
// 1536 × 864, the people detector, the segmentation network, the judgement of its regions, the
// refinement, the 8-bit matte; every call misses the frame cache), its median over single calls
// held against the aim of 60 ms and reported as met or missed (the program fails when missed),
// beside the two network passes alone on the same frame's inputs as the baseline: OpenCV runs the
// passes on its own threads and the rest runs on all cores in both, so the difference is what the
// work around the networks costs.
// Also the person matte of the frame at full size (ownPersonMask), the segmentation network's and
// the people detector's passes each alone, the mask IoU of the people mask on 20 portraits and of
// the GrabCut fallback on 20 centred subjects. The 36-frame automatic video matte through
// VideoAutomaticMaskEngine is set beside the bare person matte of the same frames, and once more
// from the frame cache. The players' frame (a man at the frame's edge confirmed as a likely
// person) is set beside the same passes. The heaps keep freed memory as the application's do.
// (Measured on 15 cores shared with other builds, load 40-90, so far from quiet: the headline
// frame 182-223 ms against 82-102 ms for the passes alone; the same matte, to the bit, as before
// the frame was rendered premultiplied, its segmentation pass run beside the detector's and the
// resampling done in 32 bits, which took it from 336-674 ms to 231-478 ms in runs alternated
// under that load; the portraits' IoU 0.99988, the fallback's 0.9989.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/MedianTiming.hpp"
#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnPeopleDetection.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"
#include "LocalAI/OwnPoseDetection.hpp"
#include "Masks/SubjectMaskEngine.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Foundation/HeapReuse.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "support/PortraitFixture.hpp"

using namespace kavri;

namespace {

std::shared_ptr<OwnAIEngine> installedEngine() {
    static std::shared_ptr<OwnAIEngine> engine = []() -> std::shared_ptr<OwnAIEngine> {
        auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
        if (!manifest) return nullptr;
        return std::make_shared<OwnAIEngine>(manifest->parent_path());
    }();
    return engine;
}

bool skipWithoutModel(benchmark::State& state) {
    if (installedEngine() && installedEngine()->hasPersonModels()) return false;
    state.SkipWithError("the person models are not installed (scripts/install-models.sh)");
    return true;
}

void BM_NetworkPassAlone(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    const kavri::testing::PortraitFixture frame = kavri::testing::makePortraitOnAWall(1920, 1080);
    const vision::Tensor input = ownSegmentationInput(ownDropAlpha(frame.picture.bytes, 1920, 1080), 1920, 1080);
    auto net = installedEngine()->model(OwnAIEngine::kSegmentationModel);
    const std::vector<std::string> outputs = net->outputNames();
    for (auto _ : state) benchmark::DoNotOptimize(net->run({{kOwnSegmentationInput, input}}, outputs));
}

// The people detector's pass alone on its 416 × 416 input.
void BM_PeopleDetectionPassAlone(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    const vision::Tensor input{{1, 3, kOwnPeopleDetectorSide, kOwnPeopleDetectorSide},
                               std::vector<float>(std::size_t(3) * kOwnPeopleDetectorSide * kOwnPeopleDetectorSide, 0.0f)};
    auto net = installedEngine()->model(OwnAIEngine::kPeopleDetectionModel);
    for (auto _ : state) benchmark::DoNotOptimize(net->run({{"input", input}}, {"scores8", "scores16", "scores32", "boxes8", "boxes16", "boxes32"}));
}

// The pose detector's pass alone on its 224 × 224 input (the second pass), beside the people
// detector's above: a 1080p frame takes three of each.
void BM_PoseDetectionPassAlone(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    if (!installedEngine()->namesModel(OwnAIEngine::kPoseDetectionModel)) return state.SkipWithError("the manifest names no pose detector");
    const vision::Tensor input{{1, 3, kOwnPoseDetectorSide, kOwnPoseDetectorSide},
                               std::vector<float>(std::size_t(3) * kOwnPoseDetectorSide * kOwnPoseDetectorSide, 0.0f)};
    auto net = installedEngine()->model(OwnAIEngine::kPoseDetectionModel);
    for (auto _ : state) benchmark::DoNotOptimize(net->run({{"input", input}}, {"regressors", "classificators"}));
}

void BM_PersonMatteOf1080pFrame(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    const kavri::testing::PortraitFixture frame = kavri::testing::makePortraitOnAWall(1920, 1080);
    for (auto _ : state) benchmark::DoNotOptimize(ownPersonMask(*installedEngine(), frame.picture));
}

// The packaged photograph of two men, enlarged to a 1440 × 1080 frame: the man cut by the frame's
// edge is a likely person, confirmed against the network's answer (one more labelling of it).
void BM_PersonMatteOfThePlayersFrame(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    const char* path = "/usr/share/doc/opencv-doc/examples/data/basketball2.png";
    if (!std::filesystem::exists(path)) return state.SkipWithError("opencv-doc is not installed");
    const imaging::DecodedImage photo = imaging::readImage(path);
    const OwnRGBA8 small = ownReadRGBA8(imaging::ImageContext().render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8,
                                                                        imaging::ColorSpace::sRGB));
    const OwnRGBA8 frame{1440, 1080,
                         OwnImageResampling::resampleBytes(small.bytes, small.width, small.height, 4, 1440, 1080,
                                                           OwnImageResampling::Filter::triangle)};
    int people = 0;
    for (auto _ : state) people = ownPersonMask(*installedEngine(), frame).people;
    state.counters["people"] = people;
}

// 20 portraits of different sizes and shapes; the mean IoU of the matte at 0.5.
void BM_PortraitIoU(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 0; i < 20; ++i) {
            const int w = 320 + 40 * (i % 5), h = 400 + 60 * (i / 5);
            kavri::testing::PortraitFixture p = kavri::testing::makePortrait(w, h);
            sum += kavri::testing::intersectionOverUnion(ownPersonMask(*installedEngine(), p.picture).values, p.person);
        }
    }
    state.counters["meanIoU"] = sum / 20;
}

// 20 centred discs of different colours on a wall, selected by the fallback alone.
void BM_FallbackIoU(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 0; i < 20; ++i) {
            const int w = 320, h = 240;
            OwnRGBA8 p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
            std::vector<bool> truth(std::size_t(w) * h);
            const double r = h * (0.2 + 0.01 * i);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
                    const bool disc = dx * dx + dy * dy <= r * r;
                    std::uint8_t* px = &p.bytes[(std::size_t(y) * w + x) * 4];
                    px[0] = std::uint8_t(disc ? 40 + 10 * i : 120), px[1] = std::uint8_t(disc ? 200 - 5 * i : 125), px[2] = disc ? 60 : 130;
                    px[3] = 255;
                    truth[std::size_t(y) * w + x] = disc;
                }
            try {
                std::vector<std::uint8_t> matte = SubjectMaskEngine(installedEngine()).subjectMatte(p);
                std::vector<float> values(matte.begin(), matte.end());
                for (float& v : values) v /= 255.0f;
                sum += kavri::testing::intersectionOverUnion(values, truth);
            } catch (const SubjectMaskError&) {
            }
        }
    }
    state.counters["meanIoU"] = sum / 20;
}

// 36 different 1080p frames (the figure moves a little each frame) as the video compositor hands
// them in, in its linear working space.
const std::vector<imaging::Image>& videoFrames() {
    static const std::vector<imaging::Image> frames = [] {
        std::vector<imaging::Image> made;
        const kavri::testing::PortraitFixture portrait = kavri::testing::makePortraitOnAWall(1920, 1080);
        const imaging::ImageContext context(imaging::ColorSpace::extendedLinearBT2020);
        for (int i = 0; i < 36; ++i) {
            imaging::Bitmap b;
            b.width = 1920, b.height = 1080, b.format = imaging::PixelFormat::rgba8, b.colorSpace = imaging::ColorSpace::bt709;
            b.data.resize(std::size_t(1920) * 1080 * 4);
            for (int y = 0; y < 1080; ++y)
                for (int x = 0; x < 1920; ++x) {
                    const int sx = std::clamp(x - 4 * i, 0, 1919);  // 4 pixels further right each frame
                    std::memcpy(&b.data[(std::size_t(y) * 1920 + x) * 4], &portrait.picture.bytes[(std::size_t(y) * 1920 + sx) * 4], 4);
                }
            made.push_back(context.image(b));
        }
        return made;
    }();
    return frames;
}

// Baseline: the person matte of the same 36 frames at full size straight from their bytes.
void BM_PersonMatteOf36Frames(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    const kavri::testing::PortraitFixture portrait = kavri::testing::makePortraitOnAWall(1920, 1080);
    for (auto _ : state)
        for (int i = 0; i < 36; ++i) benchmark::DoNotOptimize(ownPersonMask(*installedEngine(), portrait.picture));
}

// A 36-frame automatic people matte through the video engine's matte engine: rendering each frame
// for analysis (at most 1536 on a side), the network, the 8-bit matte; every frame misses the cache.
void BM_VideoPeopleMatteOf36Frames(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    const std::vector<imaging::Image>& frames = videoFrames();
    for (auto _ : state) {
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, installedEngine(), cache);
        VideoAutomaticMaskCancellation token;
        for (int i = 0; i < 36; ++i)
            benchmark::DoNotOptimize(engine.segmentationMatte(frames[i], "bench", VideoAutomaticMaskSelection::people, 1,
                                                              token, i / 12.0));
    }
}

// The same 36 frames played again (paused re-renders, scrubbing back): all from the frame cache.
void BM_VideoPeopleMatteOf36CachedFrames(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    const std::vector<imaging::Image>& frames = videoFrames();
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, installedEngine(), cache);
    VideoAutomaticMaskCancellation token;
    for (int i = 0; i < 36; ++i)
        engine.segmentationMatte(frames[i], "bench", VideoAutomaticMaskSelection::people, 1, token, i / 12.0);
    for (auto _ : state)
        for (int i = 0; i < 36; ++i)
            benchmark::DoNotOptimize(engine.segmentationMatte(frames[i], "bench", VideoAutomaticMaskSelection::people, 1,
                                                              token, i / 12.0));
}

// The median of single calls, in milliseconds, kept by benchmark name for the summary.
std::map<std::string, double>& medians() {
    static std::map<std::string, double> kept;
    return kept;
}

template <class Call>
void timeEachCall(benchmark::State& state, const char* name, Call&& call) {
    medians()[name] = kavri::bench::medianOfEachCall(state, std::forward<Call>(call));
}

constexpr double kVideoFrameAim = 60;  // milliseconds for one 1080p frame

// Headline: one 1080p frame through the video matte, a new frame cache for every call.
void BM_VideoPeopleMatteOf1080pFrame(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    const imaging::Image& frame = videoFrames().front();
    VideoAutomaticMaskCancellation token;
    // The models are loaded, and the heaps grown, before the first timed call.
    VideoAutomaticMaskEngine::FrameCache warm;
    VideoAutomaticMaskEngine(imaging::ColorSpace::extendedLinearBT2020, installedEngine(), warm)
        .segmentationMatte(frame, "bench", VideoAutomaticMaskSelection::people, 1, token, 0);
    VideoAutomaticMaskEngine::Matte matte;
    timeEachCall(state, "video", [&] {
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, installedEngine(), cache);
        matte = engine.segmentationMatte(frame, "bench", VideoAutomaticMaskSelection::people, 1, token, 0);
    });
    if (matte.width != VideoAutomaticMaskEngine::kAnalysisSide) return state.SkipWithError("the matte is not of the analysed size");
    // What the matte holds, to tell a change of its answer from one of its time.
    std::uint64_t selected = 0, digest = 14695981039346656037ull;  // FNV-1a of the bytes
    for (const std::uint8_t v : *matte.grey) selected += v >= 128 ? 1 : 0, digest = (digest ^ v) * 1099511628211ull;
    state.counters["selected"] = double(selected);
    char label[32];
    std::snprintf(label, sizeof label, "matte %016llx", static_cast<unsigned long long>(digest));
    state.SetLabel(label);
}

// Baseline: the two network passes of that frame alone, the detector's on its letterboxed input
// and the segmentation network's on its 256 × 256 input, one after the other.
void BM_NetworkPassesOf1080pFrame(benchmark::State& state) {
    if (skipWithoutModel(state)) return;
    const kavri::testing::PortraitFixture frame = kavri::testing::makePortraitOnAWall(1536, 864);
    const vision::Tensor segmentation = ownSegmentationInput(ownDropAlpha(frame.picture.bytes, 1536, 864), 1536, 864);
    const vision::Tensor detection{{1, 3, kOwnPeopleDetectorSide, kOwnPeopleDetectorSide},
                              std::vector<float>(std::size_t(3) * kOwnPeopleDetectorSide * kOwnPeopleDetectorSide, 0.0f)};
    auto segmenter = installedEngine()->model(OwnAIEngine::kSegmentationModel);
    auto detector = installedEngine()->model(OwnAIEngine::kPeopleDetectionModel);
    const std::vector<std::string> outputs = segmenter->outputNames();
    detector->run({{"input", detection}}, {"scores8", "scores16", "scores32", "boxes8", "boxes16", "boxes32"});
    timeEachCall(state, "passes", [&] {
        benchmark::DoNotOptimize(detector->run({{"input", detection}}, {"scores8", "scores16", "scores32", "boxes8", "boxes16", "boxes32"}));
        benchmark::DoNotOptimize(segmenter->run({{kOwnSegmentationInput, segmentation}}, outputs));
    });
}

}  // namespace

BENCHMARK(BM_VideoPeopleMatteOf1080pFrame)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_NetworkPassesOf1080pFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK(BM_PersonMatteOf36Frames)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_VideoPeopleMatteOf36Frames)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_VideoPeopleMatteOf36CachedFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetworkPassAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeopleDetectionPassAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoseDetectionPassAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersonMatteOf1080pFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersonMatteOfThePlayersFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortraitIoU)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FallbackIoU)->Unit(benchmark::kMillisecond)->Iterations(1);
int main(int argc, char** argv) {
    kavri::reuseFreedHeapMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!medians().contains("video")) return 0;
    const double video = medians()["video"], passes = medians().contains("passes") ? medians()["passes"] : 0;
    const bool met = video <= kVideoFrameAim;
    std::printf("1080p frame through the video matte: median %.1f ms against the aim of %.0f ms: %s; the network passes alone "
                "%.1f ms (%.2fx)\n",
                video, kVideoFrameAim, met ? "met" : "missed", passes, passes > 0 ? video / passes : 0.0);
    return met ? 0 : 1;
}
