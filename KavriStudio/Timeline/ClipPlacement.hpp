#pragma once

#include <optional>
#include <unordered_set>
#include <vector>

#include "Media/SourceMediaRange.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

// The clip or clips that placing one asset at `start` (timeline seconds) produces: a picture
// clip on `videoTrack` and/or a sound clip on `audioTrack`, with default settings; a video with
// sound gives both, linked. In the audio workspace only sound is placed. The clips are checked
// against the clips already there (edges within 1 µs touch, not overlap) and returned for the
// caller to insert; the project is not changed. Throws StudioError on refusal.
std::vector<TimelineClip> validatePlacement(const StudioProject& project, const MediaAsset& asset, int videoTrack,
                                            int audioTrack, const std::optional<SourceMediaRange>& sourceRange,
                                            double start);

// Length of a photo placed without a range (seconds).
inline constexpr double kStillClipDuration = 5;
// Clip edges closer than this (seconds) touch rather than overlap.
inline constexpr double kClipEdgeTolerance = 0.000001;

}  // namespace kavri
