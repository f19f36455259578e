/*
 * Edits a project's canvas size, frame rate and colour mode, and finds the size of the picture
 * visible at a given time. The new project is built and validated as a copy, and the store
 * receives it only when every check has passed, so a refused draft leaves the store as it was.
 */
#include "Store/SequenceSettings.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Model/ProjectValidation.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri {

namespace {

// Each side is even and within the bounds of applyingSequenceSettings, so a new preset has to keep
// to that too.
const SequenceResolution kPresets[] = {
    {"4K", 3840, 2160},       {"3K", 3072, 1728},       {"QHD", 2560, 1440},
    {"FHD", 1920, 1080},      {"HD", 1280, 720},        {"숏폼 4K", 2160, 3840},
    {"숏폼 3K", 1728, 3072}, {"숏폼 FHD", 1080, 1920}, {"정사각형", 1080, 1080},
};

bool sideAllowed(std::int64_t side) { return side >= 2 && side <= 16384; }

}  // namespace

std::string SequenceResolution::title() const {
    return name + " · " + std::to_string(width) + " × " + std::to_string(height);
}

std::span<const SequenceResolution> sequenceResolutionPresets() { return kPresets; }

SequenceSettingsDraft SequenceSettingsDraft::of(const StudioProject& project) {
    return {project.canvasWidth, project.canvasHeight, project.frameRate,
            project.colorSettings ? project.colorSettings->videoColorMode : VideoColorMode::rec709};
}

std::optional<SequenceResolution> SequenceSettingsDraft::matchingPreset() const {
    for (const SequenceResolution& preset : kPresets)
        if (preset.width == width && preset.height == height) return preset;
    return std::nullopt;
}

StudioProject applyingSequenceSettings(const StudioProject& project, const SequenceSettingsDraft& draft) {
    if (draft.width % 2 != 0 || !sideAllowed(draft.width) || !sideAllowed(draft.height) || draft.height % 2 != 0 ||
        draft.frameRate < 1 || draft.frameRate > 120)
        throw StudioError(kSequenceBoundsMessage);
    StudioProject p = project;
    const bool resized = draft.width != p.canvasWidth || draft.height != p.canvasHeight;
    // This must run before the canvas is overwritten. With layers on a 1920 × 1080 canvas and a
    // draft of 1080 × 1920, the photo canvas is pinned at 1920 × 1080; one already set is left
    // alone.
    if (resized && !p.imageCanvas && !p.layers.empty()) p.imageCanvas = ImageCanvas{p.canvasWidth, p.canvasHeight};
    p.canvasWidth = draft.width;
    p.canvasHeight = draft.height;
    p.frameRate = draft.frameRate;
    // Rec. 709 on a project without colour settings leaves them absent, matching how
    // SequenceSettingsDraft::of reads such a project. An untouched draft therefore gives an equal
    // project.
    if (p.colorSettings)
        p.colorSettings->videoColorMode = draft.colorMode;
    else if (draft.colorMode != VideoColorMode::rec709)
        p.colorSettings = ProjectColorSettings{draft.colorMode, ImagePreviewProfile::displayP3};
    validate(p);
    if (!p.clips.empty()) videoengine::validate(p);
    return p;
}

void applySequenceSettings(StudioStore& store, const SequenceSettingsDraft& draft, const Uuid& projectID) {
    if (store.project->id != projectID || !usesTimeline(store.project->workspace) || *store.isBusy)
        throw StudioError(kSequenceNotApplicableMessage);
    StudioProject next = applyingSequenceSettings(*store.project, draft);
    // An unchanged result returns before playback is paused, and makes no edit and no status text.
    if (next == *store.project) return;
    store.services().timeline->pause(store);
    store.endEditing();
    store.applyDocumentEdit(std::move(next));
    store.status = std::to_string(draft.width) + " × " + std::to_string(draft.height) + " · " +
                   std::to_string(draft.frameRate) + " fps";
}

std::optional<SequenceResolution> currentVideoResolution(const StudioProject& project, double time) {
    if (!std::isfinite(time) || time < 0) return std::nullopt;
    struct Candidate {
        std::int64_t track;
        std::size_t index;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < project.clips.size(); ++i) {
        const TimelineClip& c = project.clips[i];
        // The span is half-open: a clip at 2 lasting 3 covers 2 up to but not including 5, so at a
        // cut only the following clip counts.
        if (!(c.start <= time && time < c.start + c.duration) || !c.isEnabled.value_or(true) ||
            c.isAdjustmentLayer.value_or(false) || c.caption || project.mediaRole(c) != TimelineMediaRole::video)
            continue;
        if (project.trackStates) {
            bool off = false;
            // The first state for the clip's track decides; a track without one counts as enabled.
            for (const TimelineTrackState& state : *project.trackStates)
                if (state.kind == TimelineMediaRole::video && state.index == c.track) {
                    off = !state.isEnabled;
                    break;
                }
            if (off) continue;
        }
        candidates.push_back({c.track, i});
    }
    // The highest track comes first, and within a track the clip later in the list. The index is
    // unique, so no two candidates tie.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.track != b.track ? a.track > b.track : a.index > b.index;
    });
    for (const Candidate& c : candidates) {
        const MediaAsset* asset = project.asset(project.clips[c.index].assetID);
        // A candidate without a usable size does not end the search; the next one below is tried.
        if (!asset || asset->kind == MediaKind::audio || isRendered(asset->purpose) ||
            !sideAllowed(asset->width) || !sideAllowed(asset->height))
            continue;
        // Clearing the lowest bit rounds an odd side down, 1921 to 1920. The smallest allowed
        // sides, 2 and 3, both give 2, so the result stays in bounds.
        return SequenceResolution{kCurrentVideoName, asset->width & ~std::int64_t{1}, asset->height & ~std::int64_t{1}};
    }
    return std::nullopt;
}

}  // namespace kavri
