// The trackers on clips with per-frame truth made apart from the project (a square poster cut from
// a packaged photograph moving over another, 1920 × 1080: repeats hidden wholly, flicker and white
// balance, a focus pull, zooms, an out-of-plane turn, half out of the picture, look-alikes, low
// light, shake with motion blur, twins, 24 and 60 frames a second, a 20 s drift). Each clip is
// `<name>.mp4` beside `<name>.truth.txt`: a header "# name WxH fps fps N frames note", then per frame
// "i x0 y0 x1 y1 x2 y2 x3 y3 cx cy visible cover" (corners top-left, top-right, bottom-right,
// bottom-left in pixels, y down; cover: the share of the poster hidden or outside the picture).
// The folder is named by KAVRI_TRACKING_CLIPS; without it the program says so and ends well.
//
// Every clip runs in the three modes (the point with a patch as wide as the poster, the four
// corners, the mask box round the poster), forwards from its first frame and backwards from its
// last, each seeded with the truth of that frame. The table gives for each run the frames followed,
// the bridged samples, the mean and worst error of the kept samples (and the worst of the bridged
// ones), the lowest measured confidence, the speed, and how it ended. Aims, each of which fails the
// program when missed: no kept sample more than 5 px from the truth; no run that stops where at
// least 60 % of the poster is in the picture and uncovered, on the first frame it did not keep or on
// one of the frames after it that it may bridge, unless the mode's point (a corner, the box's
// centre) has just left the picture.
//
// The clips fall into two parts by a fixed rule: in the order of their names, the first, third,
// fifth… clip tunes the trackers and the second, fourth… judges them; a rule or a constant is chosen
// on the tuning part alone. KAVRI_TRACKING_PART=tune or judge runs one part only; the table marks
// each row's part and the aims are tallied for each part.
#include "Platform/Foundation/HeapReuse.hpp"
#include "support/TrackerRuns.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kavri::bench::RegionTruth;
using kavri::bench::TrackerMode;
using kavri::bench::TrackerRun;

constexpr const char* kFolderVariable = "KAVRI_TRACKING_CLIPS";
constexpr const char* kPartVariable = "KAVRI_TRACKING_PART";

struct TruthClip {
    std::string name;
    std::string movie;
    double fps = 30;
    double width = 1920, height = 1080;
    std::vector<RegionTruth> truth;
    bool tunes = true;  // in the tuning part (an odd place in the order of names), else the judging one
    const char* part() const { return tunes ? "tune" : "judge"; }
    // The family: the letter after "q_" in the clip's name.
    std::string family() const { return name.size() > 2 && name.rfind("q_", 0) == 0 ? name.substr(2, 1) : name; }
};

// Reads `<name>.truth.txt`; an empty name on a file that does not hold one row per frame.
TruthClip readTruth(const std::filesystem::path& file) {
    TruthClip clip;
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) return {};
    std::istringstream header(line);
    std::string hash, name, size, fpsWord, framesWord;
    std::size_t frames = 0;
    header >> hash >> name >> size >> clip.fps >> fpsWord >> frames >> framesWord;
    int w = 0, h = 0;
    if (hash != "#" || std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || !(clip.fps > 0) || frames < 2) return {};
    clip.width = w, clip.height = h;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::int64_t i = 0;
        RegionTruth t;
        double visible = 1, cover = 0;
        row >> i;
        for (cv::Point2d& c : t.corners) row >> c.x >> c.y;
        row >> t.centre.x >> t.centre.y >> visible >> cover;
        if (!row || i != std::int64_t(clip.truth.size())) return {};
        t.inView = visible > 0 ? std::clamp(1 - cover, 0.0, 1.0) : 0;
        clip.truth.push_back(t);
    }
    if (clip.truth.size() != frames) return {};
    clip.name = name;
    clip.movie = (file.parent_path() / (name + ".mp4")).string();
    return clip;
}

std::vector<TruthClip> clips;

struct Row {
    const TruthClip* clip = nullptr;
    TrackerMode mode = TrackerMode::point;
    bool backward = false;
    TrackerRun run = {};
    bool ran = false;
};
std::vector<Row> rows;

