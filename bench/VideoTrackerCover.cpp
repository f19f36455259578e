// Tracking through cover, light and look-alikes, on 1080p30 movies whose truth is known, made here
// with a generator of the bench's own (support/HeldOutTrackingClips.hpp) and photographs the tests
// do not use: a painting (the starry night) a fifth of the frame wide drifting, turning by 45
// degrees and growing by a tenth over a building, 90 frames, with sensor noise. Something passes in
// front of it, flat or textured (fruit, carried with it): a pole crossing it from the left or a bar
// crossing it downwards, as wide (or as high) as 40 to 60 % of its box and wholly over it for 10 to
// 15 frames, or from frame 30 a hand that moves with it, coming in over 45 or 60 % of it (a sixth a
// frame) for 22 or 25 frames. The families that must not mislead a run: a poster whose picture
// repeats (a square of a butterfly, 48 px of the frame) hidden by a disc for 10 frames, a pole three
// fifths as wide showing the painting itself mirrored, the light falling or rising by 40 % over two
// seconds with and without a pole two fifths as wide, a spotlight sweeping across the poster, and
// oranges in near-regular rows turning by 3 degrees a frame and growing under a pole half as wide.
// Against them, the events that must still end a run: a bar that covers the whole poster and stays,
// a cut to another shot (a house), and the poster leaving the frame; and a disc that covers it
// wholly for 7 frames, shorter than the gap a run may bridge. Every family but the endings also runs
// backwards from the last frame. The region is the same in the three modes: the point's patch (0.2
// of the frame) is the poster, whose corners are the screen seed and whose box is the mask region.
//
// Aims, each of which fails the program when missed: no kept sample more than 5 px from the truth in
// any row; no run, whatever its row, that stops where at least 60 % of the poster is in the picture
// and uncovered, on the first frame it did not keep or on one of the frames after it that it may
// bridge (unless the mode's point, a corner or the box's centre, has just left the picture, which
// ends a run by its geometry); every partial cover that does not look like the poster
// (the light's too) followed whole in every mode with a corner mean of at most 1.5 px, where the
// cover lies over at most 60 % of the poster in every frame (the table's "covered"; one over more may
// end the run, but not mislead it);
// a repeat or a look-alike never followed (the run may stop there); each ending event stops the run
// within 3 frames of it (the frame the poster is wholly covered, the cut, the frame the mode's point,
// a corner or the box's centre leaves the picture); the short full cover bridged whole or stopped
// within 3 frames of the frame it covers all; the median run over the partial covers at least 2x
// real time in every mode (all cores), beside the frame reader decoding the same frames at the
// tracker's size alone.
#include "Platform/AV/FrameReader.hpp"
#include "Platform/Foundation/HeapReuse.hpp"
#include "Tracking/VideoLayerTracker.hpp"
#include "support/HeldOutTrackingClips.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TrackerRuns.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using kavri::bench::ClipCover;
using kavri::bench::HeldOutClip;
using kavri::bench::kClipPi;
using kavri::bench::PosterPose;
using kavri::bench::RegionTruth;
using kavri::bench::TrackerMode;
using kavri::bench::TrackerRun;
using Mode = TrackerMode;

constexpr std::int64_t kFrames = 90;
constexpr double kRate = 30;
constexpr double kEnd = (kFrames - 1) / kRate;
constexpr double kPatch = 0.2;
constexpr std::int64_t kCoverFrom = 30;  // the first frame a hand, a disc or a full cover reaches the poster
constexpr double kCoverStep = 1.0 / 6;   // share of the poster they gain or give up a frame
constexpr std::int64_t kCutAt = 45;
constexpr double kMostPartialCover = 0.6;  // share of the poster a cover the run must follow through may lie over
constexpr int kWidth = 1920, kHeight = 1080;

// What a row must do.
enum class Aim {
    whole,    // followed whole within the partial covers' aims
    unmisled, // a repeat or a look-alike: never followed (it may stop)
    ends,     // stops within 3 frames of its event
    bridged,  // bridged whole, or stopped within 3 frames of the first frame wholly covered
};

