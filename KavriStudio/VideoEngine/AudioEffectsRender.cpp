#include "VideoEngine/AudioEffectsRender.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Audio/AudioBiquad.hpp"
#include "Audio/AudioReverb.hpp"
#include "Audio/VoiceEnhancement.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/SampleReader.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Timeline/SpeedAudioRender.hpp"

namespace kavri::videoengine {
namespace {

constexpr std::int64_t kChunk = 4096;
const av::AudioFileFormat kProcessingFormat{av::AudioFileType::caf, av::AudioSampleEncoding::float32, 48000, 2};

bool voiceIsActive(const ClipAudioSettings& s) {
    return s.voiceEnhancement && s.voiceEnhancement->isEnabled && s.voiceEnhancement->amount > 0;
}

// Filters and writes frames in chunks, keeping the filter states between chunks.
class FilteredWriter {
public:
    FilteredWriter(const std::filesystem::path& output, const ClipAudioSettings& settings, bool applyMix,
                   const dispatch::CancellationToken& token)
        : writer_(output.string(), kProcessingFormat),
          chains_{equalizerChain(settings), equalizerChain(settings)},
          matrix_(stereoMatrix(settings)),
          applyMix_(applyMix),
          token_(token) {}

    // Writes n frames of `interleaved`, or n frames of silence when it is null.
    void write(const float* interleaved, std::int64_t n) {
        while (n > 0) {
            token_.throwIfCancelled();
            const std::int64_t chunk = std::min(n, kChunk);
            buffer_.resize(static_cast<std::size_t>(chunk) * 2);
            for (std::int64_t i = 0; i < chunk; ++i) {
                float l = interleaved ? interleaved[i * 2] : 0.0f, r = interleaved ? interleaved[i * 2 + 1] : 0.0f;
                l = runChain(chains_[0], l);
                r = runChain(chains_[1], r);
                if (applyMix_) {
                    const float ml = matrix_[0] * l + matrix_[1] * r, mr = matrix_[2] * l + matrix_[3] * r;
                    l = ml;
                    r = mr;
                }
                if (!std::isfinite(l) || !std::isfinite(r)) throw StudioError(kAudioEffectComputeMessage);
                buffer_[i * 2] = l;
                buffer_[i * 2 + 1] = r;
            }
            writer_.write(buffer_.data(), chunk);
            written_ += chunk;
            if (interleaved) interleaved += chunk * 2;
            n -= chunk;
        }
    }
    std::int64_t written() const { return written_; }
    void close() { writer_.close(); }

private:
    av::AudioFileWriter writer_;
    std::array<std::vector<AudioBiquadState>, 2> chains_;
    std::array<float, 4> matrix_;
    bool applyMix_;
    const dispatch::CancellationToken& token_;
    std::vector<float> buffer_;
    std::int64_t written_ = 0;
};

void removeWorkingFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

struct WorkingFolder {
    std::filesystem::path path;
    ~WorkingFolder() { removeWorkingFolder(path); }
};

std::shared_ptr<AudioEffectsCacheLease> usableFinished(const AudioEffectsRenderJob& job) {
    auto lease = AudioEffectsCacheLease::make(job.finalURL, job.finalURL, job.onRelease);
    if (lease && AudioEffectsCacheStorage::isUsableRender(job.finalURL, job.frameCount)) {
        job.storage.markUsed(job.finalURL, Date::now());
        return lease;
    }
    return nullptr;
}

}  // namespace

std::string audioSourceIdentity(const std::string& path) {
    const std::filesystem::path resolved = std::filesystem::canonical(std::filesystem::absolute(path).lexically_normal());
    struct stat status {};
    if (::stat(resolved.c_str(), &status) != 0) throw PosixError(errno, path);
    if (!S_ISREG(status.st_mode) || status.st_size < 1) throw StudioError(kAudioSourceMissingMessage);
    char text[160];
    std::snprintf(text, sizeof text, "|%lld|%lld.%09ld|%llu:%llu", static_cast<long long>(status.st_size),
                  static_cast<long long>(status.st_mtim.tv_sec), static_cast<long>(status.st_mtim.tv_nsec),
                  static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino));
    return resolved.string() + text;
}