// The patch of the point mode: as wide as the poster's shortest side on the seed frame, so that it
// holds the poster alone (it is a share of the width and of the height, so shorter than the poster).
double patchOf(const TruthClip& c, bool backward) {
    const RegionTruth& t = backward ? c.truth.back() : c.truth.front();
    double side = 1e9;
    for (std::size_t k = 0; k < 4; ++k) side = std::min(side, cv::norm(t.corners[k] - t.corners[(k + 1) % 4]));
    return std::clamp(side / c.width, 0.03, 0.5);
}

void run(benchmark::State& state, Row& row) {
    const TruthClip& c = *row.clip;
    const kavri::bench::TrackerRunSetup setup{c.movie, c.fps, c.width, c.height, patchOf(c, row.backward)};
    for (auto _ : state) row.run = kavri::bench::runTracker(setup, c.truth, row.mode, row.backward);
    row.ran = true;
    if (row.run.tooFarOff()) state.SkipWithError("a kept sample more than 5 px off");
    else if (row.run.stoppedInView()) state.SkipWithError("stopped while at least 60 % of the poster was in view");
}

std::string rowName(const Row& r) {
    return r.clip->name + (r.backward ? "/backward/" : "/forward/") + kavri::bench::nameOf(r.mode);
}

// Frames the run analysed, as seconds of the movie, over the time it took.
double speedOf(const Row& r) {
    const double frames = double(std::min(r.run.followed + 1, r.clip->truth.size()));
    const double step = r.mode == TrackerMode::mask ? std::max(1.0, std::round(r.clip->fps / 30)) : 1;
    return r.run.seconds > 0 ? frames * step / r.clip->fps / r.run.seconds : 0;
}

struct Tally {
    int runs = 0, offRuns = 0, stopRuns = 0, stops = 0;
};

}  // namespace

