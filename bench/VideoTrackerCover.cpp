// Tracking through cover, on 1080p30 movies whose truth is known, made here: a photograph
// (graffiti) drifting, turning by 45 degrees and growing by a tenth over another (aloe leaves), 90
// frames. Something passes in front of the tracked region, flat or textured (a baboon's fur,
// carried with it): a pole crossing it from the left or a bar crossing it downwards, as wide (or as
// high) as 40 to 60 % of its box and wholly over it for 10 to 15 frames, or from frame 30 a
// hand-sized blob that moves and turns with it, coming in over 45 or 60 % of it (a sixth a frame)
// for 22 or 25 frames. Against them, the events that must still end a run:
// a bar that covers the whole region and stays, a cut to another shot, and the region leaving the
// frame; and a disc that covers it wholly for 7 frames, shorter than the gap a run may bridge. The
// region is the same in the three modes: the point's patch (0.2 of the frame) is the plane, whose
// corners are the screen seed and whose box is the mask region.
//
// Aims, each of which fails the program when missed: no kept sample more than 5 px from the truth in
// any row; every partial cover followed whole in every mode with a corner mean of at most 1.5 px;
// each ending event stops the run within 3 frames of it (the frame the region is wholly covered, the
// cut, the frame the mode's point, a corner or the box's centre leaves the picture); the short full
// cover bridged whole within the partial covers' aims or stopped within 3 frames of the frame it
// covers all; the median run over the partial covers at least 2x real time in every mode (all
// cores), beside the frame reader decoding the same frames at the tracker's size alone.
#include "Masks/VideoMaskTracker.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Platform/Foundation/HeapReuse.hpp"
#include "Tracking/VideoLayerTracker.hpp"
#include "support/MediaFixtures.hpp"
#include "support/SyntheticTrackingScene.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

using kavri::testing::PlanePose;
using kavri::testing::ScenePoint;
using kavri::testing::TrackingScene;

constexpr std::int64_t kFrames = 90;
constexpr double kRate = 30;
constexpr double kEnd = (kFrames - 1) / kRate;
constexpr double kPatch = 0.2;
constexpr std::int64_t kCoverFrom = 30;  // the first frame the cover reaches the region
constexpr double kCoverStep = 1.0 / 6;   // share of the region the cover gains or gives up a frame
constexpr std::int64_t kCutAt = 45;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kPi = 3.141592653589793;

enum class Ending { none, covered, cut, leaves, bridged };

struct Clip {
    std::string name;
    TrackingScene scene;
    std::string path;
    Ending ending = Ending::none;
    std::int64_t coveredFrom = 0;  // the first frame the region is wholly covered (covered, bridged)
};

kavri::testing::TempFolder* folder = nullptr;
std::vector<Clip> clips;

std::shared_ptr<const kavri::testing::ScenePicture> picture(const std::string& path) {
    auto p = kavri::testing::ScenePicture::fromFile(path);
    if (!p) {
        std::fprintf(stderr, "the sample photograph %s is missing (Debian package opencv-doc)\n", path.c_str());
        std::exit(1);
    }
    return p;
}

using kavri::testing::CoverPass;

void coverWith(Clip& c, CoverPass::Path path, double share, std::int64_t held,
               std::shared_ptr<const kavri::testing::ScenePicture> texture) {
    // Poles and bars cross the region; a hand and a disc come in over it and go again.
    const bool crosses = share < 1 && (path == CoverPass::Path::fromTheLeft || path == CoverPass::Path::fromTheTop);
    const CoverPass pass{path, share, crosses ? kCoverFrom - 10 : kCoverFrom, held, kCoverStep, crosses};
    // A hand's tone, or a grey pole.
    kavri::testing::passCoverOver(c.scene, pass, std::move(texture), path == CoverPass::Path::withThePlane ? 170 : 128);
    if (std::optional<std::int64_t> covered = pass.coveredFrom()) c.coveredFrom = *covered;
}

std::array<double, 4> boxAt(const TrackingScene& s, std::int64_t i) { return kavri::testing::planeBoxAt(s, i); }

