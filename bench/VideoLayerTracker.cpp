// Tracking accuracy and speed on movies whose truth is known, made here: a photograph (graffiti)
// moving over another photograph (aloe leaves, dense clutter), 240 frames at 1080p30 and 720p30,
// one factor at a time: a turn from 0 to 90°, a zoom 1 → 0.5 → 1.5, a figure-eight path with ±30°
// turns and a changing tilt, fast travel (up to 30 px a frame at 1080p) with motion blur, noise of
// σ 12 under a low-quality encode, a stretch (2× in width, 1.2× in height); then a bar that covers
// the picture (the run must stop once it is covered) and a cut to another shot (the run must stop at
// the cut). Each clip is tracked in point mode (its centre, patch 0.15) and in four-corner mode, and
// the stretch also by the mask tracker (its box). Errors are in pixels of the clip against the
// truth; speed is the run (decode and tracking) against real time, and the frame reader decoding
// the same frames at the tracker's size on its own is the baseline (what decoding costs before any
// tracking), with the same threads.
#include "Masks/VideoMaskTracker.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Tracking/VideoLayerTracker.hpp"
#include "support/MediaFixtures.hpp"
#include "support/SyntheticTrackingScene.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <map>

namespace {

using kavri::testing::PlanePose;
using kavri::testing::ScenePoint;
using kavri::testing::TrackingScene;

// Synthetic movies are rendered first, and each keeps the scene it was drawn from, so the true
// position of any point at any frame can be computed instead of measured. The benchmarks then seed
// a tracker with the truth at frame 0, compare its samples with the scene and store the result in
// a row under the benchmark's name. main prints the rows once all runs are done. The clips must be
// complete before the benchmarks are registered, because these hold pointers into the clip list.
constexpr std::int64_t kFrames = 240;
// The time of the last frame, not the length of the movie: 239 / 30 = 7.967 s, so a full run gives
// 240 samples, frames 0 to 239.
constexpr double kEnd = (kFrames - 1) / 30.0;
constexpr double kPi = 3.141592653589793;
constexpr double kPatch = 0.15;

// Progress through the clip, exactly 0 at frame 0 and 1 at frame 239, so each motion reaches its
// end value on the last frame.
double share(double frame) { return frame / double(kFrames - 1); }
// A cosine ramp from 0 to 1 that is flat at both ends, so speed does not jump where two ramps
// meet.
double ease(double x) { return (1 - std::cos(kPi * x)) / 2; }

struct Clip {
    std::string name;
    int height = 1080;
    TrackingScene scene;
    std::string path;
    std::optional<std::int64_t> stopsBy;  // the frame by which the run must have stopped (exclusive)
};

kavri::testing::TempFolder* folder = nullptr;
// Filled by makeClips and not to be grown after registerAll, since a reallocation would leave the
// registered benchmarks with dangling pointers.
std::vector<Clip> clips;

// Ends the process with status 1 when the photograph cannot be loaded, so callers can use the
// result without a null check.
std::shared_ptr<const kavri::testing::ScenePicture> picture(const char* path) {
    auto p = kavri::testing::ScenePicture::fromFile(path);
    if (!p) {
        std::fprintf(stderr, "the sample photograph %s is missing (Debian package opencv-doc)\n", path);
        std::exit(1);
    }
    return p;
}

// The share of the tracked region that the bar covers at a frame.
double coveredShare(const Clip& clip, std::int64_t frame, bool corners) {
    // Clips without a bar leave the function unset, and the bar itself is absent before its first
    // frame; both count as nothing covered.
    const std::optional<std::array<double, 2>> bar = clip.scene.occluderAt ? clip.scene.occluderAt(frame) : std::nullopt;
    if (!bar) return 0;
    const double pw = clip.scene.planeWidth, ph = clip.scene.planeHeight;
    const ScenePoint c0 = clip.scene.pointAt(0, pw / 2, ph / 2);
    // Leads from pixels of the first frame back to the plane's own coordinates, so that a patch
    // chosen on screen can be followed as part of the plane.
    const kavri::testing::PlaneHomography toPlane = kavri::testing::inverted(clip.scene.planeAt(0));
    int covered = 0, all = 0;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            // Samples sit at the centres of a 20 × 20 grid, s and t running from 0.025 to 0.975,
            // so the result moves in steps of 1/400.
            const double s = (i + 0.5) / 20, t = (j + 0.5) / 20;
            ScenePoint onPlane{s * pw, t * ph};
            if (!corners) {
                // The point's patch as the first frame shows it, carried by the plane.
                const double x = c0.x + (s - 0.5) * kPatch * clip.scene.width, y = c0.y + (t - 0.5) * kPatch * clip.scene.height;
                onPlane = kavri::testing::applyHomography(toPlane, x, y);
            }
            const ScenePoint p = clip.scene.pointAt(frame, onPlane.x, onPlane.y);
            // Only x is compared, as the bar spans the full height; its right edge is exclusive.
            covered += p.x >= (*bar)[0] && p.x < (*bar)[1];
            ++all;
        }
    return double(covered) / all;
}

