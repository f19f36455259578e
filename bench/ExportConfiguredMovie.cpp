// Exporting a two-track 1080p30 timeline (a movie with sound under a second one, scaled down at
// 70 % opacity, also with sound) to H.264 and to HEVC 10-bit (HLG) with AAC sound, against the
// ffmpeg command line encoding the same composed frames and the same mixed sound, pre-rendered to
// raw files, with the same encoder settings (20 Mbit/s, keyframes every 2 s, 192 kbit/s AAC,
// fast start) and threads. The timeline repeats a 2 s pattern, so 2 s of raw frames looped by
// ffmpeg are exactly the exported frames without 15 GB of raw picture on disk. Figure: seconds of
// video per second of work; ratio = ours / ffmpeg's. All cores on 60 s; the one-core pass (every
// thread on one CPU, -threads 1) exports 4 s. Medians of three runs.
#include "BenchSupport.hpp"
#include "Export/ConfiguredExport.hpp"
#include "Export/TimelineFrameSource.hpp"
#include "Platform/AV/AudioMixReader.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "VideoEngine/VideoExportRenderPlan.hpp"
#include "support/MediaFixtures.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

constexpr double kPeriod = 2;  // seconds of the repeating pattern
kavri::testing::TempFolder* folder = nullptr;
kavri::StudioProject project;
double seconds = 60;
int run = 0;

struct Codec {
    kavri::VideoExportCodec codec;
    std::optional<kavri::VideoColorMode> mode;
    const char* name;
    std::vector<std::string> ffmpegArguments;
};

const std::vector<Codec>& codecs() {
    static const std::vector<Codec> all = {
        {kavri::VideoExportCodec::h264, std::nullopt, "H.264",
         {"-c:v", "libx264", "-profile:v", "high", "-pix_fmt", "yuv420p", "-color_primaries", "bt709", "-color_trc", "bt709",
          "-colorspace", "bt709"}},
        {kavri::VideoExportCodec::hevc, kavri::VideoColorMode::hlg, "HEVC 10-bit",
         {"-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-tag:v", "hvc1", "-x265-params", "log-level=error", "-color_primaries",
          "bt2020", "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc"}},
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

// The raw frames and sound of one period, as the export composes and mixes them.
void preRender(const Codec& c) {
    const kavri::VideoExportSettings s = settingsFor(c);
    auto plan = kavri::videoengine::VideoExportRenderPlan::make(project, {1920, 1080, s.colorMode, 0, false});
    kavri::StudioProject period = plan.project;
    period.clips = {plan.project.clips[0], plan.project.clips[1]};
    auto prepared = kavri::videoengine::prepare(period);
    kavri::av::VideoComposition video = *prepared.videoComposition;
    video.frameDuration = plan.frameDuration;
    kavri::TimelineFrameSource frames(prepared.composition, video, 1920, 1080, static_cast<std::int64_t>(kPeriod * 30));
    std::ofstream raw(folder->file(std::string(c.name) + ".bgra"), std::ios::binary);
    while (std::optional<kavri::av::PixelBuffer> f = frames.next())
        for (int y = 0; y < f->height(); ++y) raw.write(reinterpret_cast<const char*>(f->row(0, y)), 1920 * 4);
    kavri::av::AudioMixReader mix(prepared.composition, prepared.audioMix, 48000, 2);
    const std::vector<float> sound = mix.read(static_cast<std::int64_t>(kPeriod * 48000));
    std::ofstream(folder->file("sound.f32"), std::ios::binary)
        .write(reinterpret_cast<const char*>(sound.data()), std::streamsize(sound.size() * sizeof(float)));
}

void prepare() {
    folder = new kavri::testing::TempFolder;
    if (kavri::bench::holdsToOneCore()) seconds = 4;
    const kavri::MediaAsset a = asset(source("a.mp4", "testsrc2", 440)), b = asset(source("b.mp4", "mandelbrot", 660));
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
    for (const Codec& c : codecs()) preRender(c);
}

void BM_FFmpegCommandLine(benchmark::State& state) {
    const Codec& c = codecs()[static_cast<std::size_t>(state.range(0))];
    const std::string threads = std::to_string(encoderThreads());
    const std::string loops = std::to_string(static_cast<int>(seconds / kPeriod) - 1);
    for (auto _ : state) {
        const std::string out = folder->file("cli" + std::to_string(run++) + ".mp4");
        std::vector<std::string> args = {"ffmpeg", "-v", "error", "-stream_loop", loops, "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                                         "1920x1080", "-r", "30", "-i", folder->file(std::string(c.name) + ".bgra"), "-stream_loop",
                                         loops, "-f", "f32le", "-ar", "48000", "-ac", "2", "-i", folder->file("sound.f32"), "-threads",
                                         threads, "-filter_threads", threads == "0" ? "0" : "1", "-g", "60", "-b:v", "20M",
                                         "-color_range", "tv", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"};
        args.insert(args.end(), c.ffmpegArguments.begin(), c.ffmpegArguments.end());
        args.push_back(out);
        kavri::bench::runProgram(args);
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
    }
    state.SetLabel(c.name);
    state.counters["video_s_per_s"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ExportConfigured(benchmark::State& state) {
    const Codec& c = codecs()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        const std::string out = folder->file("export" + std::to_string(run++) + ".mp4");
        kavri::exportConfigured(project, out, settingsFor(c), kavri::av::MovieContainer::mp4, {}, {},
                                kavri::ConfiguredExportTuning{encoderThreads()});
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
    }
    state.SetLabel(c.name);
    state.counters["video_s_per_s"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FFmpegCommandLine)->DenseRange(0, 1)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportConfigured)->DenseRange(0, 1)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kavri::bench::keepToOneCoreWhenAsked();
    const std::vector<std::string> arguments(argv, argv + argc);
    benchmark::Initialize(&argc, argv);
    prepare();
    const bool oneCore = kavri::bench::holdsToOneCore();
    std::printf("== %s, %.0f s of 1080p30 two-track timeline\n",
                oneCore ? "one core, one encoder thread (-threads 1)" : "all cores (-threads 0)", seconds);
    kavri::bench::TimesByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (std::size_t i = 0; i < codecs().size(); ++i) {
        const std::string runs = "/" + std::to_string(i) + "/iterations:1/repeats:3";
        const double ffmpeg = reporter("BM_FFmpegCommandLine" + runs), ours = reporter("BM_ExportConfigured" + runs);
        if (ffmpeg > 0 && ours > 0)
            std::printf("%s: ours %.2f s of video per s, ffmpeg %.2f; ratio ours/ffmpeg (%s, median of 3): %.2f\n", codecs()[i].name,
                        seconds * 1000 / ours, seconds * 1000 / ffmpeg, oneCore ? "one core" : "all cores", ffmpeg / ours);
    }
    benchmark::Shutdown();
    delete folder;
    std::fflush(stdout);
    kavri::bench::runOneCorePass(arguments);
    return 0;
}