void makeClips() {
    folder = new kavri::testing::TempFolder;
    const std::string data = "/usr/share/doc/opencv-doc/examples/data/";
    const auto graffiti = picture(kavri::testing::kScenePlanePhoto);
    const auto aloe = picture(kavri::testing::kSceneBackgroundPhoto);
    const auto street = picture(kavri::testing::kSceneOtherShotPhoto);
    const auto fur = picture(data + "baboon.jpg");
    // The plane is the patch: 0.2 of the frame's width and of its height.
    const double pw = graffiti->width(), ph = pw * kHeight / kWidth;
    auto drift = [](double f) {
        const double t = f / double(kFrames - 1);
        return PlanePose{.x = 0.42 + 0.12 * t, .y = 0.5 + 0.04 * std::sin(2 * kPi * t), .angle = kPi / 4 * t,
                         .scaleX = 1 + 0.1 * t, .scaleY = 1 + 0.1 * t};
    };
    // Out to the right: from frame 30 it gathers speed, 2.4 px a frame more each frame up to 24.
    auto leaving = [drift](double f) {
        PlanePose p = drift(std::min(f, 30.0));
        const double d = std::max(0.0, f - 30);
        p.x += (d < 10 ? 1.2 * d * d : 120 + 24 * (d - 10)) / kWidth;
        return p;
    };
    struct Kind {
        const char* name;
        Ending ending;
        std::function<void(Clip&)> extra;
    };
    const std::vector<Kind> kinds = {
        {"slide 40% flat", Ending::none, [](Clip& c) { coverWith(c, CoverPass::Path::fromTheLeft, 0.4, 10, nullptr); }},
        {"slide 40% textured", Ending::none, [&](Clip& c) { coverWith(c, CoverPass::Path::fromTheLeft, 0.4, 10, fur); }},
        {"slide 50% flat", Ending::none, [](Clip& c) { coverWith(c, CoverPass::Path::fromTheLeft, 0.5, 10, nullptr); }},
        {"slide 50% textured", Ending::none, [&](Clip& c) { coverWith(c, CoverPass::Path::fromTheLeft, 0.5, 10, fur); }},
        {"down 60% flat", Ending::none, [](Clip& c) { coverWith(c, CoverPass::Path::fromTheTop, 0.6, 15, nullptr); }},
        {"down 60% textured", Ending::none, [&](Clip& c) { coverWith(c, CoverPass::Path::fromTheTop, 0.6, 15, fur); }},
        {"hand 45% flat", Ending::none, [](Clip& c) { coverWith(c, CoverPass::Path::withThePlane, 0.45, 22, nullptr); }},
        {"hand 45% textured", Ending::none, [&](Clip& c) { coverWith(c, CoverPass::Path::withThePlane, 0.45, 22, fur); }},
        {"hand 60% textured", Ending::none, [&](Clip& c) { coverWith(c, CoverPass::Path::withThePlane, 0.6, 25, fur); }},
        {"cover all flat", Ending::covered, [](Clip& c) { coverWith(c, CoverPass::Path::fromTheLeft, 1, -1, nullptr); }},
        {"cover all textured", Ending::covered, [&](Clip& c) { coverWith(c, CoverPass::Path::fromTheLeft, 1, -1, fur); }},
        {"disc all, 7 frames", Ending::bridged, [&](Clip& c) { coverWith(c, CoverPass::Path::disc, 1, 7, fur); }},
        {"cut", Ending::cut,
         [&](Clip& c) {
             c.scene.cutAt = kCutAt;
             c.scene.otherShot = street;
         }},
        {"leaves the frame", Ending::leaves, [&](Clip& c) {
             c.scene = kavri::testing::posedPlaneScene(kWidth, kHeight, c.scene.planeWidth, c.scene.planeHeight, kPatch, leaving);
         }},
    };
    for (const Kind& k : kinds) {
        Clip c;
        c.name = k.name;
        c.ending = k.ending;
        c.scene = kavri::testing::posedPlaneScene(kWidth, kHeight, pw, ph, kPatch, drift);
        if (k.extra) k.extra(c);
        c.scene.planePicture = graffiti;
        c.scene.backgroundPicture = aloe;
        c.scene.noiseSigma = 2;
        c.scene.quality = 18;
        c.path = folder->file(std::to_string(clips.size()) + ".mp4");
        c.scene.write(c.path, kFrames, int(kRate));
        clips.push_back(std::move(c));
    }
}

enum class Mode { point, corners, mask };
const char* nameOf(Mode m) { return m == Mode::point ? "point" : m == Mode::corners ? "corners" : "mask box"; }

struct Row {
    const Clip* clip = nullptr;
    Mode mode = Mode::point;
    std::size_t followed = 0;
    double mean = 0, worst = 0, lowest = 1;  // lowest: the lowest confidence reported
    double seconds = 0;
    std::string stop = {};
    std::optional<std::int64_t> event = {};
    std::vector<std::string> missed = {};
};
std::map<std::string, Row> rows;
std::vector<std::string> order;