void makeClips() {
    folder = new kavri::testing::TempFolder;
    const auto graffiti = picture(kavri::testing::kScenePlanePhoto);
    const auto aloe = picture(kavri::testing::kSceneBackgroundPhoto);
    const auto street = picture(kavri::testing::kSceneOtherShotPhoto);
    const double pw = graffiti->width(), ph = graffiti->height();
    struct Kind {
        const char* name;
        double baseWidth;
        std::function<PlanePose(double)> pose;
        std::function<void(Clip&)> extra;
    };
    // Shrinks from 1 to 0.5 over the first half, then grows to 1.5 over the second. At t = 0.25 it
    // is 1 - 0.5 × 0.5 = 0.75; at t = 0.5 both branches give 0.5, so the size does not jump.
    auto zoom = [](double t) { return t < 0.5 ? 1 - 0.5 * ease(t / 0.5) : 0.5 + ease((t - 0.5) / 0.5); };
    const std::vector<Kind> kinds = {
        {"turn 0-90", 0.3,
         [](double f) { return PlanePose{.x = 0.5 + 0.05 * std::sin(2 * kPi * share(f)), .angle = kPi / 2 * share(f), .tiltX = 0.15}; },
         {}},
        {"zoom 1-0.5-1.5", 0.3,
         [zoom](double f) {
             return PlanePose{.x = 0.5 + 0.03 * share(f), .scaleX = zoom(share(f)), .scaleY = zoom(share(f)), .tiltY = 0.1};
         },
         {}},
        {"figure eight", 0.22,
         [](double f) {
             const double t = share(f);
             return PlanePose{.x = 0.5 + 0.25 * std::sin(2 * kPi * t), .y = 0.5 + 0.18 * std::sin(4 * kPi * t),
                              .angle = kPi / 6 * std::sin(4 * kPi * t), .tiltY = 0.2 * std::sin(2 * kPi * t)};
         },
         {}},
        // 30 px a frame at 1080p at the fastest.
        {"fast, blurred", 0.25,
         [](double f) {
             // The steepest slope of the x sine is 0.26 × 0.06 = 0.0156 of the width a frame:
             // about 30 px at 1920 wide and 20 px at 1280.
             return PlanePose{.x = 0.5 + 0.26 * std::sin(0.06 * f), .y = 0.5 + 0.05 * std::sin(0.03 * f), .angle = 0.08 * std::sin(0.05 * f)};
         },
         [](Clip& c) { c.scene.shutter = 0.5; }},
        {"noise 12", 0.28,
         [](double f) {
             return PlanePose{.x = 0.45 + 0.1 * share(f), .y = 0.5 + 0.05 * std::sin(2 * kPi * share(f)), .angle = 0.17 * share(f)};
         },
         [](Clip& c) {
             c.scene.noiseSigma = 12;
             c.scene.quality = 32;
         }},
        {"stretch 2x1.2", 0.22,
         [](double f) { return PlanePose{.x = 0.45 + 0.1 * share(f), .scaleX = 1 + share(f), .scaleY = 1 + 0.2 * share(f)}; }, {}},
        {"covered", 0.28, [](double f) { return PlanePose{.x = 0.45 + 0.1 * share(f)}; },
         [](Clip& c) {
             // From frame 100 a grey bar sweeps in from the left, 0.6 % of the width a frame.
             const double w = c.scene.width;
             // The width is captured by value, because this function outlives the Clip reference,
             // which is moved into the list afterwards. The right edge is at 0.2 of the width at
             // frame 100 and at 0.2 + 0.006 × 50 = 0.5 at frame 150, which is 960 px at 1080p.
             c.scene.occluderAt = [w](std::int64_t i) -> std::optional<std::array<double, 2>> {
                 if (i < 100) return std::nullopt;
                 return std::array<double, 2>{0, w * (0.2 + 0.006 * double(i - 100))};
             };
         }},
        {"cut at 120", 0.28, [](double f) { return PlanePose{.x = 0.45 + 0.1 * share(f)}; },
         [&street](Clip& c) {
             c.scene.cutAt = 120;
             c.scene.otherShot = street;
             // Frames 0 to 119 show the first shot, so a correct run has at most 120 samples;
             // trackLayer reports 121 or more as an error.
             c.stopsBy = 121;
         }},
    };
    // 1080 comes first so that the first clip in the list is a 1080p one, which the decode
    // benchmark relies on.
    for (int height : {1080, 720}) {
        for (const Kind& k : kinds) {
            Clip c;
            c.name = k.name;
            c.height = height;
            // Multiplying before dividing keeps the integer width exact: 1080 × 16 / 9 = 1920 and
            // 720 × 16 / 9 = 1280, whereas 16 / 9 alone would give 1.
            c.scene = kavri::testing::posedPlaneScene(height * 16 / 9, height, pw, ph, k.baseWidth, k.pose);
            c.scene.planePicture = graffiti;
            c.scene.backgroundPicture = aloe;
            c.scene.quality = 18;
            // Runs after the defaults, so a kind can override them (the noise clip replaces
            // quality 18 with 32) and can read the scene's width, as the bar does.
            if (k.extra) k.extra(c);
            c.path = folder->file(std::to_string(clips.size()) + ".mp4");
            c.scene.write(c.path, kFrames);
            clips.push_back(std::move(c));
        }
    }
}

