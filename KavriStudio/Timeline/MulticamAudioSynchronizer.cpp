/*
 * Finds the time offset of two to four camera angles against one audio reference by comparing
 * loudness curves. synchronize fingerprints the source files, builds the reference envelope once,
 * then builds and matches one envelope per angle, and finally compares the fingerprints again. One
 * start time is handed through all steps, so the time limit covers the whole run rather than each
 * angle. A fault in the reference ends the run, whereas a fault in another angle leaves just that
 * angle unresolved.
 */
#include "Timeline/MulticamAudioSynchronizer.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>

#include <sys/stat.h>

#include "Model/ProjectDocument.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/SampleReader.hpp"

namespace kavri {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Calling an empty std::function would throw, hence the fallback to the steady clock.
double now(const MulticamAudioSynchronizer::Uptime& uptime) { return uptime ? uptime() : steadySeconds(); }

// The check points of one synchronisation: cancellation first, then the time limit.
void checkpoint(const dispatch::CancellationToken& token, double startedAt, const MulticamAudioSynchronizer::Uptime& uptime) {
    token.throwIfCancelled();
    // Reaching exactly kTimeLimit already throws, and the negated comparison makes a NaN clock
    // reading throw too.
    if (!(now(uptime) - startedAt < MulticamAudioSynchronizer::kTimeLimit))
        throw StudioError(kMulticamSyncTimeLimitMessage);
}

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// different values give different signatures. 64 characters are more than that form needs.
std::string shortestDouble(double value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

}  // namespace

std::string MulticamAudioSynchronizer::sourceSignature(const MediaAsset& asset) {
    // A path with an embedded NUL is refused below because c_str() would end there and stat would
    // examine another file.
    const std::string path = resolvedURL(asset);
    struct stat info {};
    // A file that is gone or cannot be examined is reported by its asset's name.
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size < 1)
        throw StudioError(kMulticamSourceMissingPrefix + asset.name.str());
    const double modified =
        static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) * 1e-9;
    // Device and inode tell a replaced file from the old one even when path, size and modification
    // time agree. lexically_normal works on the text alone and does not resolve symbolic links.
    return asset.id.toString() + "|" + std::filesystem::path(path).lexically_normal().string() + "|" +
           std::to_string(static_cast<long long>(info.st_size)) + "|" + shortestDouble(modified) + "|" +
           std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(info.st_ino));
}

std::vector<std::string> MulticamAudioSynchronizer::sourceSignatures(const std::vector<MediaAsset>& assets) {
    std::vector<std::string> signatures;
    signatures.reserve(assets.size());
    for (const MediaAsset& asset : assets) signatures.push_back(sourceSignature(asset));
    return signatures;
}

MulticamAngle MulticamAudioSynchronizer::makeAngle(const MediaAsset& asset, bool video) {
    const av::MediaInfo info = av::probeMedia(resolvedURL(asset));
    std::optional<av::MediaTimeRange> range;
    if (video && !info.videoTracks.empty()) range = info.videoTracks.front().timeRange;
    if (!video && !info.audioTracks.empty()) range = info.audioTracks.front().timeRange;
    if (!range) throw StudioError(std::string(video ? "영상" : "오디오") + kMulticamNoTrackInfix + asset.name.str());
    // A start that is NaN or negative becomes 0. A track running from 0.5 to 10.2 in an asset of
    // 10 s gives an angle from 0.5 to 10; an empty or infinite range is refused.
    double start = range->start.seconds();
    if (std::isnan(start) || start < 0) start = 0;
    const double end = std::min(range->end().seconds(), asset.duration);
    if (!std::isfinite(start) || !std::isfinite(end) || !(start < end))
        throw StudioError(kMulticamSourceLengthPrefix + asset.name.str());
    return MulticamAngle{asset, 0, start, end};
}

