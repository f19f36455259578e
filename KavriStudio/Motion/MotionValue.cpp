/*
 * Evaluates keyframed motion and rewrites key lists so that trimming or adding a key keeps the
 * motion's shape. The public functions first make a time-ordered copy, which the evaluation helper
 * relies on, and so never alter the caller's list. New keys take their values from that
 * evaluation, and the curves around them are cut with subcurve. A key's curve belongs to the
 * stretch after it, so each new key affects the timing on both of its sides.
 */
#include "Motion/MotionValue.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kavri {

namespace {

// The key has no outgoing curve, which means linear; callers set one where a source curve has to
// be carried over.
MotionKeyframe keyframeAt(const Uuid& id, double time, const MotionValue& v) {
    MotionKeyframe k;
    k.id = id;
    k.time = time;
    k.x = v.x;
    k.y = v.y;
    k.scale = v.scale;
    k.opacity = v.opacity;
    return k;
}

// Needs a non-empty list in time order. It picks the last key at or before t and the first at or
// after it, then interpolates between them. Past either end both picks are the same key, which
// holds its value.
MotionValue evaluateOrdered(const std::vector<MotionKeyframe>& ordered, double t) {
    const MotionKeyframe* a = nullptr;
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        if (it->time <= t) {
            a = &*it;
            break;
        }
    if (!a) a = &ordered.front();
    const MotionKeyframe* b = nullptr;
    for (const auto& k : ordered)
        if (k.time >= t) {
            b = &k;
            break;
        }
    if (!b) b = &ordered.back();
    double u = 0;
    // With keys at 1 and 3, t = 1.5 gives q = 0.25. When t falls on keys of equal time, a is the
    // last of them and b the first, so u stays 0 and the last stored one decides the value.
    if (b->time > a->time) {
        const double q = (t - a->time) / (b->time - a->time);
        u = q > 0 ? std::min(q, 1.0) : 0;  // negative or NaN gives 0
    }
    if (a->outgoingCurve) u = a->outgoingCurve->progress(u);
    return {a->x + (b->x - a->x) * u, a->y + (b->y - a->y) * u, a->scale + (b->scale - a->scale) * u,
            a->opacity + (b->opacity - a->opacity) * u};
}

// The identifier a boundary key reuses: a source key exactly at that time, else a new one.
Uuid boundaryID(const std::vector<MotionKeyframe>& source, double time) {
    for (const auto& k : source)
        if (k.time == time) return k.id;
    return Uuid::random();
}

}  // namespace

std::vector<MotionKeyframe> keyframesOrderedByTime(std::vector<MotionKeyframe> keyframes) {
    // The sort must be stable, since the stored order of keys with equal times decides which one
    // evaluation uses.
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const MotionKeyframe& a, const MotionKeyframe& b) { return a.time < b.time; });
    return keyframes;
}

std::optional<MotionValue> evaluateKeyframes(const std::vector<MotionKeyframe>& keyframes, double t) {
    if (keyframes.empty()) return std::nullopt;
    return evaluateOrdered(keyframesOrderedByTime(keyframes), t);
}

std::vector<MotionKeyframe> trimmedKeyframes(const std::vector<MotionKeyframe>& keyframes,
                                             const std::optional<std::pair<Uuid, Uuid>>& boundaryIDs, double b,
                                             double c) {
    // The negated test turns away NaN bounds as well as empty or reversed windows.
    if (!(b < c) || keyframes.empty()) return {};
    const auto source = keyframesOrderedByTime(keyframes);
    const MotionValue atStart = evaluateOrdered(source, b);
    const MotionValue atEnd = evaluateOrdered(source, c);

    std::vector<MotionKeyframe> result;
    result.push_back(keyframeAt(boundaryIDs ? boundaryIDs->first : boundaryID(source, b), b, atStart));
    // Both comparisons are strict: keys exactly at b or c are already represented by the boundary
    // keys and would otherwise appear twice.
    for (const auto& k : source)
        if (b < k.time && k.time < c) result.push_back(k);
    result.push_back(keyframeAt(boundaryIDs ? boundaryIDs->second : boundaryID(source, c), c, atEnd));

    // Gives each pair of result keys the matching piece of the source curve it lies under. With
    // source keys at 0 and 4 and a window of 1…3, the piece is subcurve(0.25, 0.75).
    for (std::size_t j = 0; j + 1 < result.size(); ++j) {
        const double tj = result[j].time;
        const double tk = result[j + 1].time;
        // Inner keys were copied with their whole curve; clearing it first leaves the pair linear
        // whenever the test below skips it.
        result[j].outgoingCurve.reset();
        // The source is ordered by time: p is the last key at or before tj, n the first after it.
        const auto after = std::upper_bound(source.begin(), source.end(), tj,
                                            [](double t, const MotionKeyframe& k) { return t < k.time; });
        const MotionKeyframe* p = after == source.begin() ? nullptr : &*std::prev(after);
        const MotionKeyframe* n = after == source.end() ? nullptr : &*after;
        // Before the first source key or after the last the value is held, so there is no curve to
        // cut.
        if (!p || !p->outgoingCurve || !n || !(n->time > p->time) || !(tk <= n->time)) continue;
        const double span = n->time - p->time;
        result[j].outgoingCurve = p->outgoingCurve->subcurve((tj - p->time) / span, (tk - p->time) / span);
    }
    result.back().outgoingCurve.reset();
    // Shifted last, because the loop above compares these times with the unshifted source.
    for (auto& k : result) k.time -= b;
    return result;
}

std::vector<MotionKeyframe> keyframesInsertingKeyframe(const std::vector<MotionKeyframe>& keyframes,
                                                       double clipDuration, const MotionValue& staticValue,
                                                       double t, const Uuid& newID) {
    auto ordered = keyframesOrderedByTime(keyframes);
    // NaN is handled separately and goes to the clip's start; other times are clamped.
    t = std::isnan(t) ? 0 : std::max(0.0, std::min(t, clipDuration));
    // In this case newID is not used, so a caller cannot count on finding it in the result.
    // Keeping keys apart also avoids segments of almost no length.
    for (const auto& k : ordered)
        if (std::abs(k.time - t) < 1e-8) return ordered;

    MotionKeyframe added = keyframeAt(newID, t, ordered.empty() ? staticValue : evaluateOrdered(ordered, t));
    MotionKeyframe* before = nullptr;
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        if (it->time < t) {
            before = &*it;
            break;
        }
    const MotionKeyframe* after = nullptr;
    for (const auto& k : ordered)
        if (k.time > t) {
            after = &k;
            break;
        }
    // With keys at 0 and 4 and t = 1, u is 0.25: the earlier key keeps the first quarter of the
    // curve and the new key takes the rest. Without a curve both parts stay linear.
    if (before && after && before->outgoingCurve) {
        const double u = (t - before->time) / (after->time - before->time);
        // Copied because the next line overwrites the curve that the second cut still needs.
        const MotionTimingCurve whole = *before->outgoingCurve;
        before->outgoingCurve = whole.subcurve(0, u);
        added.outgoingCurve = whole.subcurve(u, 1);
    }
    // Appended only now, since push_back may reallocate and leave before and after dangling.
    ordered.push_back(added);
    return keyframesOrderedByTime(std::move(ordered));
}

}  // namespace kavri