// One line of the final table. Registration fills in the first three fields and the run fills in
// the rest; seconds stays 0 for a benchmark that never ran, and main skips such rows.
struct Row {
    std::string clip = {};
    int height = 0;
    std::string mode = {};
    std::size_t followed = 0;
    double mean = 0, worst = 0;
    double seconds = 0;
    std::string stop = {};
    std::string note = {};
};
std::map<std::string, Row> rows;  // by benchmark name, in the order of `order`
// Keeps the order of registration for printing, as the map sorts its keys alphabetically.
std::vector<std::string> order;

struct Errors {
    double sum = 0, worst = 0;
    int count = 0;
    void add(double e) { sum += e, worst = std::max(worst, e), ++count; }
    // Gives 0 when nothing was added, so a mean of 0 says something only together with the count
    // of followed frames.
    double mean() const { return count ? sum / count : 0; }
};

// Seeds the layer tracker from the true position at frame 0, so the errors show what tracking adds
// and not a badly placed start. Positions go in and come back as shares of the frame and are
// scaled to pixels before they are compared. Checks on where the run stopped come after the
// figures are stored, so a failing run still appears in the table.
void trackLayer(benchmark::State& state, const Clip* clip, bool corners, const std::string& key) {
    const TrackingScene& s = clip->scene;
    const double w = s.width, h = s.height;
    kavri::LayerTrackingSeed seed;
    const ScenePoint centre = s.pointAt(0, s.planeWidth / 2, s.planeHeight / 2);
    if (corners) {
        seed.mode = kavri::LayerTrackingMode::screen;
        for (const ScenePoint& c : s.cornersAt(0)) seed.points.push_back({c.x / w, c.y / h});
    } else {
        seed.points = {{centre.x / w, centre.y / h}};
        seed.patchSize = kPatch;
    }
    Row& row = rows[key];
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const kavri::LayerTrackingObservations o = kavri::VideoLayerTracker::track(clip->path, seed, 30, 0, 0, kEnd, false);
        row.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        Errors e;
        for (const kavri::LayerTrackingSample& sample : o.samples) {
            // Rounding finds the frame even when the time is slightly off: 3.9999 s × 30 = 119.997
            // gives frame 120, where truncation would compare against frame 119.
            const auto i = std::int64_t(std::lround(sample.time * 30));
            if (corners) {
                const auto truth = s.cornersAt(i);
                // Corners are compared by index, so the samples must keep the order of the seed,
                // which is that of cornersAt. Each corner counts as an error of its own.
                for (std::size_t k = 0; k < 4; ++k)
                    e.add(std::hypot(sample.points[k].x * w - truth[k].x, sample.points[k].y * h - truth[k].y));
            } else {
                const ScenePoint t = s.pointAt(i, s.planeWidth / 2, s.planeHeight / 2);
                e.add(std::hypot(sample.points[0].x * w - t.x, sample.points[0].y * h - t.y));
            }
        }
        row.followed = o.samples.size();
        row.mean = e.mean();
        row.worst = e.worst;
        row.stop = o.stopReason ? std::string(kavri::toString(*o.stopReason)) : "";
    }
    if (clip->scene.occluderAt) {
        // The search starts where the bar first appears. It finds the first frame with at least
        // half of the region covered, then the first with all of it covered; either stays at
        // kFrames if that never happens.
        std::int64_t half = 100;
        while (half < kFrames && coveredShare(*clip, half, corners) < 0.5) ++half;
        std::int64_t all = half;
        while (all < kFrames && coveredShare(*clip, all, corners) < 1) ++all;
        row.note = "half covered from frame " + std::to_string(half) + ", all from " + std::to_string(all);
        // Three frames of grace are allowed after full cover. With half at 150 and all at 175, a
        // run passes with 151 to 178 samples: 150 samples would be frames 0 to 149 only, before
        // half was covered.
        if (row.followed > std::size_t(all) + 3) state.SkipWithError("the run went on under the cover");
        if (row.followed <= std::size_t(half)) state.SkipWithError("the run stopped while half of the region showed");
    } else if (clip->stopsBy) {
        row.note = "cut at frame " + std::to_string(*clip->stopsBy - 1);
        if (row.followed >= std::size_t(*clip->stopsBy)) state.SkipWithError("the run went on past the cut");
    } else if (row.followed != std::size_t(kFrames)) {
        state.SkipWithError("the run stopped early");
    }
}

