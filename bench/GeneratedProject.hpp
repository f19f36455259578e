#pragma once
// Shared by the project benchmarks, beside the generated timeline project of the tests' support:
// an image project with one heavy layer, a copy that duplicates every element as plain lists
// would, and a reporter that keeps each benchmark's time so that ratios can be printed after the run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Model/StudioProject.hpp"
#include "support/GeneratedTimelineProject.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"

namespace kavri::bench {

// A 2048 × 2048 greyscale PNG of noise, which does not compress: a mask raster of about 4.2 MB.
inline Bytes noiseMaskPng() {
    constexpr int kSide = 2048;
    std::vector<unsigned char> pixels(std::size_t(kSide) * kSide);
    std::mt19937 random(7);
    for (auto& p : pixels) p = static_cast<unsigned char>(random());
    std::optional<std::vector<std::uint8_t>> png = imaging::encodeGreyscalePng(pixels.data(), kSide, kSide);
    if (!png) std::abort();
    return Bytes(std::move(*png));
}

// An image project whose one layer is heavy: a mask holding a 4 MB raster, `strokeCount` liquify
// strokes and a few hundred retouch strokes.
inline StudioProject makeHeavyLayerProject(int strokeCount = 20000) {
    StudioProject p;
    p.workspace = Workspace::image;
    MediaAsset photo;
    photo.name = "사진";
    photo.path = "/media/photo.jpg";
    photo.kind = MediaKind::image;
    photo.width = 6000;
    photo.height = 4000;
    p.assets.push_back(photo);
    ImageLayer layer;
    layer.assetID = photo.id;
    layer.name = "사진";
    for (int i = 0; i < strokeCount; ++i) {
        const double x = 0.1 + 0.8 * ((i * 37) % 1000) / 1000.0, y = 0.1 + 0.8 * ((i * 53) % 1000) / 1000.0;
        layer.strokes.push_back(LiquifyStroke{{x, y}, {x + 0.002, y + 0.001}, 0.05, 0.5, LiquifyMode::push});
    }
    CowList<RetouchStroke> retouch;
    for (int i = 0; i < 300; ++i) {
        RetouchStroke stroke;
        stroke.center = {0.2 + 0.002 * i, 0.5};
        stroke.source = NormalizedPoint{0.25 + 0.002 * i, 0.5};
        retouch.push_back(stroke);
    }
    layer.retouchStrokes = retouch;
    MaskComponent matte;
    matte.raster = MaskRaster::fromPNG(noiseMaskPng(), SubjectMaskSelection::subject);
    LayerMask mask = testing::generatedMask(0);
    mask.components.push_back(matte);
    layer.masks = std::vector<LayerMask>{mask};
    p.layers.push_back(layer);
    return p;
}

template <class T>
CowList<T> duplicated(const CowList<T>& list) {
    return CowList<T>(list.begin(), list.end());
}

template <class T>
std::optional<CowList<T>> duplicated(const std::optional<CowList<T>>& list) {
    if (!list) return std::nullopt;
    return duplicated(*list);
}

// A copy as a project held in plain lists would make it: every element duplicated, the stroke and
// mask lists inside layers and clips too (mask raster bytes stay shared either way).
inline StudioProject plainCopy(const StudioProject& p) {
    StudioProject copy = p;
    copy.assets = duplicated(p.assets);
    copy.layers = CowList<ImageLayer>();
    for (ImageLayer layer : p.layers) {
        layer.strokes = duplicated(layer.strokes);
        layer.retouchStrokes = duplicated(layer.retouchStrokes);
        layer.masks = duplicated(layer.masks);
        copy.layers.push_back(std::move(layer));
    }
    copy.clips = CowList<TimelineClip>();
    for (TimelineClip clip : p.clips) {
        clip.masks = duplicated(clip.masks);
        copy.clips.push_back(std::move(clip));
    }
    if (p.mediaBins) copy.mediaBins = duplicated(*p.mediaBins);
    if (p.trackStates) copy.trackStates = duplicated(*p.trackStates);
    return copy;
}

// Keeps each benchmark's time per iteration (the median when repetitions are reported as
// aggregates), by function name (and "/argument" when it has one), so that a benchmark's main can
// print ratios after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregates follow their repetitions, so a median replaces the last repetition's time.
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const std::string& args = run.run_name.args;
            times[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Runs the benchmarks chosen on the command line and hands their times (as RatioReporter keeps
// them) to `report`, which prints the ratios; the body of a benchmark program's main.
template <class Report>
int runAndReport(int argc, char** argv, Report report) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter.times);
    benchmark::Shutdown();
    return 0;
}

// times[a] ÷ times[b], when both ran and b took any time.
inline std::optional<double> ratioOf(const std::map<std::string, double>& times, const std::string& a,
                                     const std::string& b) {
    const auto x = times.find(a), y = times.find(b);
    if (x == times.end() || y == times.end() || !(y->second > 0)) return std::nullopt;
    return x->second / y->second;
}

}  // namespace kavri::bench
