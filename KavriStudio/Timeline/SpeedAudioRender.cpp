/*
 * Writes a faster or slower copy of an audio file whose length is fixed beforehand by
 * speedAdjustedFrameCount. renderVarispeedAudio works in blocks: it reads the input around each
 * block's positions, weights it with SincKernel and writes the result.
 * renderPitchPreservedSpeedAudio checks rate, format, target and disk space, renders into a
 * temporary folder by time stretching or varispeed, and moves the finished file to the target.
 * Cancellation is polled between varispeed blocks and once more before the move.
 */
#include "Timeline/SpeedAudioRender.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "Model/AudioProcessingRange.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Timeline/TimeStretch.hpp"

namespace kavri {
namespace {

// Output frames per pass. It bounds the buffers and sets how often the varispeed loop looks at the
// cancellation token.
constexpr std::int64_t kBlockFrames = 4096;
// In bytes (32 MiB), asked for on top of the estimated size of the audio.
constexpr std::uintmax_t kSpaceReserve = 33'554'432;
constexpr int kKernelZeroCrossings = 16;  // sinc lobes on either side at full bandwidth
constexpr int kTablePhases = 512;         // kernel samples per input sample

bool rateAllowed(double rate) { return std::isfinite(rate) && rate >= kAudioMinSpeed && rate <= kAudioMaxSpeed; }

// A Blackman-windowed sinc low-pass at `cutoff` (a fraction of the input's Nyquist frequency),
// tabulated by distance in input samples for linear interpolation.
class SincKernel {
public:
    // A lower cutoff stretches the kernel: at cutoff 0.5 the 16 lobes span 32 input samples on
    // either side instead of 16.
    explicit SincKernel(double cutoff)
        : cutoff_(cutoff), halfWidth_(std::ceil(kKernelZeroCrossings / cutoff)) {
        // The two extra entries are the edge and one beyond it, both zero, so interpolation near
        // the edge has a right-hand neighbour. A half width of 32 gives 16,386 entries.
        const int size = static_cast<int>(halfWidth_ * kTablePhases) + 2;
        table_.resize(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) {
            const double d = static_cast<double>(i) / kTablePhases;
            if (d >= halfWidth_) continue;
            const double x = M_PI * cutoff_ * d;
            // At the centre the formula would be 0 / 0; its limit is 1.
            const double sinc = d == 0 ? 1 : std::sin(x) / x;
            const double u = d / halfWidth_;  // 0 at the centre, 1 at the edge
            // Falls from 1 at the centre to 0.42 - 0.5 + 0.08 = 0 at the edge, so the kernel ends
            // without a step.
            const double window = 0.42 + 0.5 * std::cos(M_PI * u) + 0.08 * std::cos(2 * M_PI * u);
            // The factor cutoff_ keeps the level steady: a kernel twice as wide sums twice as many
            // samples, each with half the weight.
            table_[static_cast<std::size_t>(i)] = static_cast<float>(cutoff_ * sinc * window);
        }
    }
    double halfWidth() const { return halfWidth_; }
    // The kernel is symmetric, so only the distance counts. Distance 0.501 falls at 256.512 in the
    // table and blends entries 256 and 257; past the table the weight is 0.
    float operator()(double distance) const {
        const double at = std::abs(distance) * kTablePhases;
        const auto i = static_cast<std::size_t>(at);
        if (i + 1 >= table_.size()) return 0;
        const float f = static_cast<float>(at - static_cast<double>(i));
        return table_[i] + f * (table_[i + 1] - table_[i]);
    }

private:
    double cutoff_;
    double halfWidth_;
    std::vector<float> table_;
};

// Removes the folder and what it holds when the render leaves, however it leaves.
struct TemporaryFolder {
    std::filesystem::path path;
    ~TemporaryFolder() {
        // The overload with an error code does not report failure by throwing, which in a
        // destructor during unwinding would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

void renderVarispeedAudio(const std::filesystem::path& source, const std::filesystem::path& output,
                          std::optional<std::int64_t> expectedFrames, double rate, dispatch::CancellationToken token) {
    if (!rateAllowed(rate)) throw StudioError(kSpeedRenderRateMessage);
    token.throwIfCancelled();
    av::AudioFileReader input(source.string());
    const int channels = input.format().channelCount;
    // The two-channel limit also protects the fixed acc[2] below.
    if (input.format().sampleRate != kAudioProcessingSampleRate || channels < 1 || channels > 2 ||
        input.frameCount() < 1)
        throw StudioError(kSpeedRenderFormatMessage);
    const std::int64_t frames = speedAdjustedFrameCount(input.frameCount(), expectedFrames, rate);
    av::AudioFileFormat format;
    format.channelCount = channels;
    av::AudioFileWriter writer(output.string(), format);

    // Speeding up needs the low-pass against aliasing: rate 2 gives cutoff 0.5. Slowing down keeps
    // the full band at cutoff 1.
    const SincKernel kernel(std::min(1.0, 1.0 / rate));
    const auto reach = static_cast<std::int64_t>(std::ceil(kernel.halfWidth()));
    std::vector<float> block, out(static_cast<std::size_t>(kBlockFrames * channels));
    std::int64_t written = 0;
    while (written < frames) {
        token.throwIfCancelled();
        const std::int64_t n = std::min(kBlockFrames, frames - written);
        // The input this block reads: from the first output frame's reach to the last's.
        const std::int64_t first = static_cast<std::int64_t>(std::floor(static_cast<double>(written) * rate)) - reach;
        // Exclusive, hence the + 1. At rate 2 (reach 32) the second block covers output 4096–8191
        // and reads input from 8192 - 32 = 8160 up to, not including, 16382 + 32 + 1 = 16415.
        const std::int64_t last =
            static_cast<std::int64_t>(std::ceil(static_cast<double>(written + n - 1) * rate)) + reach + 1;
        const std::int64_t lo = std::max<std::int64_t>(first, 0);
        const std::int64_t hi = std::min(last, input.frameCount());
        // Positions outside the file count as silence. If the block lies wholly past the end of
        // the input, it is empty and zeros are written.
        block.assign(static_cast<std::size_t>(std::max<std::int64_t>(hi - lo, 0) * channels), 0.0f);
        if (hi > lo) {
            input.seek(lo);
            const std::int64_t got = input.read(block.data(), hi - lo);
            if (got != hi - lo) throw StudioError(kSpeedRenderLengthMessage);
        }
        for (std::int64_t o = 0; o < n; ++o) {
            // Computed from the absolute frame number rather than by adding `rate` each time, so
            // rounding errors do not pile up over a long file.
            const double x = static_cast<double>(written + o) * rate;
            float acc[2] = {0, 0};
            // Rate 1 copies the samples unchanged instead of filtering them.
            if (rate == 1) {
                const std::int64_t i = written + o;
                if (i >= lo && i < hi)
                    for (int c = 0; c < channels; ++c) acc[c] = block[static_cast<std::size_t>((i - lo) * channels + c)];
            } else {
                // At rate 2.5 the reach is 40, so output frame 3 sits at x = 7.5 and covers input
                // frames 8 - 40 = -32, raised to lo = 0, through 7 + 40 = 47.
                const std::int64_t from = std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(x)) - reach, lo);
                const std::int64_t to = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(x)) + reach, hi - 1);
                for (std::int64_t i = from; i <= to; ++i) {
                    const float w = kernel(x - static_cast<double>(i));
                    const float* frame = block.data() + (i - lo) * channels;
                    for (int c = 0; c < channels; ++c) acc[c] += w * frame[c];
                }
            }
            for (int c = 0; c < channels; ++c) {
                // Stops at the first NaN or infinity, before this block is written.
                if (!std::isfinite(acc[c])) throw StudioError(kSpeedRenderValueMessage);
                out[static_cast<std::size_t>(o * channels + c)] = acc[c];
            }
        }
        writer.write(out.data(), n);
        written += n;
    }
    writer.close();
    if (written != frames) throw StudioError(kSpeedRenderLengthMessage);
    token.throwIfCancelled();
}

