// The video "인물 자동" matte (VideoAutomaticMaskEngine::segmentationMatte) on the second people
// table (tests/support/PeopleHalvesTable.hpp), both halves, each picture as a 1080-row frame as
// it stands and mirrored, and on its generated 1080p clips (tests/support/PeopleClips.hpp), frames
// in order. Printed per picture: its half, people found / marked (required), the share of the
// matte outside everyone, each box's share covered and the median time of a frame; per clip:
// found / required in every frame, the least share of frames covering each person, empty frames,
// the largest change between slow frames and the median time of a frame; per half the rows
// passing. The clips over pictures of the tuning half are printed for choosing the matte's own
// numbers and are not judged. Any miss (a row or judged clip not passing, a picture not installed)
// makes the program exit with status 1, but for the rows in kJudgingHalfKnownMisses and
// kTuningHalfKnownMisses, so that a row that newly misses in either half fails it; and so does a
// time over its aim (a real frame's median over 60 ms, a table frame over 120 ms).
//
// Timed beside baselines in the same run on the same threads: one plain memory pass over a
// 1080p frame (copying and summing its bytes) and the application's decode of a 1080p H.264 frame
// (av::FrameReader opened on the movie ffmpeg wrote, its first frame). Real 1080p frames are timed by themselves: one
// person (a football player kicking, from the tuning half: the man seen from behind on a field is
// not found once his picture is enlarged to fill the frame), nobody (an eagle) and a street of
// people far off (the street from a fixed camera), each cut from a packaged photograph enlarged to
// fill the frame; each prints the pixels its matte selects, so that a frame whose person is missed
// shows as one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <string>

#include "BenchSupport.hpp"
#include "LocalAI/OwnAIEngine.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "support/InstalledPeopleEngine.hpp"
#include "support/MedianTiming.hpp"
#include "support/PeopleClips.hpp"

using namespace kavri;
using namespace kavri::testing;

