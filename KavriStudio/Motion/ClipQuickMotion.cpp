/*
 * Turns a clip's quick entrance and exit into per-frame offsets, and rewrites them when the clip
 * is cut, retimed or resized. The three timing forms meet in phaseTiming, which gives a phase's
 * start and length in clip-local seconds; activeRange and sample both build on it. Phases pass
 * through their curve to a distance from rest, and QuickMotionEffect::offset turns that into
 * pixels, scale and opacity. Edits work on a copy and leave the source motion as it was. JSON
 * reading applies the same validity rules, so a decoded motion has exactly one timing form.
 */
#include "Motion/ClipQuickMotion.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

constexpr double kMaxReferenceSide = 268435456.0;  // 2^28 pixels
// Bounds clock offsets and phase starts in either direction, and clock and phase durations from
// above.
constexpr double kMaxClockSeconds = 1e12;

const char* const kInvalidMotion = "시작·끝 모션의 시간·거리·곡선 값을 확인하세요.";
const char* const kInvalidPhaseTime = "시작·끝 모션의 시간이 올바르지 않습니다.";
const char* const kInvalidSplit = "모션의 분할 구간이 올바르지 않습니다.";
const char* const kInvalidSpeed = "모션의 재생 시간이 올바르지 않습니다.";
const char* const kInvalidOutput = "모션의 출력 크기가 올바르지 않습니다.";

// Zero is refused as well as NaN and infinity, because sample divides by phase durations.
bool finitePositiveAtMost(double v, double limit) { return std::isfinite(v) && v > 0 && v <= limit; }

// The start may be negative: a piece cut from inside an entrance begins after that entrance did.
bool validTiming(const QuickMotionPhaseTiming& t) {
    return std::isfinite(t.start) && std::abs(t.start) <= kMaxClockSeconds &&
           finitePositiveAtMost(t.duration, kMaxClockSeconds);
}

bool validEffect(const std::optional<QuickMotionEffect>& e) { return !e || e->isValid(); }

// The last step of most edits: it throws if the changed copy broke a rule, so the caller keeps its
// old motion.
ClipQuickMotion requireValid(const ClipQuickMotion& m) {
    m.validate();
    return m;
}

const std::optional<QuickMotionEffect>& effectFor(const ClipQuickMotion& m, MotionPresetPhase phase) {
    return phase == MotionPresetPhase::entrance ? m.entrance : m.exit;
}

}  // namespace

bool QuickMotionEffect::isValid() const {
    return finitePositiveAtMost(duration, 86400) && std::isfinite(distance) && distance >= 0 && distance <= 2 &&
           finitePositiveAtMost(referenceWidth, kMaxReferenceSide) &&
           finitePositiveAtMost(referenceHeight, kMaxReferenceSide) && curve.isValid();
}

// Progress is clamped first, so a curve that overshoots is held at rest or fully off. With kind
// left, width 1920, distance 0.2 and progress 0.5, dx is -192.
QuickMotionOffset QuickMotionEffect::offset(double progress) const {
    // NaN counts as rest, like any other progress below 0.
    const double p = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    const double d = distance;
    QuickMotionOffset o;
    // The fade flag adds fading to a move or a scale; the fade kind fades whatever the flag says.
    o.opacity = fade ? 1 - p : 1;
    switch (kind) {
        case MotionPresetKind::left: o.dx = -p * referenceWidth * d; break;
        case MotionPresetKind::right: o.dx = p * referenceWidth * d; break;
        case MotionPresetKind::bottom: o.dy = -p * referenceHeight * d; break;
        case MotionPresetKind::fade: o.opacity = 1 - p; break;
        // The floor of 0.05 keeps the scale positive for distances up to 2. Distance 0.3 at
        // progress 0.5 gives 1 + 0.5 * (0.7 - 1) = 0.85.
        case MotionPresetKind::small: o.scale = 1 + p * (std::max(1 - d, 0.05) - 1); break;
        case MotionPresetKind::large: o.scale = 1 + p * d; break;
    }
    return o;
}

