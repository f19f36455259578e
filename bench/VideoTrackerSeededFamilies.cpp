// Tracking through a focus pull, a wall of tiles hidden by a passing bus, a poster with little
// texture, and a poster turning away out of the picture's plane, on 1080p30 movies of 90 frames whose truth is known, made with the cover bench's
// generator (support/HeldOutTrackingClips.hpp) and photographs neither the tests nor the other
// benches use. Each family has two hundred and eighty variants, seeded 1 to 280, that differ in where and how fast
// things move, which picture they show and when the event comes:
//   focus, textured corners  a crop of a cluttered photograph (stuff), its texture running into
//                            its corners, drifting and turning a little over a football pitch while
//                            the whole frame goes out of focus (a Gaussian blur rising to sigma 6 px
//                            and falling back over 40 frames);
//   focus, still             the same pull on a poster (the aerial photograph) that does not move;
//   tiles, bus               a wall of identical tiles with dark joints, a sixth of the frame high,
//                            panning left at 3 to 5 px a frame, one tile followed; a bus (a textured
//                            box more than two tiles high) passes over it and hides it wholly for 11
//                            frames, while the pan speeds up to 10 to 12 px a frame;
//   low texture, 30% cover   a poster of four or five large flat areas with sharp borders between
//                            them, turning slowly (0.1 to 0.2 degrees a frame) and drifting, a
//                            pole coming in over 30 % of it for 40 frames, flat or textured;
//   turning away             a textured poster (a crop of one of four photographs) seen by a
//                            pinhole camera (focal length 2000 px) turning about its vertical or
//                            its horizontal axis from facing the camera to 45 to 65 degrees, the
//                            turn peaking between frames 35 and 55 and going back to facing it by
//                            the last frame, while drifting slowly; its outline becomes a trapezoid.
// Every clip runs forwards from its first frame and backwards from its last, in the three modes (the
// point's patch is the region's width, the corners are the screen seed, the box the mask region).
//
// Tuning and judging: the variants of odd seeds (1, 3, ..., 279) tune the trackers and those of even
// seeds (2, 4, ..., 280) judge them, a rule fixed before any of them was run. Seeds 5 to 8 came after
// seeds 1 to 4 had been run, seeds 9 to 16 after seeds 1 to 8 had been run, seeds 17 to 24 after
// seeds 1 to 16 had been run, seeds 25 to 32 after seeds 1 to 24 had been run, seeds 33 to 40
// after seeds 1 to 32 had been run, seeds 41 to 48 after seeds 1 to 40 had been run, and seeds 49
// to 56 after seeds 1 to 48 had been run, so that rules chosen since are judged on variants nobody
// had seen. Every variant was then made anew, once a seed's bits were spread before its first draw
// (see `mixed`), after all of them had been run the earlier way; seeds 57 to 72 came after seeds 1
// to 56 of the new variants had been run, seeds 73 to 88 after seeds 1 to 72 had
// been run, seeds 89 to 104 after seeds 1 to 88 had been run, seeds 105 to 120 after seeds
// 1 to 104 had been run, seeds 121 to 136 after seeds 1 to 120 had been run, seeds 137 to 152
// after seeds 1 to 136 had been run, seeds 153 to 168 after seeds 1 to 152 had been run,
// seeds 169 to 184 after seeds 1 to 168 had been run, seeds 185 to 200 after seeds 1 to 184 had
// been run, seeds 201 to 240 after seeds 1 to 200 had been run, and seeds 241 to 280 after seeds 1
// to 240 had been run.
// KAVRI_TRACKING_PART=tune or judge runs one part only (without it, both);
// KAVRI_TRACKING_FAMILY=<part of a family's name> makes and runs that family's clips only;
// KAVRI_TRACKING_SEED=<seed> that seed's only (of its part);
// KAVRI_TRACKING_KEEP=<folder> keeps the movies made there and plays them again on the next run
// instead of making them anew (empty it whenever the clips' maker changes), and with
// KAVRI_TRACKING_MAKE_ONLY=1 as well it makes the movies there and runs nothing.
//
// Aims, each of which fails the program when missed: no kept sample more than 5 px from the truth;
// no run that stops where at least 60 % of the region is in the picture and uncovered (on the first
// frame it did not keep or on one of the frames it may bridge after it), except that screen mode may
// refuse a poster with too little texture when it says so in Korean, telling the user what to
// change; the median run at least 2x real time in every mode.
#include "Platform/Foundation/HeapReuse.hpp"
#include "Tracking/VideoLayerTracker.hpp"
#include "support/HeldOutTrackingClips.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TrackerRuns.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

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
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kSeeds = 280;
constexpr const char* kPartVariable = "KAVRI_TRACKING_PART";

