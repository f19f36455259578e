#pragma once

#include <optional>
#include <string>

#include "Captions/CaptionInspectorTarget.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

// The style stored for the target (a clip's caption, a layer's text recipe), or none.
std::optional<CaptionStyle> captionStyleFor(const StudioProject& project, const CaptionInspectorTarget& target);
// True when the text-layer limits apply: photo text layers and title clips.
bool isTextTarget(const StudioProject& project, const CaptionInspectorTarget& target);
// Clips belong to the video and motion workspaces, text layers to the image and raw ones.
bool targetMatchesWorkspace(const StudioProject& project, const CaptionInspectorTarget& target);
// The media asset that shows the target's clip or layer.
std::optional<Uuid> captionAssetID(const StudioProject& project, const CaptionInspectorTarget& target);
// Gives the target's clip or layer the style and the name; nothing when it is gone.
void applyCaptionStyle(StudioProject& project, const CaptionStyle& style, const std::string& name,
                       const CaptionInspectorTarget& target);

// The track a caption over start…end goes to in the project: the replaced clip's track when it
// is free, else the lowest free video track above every picture clip that is not a caption and
// not below `lowest`.
std::optional<std::int64_t> freeCaptionTrack(const StudioProject& project, double start, double end,
                                             std::optional<std::int64_t> replacedTrack,
                                             std::optional<std::int64_t> lowest = std::nullopt);

}  // namespace kavri