struct Clip {
    std::string name;
    HeldOutClip scene;
    std::string path;
    Aim aim = Aim::whole;
    bool backward = false;
    bool leaves = false;
    std::optional<std::int64_t> event;  // covered, cut: the first frame it happens on, in frame order
    std::vector<bool> hidden;           // per frame: the poster wholly covered
    std::vector<RegionTruth> truth;     // per frame: the poster's corners, centre and share in view
    double mostCovered = 0;             // the largest share of the poster a cover lies over in a frame
};

kavri::testing::TempFolder* folder = nullptr;
std::vector<std::unique_ptr<Clip>> clips;

cv::Point2f pointOf(const cv::Point2d& p) { return {float(p.x), float(p.y)}; }

// A pole (from the left) or a bar (from the top) `share` of the poster's box wide, crossing the box at
// an even pace from frame `from`, lying wholly over it for `held` frames.
std::function<std::optional<ClipCover>(std::int64_t)> crossing(const HeldOutClip& s, bool fromTheLeft, double share,
                                                                std::int64_t from, std::int64_t held) {
    return [s, fromTheLeft, share, from, held](std::int64_t i) -> std::optional<ClipCover> {
        const double frames = double(held) * (1 + share) / (1 - share);
        const double u = double(i - from) / frames;
        if (u < 0 || u > 1) return std::nullopt;
        const auto b = s.box(i);
        const double lo = fromTheLeft ? b[0] : b[1], side = fromTheLeft ? b[2] - b[0] : b[3] - b[1];
        const double size = share * side, at = lo - size + u * (side + size);
        ClipCover c;
        const float a = float(at), e = float(at + size), w = float(s.width + 10), h = float(s.height + 10);
        c.polygon = fromTheLeft ? std::vector<cv::Point2f>{{a, -10}, {e, -10}, {e, h}, {a, h}}
                                : std::vector<cv::Point2f>{{-10, a}, {w, a}, {w, e}, {-10, e}};
        c.pictureToFrame = fromTheLeft ? cv::Matx33d(1, 0, at, 0, 1, 0, 0, 0, 1) : cv::Matx33d(1, 0, 0, 0, 1, at, 0, 0, 1);
        return c;
    };
}

// The share a cover coming in at a sixth a frame from `from` has reached, held for `held` frames
// (for good when negative), then given up at the same pace.
double rampedShare(std::int64_t i, std::int64_t from, double share, std::int64_t held) {
    if (i < from) return 0;
    const auto ramp = std::int64_t(std::ceil(share / kCoverStep - 1e-9));
    const std::int64_t in = i - from + 1;
    if (in < ramp) return std::min(share, double(in) * kCoverStep);
    if (held < 0 || in <= ramp + held) return share;
    return std::max(0.0, share - double(in - ramp - held) * kCoverStep);
}

// A hand over the poster's left `share` (of its width), with a rounded tip, moving with it.
std::function<std::optional<ClipCover>(std::int64_t)> hand(const HeldOutClip& s, double share, std::int64_t held) {
    return [s, share, held](std::int64_t i) -> std::optional<ClipCover> {
        const double now = rampedShare(i, kCoverFrom, share, held);
        if (now <= 0) return std::nullopt;
        const double w = s.poster.cols, h = s.poster.rows, tip = now * w, r = 0.2 * h;
        ClipCover c;
        c.polygon.push_back(pointOf(s.place(i, -0.1 * w, -0.05 * h)));
        for (int k = 0; k <= 12; ++k) {
            const double a = -kClipPi / 2 + kClipPi * k / 12;
            c.polygon.push_back(pointOf(s.place(i, tip - r + r * std::cos(a), 0.5 * h + (0.55 * h) * std::sin(a))));
        }
        c.polygon.push_back(pointOf(s.place(i, -0.1 * w, 1.05 * h)));
        c.pictureToFrame = s.posterAt(double(i));
        return c;
    };
}

