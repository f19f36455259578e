// Loudness analysis of a 10-minute 48 kHz stereo clip through the engine's mix (decode, mix,
// K-weighting, gating blocks) on one core: seconds of audio per second of work, beside ffmpeg's
// ebur128 filter (one thread) reading the same file. The whole program keeps to one CPU, so both
// sides have the same core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "BenchSupport.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "VideoEngine/AudioLoudnessAnalysis.hpp"

namespace {

// Length of the generated sound in seconds, shared by the writer, the clip and both rate counters,
// so that they describe the same amount of audio.
constexpr double kSeconds = 600;
std::filesystem::path folder;
std::filesystem::path source;
kavri::StudioProject project;

void prepare() {
    folder = std::filesystem::temp_directory_path() / ("kavri-loudness-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    source = folder / "source.wav";
    kavri::av::AudioFileWriter writer(source.string(), kavri::av::AudioFileFormat{.type = kavri::av::AudioFileType::wav});
    // The fixed seed gives the same noise on each run, so figures can be compared between runs.
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0, 0.02f);
    // 600 s make 28,800,000 frames, written as 600 whole one-second blocks; the loop writes full
    // blocks only, so kSeconds should stay a whole number.
    const auto frames = static_cast<std::int64_t>(kSeconds * 48000);
    std::vector<float> block(2 * 48000);
    for (std::int64_t at = 0; at < frames; at += 48000) {
        // The level changes once a second and repeats every 7 s, from 0.05 (remainder 0) to about
        // 0.22 (remainder 6).
        const double level = 0.05 + 0.2 * static_cast<double>((at / 48000) % 7) / 7;  // loud and quiet stretches
        for (std::int64_t i = 0; i < 48000; ++i) {
            // Time counts from the start of the file, not of the block, so the sine runs on
            // without a jump at block borders.
            const double t = static_cast<double>(at + i) / 48000;
            const double v = level * std::sin(2 * M_PI * 330 * t);
            block[static_cast<std::size_t>(2 * i)] = static_cast<float>(v) + noise(random);
            block[static_cast<std::size_t>(2 * i + 1)] = static_cast<float>(0.7 * v) + noise(random);
        }
        writer.write(block.data(), 48000);
    }
    writer.close();
    kavri::MediaAsset asset;
    asset.name = "source.wav";
    asset.path = source.string();
    asset.kind = kavri::MediaKind::audio;
    asset.hasAudio = true;
    asset.duration = kSeconds;
    kavri::TimelineClip clip;
    // The clip finds its sound through this id, so it must match the asset stored in the project.
    clip.assetID = asset.id;
    clip.mediaRole = kavri::TimelineMediaRole::audio;
    clip.duration = kSeconds;
    project.workspace = kavri::Workspace::audio;
    project.assets = {asset};
    project.clips = {clip};
}

double measured = 0;

// ffmpeg's integrated loudness of the file, read from the filter's summary.
double ffmpegIntegrated() {
    // ffmpeg logs to stderr, hence 2>&1. The pattern takes only lines that begin with spaces and
    // "I:", which leaves out the filter's running lines, and tail keeps the last match.
    const std::string command = "ffmpeg -nostats -hide_banner -threads 1 -i '" + source.string() +
                                "' -af ebur128 -f null - 2>&1 | grep -E '^ +I:' | tail -1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // A pipe that cannot be opened, or output without a matching line, gives 0, which the report
    // prints as 0.0 LUFS.
    if (!pipe) return 0;
    char line[256] = {};
    double value = 0;
    if (std::fgets(line, sizeof line, pipe)) std::sscanf(line, " I: %lf", &value);
    ::pclose(pipe);
    return value;
}

void BM_LoudnessAnalysis(benchmark::State& state) {
    for (auto _ : state) {
        const auto m = kavri::videoengine::measureClipLoudness(project, project.clips[0].id, {}, {}, nullptr);
        // Keeps the last repetition's loudness for the report in main(); 0 stands for no
        // integrated value.
        measured = m.integratedLoudness(1).value_or(0);
    }
    // kIsRate divides by the elapsed time: one iteration that takes 2 s gives 600 / 2 = 300.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FFmpegEbur128(benchmark::State& state) {
    for (auto _ : state)
        kavri::bench::runProgram({"ffmpeg", "-v", "error", "-threads", "1", "-filter_threads", "1", "-i", source.string(),
                                  "-af", "ebur128", "-f", "null", "-"});
    state.counters["audio_s_per_s"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Iterations and repetitions become part of the run's name, which main() looks up, so a change
// here must be made there too.
BENCHMARK(BM_LoudnessAnalysis)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFmpegEbur128)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv(kavri::bench::kOneCoreVariable, "1", 1);
    // Does nothing unless the variable is set, so it follows setenv. The ffmpeg processes started
    // later inherit the single CPU.
    kavri::bench::keepToOneCoreWhenAsked();
    benchmark::Initialize(&argc, argv);
    // Must precede the runs, which read source and project.clips[0].
    prepare();
    kavri::bench::TimesByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter("BM_LoudnessAnalysis/iterations:1/repeats:3");
    const double ffmpeg = reporter("BM_FFmpegEbur128/iterations:1/repeats:3");
    // The time is 0 when a filter left the run out, and it divides below. Times are in
    // milliseconds: 2000 ms gives 600 / 2 = 300x.
    if (ours > 0)
        std::printf("loudness analysis of 10 min (one core, median of 3): %.0fx real time (%.2f LUFS); ffmpeg ebur128 "
                    "%.0fx (%.1f LUFS); ffmpeg/ours time %.2f\n",
                    kSeconds / (ours / 1000), measured, ffmpeg > 0 ? kSeconds / (ffmpeg / 1000) : 0.0, ffmpegIntegrated(),
                    ffmpeg / ours);
    benchmark::Shutdown();
    std::error_code ignored;
    // Comes after the report, since ffmpegIntegrated() still reads the file there; the error code
    // keeps a failed removal from throwing.
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
