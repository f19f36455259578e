// Exporting a two-track 1080p30 timeline (a movie with sound under a second one, scaled down to
// half size at 70 % opacity, also with sound) to H.264, to HEVC 10-bit (HLG) and to ProRes 422,
// with AAC sound, against the ffmpeg command line doing the same work: decoding the same two
// sources (looped as the timeline repeats them), scaling the upper one, overlaying it at 70 %,
// mixing both sounds and encoding with the same encoder settings (20 Mbit/s, keyframes every 2 s,
// 192 kbit/s AAC, fast start for MPEG-4) and threads. ffmpeg composes in its decoders' YUV; for
// HEVC it only converts to 10 bits and tags the result, without our HLG conversion. Figure:
// seconds of video per second of work; ratio = ours / ffmpeg's. All cores on 60 s; the one-core
// pass (every thread on one CPU, -threads 1) exports 4 s. Each run exports with both, in turn
// (ffmpeg first in one run, ours first in the next), so that both see the same machine; medians of
// three runs of each.
#include "BenchSupport.hpp"
#include "Export/ConfiguredExport.hpp"
#include "support/MediaFixtures.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr double kPeriod = 2;  // seconds of the repeating pattern
kavri::testing::TempFolder* folder = nullptr;
kavri::StudioProject project;
std::string sourceA, sourceB;
double seconds = 60;
int run = 0;

struct Codec {
    kavri::VideoExportCodec codec;
    std::optional<kavri::VideoColorMode> mode;
    const char* name;
    const char* pixelFormat;  // what ffmpeg's composed frames are converted to for its encoder
    kavri::av::MovieContainer container;
    std::vector<std::string> ffmpegArguments;
};

const std::vector<Codec>& codecs() {
    static const std::vector<Codec> all = {
        {kavri::VideoExportCodec::h264, std::nullopt, "H.264", "yuv420p", kavri::av::MovieContainer::mp4,
         {"-c:v", "libx264", "-profile:v", "high", "-b:v", "20M", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace",
          "bt709", "-movflags", "+faststart"}},
        {kavri::VideoExportCodec::hevc, kavri::VideoColorMode::hlg, "HEVC 10-bit", "yuv420p10le", kavri::av::MovieContainer::mp4,
         {"-c:v", "libx265", "-b:v", "20M", "-tag:v", "hvc1", "-x265-params", "log-level=error", "-color_primaries", "bt2020",
          "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc", "-movflags", "+faststart"}},
        {kavri::VideoExportCodec::proRes422, std::nullopt, "ProRes 422", "yuv422p10le", kavri::av::MovieContainer::mov,
         {"-c:v", "prores_ks", "-profile:v", "standard", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"}},
    };
    return all;
}

int encoderThreads() { return kavri::bench::holdsToOneCore() ? 1 : 0; }

kavri::VideoExportSettings settingsFor(const Codec& c) {
    kavri::VideoExportSettings s;
    s.codec = c.codec;
    s.colorMode = c.mode;
    s.bitRateMbps = 20;
    return s;
}

std::string source(const char* name, const char* pattern, int tone) {
    const std::string path = folder->file(name);
    kavri::bench::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", std::string(pattern) + "=size=1920x1080:rate=30", "-f",
                              "lavfi", "-i", "sine=frequency=" + std::to_string(tone) + ":sample_rate=48000", "-t",
                              std::to_string(kPeriod), "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p",
                              "-c:a", "aac", "-shortest", path});
    return path;
}

kavri::MediaAsset asset(const std::string& path) {
    kavri::MediaAsset a;
    a.name = std::filesystem::path(path).filename().string();
    a.path = path;
    a.kind = kavri::MediaKind::video;
    a.width = 1920;
    a.height = 1080;
    a.duration = kPeriod;
    a.hasAudio = true;
    return a;
}

const char* extension(const Codec& c) { return c.container == kavri::av::MovieContainer::mov ? ".mov" : ".mp4"; }

void prepare() {
    folder = new kavri::testing::TempFolder;
    if (kavri::bench::holdsToOneCore()) seconds = 4;
    // KAVRI_BENCH_EXPORT_SECONDS shortens the timeline of both passes (whole periods) when the machine's time is short.
    if (const char* text = std::getenv("KAVRI_BENCH_EXPORT_SECONDS"); text && std::atoi(text) >= kPeriod)
        seconds = std::atoi(text) / static_cast<int>(kPeriod) * kPeriod;
    sourceA = source("a.mp4", "testsrc2", 440);
    sourceB = source("b.mp4", "mandelbrot", 660);
    const kavri::MediaAsset a = asset(sourceA), b = asset(sourceB);
    project.workspace = kavri::Workspace::video;
    project.name = "bench";
    project.assets = {a, b};
    for (int i = 0; i < static_cast<int>(seconds / kPeriod); ++i)
        for (const kavri::MediaAsset* m : {&a, &b}) {
            kavri::TimelineClip c;
            c.assetID = m->id;
            c.track = m == &a ? 0 : 1;
            c.start = i * kPeriod;
            c.duration = kPeriod;
            if (m == &b) c.scale = 0.5, c.opacity = 0.7;
            project.clips.push_back(c);
        }
}