// A seed's bits spread over the whole state (the finaliser of splitmix64). The generator's first
// draw is the state's low word times an even constant plus its high word, so without it the first
// choice of every variant (which photograph, how many areas) followed only the seed's parity: the
// tuning seeds all drew one answer and the judging seeds another.
std::uint64_t mixed(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

struct Clip {
    std::string family;
    int seed = 1;
    HeldOutClip scene;
    std::string path;
    bool backward = false;
    double patch = 0.2;
    bool mayRefuseScreen = false;  // screen mode may say it needs more texture
    std::vector<RegionTruth> truth;
    std::int64_t hiddenFrames = 0;  // frames on which the region is wholly covered
    bool tunes() const { return seed % 2 == 1; }
    const char* part() const { return tunes() ? "tune" : "judge"; }
    std::string name() const { return family + " #" + std::to_string(seed) + (backward ? " <" : ""); }
};

kavri::testing::TempFolder* folder = nullptr;
std::vector<std::unique_ptr<Clip>> clips;

cv::Point2f pointOf(const cv::Point2d& p) { return {float(p.x), float(p.y)}; }

// A crop of `photo` of `size`, its top-left corner `at` (shares of the room left).
cv::Mat cropOf(const cv::Mat& photo, cv::Size size, double atX, double atY) {
    const int x = int((photo.cols - size.width) * atX), y = int((photo.rows - size.height) * atY);
    return photo(cv::Rect(x, y, size.width, size.height)).clone();
}

// A wall of `columns` × `rows` tiles of `side` pixels: the square at the centre of `photo`, shrunk
// to the tile, inside dark joints 8 % of the tile wide.
cv::Mat tileWall(const cv::Mat& photo, int side, int columns, int rows) {
    const int square = std::min(photo.cols, photo.rows);
    cv::Mat tile;
    cv::resize(photo(cv::Rect((photo.cols - square) / 2, (photo.rows - square) / 2, square, square)), tile,
               cv::Size(side, side), 0, 0, cv::INTER_AREA);
    const int joint = std::max(2, int(std::lround(side * 0.08)));
    tile.rowRange(0, joint).setTo(35);
    tile.colRange(0, joint).setTo(35);
    cv::Mat wall(side * rows, side * columns, CV_32F);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) tile.copyTo(wall(cv::Rect(c * side, r * side, side, side)));
    return wall;
}

// A poster of a few large flat areas (the cells round `cells` random points), their borders sharp.
cv::Mat flatAreas(cv::Size size, int cells, cv::RNG& rng) {
    std::vector<cv::Point2d> at;
    std::vector<float> grey;
    for (int k = 0; k < cells; ++k) {
        at.emplace_back(rng.uniform(0.0, double(size.width)), rng.uniform(0.0, double(size.height)));
        grey.push_back(float(40 + 180.0 * k / std::max(cells - 1, 1) + rng.uniform(-15.0, 15.0)));
    }
    std::ranges::shuffle(grey, std::mt19937(unsigned(rng.next())));
    cv::Mat poster(size, CV_32F);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            std::size_t nearest = 0;
            for (std::size_t k = 1; k < at.size(); ++k)
                if (std::hypot(x - at[k].x, y - at[k].y) < std::hypot(x - at[nearest].x, y - at[nearest].y)) nearest = k;
            poster.at<float>(y, x) = grey[nearest];
        }
    cv::GaussianBlur(poster, poster, cv::Size(), 0.7);
    return poster;
}

// The focus: sharp, then a blur rising to `most` px and falling back over `frames` frames from `from`.
std::function<double(std::int64_t)> focusPull(std::int64_t from, std::int64_t frames, double most) {
    return [=](std::int64_t i) {
        const double u = double(i - from) / double(frames);
        return u <= 0 || u >= 1 ? 0.0 : most * std::sin(kClipPi * u);
    };
}

