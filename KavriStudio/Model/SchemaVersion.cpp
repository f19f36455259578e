/*
 * Derives the document version from the content, testing the features from the highest version
 * down so that the first hit settles the answer.
 */
#include "Model/SchemaVersion.hpp"

#include <algorithm>

namespace kavri {

std::int64_t requiredSchemaVersion(const StudioProject& project) {
    for (const ImageLayer& layer : project.layers)
        if (layer.adjustments.ownColor) return 4;
    // One pass over the clips, which are many: a colour recipe anywhere still wins.
    bool voiceEnhancement = false;
    for (const TimelineClip& clip : project.clips) {
        if (clip.adjustments.ownColor) return 4;
        voiceEnhancement = voiceEnhancement || (clip.audioEffects && clip.audioEffects->voiceEnhancement);
    }
    if (voiceEnhancement) return 3;
    if (project.carousel) return 2;
    for (const MediaAsset& asset : project.assets)
        if (asset.culling) return 2;
    return 1;
}

void raiseSchemaVersion(StudioProject& project) {
    // A stored 2 with content needing 3 becomes 3; a stored 4 with content needing 1 stays 4.
    project.schemaVersion = std::max(project.schemaVersion, requiredSchemaVersion(project));
}

}  // namespace kavri