namespace {

std::shared_ptr<OwnAIEngine> installedEngine() { return bench::installedPeopleEngine(); }

bool skipWithoutModels(benchmark::State& state) {
    if (installedEngine()) return false;
    state.SkipWithError("the person models are not installed (scripts/install-models.sh)");
    return true;
}

// Frames fed to one engine in order, as a movie's.
struct MatteRun {
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine engine{imaging::ColorSpace::extendedLinearBT2020, installedEngine(), cache};
    VideoAutomaticMaskCancellation token;
    imaging::ImageContext context{imaging::ColorSpace::extendedLinearBT2020};
    // Tagged as a decoded movie frame is.
    imaging::Image image(const OwnRGBA8& frame) const {
        const imaging::Bitmap b = movieFrameBitmap(frame);
        return context.image(b);
    }
    VideoAutomaticMaskEngine::Matte matte(const imaging::Image& frame, const std::string& source, double time) {
        return engine.segmentationMatte(frame, source, VideoAutomaticMaskSelection::people, 1, token, time);
    }
};

bool on(const VideoAutomaticMaskEngine::Matte& m, int x, int y) { return (*m.grey)[std::size_t(y) * m.width + x] >= 128; }

OwnRGBA8 resized(const OwnRGBA8& p, int w, int h) {
    return OwnRGBA8{w, h, OwnImageResampling::resampleBytes(p.bytes, p.width, p.height, 4, w, h, OwnImageResampling::Filter::triangle)};
}

// The picture enlarged to fill a 1920 × 1080 frame, its middle kept.
OwnRGBA8 filled1080p(const OwnRGBA8& p) {
    const double s = std::max(1920.0 / p.width, 1080.0 / p.height);
    const int w = std::max(1920, int(std::lround(p.width * s))), h = std::max(1080, int(std::lround(p.height * s)));
    const OwnRGBA8 big = resized(p, w, h);
    OwnRGBA8 frame{1920, 1080, std::vector<std::uint8_t>(std::size_t(1920) * 1080 * 4)};
    const int left = (w - 1920) / 2, top = (h - 1080) / 2;
    for (int y = 0; y < 1080; ++y)
        std::copy_n(&big.bytes[(std::size_t(y + top) * w + left) * 4], 1920 * 4, &frame.bytes[std::size_t(y) * 1920 * 4]);
    return frame;
}

struct RowResult {
    std::string name;
    TableHalf half;
    bool withPeople;
    PeopleScore score;
    double ms = 0;
};
std::vector<RowResult>& rowResults() {
    static std::vector<RowResult> all;
    return all;
}
struct ClipResult {
    std::string name;
    ClipScore score;
    double ms = 0;
    bool tuning = false;
};
std::vector<ClipResult>& clipResults() {
    static std::vector<ClipResult> all;
    return all;
}
std::map<std::string, double>& medians() {
    static std::map<std::string, double> kept;
    return kept;
}
std::map<std::string, std::size_t>& selectedPixels() {
    static std::map<std::string, std::size_t> kept;
    return kept;
}
bool missingPicture = false;

// One row's picture as a 1080-row frame, a fresh engine for every call (a frame reached by a jump).
void BM_TableFrameMatte(benchmark::State& state, const HalvesRow& row, bool mirrored) {
    if (skipWithoutModels(state)) return;
    std::optional<OwnRGBA8> picture = readHalvesPicture(row);
    if (!picture) {
        missingPicture = true;
        return state.SkipWithError(("not installed: " + halvesPicturePath(row.path)).c_str());
    }
    if (mirrored) picture = mirroredPicture(*picture);
    const int fh = 1080, fw = int(std::lround(double(picture->width) * fh / picture->height));
    const std::string name = std::string(row.why) + (mirrored ? ", mirrored" : "");
    const imaging::Image frame = MatteRun().image(resized(*picture, fw, fh));
    VideoAutomaticMaskEngine::Matte matte;
    const double ms = kavri::bench::medianOfEachCall(state, [&] {
        MatteRun run;
        matte = run.matte(frame, name, 0);
    });
    const std::vector<PersonBox> boxes = scaledBoxes(mirrored ? mirroredBoxes(row.people, picture->width) : row.people,
                                                     double(matte.width) / picture->width, double(matte.height) / picture->height);
    const PeopleScore score = scorePeople(boxes, matte.width, matte.height, [&](int x, int y) { return on(matte, x, y); });
    state.counters["found"] = score.found;
    state.counters["marked"] = score.required;
    rowResults().push_back({name, row.half, !row.people.empty(), score, ms});
}

// A clip's frames through one engine in order; the time is the median of a frame.
void BM_ClipMattes(benchmark::State& state, const PeopleClip& clip, bool tuning) {
    if (skipWithoutModels(state)) return;
    const HalvesRow* row = halvesRowNamed(clip.row);
    const std::optional<OwnRGBA8> picture = row ? readHalvesPicture(*row) : std::nullopt;
    if (!picture) {
        missingPicture = true;
        return state.SkipWithError("the clip's picture is not installed");
    }
    std::vector<imaging::Image> frames;
    for (int i = 0; i < clip.frames; ++i) frames.push_back(MatteRun().image(clipFrame(*picture, clip, i)));
    ClipScore score;
    std::vector<double> ms;
    for (auto _ : state) {
        MatteRun run;
        score = ClipScore();
        ms.clear();
        for (int i = 0; i < clip.frames; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const VideoAutomaticMaskEngine::Matte matte = run.matte(frames[std::size_t(i)], clip.why, i / 30.0);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            const std::vector<PersonBox> boxes = scaledBoxes(clipBoxes(row->people, picture->width, picture->height, clip, i),
                                                             double(matte.width) / kClipWidth, double(matte.height) / kClipHeight);
            score.add(boxes, matte.width, matte.height, [&](int x, int y) { return on(matte, x, y); }, clip.pixelsPerFrame < 1);
        }
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["median_frame_ms"] = median;
    clipResults().push_back({clip.why, score, median, tuning});
}

// A real frame of 1920 × 1080, a fresh engine for every call.
struct RealFrame {
    const char* name;
    const char* row;
};
const RealFrame kRealFrames[] = {
    {"one person", "football player"},
    {"nobody", "an eagle"},
    {"a street of people far off", "street from a fixed camera"},
};

void BM_VideoPeopleMatteOfReal1080pFrame(benchmark::State& state, const RealFrame& real) {
    if (skipWithoutModels(state)) return;
    const HalvesRow* row = halvesRowNamed(real.row);
    const std::optional<OwnRGBA8> picture = row ? readHalvesPicture(*row) : std::nullopt;
    if (!picture) {
        missingPicture = true;
        return state.SkipWithError("the frame's picture is not installed");
    }
    const imaging::Image frame = MatteRun().image(filled1080p(*picture));
    MatteRun().matte(frame, real.name, 0);  // the models loaded and the heaps grown
    VideoAutomaticMaskEngine::Matte matte;
    medians()[real.name] = kavri::bench::medianOfEachCall(state, [&] {
        MatteRun run;
        matte = run.matte(frame, real.name, 0);
    });
    std::size_t selected = 0;
    for (const std::uint8_t v : *matte.grey) selected += v >= 128 ? 1 : 0;
    state.counters["selected"] = double(selected);
    selectedPixels()[real.name] = selected;
}

// Baseline: one plain pass over a 1080p frame's bytes.
void BM_MemoryPassOf1080pFrame(benchmark::State& state) {
    const std::vector<std::uint8_t> frame(std::size_t(1920) * 1080 * 4, 7);
    medians()["memory pass"] = kavri::bench::medianOfEachCall(state, [&] {
        std::vector<std::uint8_t> copy = frame;
        benchmark::DoNotOptimize(std::accumulate(copy.begin(), copy.end(), std::uint64_t(0)));
    });
}

// Baseline: the application's decode of a 1080p frame of an H.264 movie of the street (its first
// frame, the reader opened for it).
void BM_DecodeOf1080pFrame(benchmark::State& state) {
    const HalvesRow* row = halvesRowNamed("street from a fixed camera");
    const std::optional<OwnRGBA8> picture = row ? readHalvesPicture(*row) : std::nullopt;
    if (!picture) return state.SkipWithError("the street picture is not installed");
    const OwnRGBA8 frame = filled1080p(*picture);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kavri-bench-people-halves";
    std::filesystem::create_directories(folder);
    const std::filesystem::path raw = folder / "frame.rgba", movie = folder / "street.mp4";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(frame.bytes.data()), std::streamsize(frame.bytes.size()));
    }
    kavri::bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", "1920x1080", "-r",
                              "30", "-stream_loop", "29", "-i", raw.string(), "-c:v", "libx264", "-crf", "18", "-pix_fmt", "yuv420p",
                              movie.string()});
    medians()["decode"] = kavri::bench::medianOfEachCall(state, [&] {
        av::FrameReader reader(movie.string(), av::FrameReaderOptions{});
        benchmark::DoNotOptimize(reader.frameAt(av::MediaTime::fromSeconds(0, av::MediaTime::kPreferredTimescale)));
    });
}