// The mask tracker on the same clip: its box (centre and width and height scales) against the
// plane's true bounding box, with y counted upwards as masks count it.
void trackMaskBox(benchmark::State& state, const Clip* clip, const std::string& key) {
    const TrackingScene& s = clip->scene;
    const double w = s.width, h = s.height;
    // The upright box around the four projected corners, as left, top, right, bottom in pixels
    // with y counted downwards.
    auto box = [&](std::int64_t i) {
        const auto q = s.cornersAt(i);
        double x0 = q[0].x, x1 = x0, y0 = q[0].y, y1 = y0;
        for (const ScenePoint& p : q) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        return std::array<double, 4>{x0, y0, x1, y1};
    };
    const auto b0 = box(0);
    // Flipping y makes the box's bottom edge the region's origin. At 1080p a box from y = 400 to
    // 680 gets y = 1 - 680 / 1080 = 0.37 and height 280 / 1080 = 0.26.
    const kavri::VideoMaskRegion region{b0[0] / w, 1 - b0[3] / h, (b0[2] - b0[0]) / w, (b0[3] - b0[1]) / h};
    Row& row = rows[key];
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const kavri::VideoMaskTrackResult r = kavri::VideoMaskTracker::track(clip->path, 30, false, region, 0, 0, kEnd);
        row.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        Errors e;
        for (const kavri::MaskTrackingSample& sample : r.samples) {
            const auto truth = box(std::int64_t(std::lround(sample.time * 30)));
            const double cx = sample.center.x * w, cy = (1 - sample.center.y) * h;
            // Sample scales are relative to the seed region: a region 0.2 wide at scale 1.5 in a
            // 1920 px frame has a half width of 1.5 × 0.2 × 1920 / 2 = 288 px.
            const double hw = sample.scaleX * region.width * w / 2, hh = sample.scaleY * region.height * h / 2;
            // Each tracked corner is paired with the same corner of the true box, so errors of
            // place and of size both count. A box of the right size that is 3 px off in x and 4 px
            // in y gives 5 px at all four corners.
            for (const auto& [x, y, tx, ty] : {std::array<double, 4>{cx - hw, cy - hh, truth[0], truth[1]},
                                               std::array<double, 4>{cx + hw, cy - hh, truth[2], truth[1]},
                                               std::array<double, 4>{cx + hw, cy + hh, truth[2], truth[3]},
                                               std::array<double, 4>{cx - hw, cy + hh, truth[0], truth[3]}})
                e.add(std::hypot(x - tx, y - ty));
        }
        row.followed = r.samples.size();
        row.mean = e.mean();
        row.worst = e.worst;
        row.stop = r.stoppedEarly ? "stopped early" : "";
        const kavri::MaskTrackingSample& last = r.samples.back();
        char note[96];
        // The true scale is taken at the clip's last frame, so the two pairs describe the same
        // moment only when the run followed every frame.
        std::snprintf(note, sizeof note, "last scale %.3f x %.3f (truth %.3f x %.3f)", last.scaleX, last.scaleY,
                      (box(kFrames - 1)[2] - box(kFrames - 1)[0]) / (b0[2] - b0[0]),
                      (box(kFrames - 1)[3] - box(kFrames - 1)[1]) / (b0[3] - b0[1]));
        row.note = note;
    }
    if (row.followed != std::size_t(kFrames)) state.SkipWithError("the mask run stopped early");
}

