/*
 * Connects editor commands to the store: it condenses the store's state into plain values, decides
 * from them whether a command may run and then calls the matching store methods. performCommand
 * builds a new context on each call, so an answer obtained earlier, such as for a menu, is never
 * relied on.
 */
#include "Store/StudioStoreCommandContext.hpp"

#include <algorithm>

namespace kavri {

StudioCommandContext commandContext(const StudioStore& store) {
    const StudioProject& project = *store.project;
    const TimelineClip* clip = store.selectedTimelineClip();
    StudioCommandContext c;
    c.workspace = project.workspace;
    c.hasSelectedLayer = store.selectedImageLayer() != nullptr;
    // The role is asked of the project rather than read from the clip's own field, here and in the
    // search below. Without a selected clip the test stops before the pointer is used.
    c.selectedClipIsVideo = clip && project.mediaRole(*clip) == TimelineMediaRole::video;
    c.hasClips = !project.clips.empty();
    c.hasVideoClip = std::any_of(project.clips.begin(), project.clips.end(),
                                 [&](const TimelineClip& each) { return project.mediaRole(each) == TimelineMediaRole::video; });
    c.hasSaveURL = store.saveURL->has_value();
    c.isBusy = *store.isBusy;
    c.showingHome = *store.showingHome;
    return c;
}

std::optional<std::string> commandUnsupportedReason(const StudioStore& store, StudioCommand command) {
    switch (command) {
        case StudioCommand::multicam:
            // Multicam is the one command whose support depends on a service; the others have no
            // reason to be refused here.
            if (!store.services().timeline->offersMulticamWindow()) return "멀티캠 편집 창은 아직 제공되지 않습니다";
            break;
        default: break;
    }
    return std::nullopt;
}

void performCommand(StudioStore& store, StudioCommand command) {
    // Both checks come before text editing is ended, so a refused command leaves a field that is
    // being typed in alone.
    if (!isCommandAvailable(command, commandContext(store)) || commandUnsupportedReason(store, command)) return;
    store.services().interface->endTextEditing();
    const bool timeline = usesTimeline(store.project->workspace);
    // There is no default case, so a compiler that checks enum coverage can point out a new
    // command that has no action yet.
    switch (command) {
        case StudioCommand::color: store.openInspectorTab("색상"); break;
        case StudioCommand::mask:
            // On the timeline the video mask selection is normalised and no tab is opened from
            // here; elsewhere the mask tab is opened first and the layer's mask selection follows.
            if (timeline) {
                store.normalizeVideoMaskSelection();
            } else {
                store.openInspectorTab("마스크");
                store.normalizeMaskSelection();
            }
            break;
        case StudioCommand::crop: store.openInspectorTab("자르기"); break;
        case StudioCommand::liquify: store.openInspectorTab("유동화"); break;
        case StudioCommand::retouch: store.openInspectorTab("정밀"); break;
        case StudioCommand::effects: store.openEffects("효과"); break;
        case StudioCommand::presets: store.openInspectorTab("프리셋"); break;
        case StudioCommand::nodes:
            // The graph is started before the panel that shows it is opened.
            store.startVideoColorGraph();
            store.showCreativePanel(CreativePanelKind::adjustments);
            break;
        case StudioCommand::layers: store.showCreativePanel(CreativePanelKind::layers); break;
        case StudioCommand::histogram: store.showCreativePanel(CreativePanelKind::histogram); break;
        case StudioCommand::scopes: store.scopesVisible = true; break;
        case StudioCommand::exportProject: store.presentExportSettings(); break;
        case StudioCommand::colorSettings: store.showingColorSettings = true; break;
        case StudioCommand::importMedia: store.chooseAndImportMedia(std::nullopt); break;
        case StudioCommand::revealProject: store.revealProjectInFinder(); break;
        case StudioCommand::multicam: store.openMulticamWindow(); break;
    }
}

}  // namespace kavri
