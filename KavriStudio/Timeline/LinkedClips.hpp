#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Model/ClipAudioProcessing.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

// The clips of the link group of `clipID` in project order: just that clip when it has no link,
// empty when no clip has that identifier.
std::vector<TimelineClip> linkedGroup(const StudioProject& project, const Uuid& clipID);

// Throws unless `clips` can replace the project's clips: the project check, no two clips of one
// track overlapping, and no video or audio clip running past the end of its source (1/600 s slack).
void validateLinkedSourceRanges(const StudioProject& project, const CowList<TimelineClip>& clips);
// The same verdict for many clip lists made from one project already known to validate (the
// steps of a drag): the record checks run only on the clips that a list does not share with the
// project, which is what an edit step can afford. The project's clips are indexed once, and clips
// that differ from a project clip only in their start time skip the record checks that do not
// look at time.
class EditedClipsCheck {
public:
    explicit EditedClipsCheck(const StudioProject& validProject);
    // `validProject` is the one given at construction, kept alive by the caller. `timeShifted`
    // lists positions in `clips` of clips equal to a project clip but for `start`.
    void operator()(const StudioProject& validProject, const CowList<TimelineClip>& clips,
                    const std::vector<std::size_t>& timeShifted = {}) const;

private:
    std::unordered_set<const TimelineClip*> unchanged_;
};

// Clips in `movedIDs` whose link group also has members outside the set take the mapped link
// identifier, so a group divided by an edit becomes two groups. Unchanged clips stay shared.
CowList<TimelineClip> renewDividedLinks(const CowList<TimelineClip>& clips, const std::unordered_set<Uuid>& movedIDs,
                                        const std::unordered_map<Uuid, Uuid>& newLinkIDs);

// For a clip without a source timeline whose start moved later by `seconds`: advances the
// animation time origin (sourceIn + maskTimeOffset), moving the timed content instead when the
// origin would fall before 0.
void advanceAnimationOrigin(TimelineClip& clip, double seconds);

// Every shape keyframe and tracking sample of every component moved later by `seconds`.
LayerMask shiftedInTime(const LayerMask& mask, double seconds);

// Every zoom-transition clock of the effects moved later by `seconds`.
std::optional<CowList<EditorEffect>> shiftZoomTransitionClocks(const std::optional<CowList<EditorEffect>>& effects,
                                                                   double seconds);

inline constexpr const char* kLinkedSourceRangeMessage = "연결된 클립의 원본 범위를 벗어납니다.";
inline constexpr const char* kTrackOverlapMessage =
    "같은 트랙에서 클립이 겹칩니다. 다른 트랙으로 옮기거나 시작 시간을 조절해 주세요.";

}  // namespace kavri