std::vector<double> decodeSeconds;

// Opening the reader is inside the timed part along with the decoding, since the tracking runs,
// which are handed a path, include it too.
void decodeAtTrackerSize(benchmark::State& state, const Clip* clip) {
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        kavri::av::FrameReaderOptions options;
        options.appliesPreferredTrackTransform = true;
        options.maximumSize = kavri::kLayerTrackingFrameSide;
        options.pixelFormat = kavri::av::PixelFormat::bgra8;
        kavri::av::FrameReader reader(clip->path, options);
        // Asks for the frames in order at exact times of i / 30 s, the same instants the trackers
        // are scored at.
        for (std::int64_t i = 0; i < kFrames; ++i) benchmark::DoNotOptimize(reader.frameAt(kavri::av::MediaTime(i, 30)));
        decodeSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    // A rate counter is divided by the elapsed time, so 240 frames in 2 s show as 120.
    state.counters["fps"] = benchmark::Counter(double(kFrames * state.iterations()), benchmark::Counter::kIsRate);
}

// Registers two layer runs for each clip, a mask run for each stretch clip and one decode run. A
// row is made for every tracking run beforehand, whether or not a filter later leaves it out.
void registerAll() {
    for (const Clip& c : clips) {
        const std::string size = std::to_string(c.height) + "p";
        for (bool corners : {false, true}) {
            const std::string key = "track/" + c.name + "/" + size + (corners ? "/corners" : "/point");
            rows[key] = {c.name, c.height, corners ? "corners" : "point"};
            order.push_back(key);
            // The key is captured by copy because the local string is gone when the benchmark
            // runs; the clip is captured as a pointer into the list.
            benchmark::RegisterBenchmark(key.c_str(), [clip = &c, corners, key](benchmark::State& s) { trackLayer(s, clip, corners, key); })
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
        // True only for names that begin with this word, so the mask tracker runs once at each
        // size.
        if (c.name.rfind("stretch", 0) == 0) {
            const std::string key = "mask/" + c.name + "/" + size + "/box";
            rows[key] = {c.name, c.height, "mask box"};
            order.push_back(key);
            benchmark::RegisterBenchmark(key.c_str(), [clip = &c, key](benchmark::State& s) { trackMaskBox(s, clip, key); })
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Renders all 16 movies before any run, even when a filter selects a single benchmark, so
    // encoding them never falls into a timed part.
    makeClips();
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    // The clip's playing time, 240 / 30 = 8 s; a run that takes 2.5 s is shown as 3.2 times real
    // time.
    const double realTime = kFrames / 30.0;  // seconds
    std::printf("\n%-15s %-6s %-9s %9s %8s %8s %9s  %s\n", "clip", "size", "mode", "followed", "mean px", "worst px",
                "x realtime", "stop / note");
    for (const std::string& key : order) {
        const Row& r = rows[key];
        if (r.seconds <= 0) continue;  // filtered out
        std::printf("%-15s %-6s %-9s %5zu/%-3lld %8.2f %8.2f %9.2f  %s%s%s\n", r.clip.c_str(),
                    (std::to_string(r.height) + "p").c_str(), r.mode.c_str(), r.followed, static_cast<long long>(kFrames),
                    r.mean, r.worst, realTime / r.seconds, r.stop.c_str(), r.stop.empty() || r.note.empty() ? "" : "; ",
                    r.note.c_str());
    }
    if (!decodeSeconds.empty()) {
        // Sorted so that the middle element is the median: index 1 of the three repetitions.
        std::ranges::sort(decodeSeconds);
        std::printf("decode alone at the tracker's size, 1080p (median of %zu): %.2fx real time\n", decodeSeconds.size(),
                    realTime / decodeSeconds[decodeSeconds.size() / 2]);
    }
    std::printf("aims at 1080p: every frame followed but for the covered and cut clips, mean <= 1.5 px, worst <= 5 px, "
                ">= 2x real time; mask box on the stretch: mean <= 2 px, worst <= 4 px\n");
    benchmark::Shutdown();
    // Comes after the runs, as the trackers and the decode benchmark read their movies from this
    // folder.
    delete folder;
    return 0;
}
