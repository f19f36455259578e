/*
 * Copies one time range of a media file into a new WAV file by mapping every decoded buffer onto
 * output frames. extract first checks the range, the file, its audio and the free space, so those
 * refusals leave no file behind. Then it reads buffers in a loop, and PCMWriter's count of written
 * frames decides how much silence to insert and which samples to skip. The header promises the
 * length in advance, so the end is padded to match it. Errors inside the loop pass through
 * discard() before they reach the caller.
 */
#include "Speech/LocalCaptionAudioExtractor.hpp"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "Model/ProjectDocument.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/SampleReader.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {

namespace {

// Silence goes out in pieces of at most 4096 frames (0.256 seconds), with a cancellation check
// before each one.
constexpr std::int64_t kSilenceBlock = 4096;
constexpr double kReadingLimitSeconds = 180;
// One frame at 16 kHz: 1 / 16000 = 0.0000625 seconds. It lets a range that ends at the media's end
// pass despite rounding.
constexpr double kEndSlack = 6.25e-5;

void putLE(std::uint8_t* at, std::uint32_t value, int bytes) {
    // Lowest byte first whatever the machine's byte order: 16000 (0x3E80) in 4 bytes is 80 3E 00
    // 00.
    for (int i = 0; i < bytes; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

void writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // write may take only part of the data, so the loop goes on from where it stopped.
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throwPosixError("input.wav");
        }
        bytes += written;
        size -= std::size_t(written);
    }
}

// Writes a canonical 44-byte header declaring `frames` up front, then appends samples; never
// more than declared.
class PCMWriter {
public:
    PCMWriter(const std::filesystem::path& output, std::int64_t frames) : path_(output), frames_(frames) {
        // O_EXCL refuses an existing file, so discard() can only concern a file this writer
        // created.
        do handle_ = ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        while (handle_ < 0 && errno == EINTR);
        if (handle_ < 0) throw StudioError(kSpeechAudioFileMessage);
        std::uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        // Two bytes per frame. The size at offset 4 leaves out the first 8 bytes of the file,
        // hence 44 - 8 = 36 plus the data: one second gives 32,000 and 32,036.
        const std::uint32_t dataBytes = std::uint32_t(frames * 2);
        putLE(header + 4, 36 + dataBytes, 4);
        // Format block of 16 bytes: PCM (1), one channel, 16,000 frames and 32,000 bytes a second,
        // 2 bytes per frame, 16 bits per sample.
        putLE(header + 16, 16, 4);
        putLE(header + 20, 1, 2);
        putLE(header + 22, 1, 2);
        putLE(header + 24, 16000, 4);
        putLE(header + 28, 32000, 4);
        putLE(header + 32, 2, 2);
        putLE(header + 34, 16, 2);
        header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
        putLE(header + 40, dataBytes, 4);
        writeAll(handle_, header, sizeof header);
    }
    ~PCMWriter() { close(); }

    void append(const std::int16_t* samples, std::int64_t count) {
        // Checked before anything is written, so the file cannot outgrow its header. A null
        // `samples` stands for `count` frames of silence.
        if (count < 0 || writtenFrames_ + count > frames_) throw StudioError(kSpeechAudioLengthMessage);
        std::vector<std::uint8_t> bytes(std::size_t(count) * 2);
        for (std::int64_t i = 0; i < count; ++i) putLE(bytes.data() + 2 * i, std::uint16_t(samples ? samples[i] : 0), 2);
        writeAll(handle_, bytes.data(), bytes.size());
        writtenFrames_ += count;
    }
    void close() {
        if (handle_ >= 0) ::close(handle_);
        handle_ = -1;
    }
    void discard() {
        close();
        // Removal errors are dropped so that the exception being handled reaches the caller.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    std::int64_t writtenFrames() const { return writtenFrames_; }

private:
    std::filesystem::path path_;
    int handle_ = -1;
    std::int64_t frames_;
    std::int64_t writtenFrames_ = 0;
};

// The converter's rounding of float samples to 16 bits (scale by 2^15, round half to even, clip).
std::int16_t toS16(float sample) {
    // 0.5 becomes 16384 and -1.0 becomes -32768, while 1.0 scales to 32768 and is clipped to
    // 32767.
    const long value = std::lrintf(sample * 32768.0f);
    return std::int16_t(std::clamp(value, -32768L, 32767L));
}

void appendSilence(PCMWriter& writer, std::int64_t upTo, const dispatch::CancellationToken& cancellation) {
    // `upTo` is a frame position in the output, not a count; if the writer is already there or
    // beyond, nothing happens.
    while (writer.writtenFrames() < upTo) {
        cancellation.throwIfCancelled();
        writer.append(nullptr, std::min(upTo - writer.writtenFrames(), kSilenceBlock));
    }
}

}  // namespace