// A disc wider than the poster coming in from the left over 6 frames from `from`, over all of it for
// `held` frames, then on to the right.
std::function<std::optional<ClipCover>(std::int64_t)> disc(const HeldOutClip& s, std::int64_t from, std::int64_t held) {
    return [s, from, held](std::int64_t i) -> std::optional<ClipCover> {
        const auto b = s.box(i);
        const double r = 0.62 * std::hypot(b[2] - b[0], b[3] - b[1]), cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
        const std::int64_t in = i - from;
        if (in < 0 || in > 12 + held) return std::nullopt;
        const double x = in < 6 ? cx - 2.2 * r * (6 - in) / 6 : in <= 6 + held ? cx : cx + 2.2 * r * double(in - 6 - held) / 6;
        ClipCover c;
        for (int k = 0; k < 48; ++k)
            c.polygon.emplace_back(float(x + r * std::cos(2 * kClipPi * k / 48)), float(cy + r * std::sin(2 * kClipPi * k / 48)));
        c.pictureToFrame = cv::Matx33d(1, 0, x - r, 0, 1, cy - r, 0, 0, 1);
        return c;
    };
}

// A pole from the left that comes over all of the poster and stays.
std::function<std::optional<ClipCover>(std::int64_t)> coverAll(const HeldOutClip& s) {
    return [s](std::int64_t i) -> std::optional<ClipCover> {
        const double now = rampedShare(i, kCoverFrom, 1, -1);
        if (now <= 0) return std::nullopt;
        const auto b = s.box(i);
        const double right = b[0] + now * (b[2] - b[0]) + (now >= 1 ? 3 : 0), left = right - 1.5 * (b[2] - b[0]);
        ClipCover c;
        c.polygon = {{float(left), -10}, {float(right), -10}, {float(right), float(s.height + 10)}, {float(left), float(s.height + 10)}};
        c.pictureToFrame = cv::Matx33d(1, 0, left, 0, 1, 0, 0, 0, 1);
        return c;
    };
}

bool insidePolygon(const std::vector<cv::Point2f>& polygon, const cv::Point2d& p) {
    return cv::pointPolygonTest(polygon, cv::Point2f(float(p.x), float(p.y)), false) > 0;
}

using kavri::bench::clippedTo;

