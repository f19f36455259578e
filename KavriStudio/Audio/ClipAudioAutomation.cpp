/*
 * Checks, rescales and serialises the gain curves of a clip. Validation works from the outside in:
 * the automation checks its manual curve, then the ducking curve, its settings and its sources,
 * and the first broken rule throws. Reading JSON checks that the fields are there but not their
 * ranges, so validate() has to be called with the clip's duration before loaded values are relied
 * on.
 */
#include "Audio/ClipAudioAutomation.hpp"
#include "Platform/Foundation/ClosedRange.hpp"

#include <cmath>
#include <unordered_set>

#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {

// The key function picks the Uuid out of each element; the search stops at the first repeat, and
// an empty list passes.
template <class T>
bool allDistinct(const std::vector<T>& values, auto key) {
    std::unordered_set<Uuid> seen;
    for (const auto& v : values)
        if (!seen.insert(key(v)).second) return false;
    return true;
}

constexpr std::size_t kMaxCurvePoints = 4096;
constexpr std::size_t kMaxDuckingSources = 128;
constexpr std::size_t kMaxFingerprintLength = 64;
// A point may sit a hair past the clip's end.
constexpr double kEndSlack = 0.00000001;
}  // namespace

// An empty curve is valid. The caller supplies the gain ceiling because manual and ducking curves
// have different ones.
void AudioGainPoint::validatePoints(const std::vector<AudioGainPoint>& points, double duration, double maxGain) {
    const auto fail = [] { throw StudioError(kVolumeKeyframeMessage); };
    if (points.size() > kMaxCurvePoints) fail();
    if (!allDistinct(points, [](const AudioGainPoint& p) { return p.id; })) fail();
    // For a 10 s clip, a point at 10.00000001 s still passes, so rounding in computed times does
    // not reject a point placed at the end.
    for (const auto& p : points)
        if (!within(p.time, 0, duration + kEndSlack) || !within(p.gain, 0, maxGain)) fail();
    // Times must strictly rise: 0, 1, 2 passes and 0, 1, 1 fails. Writing i + 1 < size() avoids
    // the wrap that size() - 1 would cause on an empty list.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        if (!(points[i].time < points[i + 1].time)) fail();
}

void DialogueDuckingSettings::validate() const {
    // The reduction is a change in dB and so at most 0; the four times are in seconds.
    if (!within(thresholdDB, -60, -6) || !within(reductionDB, -40, 0) || !within(attack, 0.02, 2) ||
        !within(hold, 0, 2) || !within(release, 0.02, 5) || !within(lookahead, 0, 0.5))
        throw StudioError(kDuckingSettingsMessage);
}

void ClipAudioAutomation::validate(double duration) const {
    // isEnabled is not consulted, so a curve that is switched off must be valid too.
    AudioGainPoint::validatePoints(manual, duration, kManualMaxGain);
    if (!ducking) return;
    AudioGainPoint::validatePoints(ducking->points, duration, kDuckingMaxGain);
    ducking->settings.validate();
    const auto& ids = ducking->sourceClipIDs;
    // A ducking curve needs 1 to 128 different source clips. The fingerprints are measured in
    // graphemes, not bytes, and may be empty.
    if (ids.empty() || ids.size() > kMaxDuckingSources || !allDistinct(ids, [](const Uuid& id) { return id; }) ||
        graphemeCount(ducking->recipeFingerprint) > kMaxFingerprintLength ||
        graphemeCount(ducking->sourceFingerprint) > kMaxFingerprintLength)
        throw StudioError(kDuckingAnalysisMessage);
}

// Works on a copy and leaves the original alone. With factor 2, a point at 1.5 s moves to 3 s and
// its gain stays. A factor above 0 keeps the points in rising order, and the result has to be
// validated against the new duration. The ducking settings, such as attack and release, are not
// scaled.
ClipAudioAutomation ClipAudioAutomation::scalingTime(double factor) const {
    const auto rescale = [factor](std::vector<AudioGainPoint>& points) {
        for (auto& p : points) {
            // The copy's points get new ids, so they cannot be confused with those of the
            // original.
            p.id = Uuid::random();
            p.time *= factor;
        }
    };
    ClipAudioAutomation copy = *this;
    rescale(copy.manual);
    if (copy.ducking) rescale(copy.ducking->points);
    return copy;
}

// The key strings here and in from_json must stay the same, or saved curves no longer load.
void to_json(Json& j, const AudioGainPoint& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "time", v.time);
    json::put(j, "gain", v.gain);
}

void from_json(const Json& j, AudioGainPoint& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.time = json::required<double>(j, "time");
    v.gain = json::required<double>(j, "gain");
}

void to_json(Json& j, const DialogueDuckingSettings& v) {
    j = Json::object();
    json::put(j, "thresholdDB", v.thresholdDB);
    json::put(j, "reductionDB", v.reductionDB);
    json::put(j, "attack", v.attack);
    json::put(j, "hold", v.hold);
    json::put(j, "release", v.release);
    json::put(j, "lookahead", v.lookahead);
}

void from_json(const Json& j, DialogueDuckingSettings& v) {
    // All six settings are required; none falls back to its default when missing.
    json::requireObject(j);
    v.thresholdDB = json::required<double>(j, "thresholdDB");
    v.reductionDB = json::required<double>(j, "reductionDB");
    v.attack = json::required<double>(j, "attack");
    v.hold = json::required<double>(j, "hold");
    v.release = json::required<double>(j, "release");
    v.lookahead = json::required<double>(j, "lookahead");
}

void to_json(Json& j, const AudioDuckingCurve& v) {
    j = Json::object();
    json::put(j, "points", v.points);
    json::put(j, "settings", v.settings);
    json::put(j, "sourceClipIDs", v.sourceClipIDs);
    json::put(j, "recipeFingerprint", v.recipeFingerprint);
    json::put(j, "sourceFingerprint", v.sourceFingerprint);
}

void from_json(const Json& j, AudioDuckingCurve& v) {
    json::requireObject(j);
    v.points = json::required<std::vector<AudioGainPoint>>(j, "points");
    v.settings = json::required<DialogueDuckingSettings>(j, "settings");
    v.sourceClipIDs = json::required<std::vector<Uuid>>(j, "sourceClipIDs");
    v.recipeFingerprint = json::required<Text>(j, "recipeFingerprint");
    v.sourceFingerprint = json::required<Text>(j, "sourceFingerprint");
}

void to_json(Json& j, const ClipAudioAutomation& v) {
    j = Json::object();
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "manual", v.manual);
    json::put(j, "ducking", v.ducking);
}

void from_json(const Json& j, ClipAudioAutomation& v) {
    json::requireObject(j);
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.manual = json::required<std::vector<AudioGainPoint>>(j, "manual");
    // The only field that may be absent; without it the automation has just its manual curve.
    v.ducking = json::optional<AudioDuckingCurve>(j, "ducking");
}

}  // namespace kavri
