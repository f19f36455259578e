#include "Store/StudioStoreCommandContext.hpp"

#include <algorithm>

namespace kavri {

StudioCommandContext commandContext(const StudioStore& store) {
    const StudioProject& project = *store.project;
    const TimelineClip* clip = store.selectedTimelineClip();
    StudioCommandContext c;
    c.workspace = project.workspace;
    c.hasSelectedLayer = store.selectedImageLayer() != nullptr;
    c.selectedClipIsVideo = clip && project.mediaRole(*clip) == TimelineMediaRole::video;
    c.hasClips = !project.clips.empty();
    c.hasVideoClip = std::any_of(project.clips.begin(), project.clips.end(),
                                 [&](const TimelineClip& each) { return project.mediaRole(each) == TimelineMediaRole::video; });
    c.hasSaveURL = store.saveURL->has_value();
    c.isBusy = *store.isBusy;
    c.showingHome = *store.showingHome;
    return c;
}

}  // namespace kavri
