/*
 * Judges a caption by laying it out once and replaying its bounds at each keyframe's position and
 * scale, and derives a style that passes the same checks. The fit runs in a fixed order: evaluate,
 * enlarge the type, lay out again, intersect the shifts that the samples allow, then evaluate the
 * result. Input clips are never modified; results are returned as new styles or clip copies, and
 * the refusals raised here are StudioErrors carrying a message for the user.
 */
#include "Timeline/CaptionReadability.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Captions/CaptionRenderer.hpp"

namespace kavri {

namespace {
// Slack against rounding, applied both to type sizes and to pixel shifts.
constexpr double kTolerance = 0.01;
// Pixels a box may overhang on each side when evaluated; the fit itself aims for the exact frame,
// so its result lands inside this margin.
constexpr double kFrameAllowance = 0.5;
constexpr double kMaxFittedSize = 180;
constexpr const char* kSelectCaptionMessage = "자막을 선택하세요.";
constexpr const char* kLengthMessage = "자막 길이를 확인하세요.";
constexpr const char* kMotionMessage = "자막 위치·배율을 확인하세요.";
constexpr const char* kMultipleLinesMessage = "여러 줄 자막은 문장을 나눠 주세요.";
constexpr const char* kReviewMessage = "움직임·효과가 있는 자막은 직접 확인하세요.";
constexpr const char* kScaleMessage = "글자 크기를 확보하려면 자막 배율을 조정하세요.";
constexpr const char* kOneLineMessage = "한 줄에 맞지 않습니다. 문장을 나눠 주세요.";
constexpr const char* kMotionFitMessage = "현재 움직임에서 화면 안에 맞출 수 없습니다.";
constexpr const char* kStyleFitMessage = "현재 스타일은 화면 안에 맞출 수 없습니다. 위치·효과를 확인하세요.";
constexpr const char* kChooseMessage = "맞출 자막을 선택하세요.";

// The box as a sample shows it: scaled by s about the frame centre, moved x right and y down.
CaptionRect sampled(const CaptionRect& box, const CaptionMotionSample& s, double W, double H) {
    // Box y grows upward, so a downward move is subtracted; the fit depends on the same direction
    // when it adds its vertical shift to the bottom position. On a 1920-wide frame, x = 960 at
    // scale 0.5 gives 480 + 480, so the centre stays put.
    return {s.scale * box.x + (1 - s.scale) * W / 2 + s.x, s.scale * box.y + (1 - s.scale) * H / 2 - s.y,
            s.scale * box.width, s.scale * box.height};
}

bool contains(const CaptionRect& outer, const CaptionRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

double smallestScale(const std::vector<CaptionMotionSample>& samples) {
    if (samples.empty()) return 1;
    return std::ranges::min(samples, {}, &CaptionMotionSample::scale).scale;
}

void requireCaption(const TimelineClip& clip) {
    if (!clip.caption || clip.isTitle.value_or(false)) throw StudioError(kSelectCaptionMessage);
}

// A display time is judged as it is shown: whole hundredths of a second, halves rounded up, so
// that a clip the summary shows as 0.80 s is never reported as shorter than 0.8 s.
long shownHundredths(double seconds) { return std::lround(seconds * 100); }

std::string formatted(const char* format, double value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
}  // namespace

bool CaptionReadabilityReport::has(CaptionReadabilityIssue issue) const {
    return std::ranges::find(issues, issue) != issues.end();
}

namespace CaptionReadability {

std::vector<CaptionMotionSample> motionSamples(const TimelineClip& clip) {
    // Written as a negation so that a NaN duration is refused too.
    if (!(clip.duration > 0) || !std::isfinite(clip.duration)) throw StudioError(kLengthMessage);
    std::vector<CaptionMotionSample> samples;
    // Keyframes replace the clip's own placement entirely, and the list is never empty on return.
    if (clip.keyframes.empty()) samples.push_back({clip.x, clip.y, clip.scale, clip.opacity});
    for (const MotionKeyframe& k : clip.keyframes) samples.push_back({k.x, k.y, k.scale, k.opacity});
    // The scale must be above zero because the fit divides by it, both for the target size and for
    // the shift limits.
    for (const CaptionMotionSample& s : samples)
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.scale) || !(s.scale > 0))
            throw StudioError(kMotionMessage);
    for (const MotionKeyframe& k : clip.keyframes)
        if (k.outgoingCurve && !k.outgoingCurve->isValid()) throw StudioError(kMotionMessage);
    return samples;
}

bool needsPlacementReview(const TimelineClip& clip) {
    if (clip.quickMotion) return true;
    if (clip.layerTracking && clip.layerTracking->isEnabled) return true;
    if (clip.effects && std::ranges::any_of(*clip.effects, [](const EditorEffect& e) { return e.isEnabled; })) return true;
    return clip.masks && !clip.masks->empty();
}

}  // namespace CaptionReadability

CaptionReadabilityReport CaptionReadabilityReport::evaluate(const TimelineClip& clip, int width, int height) {
    requireCaption(clip);
    const CaptionRenderer::Layout layout = CaptionRenderer::layout(*clip.caption, width, height, false);
    const std::vector<CaptionMotionSample> samples = CaptionReadability::motionSamples(clip);
    const CaptionLayoutMeasurement& m = layout.measurement;
    CaptionReadabilityReport report;
    // The smallest scale decides: type of size 40 that shrinks to 0.5 at one keyframe counts as 20
    // and is reported.
    report.effectiveSize = m.effectiveSize * smallestScale(samples);
    report.duration = clip.duration;
    using Issue = CaptionReadabilityIssue;
    // A layout with no lines is reported here as well, not only one with several.
    if (m.lineCount != 1) report.issues.push_back(Issue::multipleLines);
    if (report.effectiveSize + kTolerance < CaptionReadability::kMinimumSize) report.issues.push_back(Issue::smallType);
    const double W = width, H = height;
    const CaptionRect frame{-kFrameAllowance, -kFrameAllowance, W + 2 * kFrameAllowance, H + 2 * kFrameAllowance};
    const bool outside = std::ranges::any_of(samples, [&](const CaptionMotionSample& s) {
        return !contains(frame, sampled(m.bounds, s, W, H));
    });
    // A clamped position is an issue even when the box lies inside the frame, because the stored
    // position is then not the one in use.
    if (m.positionWasClamped || outside) report.issues.push_back(Issue::boundary);
    if (shownHundredths(clip.duration) < shownHundredths(CaptionReadability::kMinimumDuration))
        report.issues.push_back(Issue::shortDuration);
    if (CaptionReadability::needsPlacementReview(clip)) report.issues.push_back(Issue::placementReview);
    return report;
}

std::string CaptionReadabilityReport::summary() const {
    std::string out;
    for (CaptionReadabilityIssue issue : issues) {
        if (!out.empty()) out += " / ";
        switch (issue) {
            case CaptionReadabilityIssue::multipleLines: out += "여러 줄 · 문장을 나눠 주세요"; break;
            case CaptionReadabilityIssue::smallType: out += formatted("글자 크기 %.1f · 최소 24", effectiveSize); break;
            case CaptionReadabilityIssue::boundary: out += "화면 경계 · 위치 확인"; break;
            case CaptionReadabilityIssue::shortDuration:
                out += formatted("표시 %.2f초 · 0.8초 미만", double(shownHundredths(duration)) / 100);
                break;
            case CaptionReadabilityIssue::placementReview: out += "움직임·효과 경계는 직접 확인"; break;
        }
    }
    return out;
}

namespace CaptionReadability {

CaptionStyle fittedStyle(const TimelineClip& clip, int width, int height) {
    requireCaption(clip);
    const CaptionReadabilityReport report = CaptionReadabilityReport::evaluate(clip, width, height);
    // The fit never reduces the type size, so it has no means of bringing several lines down to
    // one.
    if (report.has(CaptionReadabilityIssue::multipleLines)) throw StudioError(kMultipleLinesMessage);
    if (needsPlacementReview(clip)) throw StudioError(kReviewMessage);
    const std::vector<CaptionMotionSample> samples = motionSamples(clip);
    const double m = smallestScale(samples);
    // The size that still measures 24 at the smallest scale: a scale of 0.5 needs 48, while 0.1
    // would need 240 and is refused by the limit of 180 below.
    const double target = kMinimumSize / m;
    CaptionStyle style = *clip.caption;
    const double size = style.size <= target ? target : style.size;
    if (!(size <= kMaxFittedSize)) throw StudioError(kScaleMessage);
    style.size = size;

    // Larger type changes the box, so the shifts must be worked out from a fresh layout and not
    // from the one evaluated above.
    const CaptionRenderer::Layout layout = CaptionRenderer::layout(style, width, height, false);
    const CaptionLayoutMeasurement& measured = layout.measurement;
    // The size the layout reports counts here, not the one requested, so a caption that comes out
    // smaller than asked is refused.
    if (!(m * measured.effectiveSize + kTolerance >= kMinimumSize)) throw StudioError(kOneLineMessage);

    const double W = width, H = height;
    constexpr double inf = std::numeric_limits<double>::infinity();
    double loX = -inf, hiX = inf, loY = -inf, hiY = inf;
    // Moving the box by d moves it on the frame by scale × d, hence the division. With scale 0.5
    // and a left edge at −20, the box must move at least 40 right. Each sample narrows the range,
    // so what remains suits all keyframes at once.
    for (const CaptionMotionSample& s : samples) {
        const CaptionRect r = sampled(measured.bounds, s, W, H);
        loX = std::max(loX, -r.x / s.scale);
        hiX = std::min(hiX, (W - r.maxX()) / s.scale);
        loY = std::max(loY, -r.y / s.scale);
        hiY = std::min(hiY, (H - r.maxY()) / s.scale);
    }
    // The range is empty when the box is larger than the frame or when keyframes push it over
    // opposite edges.
    if (!(loX <= hiX + kTolerance) || !(loY <= hiY + kTolerance)) throw StudioError(kMotionFitMessage);
    // Zero if the range allows it, otherwise the nearest limit: 40…100 gives 40 and −50…−10 gives
    // −10.
    const double dx = std::min(std::max(0.0, loX), hiX);
    const double dy = std::min(std::max(0.0, loY), hiY);
    // The stored position is left alone when no real shift is needed, so an already fitting
    // caption compares equal in fittedClips. Otherwise the shift is added to the resolved
    // position, since the bounds were measured there, and converted from pixels to a fraction of
    // the frame.
    if (measured.positionWasClamped || std::abs(dx) > kTolerance || std::abs(dy) > kTolerance) {
        style.positionX = measured.resolvedPositionX + dx / W;
        style.bottom = measured.resolvedBottom + dy / H;
    }
    style.validate(false);

    TimelineClip fitted = clip;
    fitted.caption = style;
    const CaptionReadabilityReport after = CaptionReadabilityReport::evaluate(fitted, width, height);
    // A short duration is tolerated because the fit changes only the style, never the timing.
    if (std::ranges::any_of(after.issues, [](CaptionReadabilityIssue i) { return i != CaptionReadabilityIssue::shortDuration; }))
        throw StudioError(kStyleFitMessage);
    return style;
}

std::vector<TimelineClip> fittedClips(const StudioProject& project, const std::set<Uuid>& clipIDs) {
    if (clipIDs.empty() || clipIDs.size() > kMaxFittedClips) throw StudioError(kChooseMessage);
    std::vector<const TimelineClip*> chosen;
    for (const TimelineClip& clip : project.clips)
        if (clipIDs.count(clip.id) > 0) chosen.push_back(&clip);
    // Fewer matches than ids means that a chosen clip is no longer in the project.
    if (chosen.size() != clipIDs.size()) throw StudioError(kCaptionSelectionChangedMessage);
    // The whole choice is checked before the first layout; a later throw from fittedStyle also
    // discards the batch, as results are held locally until the end.
    for (const TimelineClip* clip : chosen)
        if (!clip->caption || clip->isTitle.value_or(false)) throw StudioError(kCaptionSelectionChangedMessage);
    std::vector<TimelineClip> changed;
    for (const TimelineClip* clip : chosen) {
        const CaptionStyle style = fittedStyle(*clip, int(project.canvasWidth), int(project.canvasHeight));
        // Captions that already fit are left out, so the result may be shorter than the choice, or
        // empty.
        if (style == *clip->caption) continue;
        TimelineClip copy = *clip;
        copy.caption = style;
        changed.push_back(std::move(copy));
    }
    return changed;
}

}  // namespace CaptionReadability

}  // namespace kavri
