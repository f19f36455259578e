// The waveform levels of a 10-minute clip (AAC, 48 kHz stereo, in an MPEG-4 file) through the
// waveform service's decoder, against the ffmpeg command line decoding the same sound to the
// null muxer (-f null). Both decode on one thread (the AAC decoder has no threads); ffmpeg is a
// new process each run. Beside them, the levels as the sample reader's interleaved float
// buffers give them, frame by frame (how the levels were read before channel peaks).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Audio/AudioWaveformService.hpp"
#include "BenchSupport.hpp"
#include "support/MediaFixtures.hpp"
#include "support/PlainWaveformLevels.hpp"

namespace {

kavri::testing::TempFolder* folder = nullptr;
std::string clipPath;

void makeClip() {
    folder = new kavri::testing::TempFolder;
    clipPath = folder->file("clip.m4a");
    kavri::bench::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=600", "-f",
                              "lavfi", "-i", "anoisesrc=color=pink:sample_rate=48000:duration=600:amplitude=0.3", "-filter_complex",
                              "[0:a][1:a]amerge=inputs=2[a]", "-map", "[a]", "-c:a", "aac", "-b:a", "192k", clipPath});
}

void BM_FFmpegDecodeToNull(benchmark::State& state) {
    for (auto _ : state) kavri::bench::runProgram({"ffmpeg", "-v", "error", "-threads", "1", "-i", clipPath, "-f", "null", "-"});
}

void BM_WaveformLevels(benchmark::State& state) {
    for (auto _ : state) {
        kavri::AudioWaveform w = kavri::AudioWaveformService::decodeWaveform(clipPath, {});
        benchmark::DoNotOptimize(w.levels.data());
    }
}

void BM_InterleavedSampleLevels(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<float> levels = kavri::testing::plainWaveformLevels(clipPath);
        benchmark::DoNotOptimize(levels.data());
    }
}

BENCHMARK(BM_FFmpegDecodeToNull)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveformLevels)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterleavedSampleLevels)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    makeClip();
    kavri::bench::TimesByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string runs = "/iterations:1/repeats:5";
    const double ffmpeg = reporter("BM_FFmpegDecodeToNull" + runs), ours = reporter("BM_WaveformLevels" + runs);
    const double interleaved = reporter("BM_InterleavedSampleLevels" + runs);
    if (ffmpeg > 0 && ours > 0)
        std::printf("ratio ffmpeg -f null / waveform levels (10-minute clip, one thread, median of 5): %.2f (aim >= 1.0)\n", ffmpeg / ours);
    if (ffmpeg > 0 && interleaved > 0)
        std::printf("ratio ffmpeg -f null / levels from interleaved samples (median of 5): %.2f\n", ffmpeg / interleaved);
    benchmark::Shutdown();
    delete folder;
    return 0;
}
