/*
 * Checks which stretch of source a processed render covers, and turns durations into 48 kHz frame
 * counts and positions. The two frame functions test their input before rounding, so the
 * conversion to integers always stays within 64 bits.
 */
#include "Model/AudioProcessingRange.hpp"

#include <cmath>

#include "Model/TimelineClip.hpp"

namespace kavri {
namespace {
// Absorbs the rounding that builds up in doubles when clips are cut.
constexpr double kCoverageSlack = 1e-6;  // seconds
}  // namespace

bool AudioProcessingRange::isValid() const {
    return std::isfinite(sourceIn) && sourceIn >= 0 && std::isfinite(sourceDuration) && sourceDuration > 0 &&
           sourceDuration <= kAudioProcessingMaxSeconds && std::isfinite(sourceIn + sourceDuration);
}

void AudioProcessingRange::validate() const {
    if (!isValid()) throw StudioError(kAudioProcessingRangeMessage);
}

bool AudioProcessingRange::covers(const TimelineClip& clip) const {
    if (!isValid() || clip.assetID != assetID || !std::isfinite(clip.sourceIn)) return false;
    // A clip of 4 s at rate 2 uses 8 s of source; no rate counts as 1. From source time 10 it ends
    // at 18, which a range of 10 + 8 just covers.
    const double span = clip.duration * clip.playbackRate.value_or(1);
    if (!std::isfinite(span) || !(span > 0)) return false;
    return clip.sourceIn >= sourceIn - kCoverageSlack && clip.sourceIn + span <= sourceIn + sourceDuration + kCoverageSlack;
}

std::int64_t speedAdjustedFrameCount(std::int64_t sourceFrames, std::optional<std::int64_t> expectedFrames,
                                     double rate) {
    // Tested first, since the rate is a divisor below.
    const bool speedOK = std::isfinite(rate) && rate >= kAudioMinSpeed && rate <= kAudioMaxSpeed;
    if (sourceFrames < 1 || sourceFrames > kAudioProcessingMaxFrames || !speedOK) throw StudioError(kAudioSpeedRangeMessage);
    const auto natural = static_cast<std::int64_t>(std::llround(static_cast<double>(sourceFrames) / rate));
    // For 48,000 frames at 1.5 the quotient is 32,000 and the tolerance ceil(1.33) + 2 = 4: an
    // expected 32,004 is returned as given, 32,005 throws.
    const auto tolerance = static_cast<std::int64_t>(std::ceil(2 / rate)) + 2;
    const std::int64_t result = expectedFrames.value_or(natural);
    const std::int64_t difference = result > natural ? result - natural : natural - result;
    // The limits hold for the plain quotient too: one frame at rate 10 rounds to 0 and throws,
    // unless 1 is expected.
    if (result < 1 || result > kAudioProcessingMaxFrames || difference > tolerance) {
        throw StudioError(kAudioOutputFrameCountMessage);
    }
    return result;
}

std::int64_t audioFramePosition(double seconds) {
    if (!std::isfinite(seconds) || std::abs(seconds) > kAudioPlacementMaxSeconds) throw StudioError(kAudioPlacementTimeMessage);
    return static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(kAudioProcessingSampleRate)));
}

void to_json(Json& j, const AudioProcessingRange& v) {
    j = Json::object();
    json::put(j, "assetID", v.assetID);
    json::put(j, "sourceIn", v.sourceIn);
    json::put(j, "sourceDuration", v.sourceDuration);
}

// Reads the values as they stand; the range rules are applied by isValid() and its callers.
void from_json(const Json& j, AudioProcessingRange& v) {
    json::requireObject(j);
    v.assetID = json::required<Uuid>(j, "assetID");
    v.sourceIn = json::required<double>(j, "sourceIn");
    v.sourceDuration = json::required<double>(j, "sourceDuration");
}

}  // namespace kavri
