/*
 * Mixes a project's timeline down to a stereo integer WAV file in two layers. The outer call
 * checks the settings and the destination, has the inner one stream the mix into a temporary file
 * in the same folder, and moves that into place as its last step. The inner call can also be used
 * directly, so it checks the limits itself, and it refuses a timeline without sound or a volume
 * without room before it opens its writer. Samples pass through in chunks, with the cancellation
 * token looked at before each one.
 */
#include "Export/WAVExport.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Export/ConfiguredExport.hpp"
#include "Export/ExportFiles.hpp"
#include "Model/ProjectDocument.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Platform/AV/AudioMixReader.hpp"
#include "Platform/AV/MediaError.hpp"
#include "VideoEngine/AudioEffectsCache.hpp"
#include "VideoEngine/TimelinePreparation.hpp"

namespace kavri {
namespace {

constexpr std::int64_t kChunkFrames = 4096;
constexpr std::int64_t kSpaceMargin = 33'554'432;  // 32 MiB over the raw samples

// Drops the dot and lowers the letters, so "Take.WAV" gives "wav" and a name without an extension
// gives an empty string. The cast to unsigned char matters: std::tolower is undefined for negative
// char values, which non-ASCII names can contain.
std::string lowerExtension(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    if (!e.empty()) e.erase(0, 1);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

}  // namespace

void validateWAVExportLimits(std::int64_t bitDepth, std::int64_t sampleRate, double duration) {
    // The finiteness test is needed beside the range: a NaN duration would pass both comparisons,
    // since each is false for NaN.
    if ((bitDepth != 16 && bitDepth != 24) || (sampleRate != 44100 && sampleRate != 48000) || !std::isfinite(duration) ||
        duration <= 0 || duration > 7200)
        throw StudioError(kWAVLimitsMessage);
    // Two channels of bitDepth / 8 bytes: 48,000 Hz at 24 bits gives 288,000 bytes per second. The
    // limit below is 4,096 bytes under the largest 32-bit size, which leaves room for the file's
    // headers.
    const std::int64_t bytesPerSecond = sampleRate * 2 * bitDepth / 8;
    if (!(duration * static_cast<double>(bytesPerSecond) < 4'294'963'199.0)) throw StudioError(kWAVSizeMessage);
}

std::int64_t wavBytesRequired(std::int64_t frames, std::int64_t bitDepth) {
    // Ten seconds at 48 kHz and 24 bits are 480,000 × 2 × 3 = 2,880,000 bytes of samples,
    // 36,434,432 with the margin.
    return frames * 2 * (bitDepth / 8) + kSpaceMargin;
}

void checkWAVFreeSpace(std::optional<std::uintmax_t> available, std::int64_t frames, std::int64_t bitDepth) {
    if (available && *available < static_cast<std::uintmax_t>(wavBytesRequired(frames, bitDepth)))
        throw StudioError(kWAVSpaceMessage);
}

void renderWAVMix(const StudioProject& project, const std::filesystem::path& file, std::int64_t bitDepth,
                  std::int64_t sampleRate, const std::function<void(double)>& progress,
                  const dispatch::CancellationToken& token) {
    validateWAVExportLimits(bitDepth, sampleRate, project.timelineDuration());
    token.throwIfCancelled();
    if (progress) progress(0);
    videoengine::PreparedTimeline prepared = videoengine::prepare(project, token, videoengine::AudioEffectsCache::application());
    // Comes before the writer is made, so a timeline without sound is refused without creating a
    // file.
    if (!compositionHasSound(*prepared.composition)) throw StudioError(kNoAudioToExportMessage);
    const std::int64_t total = std::llround(project.timelineDuration() * static_cast<double>(sampleRate));
    // The error_code form does not throw: a volume that cannot be queried becomes an unknown
    // capacity, and the export goes on.
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(file.parent_path(), ec);
    checkWAVFreeSpace(ec ? std::nullopt : std::optional<std::uintmax_t>(space.available), total, bitDepth);

    av::AudioMixReader mix(prepared.composition, prepared.audioMix, static_cast<int>(sampleRate), 2,
                           [token] { return token.isCancelled(); });
    av::AudioFileWriter writer(file.string(), {av::AudioFileType::wav,
                                               bitDepth == 16 ? av::AudioSampleEncoding::int16 : av::AudioSampleEncoding::int24,
                                               static_cast<int>(sampleRate), 2});
    double lastReported = 0;
    for (std::int64_t written = 0; written < total;) {
        token.throwIfCancelled();
        // The last chunk is shortened so that exactly `total` frames are written.
        const std::int64_t n = std::min(kChunkFrames, total - written);
        const std::vector<float> samples = mix.read(n);
        // NaN and infinity have no integer sample value, so the export stops before such a chunk
        // reaches the writer.
        if (!std::all_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); }))
            throw StudioError(kWAVBadSampleMessage);
        writer.write(samples.data(), n);
        written += n;
        const double fraction = static_cast<double>(written) / static_cast<double>(total);
        // Compares with the last reported value, not the last chunk. With 480,000 frames a chunk
        // is about 0.85 %, so the first report comes after the second chunk, at about 1.7 %.
        if (fraction - lastReported >= 0.01) {
            lastReported = fraction;
            if (progress) progress(std::min(fraction, 0.99));
        }
    }
    token.throwIfCancelled();
    writer.close();
}

void renderWAVToDestination(const std::filesystem::path& destination, const StudioProject& project, std::int64_t bitDepth,
                            std::int64_t sampleRate, const std::function<void(double)>& progress,
                            const dispatch::CancellationToken& token) {
    validateWAVExportLimits(bitDepth, sampleRate, project.timelineDuration());
    const std::filesystem::path resolved = resolvedDestination(destination);
    ProjectDocument::checkSaveDestination(resolved.string(), project);
    if (lowerExtension(resolved) != "wav") throw StudioError(kWAVNameMessage);
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is missing still counts as a
    // taken name.
    if (std::filesystem::exists(std::filesystem::symlink_status(resolved, ec))) throw StudioError(kWAVNameTakenMessage);
    TemporaryExportFile temporary(resolved.parent_path(), ".kavri-audio-", "wav");
    try {
        renderWAVMix(project, temporary.path(), bitDepth, sampleRate, progress, token);
    } catch (const av::MediaCancelled&) {
        // Callers get one kind of cancellation, whether the media layer or the token check noticed
        // it first.
        throw dispatch::Cancelled();
    }
    token.throwIfCancelled();
    // Checked again because rendering can take long enough for the destination to change since the
    // first check.
    ProjectDocument::checkSaveDestination(resolved.string(), project);
    temporary.moveInto(resolved, kWAVNameAppearedMessage);
    if (progress) progress(1.0);
}

}  // namespace kavri
