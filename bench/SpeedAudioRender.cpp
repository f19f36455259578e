// Pitch-keeping speed render of 10 minutes of 48 kHz stereo at 150 %, file to file, on one core:
// seconds of audio per second of work, beside ffmpeg's own tempo filter (atempo, one thread) on
// the same file. The whole program keeps to one CPU, so both sides have the same core. Ours makes
// its file durable before moving it into place; the second line holds ffmpeg to the same.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "BenchSupport.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Timeline/SpeedAudioRender.hpp"

namespace {

constexpr double kSeconds = 600;
constexpr double kRate = 1.5;
std::filesystem::path folder;
std::filesystem::path source;
int runs = 0;

// Chords that change every half second with a little noise: material the search has to work on.
void prepare() {
    folder = std::filesystem::temp_directory_path() / ("kavri-speed-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    source = folder / "source.caf";
    kavri::av::AudioFileWriter writer(source.string(), kavri::av::AudioFileFormat{});
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.01f);
    const std::int64_t frames = static_cast<std::int64_t>(kSeconds * 48000);
    std::vector<float> block(2 * 48000);
    for (std::int64_t at = 0; at < frames; at += 48000) {
        const double root = 110.0 * std::pow(2.0, static_cast<double>((at / 24000) % 12) / 12);
        for (std::int64_t i = 0; i < 48000; ++i) {
            const double t = static_cast<double>(at + i) / 48000;
            const double v = 0.2 * std::sin(2 * M_PI * root * t) + 0.15 * std::sin(2 * M_PI * root * 1.5 * t) +
                             0.1 * std::sin(2 * M_PI * root * 2.01 * t);
            block[2 * i] = static_cast<float>(v) + noise(random);
            block[2 * i + 1] = static_cast<float>(0.8 * v) + noise(random);
        }
        writer.write(block.data(), 48000);
    }
    writer.close();
}

void BM_SpeedRender(benchmark::State& state) {
    for (auto _ : state) {
        const auto target = folder / ("ours-" + std::to_string(runs++) + ".caf");
        kavri::renderPitchPreservedSpeedAudio(source, true, target, std::nullopt, kRate);
        std::filesystem::remove(target);
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// ffmpeg's tempo filter to a file; with `durable`, the file is then fsynced as ours is before it
// is moved into place, so that both sides end with the output on disk.
void runAtempo(benchmark::State& state, bool durable) {
    for (auto _ : state) {
        const auto target = folder / ("ffmpeg-" + std::to_string(runs++) + ".caf");
        kavri::bench::runProgram({"ffmpeg", "-v", "error", "-threads", "1", "-filter_threads", "1", "-i", source.string(),
                                  "-af", "atempo=1.5", "-c:a", "pcm_f32le", target.string()});
        if (durable) {
            const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot fsync " + target.string());
            ::close(fd);
        }
        std::filesystem::remove(target);
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FFmpegAtempo(benchmark::State& state) { runAtempo(state, false); }
void BM_FFmpegAtempoDurable(benchmark::State& state) { runAtempo(state, true); }

BENCHMARK(BM_SpeedRender)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFmpegAtempo)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFmpegAtempoDurable)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv(kavri::bench::kOneCoreVariable, "1", 1);
    kavri::bench::keepToOneCoreWhenAsked();
    benchmark::Initialize(&argc, argv);
    prepare();
    kavri::bench::TimesByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter("BM_SpeedRender/iterations:1/repeats:3");
    const double ffmpeg = reporter("BM_FFmpegAtempo/iterations:1/repeats:3");
    const double durable = reporter("BM_FFmpegAtempoDurable/iterations:1/repeats:3");
    if (ours > 0) {
        std::printf("pitch-keeping render at 150 %% (one core, median of 3): %.0fx real time; ffmpeg atempo %.0fx; "
                    "ffmpeg/ours time %.2f\n",
                    kSeconds / (ours / 1000), ffmpeg > 0 ? kSeconds / (ffmpeg / 1000) : 0.0, ffmpeg / ours);
        // The same work on both sides: ours always ends with its output fsynced.
        std::printf("same work, ffmpeg's output fsynced too: ffmpeg atempo + fsync %.0fx real time; "
                    "ffmpeg/ours time %.2f\n",
                    durable > 0 ? kSeconds / (durable / 1000) : 0.0, durable / ours);
    }
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