// One export by the ffmpeg command line; seconds taken.
double exportWithFFmpeg(const Codec& c) {
    const std::string threads = std::to_string(encoderThreads());
    const std::string filterThreads = threads == "0" ? std::to_string(std::thread::hardware_concurrency()) : "1";
    const std::string loops = std::to_string(static_cast<int>(seconds / kPeriod) - 1);
    // The upper clip at half size in the middle at 70 % opacity over the lower one; the two sounds
    // added as the export's mix adds them.
    const std::string graph = std::string("[1:v]scale=960:540,format=yuva420p,colorchannelmixer=aa=0.7[top];") +
                              "[0:v][top]overlay=x=480:y=270,format=" + c.pixelFormat + "[v];" +
                              "[0:a][1:a]amix=inputs=2:duration=first:normalize=0[a]";
    const std::string out = folder->file("cli" + std::to_string(run++) + extension(c));
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-filter_complex_threads", filterThreads, "-threads", threads,
                                     "-stream_loop", loops, "-i", sourceA, "-threads", threads, "-stream_loop", loops, "-i",
                                     sourceB, "-filter_complex", graph, "-map", "[v]", "-map", "[a]", "-threads", threads,
                                     "-r", "30", "-frames:v", std::to_string(static_cast<int>(seconds * 30)), "-g", "60", "-color_range", "tv", "-c:a", "aac", "-b:a", "192k", "-ar", "48000",
                                     "-ac", "2"};
    args.insert(args.end(), c.ffmpegArguments.begin(), c.ffmpegArguments.end());
    args.push_back(out);
    const auto start = std::chrono::steady_clock::now();
    kavri::bench::runProgram(args);
    const double taken = kavri::bench::secondsSince(start);
    std::filesystem::remove(out);
    return taken;
}

// One export of the timeline through the application's export; seconds taken.
double exportConfigured(const Codec& c) {
    const std::string out = folder->file("export" + std::to_string(run++) + extension(c));
    const auto start = std::chrono::steady_clock::now();
    kavri::exportConfigured(project, out, settingsFor(c), c.container, {}, {}, kavri::ConfiguredExportTuning{encoderThreads()});
    const double taken = kavri::bench::secondsSince(start);
    std::filesystem::remove(out);
    return taken;
}

std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> timesByCodec;  // ffmpeg's, ours

void BM_ExportBesideFFmpeg(benchmark::State& state) {
    const Codec& c = codecs()[static_cast<std::size_t>(state.range(0))];
    auto& [ffmpeg, ours] = timesByCodec[c.name];
    for (auto _ : state) {
        if (ffmpeg.size() % 2 == 0) {
            ffmpeg.push_back(exportWithFFmpeg(c));
            ours.push_back(exportConfigured(c));
        } else {
            ours.push_back(exportConfigured(c));
            ffmpeg.push_back(exportWithFFmpeg(c));
        }
        state.SetIterationTime(ours.back());
    }
    state.SetLabel(c.name);
    state.counters["video_s_per_s"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// KAVRI_BENCH_REPEATS changes the number of runs (3) when the machine's time is short.
int repeats() {
    const char* text = std::getenv("KAVRI_BENCH_REPEATS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 3;
}

void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_ExportBesideFFmpeg", BM_ExportBesideFFmpeg)
        ->DenseRange(0, static_cast<int>(codecs().size()) - 1)
        ->Iterations(repeats())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    kavri::bench::keepToOneCoreWhenAsked();
    const std::vector<std::string> arguments(argv, argv + argc);
    benchmark::Initialize(&argc, argv);
    registerBenchmarks();
    prepare();
    const bool oneCore = kavri::bench::holdsToOneCore();
    std::printf("== %s, %.0f s of 1080p30 two-track timeline\n",
                oneCore ? "one core, one encoder thread (-threads 1)" : "all cores (-threads 0)", seconds);
    kavri::bench::TimesByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Codec& c : codecs()) {
        const auto& [ffmpegRuns, ourRuns] = timesByCodec[c.name];
        const double ffmpeg = medianOf(ffmpegRuns) * 1000, ours = medianOf(ourRuns) * 1000;
        if (ffmpeg > 0 && ours > 0)
            std::printf("%s: ours %.2f s of video per s, ffmpeg %.2f; ratio ours/ffmpeg (%s, median of %d): %.2f\n", c.name,
                        seconds * 1000 / ours, seconds * 1000 / ffmpeg, oneCore ? "one core" : "all cores", repeats(), ffmpeg / ours);
    }
    benchmark::Shutdown();
    delete folder;
    std::fflush(stdout);
    // KAVRI_BENCH_ALL_CORES_ONLY leaves out the one-core pass.
    if (!std::getenv("KAVRI_BENCH_ALL_CORES_ONLY")) kavri::bench::runOneCorePass(arguments);
    return 0;
}