bool ClipQuickMotion::isValid() const {
    if (!validEffect(entrance) || !validEffect(exit)) return false;
    // Without phase timings the motion is either plain or on a motion clock, and the two clock
    // values must come together.
    if (!entranceTiming && !exitTiming) {
        if (!clockOffset && !clockDuration) return true;
        if (!clockOffset || !clockDuration) return false;
        return std::isfinite(*clockOffset) && std::abs(*clockOffset) <= kMaxClockSeconds &&
               finitePositiveAtMost(*clockDuration, kMaxClockSeconds);
    }
    // Phase timings exclude a motion clock, and a timing must be present exactly when its effect
    // is. Edits that set or clear an effect have to do the same to its timing.
    if (clockOffset || clockDuration) return false;
    if (entranceTiming.has_value() != entrance.has_value()) return false;
    if (exitTiming.has_value() != exit.has_value()) return false;
    return (!entranceTiming || validTiming(*entranceTiming)) && (!exitTiming || validTiming(*exitTiming));
}

void ClipQuickMotion::validate() const {
    if (!isValid()) throw StudioError(kInvalidMotion);
}

// Shrinking both by one factor keeps their ratio and stops them overlapping: 3 s and 1 s on a 2 s
// clock become 1.5 s and 0.5 s. An invalid motion or clock gives zeros.
std::pair<double, double> ClipQuickMotion::phaseDurations(double clock) const {
    if (!isValid() || !std::isfinite(clock) || !(clock > 0)) return {0, 0};
    double a = entrance ? entrance->duration : 0;
    double b = exit ? exit->duration : 0;
    if (clock < a + b) {
        const double k = clock / (a + b);
        a *= k;
        b *= k;
    }
    return {a, b};
}

// Explicit timings are returned unchanged. Otherwise the phase is placed on the clock, then
// shifted by the offset into clip time: on a 10 s clock with offset 4, a 2 s exit starts at 10 - 2
// - 4 = 4. The motion isn't validated here, so callers check it first.
std::optional<QuickMotionPhaseTiming> ClipQuickMotion::phaseTiming(MotionPresetPhase phase, double clipDuration) const {
    if (!effectFor(*this, phase)) return std::nullopt;
    const auto& explicitTiming = phase == MotionPresetPhase::entrance ? entranceTiming : exitTiming;
    if (explicitTiming) return explicitTiming;
    const double o = clockOffset.value_or(0);
    const double clock = clockDuration.value_or(clipDuration);
    const auto [ea, xb] = phaseDurations(clock);
    if (phase == MotionPresetPhase::entrance) return QuickMotionPhaseTiming{-o, ea};
    return QuickMotionPhaseTiming{clock - xb - o, xb};
}

std::optional<ClipQuickMotion::Range> ClipQuickMotion::activeRange(MotionPresetPhase phase, double clipDuration) const {
    if (!isValid() || !std::isfinite(clipDuration) || !(clipDuration > 0)) return std::nullopt;
    const auto timing = phaseTiming(phase, clipDuration);
    if (!timing) return std::nullopt;
    // Cuts the phase to the clip: a start of -1 with duration 3 in a 5 s clip gives 0 to 2. A
    // phase wholly outside leaves lo at or above hi and has no range.
    const double lo = std::max(timing->start, 0.0);
    const double hi = std::min(timing->start + timing->duration, clipDuration);
    if (!(lo < hi)) return std::nullopt;
    return Range{lo, hi};
}

// Evaluates both phases at one time and merges them: translations add, scales and opacities
// multiply. Bad input gives the neutral offset. A timing exists only with its effect, so the
// dereferences below rely on that check in phaseTiming.
QuickMotionOffset ClipQuickMotion::sample(double t, double clipDuration) const {
    if (!isValid() || !std::isfinite(t) || !std::isfinite(clipDuration) || !(clipDuration > 0)) return {};
    t = std::clamp(t, 0.0, clipDuration);
    QuickMotionOffset in;
    if (const auto timing = phaseTiming(MotionPresetPhase::entrance, clipDuration)) {
        // The entrance runs towards rest, so its curve progress is inverted; the exit below runs
        // away from rest and uses it directly.
        const double p = entrance->curve.progress((t - timing->start) / timing->duration);
        in = entrance->offset(1 - p);
    }
    QuickMotionOffset out;
    if (const auto timing = phaseTiming(MotionPresetPhase::exit, clipDuration)) {
        const double p = exit->curve.progress((t - timing->start) / timing->duration);
        out = exit->offset(p);
    }
    return {in.dx + out.dx, in.dy + out.dy, in.scale * out.scale, in.opacity * out.opacity};
}

