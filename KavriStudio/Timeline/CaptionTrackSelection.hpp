#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

// What a whole-track caption action does to the captions of one video track.
enum class CaptionTrackAction { move, remove };
KAVRI_ENUM(CaptionTrackAction, {CaptionTrackAction::move, "move"}, {CaptionTrackAction::remove, "delete"})

inline constexpr std::int64_t kCaptionTrackCount = 16;

// A caption of a video track: a caption clip that is not a title, on that track, in the video
// role (or without a role and without an audio asset).
bool isTrackCaption(const StudioProject& project, const TimelineClip& clip);
// The captions of track `track`, ordered by the upper-case text of their identifiers.
std::vector<TimelineClip> trackCaptionClips(const StudioProject& project, std::int64_t track);

// What a track held when the user picked it, so that an action on it can be refused once the
// track's captions changed.
struct CaptionTrackSelection {
    Uuid projectID;
    std::int64_t track = 0;
    std::vector<TimelineClip> clips;

    friend bool operator==(const CaptionTrackSelection&, const CaptionTrackSelection&) = default;

    // Throws StudioError outside the video workspaces, for a track outside 0…15 and for a track
    // without captions.
    CaptionTrackSelection(const StudioProject& project, std::int64_t track);
    // Same project, still a video workspace, and the track holds the same captions.
    bool isCurrent(const StudioProject& project) const;
};

inline constexpr const char* kCaptionTrackChooseMessage = "자막 트랙을 선택하세요.";
inline constexpr const char* kCaptionTrackEmptyMessage = "선택한 트랙에 자막이 없습니다.";

}  // namespace kavri