int main(int argc, char** argv) {
    kavri::reuseFreedHeapMemory();
    benchmark::Initialize(&argc, argv);
    const char* folder = std::getenv(kFolderVariable);
    if (!folder || !*folder) {
        std::printf("%s is not set: the clips with per-frame truth were not made, so this bench is skipped "
                    "(make them with the tracking data's make_clips.py into a folder outside the checkout and "
                    "name that folder in %s)\n",
                    kFolderVariable, kFolderVariable);
        return 0;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (!file.ends_with(".truth.txt")) continue;
        TruthClip c = readTruth(entry.path());
        if (c.name.empty()) {
            std::fprintf(stderr, "%s: not a truth file of one row per frame\n", entry.path().c_str());
            return 1;
        }
        if (!std::filesystem::exists(c.movie)) {
            std::fprintf(stderr, "%s: its movie %s is missing\n", entry.path().c_str(), c.movie.c_str());
            return 1;
        }
        clips.push_back(std::move(c));
    }
    if (error || clips.empty()) {
        std::fprintf(stderr, "%s=%s holds no clip with a truth file\n", kFolderVariable, folder);
        return 1;
    }
    std::ranges::sort(clips, {}, &TruthClip::name);
    for (std::size_t i = 0; i < clips.size(); ++i) clips[i].tunes = i % 2 == 0;
    const char* partWanted = std::getenv(kPartVariable);
    const std::string onlyPart = partWanted ? partWanted : "";
    if (!onlyPart.empty() && onlyPart != "tune" && onlyPart != "judge") {
        std::fprintf(stderr, "%s must be tune or judge\n", kPartVariable);
        return 1;
    }
    std::printf("parts (the clips in the order of their names, the first tuning, the next judging, and so on):\n");
    for (const char* part : {"tune", "judge"}) {
        std::printf("  %-5s", part);
        for (const TruthClip& c : clips)
            if (std::string(c.part()) == part) std::printf(" %s", c.name.c_str());
        std::printf("%s\n", onlyPart.empty() || onlyPart == part ? "" : "  (not run)");
    }
    for (const TruthClip& c : clips) {
        if (!onlyPart.empty() && onlyPart != c.part()) continue;
        for (bool backward : {false, true})
            for (TrackerMode mode : {TrackerMode::point, TrackerMode::corners, TrackerMode::mask})
                rows.push_back({&c, mode, backward});
    }
    for (Row& r : rows)
        benchmark::RegisterBenchmark(("truth/" + rowName(r)).c_str(), [&r](benchmark::State& s) { run(s, r); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n(errors in pixels of the 1080p movie over every kept sample; bridged: samples the tracker did not "
                "measure; in view: the share of the poster inside the picture and uncovered on the first frame not kept, "
                "and where it is 60 %% again within the frames the tracker may bridge)\n"
                "%-24s %-5s %-4s %-8s %9s %7s %8s %8s %6s %8s %7s %6s  %s\n",
                "clip", "part", "way", "mode", "followed", "bridged", "mean px", "worst px", "at", "bridged", "lowest",
                "x real", "ending / missed");
    std::map<std::string, std::map<TrackerMode, Tally>> tallies;
    std::map<std::string, std::pair<int, int>> byPart;  // part → missed, ran
    int missed = 0, ran = 0;
    for (const Row& r : rows) {
        if (!r.ran) continue;  // filtered out
        ++ran;
        const TrackerRun& run = r.run;
        std::string note = kavri::bench::endingOf(run);
        if (run.tooFarOff()) note += "; MISSED: a kept sample more than 5 px off";
        if (run.stoppedInView()) note += "; MISSED: stopped while the poster was in view";
        Tally& t = tallies[r.clip->family() + " " + r.clip->part()][r.mode];
        ++t.runs;
        t.offRuns += run.tooFarOff();
        t.stopRuns += run.stoppedInView();
        t.stops += run.stopped;
        missed += run.tooFarOff() || run.stoppedInView();
        byPart[r.clip->part()].first += run.tooFarOff() || run.stoppedInView();
        ++byPart[r.clip->part()].second;
        char at[24] = "-";
        if (run.worstFrame >= 0) std::snprintf(at, sizeof at, "f%lld", static_cast<long long>(run.worstFrame));
        std::printf("%-24s %-5s %-4s %-8s %5zu/%-3zu %7zu %8.2f %8.2f %6s %8.2f %7.3f %6.2f  %s\n", r.clip->name.c_str(),
                    r.clip->part(), r.backward ? "back" : "fwd", kavri::bench::nameOf(r.mode), run.followed, r.clip->truth.size(),
                    run.bridged, run.mean, run.worst, at, run.worstBridged, run.lowest, speedOf(r), note.c_str());
    }
    std::printf("\nruns that missed, by family and mode (5 px: a kept sample more than 5 px off; in view: stopped while "
                "at least 60 %% of the poster was in view; of all runs, both ways)\n%-12s", "family part");
    for (TrackerMode mode : {TrackerMode::point, TrackerMode::corners, TrackerMode::mask})
        std::printf(" %-34s", kavri::bench::nameOf(mode));
    std::printf("\n");
    for (const auto& [family, byMode] : tallies) {
        std::printf("%-12s", family.c_str());
        for (TrackerMode mode : {TrackerMode::point, TrackerMode::corners, TrackerMode::mask}) {
            const auto found = byMode.find(mode);
            const Tally t = found == byMode.end() ? Tally{} : found->second;
            char cell[64];
            std::snprintf(cell, sizeof cell, "5 px %d, in view %d, stops %d of %d", t.offRuns, t.stopRuns, t.stops, t.runs);
            std::printf(" %-34s", cell);
        }
        std::printf("\n");
    }
    for (const auto& [part, counts] : byPart)
        std::printf("%s part: %d of %d runs missed\n", part.c_str(), counts.first, counts.second);
    std::printf("aims: no kept sample more than 5 px off; no stop while at least 60 %% of the poster is in view and "
                "uncovered: %s (%d of %d runs missed)\n",
                missed ? "MISSED" : "met", missed, ran);
    benchmark::Shutdown();
    return missed ? 1 : 0;
}