// A pole from the left over `share` of the region's box, coming in over 6 frames from `from`,
// staying `held` frames and leaving again, moving with the region.
std::function<std::optional<ClipCover>(std::int64_t)> pole(const HeldOutClip& s, double share, std::int64_t from,
                                                           std::int64_t held) {
    return [s, share, from, held](std::int64_t i) -> std::optional<ClipCover> {
        const double in = double(i - from + 1);
        const double now = share * std::clamp(std::min(in, double(held) + 12 - in) / 6, 0.0, 1.0);
        if (now <= 0) return std::nullopt;
        const auto b = s.box(i);
        const float right = float(b[0] + now * (b[2] - b[0]));
        ClipCover c;
        c.polygon = {{-10, -10}, {right, -10}, {right, float(s.height + 10)}, {-10, float(s.height + 10)}};
        c.pictureToFrame = cv::Matx33d(1, 0, right - s.width, 0, 1, 0, 0, 0, 1);
        return c;
    };
}

void makeClips(const std::string& onlyPart) {
    folder = new kavri::testing::TempFolder;
    const cv::Mat stuff = kavri::bench::photograph("stuff.jpg");
    const cv::Mat pitch = kavri::bench::photograph("messi5.jpg");
    const cv::Mat aerial = kavri::bench::photograph("aero3.jpg");
    const cv::Mat street = kavri::bench::photograph("left01.jpg");
    const cv::Mat whale = kavri::bench::photograph("rubberwhale1.png");
    const cv::Mat squirrel = kavri::bench::photograph("squirrel_cls.jpg");
    const cv::Mat blocks = kavri::bench::photograph("blox.jpg");
    const cv::Mat smarties = kavri::bench::photograph("smarties.png");
    const std::vector<const cv::Mat*> textured = {&stuff, &aerial, &whale, &squirrel};
    struct Family {
        const char* name;
        std::function<void(Clip&, cv::RNG&)> make;
    };
    const std::vector<Family> families = {
        {"focus, textured corners", [&](Clip& c, cv::RNG& rng) {
             c.scene.poster = cropOf(stuff, cv::Size(360, 240), rng.uniform(0.0, 1.0), rng.uniform(0.0, 1.0));
             c.scene.background = pitch;
             const double x0 = rng.uniform(0.35, 0.55), dx = rng.uniform(-0.08, 0.08), turn = rng.uniform(-0.15, 0.15);
             c.scene.pose = [=](double f) {
                 const double t = f / double(kFrames - 1);
                 return PosterPose{.x = x0 + dx * t, .y = 0.5 + 0.03 * std::sin(2 * kClipPi * t), .angle = turn * t,
                                   .scale = 1 + 0.05 * t};
             };
             c.scene.blurAt = focusPull(rng.uniform(15, 35), 40, 6);
         }},
        {"focus, still", [&](Clip& c, cv::RNG& rng) {
             c.scene.poster = cropOf(aerial, cv::Size(400, 260), rng.uniform(0.0, 1.0), rng.uniform(0.0, 1.0));
             c.scene.background = pitch;
             const PosterPose still{.x = rng.uniform(0.3, 0.7), .y = rng.uniform(0.35, 0.65), .angle = rng.uniform(-0.1, 0.1)};
             c.scene.pose = [=](double) { return still; };
             c.scene.blurAt = focusPull(rng.uniform(15, 35), 40, 6);
         }},
        {"tiles, bus", [&](Clip& c, cv::RNG& rng) {
             // Tiles of 144 wall pixels drawn 1.25 times as large: 180 px, a sixth of the frame high.
             constexpr int kTile = 144, kColumns = 40, kRows = 12;
             c.scene.poster = tileWall(rng.uniform(0, 2) ? blocks : squirrel, kTile, kColumns, kRows);
             c.scene.baseWidth = 1.25 * kTile * kColumns / kWidth;
             c.scene.background = street;
             const double v0 = rng.uniform(3.0, 5.0), v1 = rng.uniform(10.0, 12.0);
             const auto busAt = std::int64_t(rng.uniform(30, 45));
             // The pan's distance by a frame: v0 a frame, speeding up evenly to v1 over the 11
             // frames the bus hides the tile, then v1.
             auto panned = [=](double f) {
                 const double a = double(busAt) + 3, ramp = 11;
                 if (f <= a) return v0 * f;
                 const double r = std::min(f - a, ramp);
                 const double d = v0 * a + v0 * r + (v1 - v0) * r * r / (2 * ramp);
                 return d + v1 * std::max(0.0, f - a - ramp);
             };
             const double wallWidth = c.scene.baseWidth * kWidth;
             const double startX = rng.uniform(0.66, 0.74) * kWidth;  // the tile's centre on the first frame
             const int column = kColumns / 2 + 2, row = kRows / 2;
             c.scene.part = cv::Rect2d(column * kTile, row * kTile, kTile, kTile);
             // The wall's centre where the tile's centre is at startX, less the pan.
             const double offset = (column + 0.5) * kTile * 1.25 - wallWidth / 2;
             const double wallY = 0.5 * kHeight - ((row + 0.5) * kTile * 1.25 - kRows * kTile * 1.25 / 2);
             c.scene.pose = [=](double f) {
                 return PosterPose{.x = (startX - offset - panned(f)) / kWidth, .y = wallY / kHeight};
             };
             // The bus: its right edge passes the tile at 40 px a frame against it, wide enough to
             // hide it wholly for 11 frames.
             constexpr double kPass = 40, kSide = 1.25 * kTile;
             const HeldOutClip s = c.scene;
             c.scene.coverAt = [s, busAt](std::int64_t i) -> std::optional<ClipCover> {
                 const auto b = s.box(i);
                 const double right = b[0] + double(i - busAt) * kPass;
                 const double left = right - (kSide + 10.5 * kPass);
                 if (right <= b[0] || left >= b[2]) return std::nullopt;
                 const double top = b[1] - 0.6 * kSide, bottom = b[3] + 0.6 * kSide;
                 ClipCover cover;
                 cover.polygon = {{float(left), float(top)}, {float(right), float(top)}, {float(right), float(bottom)},
                                  {float(left), float(bottom)}};
                 cover.pictureToFrame = cv::Matx33d(1.5, 0, left, 0, 1.5, top, 0, 0, 1);
                 return cover;
             };
             c.scene.coverPicture = whale;
             c.patch = kSide / kWidth;
         }},
        {"low texture, 30% cover", [&](Clip& c, cv::RNG& rng) {
             c.scene.poster = flatAreas(cv::Size(480, 320), rng.uniform(4, 6), rng);
             c.scene.background = pitch;
             const double turn = (rng.uniform(0, 2) ? 1 : -1) * rng.uniform(0.1, 0.2) * kClipPi / 180;
             const double x0 = rng.uniform(0.38, 0.5);
             c.scene.pose = [=](double f) {
                 const double t = f / double(kFrames - 1);
                 return PosterPose{.x = x0 + 0.08 * t, .y = 0.5 + 0.02 * std::sin(2 * kClipPi * t), .angle = turn * f};
             };
             c.scene.coverAt = pole(c.scene, 0.3, std::int64_t(rng.uniform(15, 30)), 40);
             if (rng.uniform(0, 2)) c.scene.coverPicture = smarties;
             else c.scene.coverGrey = rng.uniform(60.0, 200.0);
             c.mayRefuseScreen = true;
         }},
        {"turning away", [&](Clip& c, cv::RNG& rng) {
             c.scene.poster = cropOf(*textured[std::size_t(rng.uniform(0, int(textured.size())))], cv::Size(420, 300),
                                     rng.uniform(0.0, 1.0), rng.uniform(0.0, 1.0));
             c.scene.background = pitch;
             c.scene.baseWidth = 0.22;
             const bool aboutVertical = rng.uniform(0, 2);
             const double top = (rng.uniform(0, 2) ? 1 : -1) * rng.uniform(45.0, 65.0) * kClipPi / 180;
             const double peak = rng.uniform(35.0, 55.0), last = double(kFrames - 1);
             const double x0 = rng.uniform(0.38, 0.62), y0 = rng.uniform(0.4, 0.6);
             const double dx = rng.uniform(-0.06, 0.06), dy = rng.uniform(-0.04, 0.04);
             c.scene.pose = [=](double f) {
                 // Facing the camera, turning smoothly to the top angle at the peak and back.
                 const double u = f <= peak ? f / peak : (last - f) / (last - peak);
                 const double turned = top * 0.5 * (1 - std::cos(kClipPi * std::clamp(u, 0.0, 1.0)));
                 const double t = f / last;
                 return PosterPose{.x = x0 + dx * t, .y = y0 + dy * t, .yaw = aboutVertical ? turned : 0,
                                   .pitch = aboutVertical ? 0 : turned};
             };
             c.patch = c.scene.baseWidth;
         }},
    };
    const char* familyWanted = std::getenv("KAVRI_TRACKING_FAMILY");
    const char* seedWanted = std::getenv("KAVRI_TRACKING_SEED");
    const char* keptIn = std::getenv("KAVRI_TRACKING_KEEP");
    const std::filesystem::path kept = keptIn ? keptIn : "";
    if (!kept.empty()) std::filesystem::create_directories(kept);
    for (const Family& family : families)
        for (int seed = 1; seed <= kSeeds; ++seed) {
            if (familyWanted && std::string(family.name).find(familyWanted) == std::string::npos) continue;
            if (seedWanted && std::atoi(seedWanted) != seed) continue;
            auto c = std::make_unique<Clip>();
            c->family = family.name;
            c->seed = seed;
            if (!onlyPart.empty() && onlyPart != c->part()) continue;
            cv::RNG rng(mixed(std::uint64_t(0x5eed0000u + 977u * unsigned(seed)) ^ std::hash<std::string>{}(family.name)));
            family.make(*c, rng);
            for (std::int64_t i = 0; i < kFrames; ++i) {
                const std::optional<ClipCover> cover = c->scene.coverAt ? c->scene.coverAt(i) : std::nullopt;
                const auto q = c->scene.corners(i);
                const std::vector<cv::Point2f> region{pointOf(q[0]), pointOf(q[1]), pointOf(q[2]), pointOf(q[3])};
                const double inView = kavri::bench::shareInView(region, cover ? &cover->polygon : nullptr, kWidth, kHeight);
                c->hiddenFrames += inView < 1e-3;
                c->truth.push_back({q, c->scene.centre(i), std::clamp(inView, 0.0, 1.0)});
            }
            std::string file = family.name + std::to_string(seed) + ".mp4";
            std::ranges::replace(file, ' ', '_');
            std::ranges::replace(file, ',', '_');
            std::ranges::replace(file, '%', 'p');
            if (kept.empty()) {
                c->path = folder->file(file);
                c->scene.write(c->path, kFrames, int(kRate));
            } else {
                c->path = (kept / file).string();
                if (!std::filesystem::exists(c->path)) {  // made whole under another name, then moved in
                    const std::string making = (kept / ("making-" + file)).string();
                    c->scene.write(making, kFrames, int(kRate));
                    std::filesystem::rename(making, c->path);
                }
            }
            auto b = std::make_unique<Clip>(*c);
            b->backward = true;
            clips.push_back(std::move(c));
            clips.push_back(std::move(b));
        }
}