MulticamAudioSynchronizer::Envelope MulticamAudioSynchronizer::loudnessEnvelope(const MulticamAngle& angle,
                                                                                double startedAt,
                                                                                const dispatch::CancellationToken& token,
                                                                                const Uptime& uptime) {
    checkpoint(token, startedAt, uptime);
    const double lower = angle.lower;
    const double stretch = angle.upper - angle.lower;
    // Checked before the bins are sized, so their number stays bounded and the conversion to
    // size_t is well defined.
    if (!std::isfinite(lower) || lower < 0 || !std::isfinite(stretch) || stretch < kLeastStretch || stretch > kMostStretch)
        throw StudioError(kMulticamSyncStretchMessage);
    const std::string path = resolvedURL(angle.asset);
    if (av::probeMedia(path).audioTracks.empty()) throw StudioError(kMulticamSyncNoSoundMessage);

    av::SampleReaderOptions options;
    options.sampleRate = kSampleRate;
    options.channelCount = 2;
    options.timeRange = av::MediaTimeRange{av::MediaTime::fromSeconds(lower, 60000), av::MediaTime::fromSeconds(stretch, 60000)};
    // Rounded up so that the last partial bin has a place: 10.002 s in 5 ms bins gives 2001.
    const auto bins = static_cast<std::size_t>(std::ceil(stretch / kMulticamEnvelopeBin));
    std::vector<float> sums(bins, 0.0f);
    std::vector<std::int64_t> counts(bins, 0);
    try {
        // The callback lets the reader notice cancellation inside a long read, between the
        // checkpoints made per buffer.
        av::SampleReader reader(path, options, [&token] { return token.isCancelled(); });
        while (std::optional<av::AudioSampleBuffer> buffer = reader.nextBuffer()) {
            checkpoint(token, startedAt, uptime);
            const double t = static_cast<double>(buffer->position) / kSampleRate;
            if (!std::isfinite(t)) throw StudioError(kMulticamSyncTimeMessage);
            const std::size_t frames = buffer->samples.size() / 2;
            for (std::size_t k = 0; k < frames; ++k) {
                // Frame times are source times, so `lower` is subtracted first. With lower = 10,
                // frame 80420 lies at 10.0525 s, x is 10.5 and the frame counts in bin 10. A full
                // bin takes 40 frames at 8 kHz.
                const double x = (t + static_cast<double>(k) / kSampleRate - lower) / kMulticamEnvelopeBin;
                // Frames outside the stretch are skipped before the sample check, so a non-finite
                // sample there does not throw.
                if (!(x >= 0) || !(x < static_cast<double>(bins))) continue;
                const float left = buffer->samples[2 * k];
                const float right = buffer->samples[2 * k + 1];
                if (!std::isfinite(left) || !std::isfinite(right)) throw StudioError(kMulticamSyncSampleMessage);
                const auto j = static_cast<std::size_t>(x);
                sums[j] += (left * left + right * right) * 0.5f;
                counts[j] += 1;
            }
        }
    } catch (const av::MediaCancelled&) {
        // Translated so that callers meet one cancellation type; synchronize rethrows that type
        // and would otherwise treat the failure as an unresolved angle.
        throw dispatch::Cancelled();
    }
    checkpoint(token, startedAt, uptime);
    // An empty bin is set to 0 directly, since 0 / 0 would put a NaN into the envelope. Samples of
    // 0.6 and 0.8 alone in a bin give sqrt(0.5), about 0.707.
    for (std::size_t j = 0; j < bins; ++j)
        sums[j] = counts[j] < 1 ? 0.0f : std::sqrt(sums[j] / static_cast<float>(counts[j]));
    return {std::move(sums), lower};
}

MulticamAudioSynchronizer::Result MulticamAudioSynchronizer::synchronize(const std::vector<MulticamAngle>& angles,
                                                                         const MulticamAngle& audio,
                                                                         const std::function<void(double)>& progress,
                                                                         const dispatch::CancellationToken& token,
                                                                         const Uptime& uptime) {
    if (angles.size() < 2 || angles.size() > 4) throw StudioError(kMulticamSyncAngleCountMessage);
    const double startedAt = now(uptime);
    std::vector<MediaAsset> assets;
    for (const MulticamAngle& angle : angles) assets.push_back(angle.asset);
    assets.push_back(audio.asset);
    // Taken before any sound is read, so a change at any point of the analysis shows in the
    // comparison at the end.
    const std::vector<std::string> before = sourceSignatures(assets);
    // Outside the try block below, because no angle can be matched without the reference.
    const Envelope reference = loudnessEnvelope(audio, startedAt, token, uptime);
    const std::function<void()> check = [&] { checkpoint(token, startedAt, uptime); };

    Result result;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const MulticamAngle& angle = angles[i];
        check();
        if (angle.id() == audio.id()) {
            result.matches[angle.id()] = Match{0, 1};
        } else {
            std::optional<Match> match;
            bool failed = false;
            try {
                const Envelope envelope = loudnessEnvelope(angle, startedAt, token, uptime);
                match = estimateMulticamOffset(reference.bins, envelope.bins, reference.lower, envelope.lower, check);
            } catch (const dispatch::Cancelled&) {
                // Must come before the catch-all, which would otherwise swallow the cancellation.
                throw;
            } catch (...) {
                // The angle stays unresolved, unless the failure was the limit or a cancellation.
                check();
                // Reached only if the check above passed. The time limit arrives as an ordinary
                // StudioError, so without that second check an expired run would be reported as an
                // unresolved angle.
                failed = true;
            }
            // An estimate without a result is handled like a failed read, so each angle ends up
            // either in matches or in unresolved.
            if (failed || !match) {
                result.unresolved.push_back(angle.id());
            } else {
                result.matches[angle.id()] = *match;
            }
        }
        if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(angles.size()));
    }
    // Offsets measured on files that changed meanwhile are discarded as a whole. A file that has
    // vanished throws from sourceSignatures with its asset's name instead.
    if (sourceSignatures(assets) != before) throw StudioError(kMulticamSyncSourceChangedMessage);
    return result;
}

}  // namespace kavri