void renderSourceStage(const std::string& source, const av::MediaTimeRange& range, const ClipAudioSettings& settings,
                       const std::filesystem::path& output, bool applyMix, const dispatch::CancellationToken& token) {
    const double start = range.start.seconds(), duration = range.duration.seconds();
    const std::int64_t total = std::llround(duration * 48000);
    const std::int64_t origin = std::llround(start * 48000);
    std::unique_ptr<av::SampleReader> reader;
    try {
        av::SampleReaderOptions options;
        options.timeRange = range;
        options.framesPerBuffer = kChunk;
        reader = std::make_unique<av::SampleReader>(source, options, [&token] { return token.isCancelled(); });
    } catch (const av::MediaError&) {
        token.throwIfCancelled();
        bool hasSound = true;
        try {
            hasSound = !av::probeMedia(source).audioTracks.empty();
        } catch (const av::MediaError&) {
        }
        throw StudioError(hasSound ? kAudioDecodeMessage : kAudioNoTrackMessage);
    }
    FilteredWriter writer(output, settings, applyMix, token);
    try {
        while (writer.written() < total) {
            auto buffer = reader->nextBuffer();
            if (!buffer) break;
            token.throwIfCancelled();
            const std::int64_t offset = buffer->position - origin;
            if (std::llabs(offset) >= 1'000'000'000'000'000LL) throw StudioError(kAudioTimeRangeMessage);
            if (writer.written() < offset) writer.write(nullptr, std::min(offset, total) - writer.written());
            const std::int64_t skip = std::max<std::int64_t>(writer.written() - offset, 0);
            if (skip >= buffer->frameCount) continue;
            const std::int64_t n = std::min(buffer->frameCount - skip, total - writer.written());
            writer.write(buffer->samples.data() + skip * 2, n);
        }
    } catch (const av::MediaError&) {
        token.throwIfCancelled();
        throw StudioError(kAudioDecodeMessage);
    }
    if (writer.written() < total) writer.write(nullptr, total - writer.written());
    writer.close();
    token.throwIfCancelled();
}

void renderReverbStage(const std::filesystem::path& input, const ClipAudioSettings& settings,
                       const std::filesystem::path& output, const dispatch::CancellationToken& token) {
    av::AudioFileReader reader(input.string());
    av::AudioFileWriter writer(output.string(), kProcessingFormat);
    AudioReverb reverb(settings.reverbPreset, settings.reverbMix);
    const std::array<float, 4> m = stereoMatrix(settings);
    std::vector<float> buffer(static_cast<std::size_t>(kChunk) * 2);
    while (true) {
        token.throwIfCancelled();
        const std::int64_t n = reader.read(buffer.data(), kChunk);
        if (n == 0) break;
        for (std::int64_t i = 0; i < n; ++i) {
            float l = buffer[i * 2], r = buffer[i * 2 + 1];
            reverb.process(l, r);
            const float ml = m[0] * l + m[1] * r, mr = m[2] * l + m[3] * r;
            if (!std::isfinite(ml) || !std::isfinite(mr)) throw StudioError(kReverbComputeMessage);
            buffer[i * 2] = ml;
            buffer[i * 2 + 1] = mr;
        }
        writer.write(buffer.data(), n);
    }
    writer.close();
}

std::shared_ptr<AudioEffectsCacheLease> renderProcessedAudio(const AudioEffectsRenderJob& job,
                                                             const dispatch::CancellationToken& token,
                                                             AudioEffectsRenderGate& gate) {
    const AudioEffectsGateTicket ticket(gate, gate.acquire(token));
    token.throwIfCancelled();
    std::filesystem::create_directories(job.directory);
    if (auto finished = usableFinished(job)) return finished;
    job.storage.trimToBudget();
    std::error_code spaceError;
    const std::filesystem::space_info space = std::filesystem::space(job.directory, spaceError);
    if (!spaceError && space.available != static_cast<std::uintmax_t>(-1) &&
        space.available < static_cast<std::uintmax_t>(std::max<std::int64_t>(job.requiredBytes, 0)))
        throw StudioError(kAudioCacheSpaceMessage);

    std::filesystem::create_directory(job.workingFolder);
    const WorkingFolder working{job.workingFolder};
    const std::filesystem::path processed = job.workingFolder / "processed.caf";
    const std::filesystem::path effectsOutput = job.speedChange ? job.workingFolder / "original-speed.caf" : processed;
    const ClipAudioSettings& s = job.settings;
    const bool reverb = s.isEnabled && s.reverbMix > 0;
    const std::filesystem::path equalized = job.workingFolder / "equalized.caf";

    if (!s.isEnabled) {
        renderSourceStage(job.source, job.range, s, effectsOutput, true, token);
    } else if (!voiceIsActive(s)) {
        renderSourceStage(job.source, job.range, s, reverb ? equalized : effectsOutput, !reverb, token);
        if (reverb) renderReverbStage(equalized, s, effectsOutput, token);
    } else {
        const std::filesystem::path voiceInput = job.workingFolder / "voice-input.caf";
        renderSourceStage(job.source, job.range, ClipAudioSettings{}, voiceInput, false, token);
        token.throwIfCancelled();
        VoiceEnhancement::process(voiceInput, s, reverb ? equalized : effectsOutput, !reverb, token);
        if (reverb) renderReverbStage(equalized, s, effectsOutput, token);
    }

    token.throwIfCancelled();
    if (job.speedChange)
        renderPitchPreservedSpeedAudio(effectsOutput, job.preservesPitch, processed, job.frameCount, job.rate, token);
    token.throwIfCancelled();
    if (!AudioEffectsCacheStorage::isUsableRender(processed, job.frameCount)) throw StudioError(kProcessedLengthMessage);
    if (audioSourceIdentity(job.source) != job.sourceIdentity) throw StudioError(kSourceChangedMessage);
    if (auto finished = usableFinished(job)) return finished;
    auto lease = job.storage.install(processed, job.finalURL, job.frameCount, job.onRelease,
                                     [&token] { return token.isCancelled(); });
    job.storage.trimToBudget();
    return lease;
}

}  // namespace kavri::videoengine