struct Errors {
    double sum = 0, worst = 0;
    int count = 0;
    void add(double e) { sum += e, worst = std::max(worst, e), ++count; }
    double mean() const { return count ? sum / count : 0; }
};

bool outside(const ScenePoint& p) { return p.x < 0 || p.y < 0 || p.x > kWidth || p.y > kHeight; }

// The frame at which the run must end, by the clip's ending and the mode.
std::optional<std::int64_t> eventOf(const Clip& c, Mode mode) {
    const TrackingScene& s = c.scene;
    for (std::int64_t i = 0; i < kFrames; ++i) {
        switch (c.ending) {
        case Ending::none: return std::nullopt;
        case Ending::cut: return kCutAt;
        case Ending::covered:
        case Ending::bridged: return c.coveredFrom;
        case Ending::leaves: {
            const auto q = s.cornersAt(i);
            const auto b = boxAt(s, i);
            const bool gone = mode == Mode::point     ? outside(s.pointAt(i, s.planeWidth / 2, s.planeHeight / 2))
                              : mode == Mode::corners ? std::ranges::any_of(q, outside)
                                                      : outside({(b[0] + b[2]) / 2, (b[1] + b[3]) / 2});
            if (gone) return i;
            break;
        }
        }
    }
    return std::nullopt;
}

void run(benchmark::State& state, const Clip* clip, Mode mode, const std::string& key) {
    const TrackingScene& s = clip->scene;
    const double w = s.width, h = s.height;
    Row& row = rows[key];
    for (auto _ : state) {
        Errors e;
        const auto started = std::chrono::steady_clock::now();
        if (mode == Mode::mask) {
            const auto b0 = boxAt(s, 0);
            const kavri::VideoMaskRegion region{b0[0] / w, 1 - b0[3] / h, (b0[2] - b0[0]) / w, (b0[3] - b0[1]) / h};
            const kavri::VideoMaskTrackResult r = kavri::VideoMaskTracker::track(clip->path, kRate, false, region, 0, 0, kEnd);
            row.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            for (const kavri::MaskTrackingSample& sample : r.samples) {
                const auto truth = boxAt(s, std::int64_t(std::lround(sample.time * kRate)));
                const double cx = sample.center.x * w, cy = (1 - sample.center.y) * h;
                const double hw = sample.scaleX * region.width * w / 2, hh = sample.scaleY * region.height * h / 2;
                e.add(std::hypot(cx - hw - truth[0], cy - hh - truth[1]));
                e.add(std::hypot(cx + hw - truth[2], cy - hh - truth[1]));
                e.add(std::hypot(cx + hw - truth[2], cy + hh - truth[3]));
                e.add(std::hypot(cx - hw - truth[0], cy + hh - truth[3]));
                row.lowest = std::min(row.lowest, sample.confidence);
            }
            row.followed = r.samples.size();
            row.stop = r.stoppedEarly ? "stopped" : "";
        } else {
            kavri::LayerTrackingSeed seed;
            if (mode == Mode::corners) {
                seed.mode = kavri::LayerTrackingMode::screen;
                for (const ScenePoint& c : s.cornersAt(0)) seed.points.push_back({c.x / w, c.y / h});
            } else {
                const ScenePoint centre = s.pointAt(0, s.planeWidth / 2, s.planeHeight / 2);
                seed.points = {{centre.x / w, centre.y / h}};
                seed.patchSize = kPatch;
            }
            const kavri::LayerTrackingObservations o = kavri::VideoLayerTracker::track(clip->path, seed, kRate, 0, 0, kEnd, false);
            row.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            for (const kavri::LayerTrackingSample& sample : o.samples) {
                const auto i = std::int64_t(std::lround(sample.time * kRate));
                if (mode == Mode::corners) {
                    const auto truth = s.cornersAt(i);
                    for (std::size_t k = 0; k < 4; ++k)
                        e.add(std::hypot(sample.points[k].x * w - truth[k].x, sample.points[k].y * h - truth[k].y));
                } else {
                    const ScenePoint t = s.pointAt(i, s.planeWidth / 2, s.planeHeight / 2);
                    e.add(std::hypot(sample.points[0].x * w - t.x, sample.points[0].y * h - t.y));
                }
                row.lowest = std::min(row.lowest, sample.confidence);
            }
            row.followed = o.samples.size();
            row.stop = o.stopReason ? std::string(kavri::toString(*o.stopReason)) : "";
        }
        row.mean = e.mean();
        row.worst = e.worst;
    }
    row.event = eventOf(*clip, mode);
    const bool whole = row.followed == std::size_t(kFrames);
    const bool stopsAtTheEvent = row.event && std::abs(std::int64_t(row.followed) - *row.event) <= 3;
    if (row.worst > 5) row.missed.push_back("a kept sample more than 5 px off");
    if (clip->ending == Ending::none || (clip->ending == Ending::bridged && whole)) {
        if (!whole) row.missed.push_back("stopped under a partial cover");
        if (row.mean > 1.5) row.missed.push_back("corner mean above 1.5 px");
    } else if (!stopsAtTheEvent) {
        row.missed.push_back(clip->ending == Ending::bridged ? "neither bridged whole nor stopped where the cover began"
                                                             : "stop not within 3 frames of the event");
    }
    if (!row.missed.empty()) state.SkipWithError(row.missed.front().c_str());
}