// Only the large kind can raise the scale above 1. Entrance and exit distances of 0.5 and 0.2 give
// 1.5 on a shared clock, where phases are shrunk to fit, but 1.5 * 1.2 = 1.8 with phase timings.
double ClipQuickMotion::maximumScale() const {
    if (!isValid()) return 1;
    const bool overlapping = entranceTiming || exitTiming;
    double largest = 1;
    double product = 1;
    for (const auto* effect : {&entrance, &exit}) {
        if (!*effect || (*effect)->kind != MotionPresetKind::large) continue;
        const double s = 1 + (*effect)->distance;
        largest = std::max(largest, s);
        product *= s;
    }
    // Phase timings may overlap, so both enlargements can apply at once.
    return overlapping ? product : largest;
}

// Replaces or, with no effect, removes one phase. A plain motion stays plain; the other forms end
// up with phase timings, so that the untouched phase keeps its place while the new one is set
// against this clip's own ends.
ClipQuickMotion ClipQuickMotion::setting(const std::optional<QuickMotionEffect>& effect, MotionPresetPhase phase,
                                         double clipDuration) const {
    validate();
    if (!std::isfinite(clipDuration) || !(clipDuration > 0) || (effect && !effect->isValid()))
        throw StudioError(kInvalidPhaseTime);
    ClipQuickMotion result = *this;
    auto& target = phase == MotionPresetPhase::entrance ? result.entrance : result.exit;
    if (!clockOffset && !entranceTiming && !exitTiming) {
        target = effect;
        return requireValid(result);
    }
    const MotionPresetPhase other = phase == MotionPresetPhase::entrance ? MotionPresetPhase::exit
                                                                         : MotionPresetPhase::entrance;
    // Taken from this motion, which still has its clock, not from the copy whose clock is cleared
    // next.
    const auto otherTiming = phaseTiming(other, clipDuration);
    result.clockOffset.reset();
    result.clockDuration.reset();
    std::optional<QuickMotionPhaseTiming> ownTiming;
    if (effect) {
        // The timing is limited to the clip while the effect keeps its full duration. A 2 s exit
        // in a 5 s clip starts at 3.
        const double m = std::min(effect->duration, clipDuration);
        ownTiming = phase == MotionPresetPhase::entrance ? QuickMotionPhaseTiming{0, m}
                                                         : QuickMotionPhaseTiming{clipDuration - m, m};
    }
    if (phase == MotionPresetPhase::entrance) {
        result.entranceTiming = ownTiming;
        result.exitTiming = otherTiming;
    } else {
        result.exitTiming = ownTiming;
        result.entranceTiming = otherTiming;
    }
    target = effect;
    return requireValid(result);
}

// Phase starts move back by a, or the clock offset grows by a. The end b is only checked, since
// the clock already fixes where the exit lies.
ClipQuickMotion ClipQuickMotion::split(double a, double b, double c) const {
    validate();
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !(c > 0) || !(0 <= a && a < b && b <= c))
        throw StudioError(kInvalidSplit);
    ClipQuickMotion result = *this;
    if (entranceTiming || exitTiming) {
        if (result.entranceTiming) result.entranceTiming->start -= a;
        if (result.exitTiming) result.exitTiming->start -= a;
    } else {
        // Offsets add up over repeated cuts while the first clip's length stays the clock. Cutting
        // a 10 s clip at 3 and that piece at 2 gives offset 5 on a 10 s clock.
        result.clockOffset = a + clockOffset.value_or(0);
        result.clockDuration = clockDuration.value_or(c);
    }
    return requireValid(result);
}

// The signs differ because the offset counts from the clock's start to the clip's head, while
// phase starts count from the head. With dt 1, offset 2 becomes 3, or a start of 0 becomes -1. A
// plain motion has neither and comes back unchanged.
ClipQuickMotion ClipQuickMotion::offsettingClock(double dt) const {
    ClipQuickMotion result = *this;
    if (result.clockOffset) *result.clockOffset += dt;
    if (result.entranceTiming) result.entranceTiming->start -= dt;
    if (result.exitTiming) result.exitTiming->start -= dt;
    return result;
}

