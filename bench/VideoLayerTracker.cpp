// Tracking accuracy and speed on 1080p30 movies whose truth is known (made here): a textured
// patch moving along a curve and growing (point mode), a plane in perspective that turns and
// recedes (four-corner mode), both 300 frames over a noisy background, and the moving patch
// swept over by a bar (the run must stop for low confidence). Errors are in 1080p pixels against
// the truth; speed is frames tracked per second against real time (30 fps) and against the frame
// reader decoding the same frames at the tracker's size on its own (the baseline: what decoding
// costs before any tracking).
#include "BenchSupport.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Tracking/VideoLayerTracker.hpp"
#include "support/MediaFixtures.hpp"
#include "support/SyntheticTrackingScene.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

using kavri::testing::TrackingScene;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::int64_t kFrames = 300;
constexpr double kEnd = (kFrames - 1) / 30.0;

kavri::testing::TempFolder* folder = nullptr;
TrackingScene patch, plane, covered;
std::string patchPath, planePath, coveredPath;

struct Errors {
    double sum = 0, worst = 0;
    int count = 0;
    void add(double e) { sum += e, worst = std::max(worst, e), ++count; }
    double mean() const { return count ? sum / count : 0; }
};
Errors pointErrors, cornerErrors;
std::size_t coveredFrames = 0;
std::optional<kavri::LayerTrackingStopReason> coveredReason;

void makeMovies() {
    folder = new kavri::testing::TempFolder;
    patch = kavri::testing::movingPatchScene(kWidth, kHeight, 240, kFrames);
    plane = kavri::testing::perspectivePlaneScene(kWidth, kHeight, kFrames);
    covered = patch;
    // From frame 100 a bar sweeps in from the left and passes over the patch.
    covered.occluderAt = [](std::int64_t i) -> std::optional<std::array<double, 2>> {
        if (i < 100) return std::nullopt;
        return std::array<double, 2>{0, 12.0 * double(i - 100)};
    };
    patchPath = folder->file("patch.mp4");
    planePath = folder->file("plane.mp4");
    coveredPath = folder->file("covered.mp4");
    patch.write(patchPath, kFrames);
    plane.write(planePath, kFrames);
    covered.write(coveredPath, kFrames);
}

kavri::LayerTrackingSeed pointSeed(const TrackingScene& scene) {
    const kavri::testing::ScenePoint c = scene.pointAt(0, scene.planeWidth / 2, scene.planeHeight / 2);
    return {kavri::LayerTrackingMode::position, {{c.x / kWidth, c.y / kHeight}}, 0.15};
}

void BM_DecodeAtTrackerSize(benchmark::State& state) {
    for (auto _ : state) {
        kavri::av::FrameReaderOptions options;
        options.appliesPreferredTrackTransform = true;
        options.maximumSize = kavri::kLayerTrackingFrameSide;
        kavri::av::FrameReader reader(planePath, options);
        for (std::int64_t i = 0; i < kFrames; ++i) benchmark::DoNotOptimize(reader.frameAt(kavri::av::MediaTime(i, 30)));
    }
    state.counters["fps"] = benchmark::Counter(double(kFrames * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TrackPoint(benchmark::State& state) {
    for (auto _ : state) {
        const kavri::LayerTrackingObservations o =
            kavri::VideoLayerTracker::track(patchPath, pointSeed(patch), 30, 0, 0, kEnd, false);
        pointErrors = {};
        for (const kavri::LayerTrackingSample& s : o.samples) {
            const auto i = std::int64_t(std::lround(s.time * 30));
            const kavri::testing::ScenePoint t = patch.pointAt(i, patch.planeWidth / 2, patch.planeHeight / 2);
            pointErrors.add(std::hypot(s.points[0].x * kWidth - t.x, s.points[0].y * kHeight - t.y));
        }
        if (o.samples.size() != std::size_t(kFrames)) state.SkipWithError("the point run stopped early");
    }
    state.counters["fps"] = benchmark::Counter(double(kFrames * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TrackScreenCorners(benchmark::State& state) {
    std::vector<kavri::NormalizedPoint> corners;
    for (const kavri::testing::ScenePoint& c : plane.cornersAt(0)) corners.push_back({c.x / kWidth, c.y / kHeight});
    const kavri::LayerTrackingSeed seed{kavri::LayerTrackingMode::screen, corners, 0.12};
    for (auto _ : state) {
        const kavri::LayerTrackingObservations o = kavri::VideoLayerTracker::track(planePath, seed, 30, 0, 0, kEnd, false);
        cornerErrors = {};
        for (const kavri::LayerTrackingSample& s : o.samples) {
            const auto i = std::int64_t(std::lround(s.time * 30));
            const auto truth = plane.cornersAt(i);
            for (std::size_t k = 0; k < 4; ++k)
                cornerErrors.add(std::hypot(s.points[k].x * kWidth - truth[k].x, s.points[k].y * kHeight - truth[k].y));
        }
        if (o.samples.size() != std::size_t(kFrames)) state.SkipWithError("the screen run stopped early");
    }
    state.counters["fps"] = benchmark::Counter(double(kFrames * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TrackUntilCovered(benchmark::State& state) {
    for (auto _ : state) {
        const kavri::LayerTrackingObservations o =
            kavri::VideoLayerTracker::track(coveredPath, pointSeed(covered), 30, 0, 0, kEnd, false);
        coveredFrames = o.samples.size();
        coveredReason = o.stopReason;
    }
}

BENCHMARK(BM_DecodeAtTrackerSize)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackPoint)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackScreenCorners)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackUntilCovered)->Iterations(1)->Repetitions(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    makeMovies();
    kavri::bench::TimesByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string runs = "/iterations:1/repeats:3";
    const double decode = reporter("BM_DecodeAtTrackerSize" + runs);
    const double point = reporter("BM_TrackPoint" + runs), screen = reporter("BM_TrackScreenCorners" + runs);
    const double realTime = kFrames / 30.0 * 1000;  // milliseconds, as the runs report
    std::printf("point mode, 1080p30, 300 frames: mean error %.2f px, worst %.2f px (aim: mean <= 2)\n", pointErrors.mean(),
                pointErrors.worst);
    std::printf("screen mode corners, 1080p30, 300 frames: mean error %.2f px, worst %.2f px (aim: mean <= 2)\n",
                cornerErrors.mean(), cornerErrors.worst);
    // The first frame whose bar covers half of the patch.
    std::int64_t half = 100;
    while (half < kFrames) {
        const double left = covered.pointAt(half, 0, 0).x, right = covered.pointAt(half, covered.planeWidth, 0).x;
        if (12.0 * double(half - 100) >= (left + right) / 2) break;
        ++half;
    }
    std::printf("covered patch: %zu frames tracked before the stop (%s); the bar covers half the patch from frame %lld\n",
                coveredFrames, coveredReason ? std::string(kavri::toString(*coveredReason)).c_str() : "no stop",
                static_cast<long long>(half));
    if (point > 0 && screen > 0 && decode > 0) {
        std::printf("speed vs real time (median of 3): point %.2fx, screen %.2fx (aim >= 2x)\n", realTime / point,
                    realTime / screen);
        std::printf("decode alone at the tracker's size: %.2fx real time; tracking keeps %.0f %% (point) and %.0f %% "
                    "(screen) of that speed\n",
                    realTime / decode, 100 * decode / point, 100 * decode / screen);
    }
    benchmark::Shutdown();
    delete folder;
    return 0;
}