const char* halfName(TableHalf h) { return h == TableHalf::judging ? "judging" : "tuning"; }

// Rows of the tuning half the matte is known to miss, by name (", mirrored" for the mirror image).
const std::vector<std::string> kTuningHalfKnownMisses = {
    "a collage of portraits",  // the bald man in the small second tile (12 % of the height) is covered 4 %
    "a collage of portraits, mirrored",  // the same, mirrored
    "a rhino, cut out",  // the detector's 0.37 on the rhino passes the other networks: 22 % of the frame is selected
    "a rhino, cut out, mirrored",  // the same, mirrored
};

bool knownMiss(const RowResult& r) {
    if (r.half == TableHalf::judging) return knownJudgingMiss("video", r.name);
    return std::find(kTuningHalfKnownMisses.begin(), kTuningHalfKnownMisses.end(), r.name) != kTuningHalfKnownMisses.end();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_MemoryPassOf1080pFrame", BM_MemoryPassOf1080pFrame)->Unit(benchmark::kMillisecond)->Iterations(30);
    benchmark::RegisterBenchmark("BM_DecodeOf1080pFrame", BM_DecodeOf1080pFrame)->Unit(benchmark::kMillisecond)->Iterations(15);
    for (const RealFrame& real : kRealFrames)
        benchmark::RegisterBenchmark((std::string("BM_VideoPeopleMatteOfReal1080pFrame/") + real.name).c_str(),
                                     BM_VideoPeopleMatteOfReal1080pFrame, real)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(15);
    for (const HalvesRow& row : peopleHalvesTable())
        for (const bool mirrored : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("BM_TableFrameMatte/") + halfName(row.half) + "/" + row.why + (mirrored ? "/mirrored" : "")).c_str(),
                BM_TableFrameMatte, row, mirrored)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    for (const bool tuning : {false, true})
        for (const PeopleClip& clip : tuning ? peopleTuningClips(60) : peopleClips(60))
            benchmark::RegisterBenchmark((std::string("BM_ClipMattes/") + (tuning ? "tuning/" : "judging/") + clip.why).c_str(),
                                         BM_ClipMattes, clip, tuning)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto baselines = [] {
        std::string s;
        for (const char* b : {"memory pass", "decode"})
            if (medians().contains(b)) s += std::string(" | ") + b + " " + std::to_string(medians()[b]).substr(0, 6) + " ms";
        return s;
    }();
    int misses = 0;
    std::printf("\n%-8s | %-50s | found/marked | outside | selected | covered boxes | ms\n", "half", "picture");
    std::map<std::string, HalfTally> tallies;
    double slowest = 0;
    for (const RowResult& r : rowResults()) {
        const bool passes = r.score.passes();
        const bool known = knownMiss(r);
        std::printf("%-8s | %-50s | %s| %.1f ms%s%s\n", halfName(r.half), r.name.c_str(), scoreLine(r.score).c_str(), r.ms,
                    passes ? "" : "  MISS", !passes && known ? " (known)" : "");
        misses += passes || known ? 0 : 1;
        slowest = std::max(slowest, r.ms);
        const bool mirrored = r.name.ends_with(", mirrored");
        tallies[std::string(halfName(r.half)) + (r.withPeople ? ", rows with people" : ", rows without anyone") +
                (mirrored ? ", mirrored" : ", as they stand")]
            .add(r.name, passes);
    }
    for (const auto& [what, t] : tallies) std::printf("%s: %d of %d pass\n", what.c_str(), t.passed, t.judged);
    std::printf("slowest table frame %.1f ms%s\n", slowest, baselines.c_str());
    for (const ClipResult& c : clipResults()) {
        std::string frames;
        for (const std::string& f : c.score.perFrame) frames += f + " ";
        const bool passes = c.score.passes();
        const bool known = !c.tuning && knownJudgingMiss("clip", c.name);
        std::printf("%-7s clip | %-44s | least covered %5.1f %% of frames | empty %d | slow steps over 2 %%: %d of %d (worst %.1f %%) | "
                    "%.1f ms a frame%s\n  %s\n",
                    c.tuning ? "tuning" : "judging", c.name.c_str(), 100 * c.score.leastCoveredShare(), c.score.emptyWithPeople,
                    c.score.slowStepsOver, c.score.slowSteps, 100 * c.score.worstChange, c.ms,
                    passes ? "" : (c.tuning ? "  (missed, not judged)" : known ? "  MISS (known)" : "  MISS"), frames.c_str());
        misses += passes || c.tuning || known ? 0 : 1;
    }
    // A time over its aim is a miss like a row's: a real frame's median over 60 ms, a table frame over 120 ms.
    for (const RealFrame& real : kRealFrames)
        if (medians().contains(real.name)) {
            const bool over = medians()[real.name] > 60;
            std::printf("real 1080p frame, %s: median %.1f ms (aim 60 ms), %zu pixels selected%s%s\n", real.name, medians()[real.name],
                        selectedPixels()[real.name], baselines.c_str(), over ? "  MISS" : "");
            misses += over ? 1 : 0;
        }
    if (slowest > 120) {
        std::printf("slowest table frame over 120 ms: MISS\n");
        ++misses;
    }
    std::printf("%d misses\n", misses);
    return misses > 0 || missingPicture ? 1 : 0;
}