// Multiplies every time value by k, so 2 makes the motion last twice as long. The result must
// still fit the limits: an effect of 50000 s doubled passes 86400 and throws.
ClipQuickMotion ClipQuickMotion::scaled(double k) const {
    if (!std::isfinite(k) || !(k > 0)) throw StudioError(kInvalidSpeed);
    ClipQuickMotion result = *this;
    if (result.entrance) result.entrance->duration *= k;
    if (result.exit) result.exit->duration *= k;
    if (result.clockOffset) *result.clockOffset *= k;
    if (result.clockDuration) *result.clockDuration *= k;
    for (auto* timing : {&result.entranceTiming, &result.exitTiming}) {
        if (!*timing) continue;
        (*timing)->start *= k;
        (*timing)->duration *= k;
    }
    return requireValid(result);
}

// Both arguments are factors, not pixel sizes. Offsets are a fraction of the reference sides, so
// scaling those sides scales the movement; distance and zoom stay the same.
ClipQuickMotion ClipQuickMotion::scaledToOutput(double fx, double fy) const {
    if (!std::isfinite(fx) || !(fx > 0) || !std::isfinite(fy) || !(fy > 0)) throw StudioError(kInvalidOutput);
    ClipQuickMotion result = *this;
    for (auto* effect : {&result.entrance, &result.exit}) {
        if (!*effect) continue;
        (*effect)->referenceWidth *= fx;
        (*effect)->referenceHeight *= fy;
    }
    return requireValid(result);
}

// An invalid motion or clip length also gives 0, because activeRange then has no range.
double quickMotionActiveDuration(const std::optional<ClipQuickMotion>& motion, MotionPresetPhase phase,
                                 double clipDuration) {
    if (!motion) return 0;
    const auto range = motion->activeRange(phase, clipDuration);
    return range ? range->upper - range->lower : 0;
}

// These keys are the stored format and must match the ones from_json reads.
void to_json(Json& j, const QuickMotionEffect& v) {
    j = Json::object();
    json::put(j, "kind", v.kind);
    json::put(j, "duration", v.duration);
    json::put(j, "distance", v.distance);
    json::put(j, "referenceWidth", v.referenceWidth);
    json::put(j, "referenceHeight", v.referenceHeight);
    json::put(j, "fade", v.fade);
    json::put(j, "curve", v.curve);
}

void from_json(const Json& j, QuickMotionEffect& v) {
    json::requireObject(j);
    v.kind = json::required<MotionPresetKind>(j, "kind");
    v.duration = json::required<double>(j, "duration");
    v.distance = json::required<double>(j, "distance");
    v.referenceWidth = json::required<double>(j, "referenceWidth");
    v.referenceHeight = json::required<double>(j, "referenceHeight");
    v.fade = json::required<bool>(j, "fade");
    v.curve = json::required<MotionTimingCurve>(j, "curve");
    // Quick motions are checked as they are read: an invalid one never enters a project.
    if (!v.isValid())
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, "",
                                "Invalid quick-motion duration, distance, canvas reference or timing curve");
}

void to_json(Json& j, const QuickMotionPhaseTiming& v) {
    j = Json::object();
    json::put(j, "start", v.start);
    json::put(j, "duration", v.duration);
}

// Limits aren't checked here; the enclosing ClipQuickMotion checks its timings once all fields are
// read.
void from_json(const Json& j, QuickMotionPhaseTiming& v) {
    json::requireObject(j);
    v.start = json::required<double>(j, "start");
    v.duration = json::required<double>(j, "duration");
}

void to_json(Json& j, const ClipQuickMotion& v) {
    j = Json::object();
    json::put(j, "entrance", v.entrance);
    json::put(j, "exit", v.exit);
    json::put(j, "clockOffset", v.clockOffset);
    json::put(j, "clockDuration", v.clockDuration);
    json::put(j, "entranceTiming", v.entranceTiming);
    json::put(j, "exitTiming", v.exitTiming);
}

void from_json(const Json& j, ClipQuickMotion& v) {
    json::requireObject(j);
    v.entrance = json::optional<QuickMotionEffect>(j, "entrance");
    v.exit = json::optional<QuickMotionEffect>(j, "exit");
    v.clockOffset = json::optional<double>(j, "clockOffset");
    v.clockDuration = json::optional<double>(j, "clockDuration");
    v.entranceTiming = json::optional<QuickMotionPhaseTiming>(j, "entranceTiming");
    v.exitTiming = json::optional<QuickMotionPhaseTiming>(j, "exitTiming");
    // The effects were checked as they were decoded; this adds the rules between fields, such as a
    // clock offset without a duration.
    if (!v.isValid())
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, "", "Invalid quick-motion recipe or split clock");
}

}  // namespace kavri
