#pragma once

#include <optional>
#include <vector>

#include "Media/SourceMediaRange.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

// Where dropped media lands: the first new clip's start (timeline seconds) on a lane, given by its
// track number (0…15 within its role) and role; `audioTrack` asks for the sound's track (absent:
// the same number as `track`).
struct TimelineMediaPlacement {
    double start = 0;
    int track = 0;
    std::optional<TimelineMediaRole> role;
    std::optional<int> audioTrack;
    friend bool operator==(const TimelineMediaPlacement&, const TimelineMediaPlacement&) = default;
};

// The clips one asset makes at the placement, checked against the project but not added to it.
// Pictures are refused on a sound lane (outside the audio workspace); a video's sound goes to the
// wanted sound track when it is free over the new clip's time, else to the lowest free one.
// Throws StudioError.
std::vector<TimelineClip> timelineClips(const MediaAsset& asset, const StudioProject& project,
                                        const TimelineMediaPlacement& placement,
                                        const std::optional<SourceMediaRange>& sourceRange);

struct PlacedMedia {
    StudioProject project;            // the project with the assets and their clips
    std::vector<TimelineClip> clips;  // the new clips, in placing order
};

// Places the assets one after another from the placement's start (snapped to the nearest frame),
// each starting on the first frame boundary at or after the previous one's end:
//   | A    |B      |C  |
// An asset whose file (links resolved) the library already holds refreshes that record in place,
// keeping its identity, name, folder, original path, culling and (when the new one has none)
// bookmark. The result is validated; throws StudioError and leaves `project` alone.
PlacedMedia placeMediaAssets(const StudioProject& project, const std::vector<MediaAsset>& assets,
                             const TimelineMediaPlacement& placement,
                             const std::optional<SourceMediaRange>& sourceRange);

inline constexpr const char* kPlacementTargetMessage = "올바른 타임라인 위치와 트랙을 선택하세요.";
inline constexpr const char* kRelinkKindMessage = "기존 미디어와 파일 형식이 달라 원본을 다시 연결해야 합니다.";
inline constexpr const char* kPictureOnSoundLaneMessage =
    "영상이나 사진은 영상 트랙에 놓아 주세요. 영상의 오디오는 함께 배치됩니다.";

}  // namespace kavri