LocalCaptionAudioExtractor::Source LocalCaptionAudioExtractor::extract(const MediaAsset& asset, const TimelineClip& clip,
                                                                       const std::filesystem::path& output,
                                                                       const dispatch::CancellationToken& cancellation) {
    cancellation.throwIfCancelled();
    // Negative zero equals 0, so this turns it into plain 0.0.
    const double sourceIn = clip.sourceIn == 0 ? 0.0 : clip.sourceIn;
    const double span = localCaptionSourceSpan(clip);
    if (!std::isfinite(sourceIn) || sourceIn < 0 || !std::isfinite(span) || span < 0.1 || span > 1800)
        throw StudioError(kSpeechRangeMessage);

    const std::filesystem::path url = resolvedURL(asset);
    const LocalCaptionFileIdentity identity = LocalCaptionFileIdentity::of(url);
    const av::MediaInfo info = av::probeMedia(url.string());
    const double duration = info.duration.seconds();
    if (!std::isfinite(duration) || sourceIn + span > duration + kEndSlack || info.audioTracks.empty())
        throw StudioError(kSpeechNoSoundMessage);

    const std::int64_t frames = std::llround(span * kSampleRate);
    struct statvfs volume {};
    if (::statvfs(output.parent_path().c_str(), &volume) != 0) throwPosixError(output.parent_path().string());
    // f_bavail counts the blocks open to ordinary users. The full 30 minutes need 57,600,000 bytes
    // plus the 512 MiB reserve.
    if (std::uint64_t(volume.f_bavail) * volume.f_frsize < std::uint64_t(frames) * 2 + kSpaceReserve)
        throw StudioError(kSpeechNoSpaceMessage);

    av::SampleReaderOptions options;
    options.sampleRate = kSampleRate;
    options.channelCount = 1;
    options.timeRange = av::MediaTimeRange{av::MediaTime::fromSeconds(sourceIn, 48000), av::MediaTime::fromSeconds(span, 48000)};
    options.audioTrack = 0;
    auto reader = std::make_unique<av::SampleReader>(url.string(), options,
                                                     [cancellation] { return cancellation.isCancelled(); });
    // The source frame that becomes output frame 0; buffer positions are measured from it.
    const std::int64_t first = std::llround(sourceIn * kSampleRate);

    // Created after the reader, so a source that cannot be opened leaves no output file.
    PCMWriter writer(output, frames);
    try {
        const auto started = std::chrono::steady_clock::now();
        std::vector<std::int16_t> converted;
        while (std::optional<av::AudioSampleBuffer> buffer = reader->nextBuffer()) {
            cancellation.throwIfCancelled();
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= kReadingLimitSeconds)
                throw StudioError(kSpeechAudioTimeoutMessage);
            const std::int64_t n = buffer->frameCount;
            if (n < 1) continue;
            const std::int64_t offset = buffer->position - first;
            // Refuses positions more than two hours (115,200,000 frames) from the range start,
            // before they enter the frame arithmetic.
            if (std::abs(double(offset)) > 7200.0 * kSampleRate) throw StudioError(kSpeechSourceTimeMessage);
            appendSilence(writer, std::clamp<std::int64_t>(offset, 0, frames), cancellation);
            // `from` skips samples before the range or already written, and `to` cuts those past
            // its end. With first = 16000 and 32000 frames, a 4096-frame buffer at 15000 has
            // offset -1000 and yields samples 1000 to 4095. If the next starts at 20000, its
            // offset is 4000, so 904 silent frames fill the gap after 3096.
            const std::int64_t from = std::max<std::int64_t>(writer.writtenFrames() - offset, 0);
            const std::int64_t to = std::min<std::int64_t>(frames - offset, n);
            if (from < to) {
                converted.resize(std::size_t(to - from));
                for (std::int64_t i = from; i < to; ++i) converted[std::size_t(i - from)] = toS16(buffer->samples[std::size_t(i)]);
                writer.append(converted.data(), to - from);
            }
        }
        cancellation.throwIfCancelled();
        // Decoding may end early, or give no buffers at all; the rest becomes silence so the
        // length matches the header.
        appendSilence(writer, frames, cancellation);
        // Inside the try block, so a source that changed during reading also costs the output
        // file.
        if (LocalCaptionFileIdentity::of(url) != identity) throw StudioError(kSpeechSourceChangedMessage);
    } catch (const av::MediaCancelled&) {
        writer.discard();
        throw dispatch::Cancelled();
    } catch (...) {
        writer.discard();
        throw;
    }
    writer.close();
    return {url, identity, frames};
}

}  // namespace kavri