std::vector<double> decodeSeconds;

void decodeAtTrackerSize(benchmark::State& state, const Clip* clip) {
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        kavri::av::FrameReaderOptions options;
        options.appliesPreferredTrackTransform = true;
        options.maximumSize = kavri::kLayerTrackingFrameSide;
        options.pixelFormat = kavri::av::PixelFormat::bgra8;
        kavri::av::FrameReader reader(clip->path, options);
        for (std::int64_t i = 0; i < kFrames; ++i) benchmark::DoNotOptimize(reader.frameAt(kavri::av::MediaTime(i, 30)));
        decodeSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
}

void registerAll() {
    for (const Clip& c : clips) {
        for (Mode mode : {Mode::point, Mode::corners, Mode::mask}) {
            const std::string key = "cover/" + c.name + "/" + nameOf(mode);
            rows[key] = {&c, mode};
            order.push_back(key);
            benchmark::RegisterBenchmark(key.c_str(), [clip = &c, mode, key](benchmark::State& s) { run(s, clip, mode, key); })
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("decode/1080p", [clip = &clips.front()](benchmark::State& s) { decodeAtTrackerSize(s, clip); })
        ->Iterations(1)
        ->Repetitions(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

double median(std::vector<double> v) {
    std::ranges::sort(v);
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    kavri::reuseFreedHeapMemory();
    benchmark::Initialize(&argc, argv);
    makeClips();
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    int missed = 0;
    std::printf("\n%-19s %-8s %9s %8s %8s %7s %10s  %s\n", "clip", "mode", "followed", "mean px", "worst px", "lowest",
                "x realtime", "stop / event / missed");
    std::map<Mode, std::vector<double>> speeds;
    for (const std::string& key : order) {
        const Row& r = rows[key];
        if (r.seconds <= 0) continue;  // filtered out
        // Real time of the frames the run analysed: those it followed and the one it stopped on.
        const double analysed = double(std::min<std::size_t>(r.followed + 1, std::size_t(kFrames)));
        const double speed = analysed / kRate / r.seconds;
        if (!r.event) speeds[r.mode].push_back(speed);
        std::string note = r.stop;
        if (r.event) note += (note.empty() ? "" : " ") + std::string("at ") + std::to_string(r.followed) + ", event " + std::to_string(*r.event);
        for (const std::string& m : r.missed) note += "; MISSED: " + m;
        missed += int(r.missed.size());
        std::printf("%-19s %-8s %5zu/%-3lld %8.2f %8.2f %7.2f %10.2f  %s\n", r.clip->name.c_str(), nameOf(r.mode), r.followed,
                    static_cast<long long>(kFrames), r.mean, r.worst, r.lowest, speed, note.c_str());
    }
    for (const auto& [mode, v] : speeds) {
        const double m = median(v);
        std::printf("%s: median %.2fx real time over the partial covers%s\n", nameOf(mode), m,
                    m < 2 ? "; MISSED: below 2x real time" : "");
        missed += m < 2;
    }
    if (!decodeSeconds.empty())
        std::printf("decode alone at the tracker's size, 1080p (median of %zu): %.2fx real time\n", decodeSeconds.size(),
                    kFrames / kRate / median(decodeSeconds));
    std::printf("aims: no kept sample more than 5 px off; partial covers followed whole, mean <= 1.5 px; endings stop "
                "within 3 frames of the event; the short full cover bridged whole or stopped at it; median run >= 2x "
                "real time in every mode: %s\n",
                missed ? "MISSED" : "met");
    benchmark::Shutdown();
    delete folder;
    return missed ? 1 : 0;
}