void makeClips() {
    folder = new kavri::testing::TempFolder;
    const cv::Mat painting = kavri::bench::photograph("starry_night.jpg");
    const cv::Mat building = kavri::bench::photograph("building.jpg");
    const cv::Mat house = kavri::bench::photograph("home.jpg");
    const cv::Mat fruit = kavri::bench::photograph("fruits.jpg");
    const cv::Mat butterfly = kavri::bench::photograph("butterfly.jpg");
    const cv::Mat orange = kavri::bench::photograph("orange.jpg");
    cv::Mat mirrored;
    cv::flip(painting, mirrored, 1);
    // 48 px of the frame: the poster is 384 px wide at 1080p.
    const cv::Mat repeating = kavri::bench::repeatedSquare(butterfly, painting.cols / 8, painting.size());
    const cv::Mat oranges = kavri::bench::discRows(orange, 94, cv::Size(800, 450));
    auto drift = [](double f) {
        const double t = f / double(kFrames - 1);
        return PosterPose{.x = 0.42 + 0.12 * t, .y = 0.5 + 0.04 * std::sin(2 * kClipPi * t), .angle = kClipPi / 4 * t,
                          .scale = 1 + 0.1 * t};
    };
    // Out to the right: from frame 30 it gathers speed, 2.4 px a frame more each frame up to 24.
    auto leaving = [drift](double f) {
        PosterPose p = drift(std::min(f, 30.0));
        const double d = std::max(0.0, f - 30);
        p.x += (d < 10 ? 1.2 * d * d : 120 + 24 * (d - 10)) / kWidth;
        return p;
    };
    auto turning = [](double f) {
        const double t = f / double(kFrames - 1);
        return PosterPose{.x = 0.45 + 0.05 * t, .y = 0.5, .angle = f * 3 * kClipPi / 180, .scale = 1 + 0.2 * t};
    };
    auto light = [](double from, double to) {
        return [from, to](std::int64_t i) { return from + (to - from) * std::min(1.0, double(i) / 60); };
    };
    struct Kind {
        const char* name;
        Aim aim;
        std::function<void(Clip&)> make;
        bool backward = true;
    };
    const std::vector<Kind> kinds = {
        {"slide 40% flat", Aim::whole, [](Clip& c) { c.scene.coverAt = crossing(c.scene, true, 0.4, kCoverFrom - 10, 10); }},
        {"slide 40% textured", Aim::whole, [&](Clip& c) {
             c.scene.coverAt = crossing(c.scene, true, 0.4, kCoverFrom - 10, 10);
             c.scene.coverPicture = fruit;
         }},
        {"slide 50% flat", Aim::whole, [](Clip& c) { c.scene.coverAt = crossing(c.scene, true, 0.5, kCoverFrom - 10, 10); }},
        {"slide 50% textured", Aim::whole, [&](Clip& c) {
             c.scene.coverAt = crossing(c.scene, true, 0.5, kCoverFrom - 10, 10);
             c.scene.coverPicture = fruit;
         }},
        {"down 60% flat", Aim::whole, [](Clip& c) { c.scene.coverAt = crossing(c.scene, false, 0.6, kCoverFrom - 10, 15); }},
        {"down 60% textured", Aim::whole, [&](Clip& c) {
             c.scene.coverAt = crossing(c.scene, false, 0.6, kCoverFrom - 10, 15);
             c.scene.coverPicture = fruit;
         }},
        {"hand 45% flat", Aim::whole, [](Clip& c) {
             c.scene.coverAt = hand(c.scene, 0.45, 22);
             c.scene.coverGrey = 170;
         }},
        {"hand 45% textured", Aim::whole, [&](Clip& c) {
             c.scene.coverAt = hand(c.scene, 0.45, 22);
             c.scene.coverPicture = fruit;
         }},
        {"hand 60% textured", Aim::whole, [&](Clip& c) {
             c.scene.coverAt = hand(c.scene, 0.6, 25);
             c.scene.coverPicture = fruit;
         }},
        {"light -40%", Aim::whole, [&](Clip& c) { c.scene.lightAt = light(1, 0.6); }},
        {"light +40%", Aim::whole, [&](Clip& c) { c.scene.lightAt = light(0.6, 1); }},
        {"light -40%, 40% pole", Aim::whole, [&](Clip& c) {
             c.scene.lightAt = light(1, 0.6);
             c.scene.coverAt = crossing(c.scene, true, 0.4, kCoverFrom, 10);
             c.scene.coverPicture = fruit;
         }},
        {"spotlight sweep", Aim::whole, [&](Clip& c) {
             // A spotlight a third as wide as the poster (its radius), brightening by 80 % at its centre,
             // sweeping across it from its left to its right over the clip.
             const HeldOutClip s = c.scene;
             c.scene.spotAt = [s](std::int64_t i) {
                 const auto b = s.box(i);
                 const double u = double(i) / double(kFrames - 1);
                 const double side = b[2] - b[0];
                 return std::optional<HeldOutClip::Spot>(
                     HeldOutClip::Spot{{b[0] - 0.3 * side + u * 1.6 * side, (b[1] + b[3]) / 2}, side / 3, 0.8});
             };
         }},
        {"repeat, lost 10", Aim::unmisled, [&](Clip& c) {
             c.scene.poster = repeating;
             c.scene.coverAt = disc(c.scene, kCoverFrom, 10);
             c.scene.coverPicture = fruit;
         }},
        {"look-alike 60% pole", Aim::unmisled, [&](Clip& c) {
             c.scene.coverPicture = mirrored;
             const HeldOutClip s = c.scene;
             c.scene.coverAt = [s, pole = crossing(c.scene, true, 0.6, kCoverFrom - 10, 10)](std::int64_t i) {
                 std::optional<ClipCover> cover = pole(i);
                 if (cover) {
                     // The painting at its size in the frame, its left edge on the pole's.
                     const double k = s.baseWidth * s.width / s.poster.cols * s.pose(double(i)).scale;
                     cover->pictureToFrame = cv::Matx33d(k, 0, cover->polygon[0].x, 0, k, s.box(i)[1], 0, 0, 1);
                 }
                 return cover;
             };
         }},
        {"oranges turn, 50% pole", Aim::unmisled, [&](Clip& c) {
             c.scene.poster = oranges;
             c.scene.pose = turning;
             c.scene.coverAt = crossing(c.scene, true, 0.5, kCoverFrom, 8);
         }},
        {"disc all, 7 frames", Aim::bridged, [&](Clip& c) {
             c.scene.coverAt = disc(c.scene, kCoverFrom, 7);
             c.scene.coverPicture = fruit;
         }},
        {"cover all flat", Aim::ends, [](Clip& c) { c.scene.coverAt = coverAll(c.scene); }, false},
        {"cover all textured", Aim::ends, [&](Clip& c) {
             c.scene.coverAt = coverAll(c.scene);
             c.scene.coverPicture = fruit;
         }, false},
        {"cut", Aim::ends, [&](Clip& c) {
             c.scene.cutAt = kCutAt;
             c.scene.otherShot = house;
             c.event = kCutAt;
         }, false},
        {"leaves the frame", Aim::ends, [&](Clip& c) {
             c.scene.pose = leaving;
             c.leaves = true;
         }, false},
    };
    for (const Kind& k : kinds) {
        auto c = std::make_unique<Clip>();
        c->name = k.name;
        c->aim = k.aim;
        c->scene.poster = painting;
        c->scene.background = building;
        c->scene.pose = drift;
        k.make(*c);
        for (std::int64_t i = 0; i < kFrames; ++i) {
            const std::optional<ClipCover> cover = c->scene.coverAt ? c->scene.coverAt(i) : std::nullopt;
            const auto q = c->scene.corners(i);
            c->hidden.push_back(cover && std::ranges::all_of(q, [&](const cv::Point2d& p) { return insidePolygon(cover->polygon, p); }));
            const std::vector<cv::Point2f> poster{pointOf(q[0]), pointOf(q[1]), pointOf(q[2]), pointOf(q[3])};
            const double area = cv::contourArea(poster);
            if (cover)
                c->mostCovered = std::max(c->mostCovered, kavri::bench::areaOf(clippedTo(poster, cover->polygon)) / area);
            // In view: inside the picture, not under the cover, and not cut away.
            double inView = kavri::bench::shareInView(poster, cover ? &cover->polygon : nullptr, kWidth, kHeight);
            if (c->scene.cutAt && i >= *c->scene.cutAt) inView = 0;
            c->truth.push_back({q, c->scene.centre(i), std::clamp(inView, 0.0, 1.0)});
        }
        if (!c->event)
            for (std::int64_t i = 0; i < kFrames; ++i)
                if (c->hidden[std::size_t(i)]) {
                    c->event = i;
                    break;
                }
        c->path = folder->file(std::to_string(clips.size()) + ".mp4");
        c->scene.write(c->path, kFrames, int(kRate));
        const Clip* forward = c.get();
        clips.push_back(std::move(c));
        if (k.backward) {
            auto b = std::make_unique<Clip>(*forward);
            b->backward = true;
            clips.push_back(std::move(b));
        }
    }
}

