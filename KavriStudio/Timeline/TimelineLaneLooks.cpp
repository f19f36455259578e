/*
 * Turns project and selection state into colours, flags, ruler ticks and Korean interface texts,
 * and keeps nothing between calls. To draw the lanes, take the clips from visibleClips, find the
 * selection's link once with selectedLink, then pass that link to clipLook for each box, which
 * spares a search of the clip list per box. The ruler is separate: rulerStep picks the interval
 * and rulerTicks lays it out over the visible part.
 */
#include "Timeline/TimelineLaneLooks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kavri::TimelineLaneLooks {

namespace {

constexpr double kRulerSteps[] = {0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
constexpr Color kVideoClipFill{0.27, 0.43, 0.63, 1};
constexpr Color kAudioClipFill{0.22, 0.51, 0.39, 1};

std::string tickLabel(double seconds, double step) {
    char text[64];
    // The step picks the format, not the value, so a ruler with 0.5 s steps reads 0.0s, 0.5s, 1.0s
    // throughout.
    std::snprintf(text, sizeof text, step < 1 ? "%.1fs" : "%.0fs", seconds);
    return text;
}

}  // namespace

double rulerStep(double pixelsPerSecond, double duration) {
    // The larger of two lower bounds wins: 70 points turned into seconds, and a 200th of the
    // duration. At 50 points per second and 60 s that is max(1.4, 0.3), so the 2 s step is chosen.
    double m = std::max(70 / pixelsPerSecond, duration >= 1 ? duration / 200 : 0.005);
    for (double step : kRulerSteps)
        if (step >= m) return step;
    // A bound above 3600 s has no listed step and serves as the step itself.
    return m;
}

std::vector<RulerTick> rulerTicks(double pixelsPerSecond, double duration, double firstX, double lastX) {
    double step = rulerStep(pixelsPerSecond, duration);
    double d = step * pixelsPerSecond;
    std::vector<RulerTick> ticks;
    // A zoom of 0 makes the step infinite and d NaN, which !(d > 0) catches; non-finite edges must
    // not reach the integer casts below.
    if (!(d > 0) || !std::isfinite(d) || !std::isfinite(firstX) || !std::isfinite(lastX)) return ticks;
    // At least the ticks at 0 and one step, as for a content narrower than one step.
    auto first = static_cast<long long>(std::max(std::floor(firstX / d), 0.0));
    // With d = 100, a view from 250 to 480 gives k = 2 to 5, so ticks at 200 to 500.
    auto last = static_cast<long long>(std::max(std::floor(lastX / d) + 1, 1.0));
    for (long long k = first; k <= last; ++k) ticks.push_back({d * static_cast<double>(k), tickLabel(step * k, step)});
    return ticks;
}

double contentHeight(std::size_t laneCount) {
    return static_cast<double>(std::max<std::size_t>(laneCount, 1)) * kLanePitch + kRulerHeight;
}

Color laneFill(const TimelineLane& lane) {
    if (lane.role == TimelineMediaRole::audio) return kAudioLaneFill;
    return {1, 1, 1, lane.track % 2 == 0 ? 0.035 : 0.018};
}

CowList<TimelineClip> visibleClips(const StudioProject& project) {
    CowList<TimelineClip> visible;
    for (std::size_t i = 0; i < project.clips.size(); ++i)
        if (project.workspace != Workspace::audio || project.mediaRole(project.clips[i]) == TimelineMediaRole::audio)
            visible.appendShared(project.clips, i);
    return visible;
}

std::optional<Uuid> selectedLink(const StudioProject& project, const std::optional<Uuid>& selectedClip) {
    if (!selectedClip) return std::nullopt;
    for (const TimelineClip& clip : project.clips)
        if (clip.id == *selectedClip) return clip.linkID;
    return std::nullopt;
}

ClipLook clipLook(const StudioProject& project, const TimelineClip& clip, const std::optional<Uuid>& selectedClip,
                  const std::optional<Uuid>& link) {
    ClipLook look;
    look.role = project.mediaRole(clip);
    look.enabled = clip.isEnabled.value_or(true) && project.isTrackEnabled(look.role, clip.track);
    // Both links must be present before they are compared; otherwise two unlinked clips would
    // match through their empty links.
    look.selected = selectedClip == clip.id || (clip.linkID && link && *clip.linkID == *link);
    if (clip.labelColor) {
        for (const TimelineClipLabelInfo& info : kTimelineClipLabels)
            if (info.label == *clip.labelColor) look.fill = {info.color.red, info.color.green, info.color.blue, 1};
    } else {
        look.fill = look.role == TimelineMediaRole::audio ? kAudioClipFill : kVideoClipFill;
    }
    // Set last because it replaces the opacity of 1 that the fills above carry. A disabled clip
    // stays at 0.28 even when selected, so its border shows the selection.
    look.fill.opacity = !look.enabled ? 0.28 : look.selected ? 1 : 0.78;
    look.textOpacity = look.enabled ? 1 : 0.6;
    look.showsBorder = look.selected;
    look.showsLink = clip.linkID.has_value();
    look.showsKeyframes = !clip.keyframes.empty();
    return look;
}

bool showsEdgeGrips(TimelineTool tool) {
    return tool == TimelineTool::selection || tool == TimelineTool::ripple || tool == TimelineTool::rolling;
}

std::string clipAccessibilityValue(const StudioProject& project, const TimelineClip& clip) {
    std::string_view label = kNoTimelineClipLabelTitle;
    if (clip.labelColor)
        for (const TimelineClipLabelInfo& info : kTimelineClipLabels)
            if (info.label == *clip.labelColor) label = info.title;
    char start[64];
    std::snprintf(start, sizeof start, "%.2f", clip.start);
    // Widened before adding 1, so that the largest int cannot overflow.
    return std::string(project.mediaRole(clip) == TimelineMediaRole::audio ? "A" : "V") +
           std::to_string(static_cast<long long>(clip.track) + 1) + ", " + start + "초 시작, " + std::string(label) +
           " 라벨";
}

std::string gapAccessibilityLabel(const TimelineGap& gap) {
    return std::string(gap.lane.kind == TimelineMediaRole::audio ? "A" : "V") +
           std::to_string(static_cast<long long>(gap.lane.index) + 1) + " 빈 구간 선택됨";
}

std::string gapAccessibilityValue(const TimelineGap& gap) {
    char text[160];
    std::snprintf(text, sizeof text, "%.3f초부터 %.3f초, 길이 %.3f초", gap.start, gap.end, gap.end - gap.start);
    return text;
}

TrackSwitchText trackSwitchText(const TimelineLane& lane, bool enabled) {
    std::string name = lane.label();
    if (lane.role == TimelineMediaRole::video)
        return {name + " 출력 " + (enabled ? "끄기" : "켜기"), name + " 영상 출력", enabled ? "켜짐" : "꺼짐"};
    // The value tells the state of the mute, not of the track, so an enabled track reads as off
    // here, the reverse of the video case.
    return {name + (enabled ? " 음소거" : " 음소거 해제"), name + " 음소거", enabled ? "꺼짐" : "켜짐"};
}

}  // namespace kavri::TimelineLaneLooks
