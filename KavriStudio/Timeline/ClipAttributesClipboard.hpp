#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

// What a clip's copied attributes are pasted by: colour, effects, motion, sound.
enum class TimelineAttributeGroup { color, effects, motion, audio };
KAVRI_ENUM(TimelineAttributeGroup, {TimelineAttributeGroup::color, "color"}, {TimelineAttributeGroup::effects, "effects"},
           {TimelineAttributeGroup::motion, "motion"}, {TimelineAttributeGroup::audio, "audio"})

inline constexpr TimelineAttributeGroup kAllAttributeGroups[] = {
    TimelineAttributeGroup::color, TimelineAttributeGroup::effects, TimelineAttributeGroup::motion,
    TimelineAttributeGroup::audio};
const char* attributeGroupTitle(TimelineAttributeGroup group);

// Whether the clip can take the group: the picture groups need the video role, sound a sound
// clip or a combined video clip whose file has (or may have) sound.
bool supportsAttributeGroup(TimelineAttributeGroup group, const TimelineClip& clip, const StudioProject& project);

// The source-time origin of the clip's effect clocks: a movie's sourceIn plus its multicam cut's
// offset, anything else's (or a clip with missing media) sourceIn plus its mask time offset.
double effectClockStart(const TimelineClip& clip, const StudioProject& project);
// How fast the clip's effect clocks run: a video clip's playback rate, 1 for anything else.
double effectPlaybackRate(const TimelineClip& clip, const StudioProject& project);

// The same graph with new node identifiers, its connections and output following them.
std::optional<VideoColorGraph> withFreshNodeIDs(const std::optional<VideoColorGraph>& graph);

// The look, effects, motion and sound of a clip and its linked partners, to paste onto others.
struct TimelineClipAttributesClipboard {
    struct Visual {
        Adjustments adjustments;
        std::optional<VideoColorGraph> graph;
        std::optional<CowList<EditorEffect>> effects;
        double x = 0, y = 0, scale = 1, opacity = 1;
        double duration = 0, fadeIn = 0, fadeOut = 0;
        std::vector<MotionKeyframe> keyframes;
        std::optional<ClipQuickMotion> quickMotion;
        bool rawSource = false;
        friend bool operator==(const Visual&, const Visual&) = default;
    };
    struct Audio {
        double volume = 1;
        double duration = 0, fadeIn = 0, fadeOut = 0;
        std::optional<ClipAudioSettings> effects;
        std::optional<ClipAudioAutomation> automation;
        friend bool operator==(const Audio&, const Audio&) = default;
    };

    std::string sourceName;
    std::optional<Visual> visual;
    std::optional<Audio> audio;
    friend bool operator==(const TimelineClipAttributesClipboard&, const TimelineClipAttributesClipboard&) = default;

    // None when no clip has the identifier.
    static std::optional<TimelineClipAttributesClipboard> capture(const Uuid& clipID, const StudioProject& project);
    std::set<TimelineAttributeGroup> availableGroups() const;
    // The target with the requested groups it supports pasted, timed data fitted to its length.
    // Throws StudioError.
    TimelineClip applying(const TimelineClip& target, const std::set<TimelineAttributeGroup>& groups,
                          const StudioProject& project) const;
};

inline constexpr const char* kMaskedNodePasteMessage =
    "마스크가 있는 노드 색상은 붙여넣을 수 없습니다. 효과·변형·오디오는 각각 붙여넣을 수 있습니다.";
inline constexpr const char* kRawDevelopmentPasteMessage = "RAW 현상 노드는 같은 RAW 클립에 붙여넣으세요.";
inline constexpr const char* kNothingToPasteMessage = "이 클립에 붙여넣을 수 있는 속성이 없습니다.";

}  // namespace kavri