using kavri::bench::nameOf;

struct Row {
    const Clip* clip = nullptr;
    Mode mode = Mode::point;
    TrackerRun run = {};
    std::optional<std::int64_t> event = {};  // frames from the seed to the event
    std::vector<std::string> missed = {};
};
std::map<std::string, Row> rows;
std::vector<std::string> order;

// The frames from the seed to the one at which the run must end, by the clip's event and the mode.
std::optional<std::int64_t> eventOf(const Clip& c, Mode mode) {
    auto frameAt = [&](std::int64_t k) { return c.backward ? kFrames - 1 - k : k; };
    for (std::int64_t k = 0; k < kFrames; ++k) {
        const std::int64_t i = frameAt(k);
        if (c.leaves) {
            if (kavri::bench::modePointLeft(c.truth[std::size_t(i)], mode, kWidth, kHeight)) return k;
        } else if ((c.scene.cutAt && i >= *c.scene.cutAt) || c.hidden[std::size_t(i)]) {
            return k;
        }
    }
    return std::nullopt;
}

void run(benchmark::State& state, const Clip* clip, Mode mode, const std::string& key) {
    Row& row = rows[key];
    const kavri::bench::TrackerRunSetup setup{clip->path, kRate, kWidth, kHeight, kPatch};
    for (auto _ : state) row.run = kavri::bench::runTracker(setup, clip->truth, mode, clip->backward);
    const TrackerRun& r = row.run;
    row.event = eventOf(*clip, mode);
    // A partial cover is one over at most 60 % of the poster itself: a bar 60 % of a turned poster's
    // box high lies over more of it as it crosses the middle, and may end the run, never mislead it.
    const Aim aim = clip->aim == Aim::whole && clip->mostCovered > kMostPartialCover ? Aim::unmisled : clip->aim;
    const bool whole = r.followed == std::size_t(kFrames);
    const bool stopsAtTheEvent = row.event && std::abs(std::int64_t(r.followed) - *row.event) <= 3;
    if (r.tooFarOff()) row.missed.push_back("a kept sample more than 5 px off");
    if (r.stoppedInView()) row.missed.push_back("stopped while at least 60 % of the poster was in view");
    switch (aim) {
    case Aim::whole:
        if (!whole) row.missed.push_back("stopped under a partial cover");
        if (r.mean > 1.5) row.missed.push_back("corner mean above 1.5 px");
        break;
    case Aim::unmisled: break;  // the run may stop where the poster is out of view, never follow the wrong one
    case Aim::bridged:
        if (whole && r.mean > 1.5) row.missed.push_back("corner mean above 1.5 px");
        if (!whole && !stopsAtTheEvent) row.missed.push_back("neither bridged whole nor stopped where the cover began");
        break;
    case Aim::ends:
        if (!stopsAtTheEvent) row.missed.push_back("stop not within 3 frames of the event");
        break;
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

std::string nameOf(const Clip& c) { return c.name + (c.backward ? " <" : ""); }

void registerAll() {
    for (const auto& c : clips) {
        for (Mode mode : {Mode::point, Mode::corners, Mode::mask}) {
            const std::string key = "cover/" + nameOf(*c) + "/" + nameOf(mode);
            rows[key] = {c.get(), mode};
            order.push_back(key);
            benchmark::RegisterBenchmark(key.c_str(), [clip = c.get(), mode, key](benchmark::State& s) { run(s, clip, mode, key); })
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("decode/1080p", [clip = clips.front().get()](benchmark::State& s) { decodeAtTrackerSize(s, clip); })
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
    std::printf("\n(< runs backwards from the last frame; covered: the most of the poster a cover lies over)\n"
                "%-24s %-8s %9s %7s %7s %8s %8s %7s %10s  %s\n", "clip", "mode", "followed", "covered",
                "bridged", "mean px", "worst px", "lowest", "x realtime", "stop / event / missed");
    std::map<Mode, std::vector<double>> speeds;
    for (const std::string& key : order) {
        const Row& r = rows[key];
        const TrackerRun& run = r.run;
        if (run.seconds <= 0) continue;  // filtered out
        // Real time of the frames the run analysed: those it followed and the one it stopped on.
        const double analysed = double(std::min<std::size_t>(run.followed + 1, std::size_t(kFrames)));
        const double speed = analysed / kRate / run.seconds;
        if (r.clip->aim == Aim::whole) speeds[r.mode].push_back(speed);
        std::string note = run.stopped ? kavri::bench::endingOf(run) : run.stop;
        if (r.clip->aim == Aim::ends || r.clip->aim == Aim::bridged)
            if (r.event)
                note += (note.empty() ? "" : "; ") + std::string("followed ") + std::to_string(run.followed) + ", event " +
                        std::to_string(*r.event);
        for (const std::string& m : r.missed) note += "; MISSED: " + m;
        missed += int(r.missed.size());
        std::printf("%-24s %-8s %5zu/%-3lld %6.0f%% %7zu %8.2f %8.2f %7.2f %10.2f  %s\n", nameOf(*r.clip).c_str(), nameOf(r.mode),
                    run.followed, static_cast<long long>(kFrames), 100 * r.clip->mostCovered, run.bridged, run.mean, run.worst,
                    run.lowest, speed, note.c_str());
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
    std::printf("aims: no kept sample more than 5 px off; no stop while at least 60 %% of the poster is in view and "
                "uncovered; partial covers and changes of light followed whole, mean <= "
                "1.5 px; repeats and look-alikes never followed; endings stop within 3 frames of the event; the short "
                "full cover bridged whole or stopped at it; median run >= 2x real time in every mode: %s\n",
                missed ? "MISSED" : "met");
    benchmark::Shutdown();
    delete folder;
    return missed ? 1 : 0;
}