struct Row {
    const Clip* clip = nullptr;
    Mode mode = Mode::point;
    TrackerRun run = {};
    std::vector<std::string> missed = {};
};
std::map<std::string, Row> rows;
std::vector<std::string> order;

bool saysWhatItNeeds(const TrackerRun& r) {
    return r.stop == std::string("refused: ") + kavri::kLayerTrackingNoFeaturesMessage;
}

void run(benchmark::State& state, const std::string& key) {
    Row& row = rows[key];
    const Clip& clip = *row.clip;
    const kavri::bench::TrackerRunSetup setup{clip.path, kRate, kWidth, kHeight, clip.patch};
    for (auto _ : state) row.run = kavri::bench::runTracker(setup, clip.truth, row.mode, clip.backward);
    const TrackerRun& r = row.run;
    const bool excused = clip.mayRefuseScreen && row.mode == Mode::corners && r.followed == 0 && saysWhatItNeeds(r);
    if (r.tooFarOff()) row.missed.push_back("a kept sample more than 5 px off");
    if (r.stoppedInView() && !excused) row.missed.push_back("stopped while at least 60 % of the region was in view");
    if (!row.missed.empty()) state.SkipWithError(row.missed.front().c_str());
}

double median(std::vector<double> v) {
    std::ranges::sort(v);
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    kavri::reuseFreedHeapMemory();
    benchmark::Initialize(&argc, argv);
    const char* partWanted = std::getenv(kPartVariable);
    const std::string onlyPart = partWanted ? partWanted : "";
    if (!onlyPart.empty() && onlyPart != "tune" && onlyPart != "judge") {
        std::fprintf(stderr, "%s must be tune or judge\n", kPartVariable);
        return 1;
    }
    std::printf("parts: the odd seeds (1 to %d) of every family tune, the even seeds (2 to %d) judge%s\n",
                kSeeds - 1, kSeeds, onlyPart.empty() ? "" : (" (only the " + onlyPart + " part runs)").c_str());
    makeClips(onlyPart);
    if (const char* makeOnly = std::getenv("KAVRI_TRACKING_MAKE_ONLY"); makeOnly && std::string(makeOnly) == "1") {
        std::printf("%zu runs' movies made; nothing was run\n", clips.size());
        return 0;
    }
    for (const auto& c : clips)
        for (Mode mode : {Mode::point, Mode::corners, Mode::mask}) {
            const std::string key = "seeded/" + c->name() + "/" + kavri::bench::nameOf(mode);
            rows[key] = {c.get(), mode};
            order.push_back(key);
            benchmark::RegisterBenchmark(key.c_str(), [key](benchmark::State& s) { run(s, key); })
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n(< runs backwards from the last frame; hidden: frames the region is wholly covered; errors in "
                "pixels of the 1080p movie over every kept sample)\n%-30s %-5s %-8s %9s %6s %7s %8s %8s %6s %7s %6s  %s\n",
                "clip", "part", "mode", "followed", "hidden", "bridged", "mean px", "worst px", "at", "lowest", "x real",
                "ending / missed");
    int missed = 0;
    std::map<Mode, std::vector<double>> speeds;
    std::map<std::string, std::pair<int, int>> byPart;
    for (const std::string& key : order) {
        const Row& r = rows[key];
        const TrackerRun& run = r.run;
        if (run.seconds <= 0) continue;  // filtered out
        const double analysed = double(std::min<std::size_t>(run.followed + 1, std::size_t(kFrames)));
        const double speed = analysed / kRate / run.seconds;
        speeds[r.mode].push_back(speed);
        std::string note = kavri::bench::endingOf(run);
        for (const std::string& m : r.missed) note += "; MISSED: " + m;
        missed += !r.missed.empty();
        byPart[r.clip->part()].first += !r.missed.empty();
        ++byPart[r.clip->part()].second;
        char at[24] = "-";
        if (run.worstFrame >= 0) std::snprintf(at, sizeof at, "f%lld", static_cast<long long>(run.worstFrame));
        std::printf("%-30s %-5s %-8s %5zu/%-3lld %6lld %7zu %8.2f %8.2f %6s %7.3f %6.2f  %s\n", r.clip->name().c_str(),
                    r.clip->part(), kavri::bench::nameOf(r.mode), run.followed, static_cast<long long>(kFrames),
                    static_cast<long long>(r.clip->hiddenFrames), run.bridged, run.mean, run.worst, at, run.lowest, speed,
                    note.c_str());
    }
    for (const auto& [mode, v] : speeds) {
        const double m = median(v);
        std::printf("%s: median %.2fx real time%s\n", kavri::bench::nameOf(mode), m, m < 2 ? "; MISSED: below 2x real time" : "");
        missed += m < 2;
    }
    for (const auto& [part, counts] : byPart) std::printf("%s part: %d of %d runs missed\n", part.c_str(), counts.first, counts.second);
    std::printf("aims: no kept sample more than 5 px off; no stop while at least 60 %% of the region is in view and "
                "uncovered (screen mode may say it needs more texture); median run >= 2x real time in every mode: %s\n",
                missed ? "MISSED" : "met");
    benchmark::Shutdown();
    delete folder;
    return missed ? 1 : 0;
}