void renderPitchPreservedSpeedAudio(const std::filesystem::path& source, bool preservesPitch,
                                    const std::filesystem::path& target, std::optional<std::int64_t> expectedFrames,
                                    double rate, dispatch::CancellationToken token) {
    if (!rateAllowed(rate)) throw StudioError(kSpeedRenderRateMessage);
    token.throwIfCancelled();
    av::AudioFileReader input(source.string());
    // Stricter than the varispeed function, which takes mono as well.
    if (input.format().sampleRate != kAudioProcessingSampleRate || input.format().channelCount != 2 ||
        input.frameCount() < 1)
        throw StudioError(kSpeedRenderFormatMessage);
    const std::int64_t frames = speedAdjustedFrameCount(input.frameCount(), expectedFrames, rate);
    std::error_code error;
    // Looks at the name itself without following links, so a dangling link counts as taken. A
    // status that cannot be read is not not_found either and is refused too.
    if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found)
        throw StudioError(kSpeedRenderTargetExistsMessage);
    // A bare file name has an empty parent, which stands for the current folder.
    const std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
    const std::filesystem::space_info space = std::filesystem::space(parent, error);
    // Eight bytes per frame, two channels of 4-byte floats: one minute is 2,880,000 frames, or
    // 23,040,000 bytes plus the reserve.
    const auto needed = static_cast<std::uintmax_t>(frames) * 8 + kSpaceReserve;
    // If the free space cannot be found out, the render goes ahead without this test.
    if (!error && space.available != static_cast<std::uintmax_t>(-1) && space.available < needed)
        throw StudioError(kSpeedRenderSpaceMessage);

    const std::filesystem::path work = parent / (".kavri-pitch-" + Uuid::random().toString());
    // The removing guard comes only after this succeeds, so a folder that already existed is never
    // deleted.
    if (!std::filesystem::create_directory(work)) throw StudioError(kSpeedRenderTargetExistsMessage);
    const TemporaryFolder folder{work};
    const std::filesystem::path rendered = folder.path / "stereo.caf";
    // At rate 1 there is no pitch change to undo, so the varispeed path serves both settings. It
    // opens `source` anew, while the stretcher uses the reader opened above.
    if (preservesPitch && rate != 1)
        renderTimeStretchedAudio(input, rendered, frames, rate, token);
    else
        renderVarispeedAudio(source, rendered, frames, rate, token);
    token.throwIfCancelled();
    try {
        // The name may have been taken during the render, after the check above, so the move tests
        // it again; on failure the folder and the rendered file are still removed.
        moveUnlessTaken(rendered, target);
    } catch (const NameTakenError&) {
        throw StudioError(kSpeedRenderTargetExistsMessage);
    }
}

}  // namespace kavri
