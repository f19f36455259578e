#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Model/StudioProject.hpp"
#include "Model/TimelineClipLabel.hpp"
#include "Timeline/TimelineGapSelection.hpp"
#include "Timeline/TimelineGeometry.hpp"
#include "Workspace/TimelineTool.hpp"

namespace kavri {

// What the lanes show, decided without any view: the ruler's ticks, the look of a clip box and
// the texts of the track switches. The views only draw these decisions.
namespace TimelineLaneLooks {

inline constexpr double kRulerHeight = 40;
inline constexpr double kLanePitch = 48;
inline constexpr double kLaneHeight = 44;
inline constexpr double kHeaderWidth = 86;

// sRGB with opacity, as the clip labels give their colours.
using Color = TimelineClipLabelColor;

inline constexpr Color kAccent{0.48, 0.64, 0.80, 1};
inline constexpr Color kPlayheadRed{1, 0.4, 0.35, 1};
inline constexpr Color kAudioLaneFill{0.07, 0.11, 0.09, 1};

// Seconds between labelled ticks: at least 70 points apart and at most about 200 across the sequence.
double rulerStep(double pixelsPerSecond, double duration);
struct RulerTick {
    double x = 0;
    std::string label;  // "0.5s" below one-second steps, "10s" otherwise
};
// The labelled ticks from `firstX` to `lastX` (timeline points), one before and after included,
// so that only the visible part of a long ruler is computed.
std::vector<RulerTick> rulerTicks(double pixelsPerSecond, double duration, double firstX, double lastX);

// The content's height: the ruler and one pitch per lane (an empty timeline is one lane high).
double contentHeight(std::size_t laneCount);
Color laneFill(const TimelineLane& lane);

struct ClipLook {
    TimelineMediaRole role = TimelineMediaRole::video;
    bool enabled = true;
    bool selected = false;
    Color fill;          // with the box's opacity applied
    double textOpacity = 1;
    bool showsBorder = false;
    bool showsLink = false;
    bool showsKeyframes = false;
};
// The clips the lanes show, sharing the project's elements: in the audio workspace only sound.
CowList<TimelineClip> visibleClips(const StudioProject& project);
// The link of the selected clip, whose every member looks selected.
std::optional<Uuid> selectedLink(const StudioProject& project, const std::optional<Uuid>& selectedClip);
// The look of a clip box for the project and the selection (a clip linked to the selected clip
// looks selected too); `link` is selectedLink of the same selection, found once per drawing.
ClipLook clipLook(const StudioProject& project, const TimelineClip& clip, const std::optional<Uuid>& selectedClip,
                  const std::optional<Uuid>& link);
// Grips mark the edges while a tool that drags edges is chosen.
bool showsEdgeGrips(TimelineTool tool);
// "V1, 3.50초 시작, 기본 라벨": what a screen reader says of a clip box.
std::string clipAccessibilityValue(const StudioProject& project, const TimelineClip& clip);
// "A2 빈 구간 선택됨" and "1.500초부터 3.125초, 길이 1.625초": what a screen reader says of the
// selected gap.
std::string gapAccessibilityLabel(const TimelineGap& gap);
std::string gapAccessibilityValue(const TimelineGap& gap);

struct TrackSwitchText {
    std::string help;
    std::string accessibilityLabel;
    std::string accessibilityValue;
};
TrackSwitchText trackSwitchText(const TimelineLane& lane, bool enabled);

}  // namespace TimelineLaneLooks
}  // namespace kavri
