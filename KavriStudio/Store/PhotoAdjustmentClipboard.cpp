/*
 * Pastes chosen groups of copied adjustments onto photo layers and holds the choices of the sheet
 * that picks them. merged() works out the values of one layer. applied() checks the ids, merges
 * and checks every layer's values, and only then writes them into a copy of the project, so a
 * refusal halfway leaves no partial paste. The selection keeps the frozen request beside the
 * chosen groups and layers, and isValid() tests both against the store.
 */
#include "Store/PhotoAdjustmentClipboard.hpp"

#include <unordered_set>

#include "ImageEngine/LutCube.hpp"
#include "Model/VideoColorGraph.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

std::string_view label(PhotoAdjustmentGroup group) {
    switch (group) {
        case PhotoAdjustmentGroup::tone: return "노출 · 톤";
        case PhotoAdjustmentGroup::whiteBalance: return "화이트밸런스";
        case PhotoAdjustmentGroup::color: return "색상 · 곡선";
        case PhotoAdjustmentGroup::detail: return "선명도 · 노이즈";
        case PhotoAdjustmentGroup::portrait: return "인물";
        case PhotoAdjustmentGroup::look: return "필름 · LUT · 비네트";
    }
    // Reached only with a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new group lacks its text.
    return {};
}

PhotoAdjustmentGroups allPhotoAdjustmentGroups() {
    PhotoAdjustmentGroups all;
    for (const auto& entry : kPhotoAdjustmentGroupRawValues) all.insert(entry.first);
    return all;
}

Adjustments PhotoAdjustmentClipboard::merged(const Adjustments& target, const PhotoAdjustmentGroups& groups) const {
    // The full set skips the field-by-field copy, so an absent localDetail in the clipboard stays
    // absent; the path below would turn it into zeros.
    if (groups == allPhotoAdjustmentGroups()) return adjustments;
    const Adjustments& from = adjustments;
    Adjustments result = target;
    const auto chosen = [&](PhotoAdjustmentGroup g) { return groups.count(g) > 0; };
    if (chosen(PhotoAdjustmentGroup::tone)) {
        result.exposure = from.exposure;
        result.contrast = from.contrast;
        result.highlights = from.highlights;
        result.shadows = from.shadows;
    }
    if (chosen(PhotoAdjustmentGroup::whiteBalance)) {
        result.temperature = from.temperature;
        result.tint = from.tint;
    }
    if (chosen(PhotoAdjustmentGroup::color)) {
        result.saturation = from.saturation;
        result.advancedColor = from.advancedColor;
        result.ownColor = from.ownColor;
    }
    if (chosen(PhotoAdjustmentGroup::detail)) {
        result.sharpness = from.sharpness;
        result.noiseReduction = from.noiseReduction;
        result.noiseReductionSettings = from.noiseReductionSettings;
    }
    if (chosen(PhotoAdjustmentGroup::portrait)) {
        result.skinSmoothing = from.skinSmoothing;
        result.portraitSettings = from.portraitSettings;
        result.eyeEnhancement = from.eyeEnhancement;
        result.jawSlimming = from.jawSlimming;
    }
    if (chosen(PhotoAdjustmentGroup::look)) {
        result.look = from.look;
        result.lutPath = from.lutPath;
        result.bloom = from.bloom;
        result.vignette = from.vignette;
    }
    // localDetail is split between two groups: a missing side reads as 0 on either end.
    if (chosen(PhotoAdjustmentGroup::color) || chosen(PhotoAdjustmentGroup::detail)) {
        // Say the target has vibrance 1, texture 2, clarity 3 and the clipboard 5, 6, 7. Colour
        // alone gives 5, 2, 3; detail alone gives 1, 6, 7. A clipboard without localDetail counts
        // as zeros, so colour alone then gives 0, 2, 3.
        LocalDetailSettings detail = target.localDetail.value_or(LocalDetailSettings{0, 0, 0});
        const LocalDetailSettings source = from.localDetail.value_or(LocalDetailSettings{0, 0, 0});
        if (chosen(PhotoAdjustmentGroup::color)) detail.vibrance = source.vibrance;
        if (chosen(PhotoAdjustmentGroup::detail)) {
            detail.texture = source.texture;
            detail.clarity = source.clarity;
        }
        result.localDetail = detail;
    }
    return result;
}

namespace {

// Refuses a merged value the renderer would refuse: the colour recipe, the value as the
// correction of a colour graph, and the LUT file read afresh (no cached table stands in for it).
void checkMergedAdjustments(const Adjustments& merged) {
    if (merged.ownColor) merged.ownColor->validate();
    // The validated graph is discarded; the call is made for the exception it throws on a refused
    // value.
    VideoColorGraph::startingFromClipCorrection(merged, false).validated();
    if (merged.lutPath) readCubeFile(*merged.lutPath);
}

}  // namespace

StudioProject PhotoAdjustmentClipboard::applied(const StudioProject& project, const std::set<Uuid>& layerIDs,
                                                const PhotoAdjustmentGroups& groups) const {
    if (usesTimeline(project.workspace) || groups.empty() || layerIDs.empty())
        throw StudioError(kPhotoAdjustmentNothingChosenMessage);
    // Each index is kept for writing to the copy later, while the pointer reads the untouched
    // original.
    std::vector<std::pair<std::size_t, const ImageLayer*>> collected;
    for (std::size_t i = 0; i < project.layers.size(); ++i)
        if (layerIDs.count(project.layers[i].id)) collected.emplace_back(i, &project.layers[i]);
    std::unordered_set<Uuid> photos;
    for (const ImageLayer* layer : project.photoAdjustmentTargets()) photos.insert(layer->id);
    // The count refuses ids that match no layer: three ids with two layers found fail here. The
    // loop after it refuses ids of layers that exist but are not adjustment targets.
    bool allPhotos = collected.size() == layerIDs.size();
    for (const Uuid& id : layerIDs) allPhotos = allPhotos && photos.count(id) > 0;
    if (!allPhotos) throw StudioError(kPhotoAdjustmentTargetsMessage);

    std::vector<Adjustments> values;
    values.reserve(collected.size());
    for (const auto& [index, layer] : collected) {
        values.push_back(merged(layer->adjustments, groups));
        checkMergedAdjustments(values.back());
    }
    StudioProject result = project;
    // values[i] belongs to collected[i], as both were filled in the same order. Layers whose
    // merged values equal their own are skipped, so mutableAt() is called only for real changes.
    for (std::size_t i = 0; i < collected.size(); ++i)
        if (!(values[i] == collected[i].second->adjustments))
            result.layers.mutableAt(collected[i].first).adjustments = std::move(values[i]);
    return result;
}

bool PhotoAdjustmentPasteRequest::isCurrent(const StudioStore& store) const {
    const StudioProject& project = *store.project;
    return projectID == project.id && sessionID == store.session && revision == store.documentMutationRevision &&
           workspace == project.workspace && !usesTimeline(workspace);
}

// layerIDs must read this->request, because the parameter of the same name has already been moved
// from. That works because request is declared before layerIDs and so is initialised first.
PhotoAdjustmentPasteSelection::PhotoAdjustmentPasteSelection(PhotoAdjustmentPasteRequest request)
    : request(std::move(request)), groups(allPhotoAdjustmentGroups()), layerIDs(this->request.initialTargetIDs) {}

bool PhotoAdjustmentPasteSelection::isValid(const StudioStore& store) const {
    if (groups->empty() || layerIDs->empty() || *store.isBusy) return false;
    // setLayer() accepts any id, so membership among the frozen targets is checked here.
    std::unordered_set<Uuid> targets;
    for (const PhotoAdjustmentPasteTarget& target : request.targets) targets.insert(target.id);
    for (const Uuid& id : *layerIDs)
        if (!targets.count(id)) return false;
    return request.isCurrent(store);
}

void PhotoAdjustmentPasteSelection::toggleAllPhotos() {
    // Compares counts, not ids: with three targets, three chosen clears the choice, while none,
    // one or two chosen selects all three.
    if (layerIDs->size() == request.targets.size()) {
        layerIDs = std::set<Uuid>();
        return;
    }
    std::set<Uuid> all;
    for (const PhotoAdjustmentPasteTarget& target : request.targets) all.insert(target.id);
    layerIDs = std::move(all);
}

void PhotoAdjustmentPasteSelection::setGroup(PhotoAdjustmentGroup group, bool chosen) {
    PhotoAdjustmentGroups next = *groups;
    if (chosen) next.insert(group);
    else next.erase(group);
    // Edits a copy and assigns it only when it differs, so choosing a group twice leaves the
    // published set unassigned.
    if (next != *groups) groups = std::move(next);
}

void PhotoAdjustmentPasteSelection::setLayer(const Uuid& layerID, bool chosen) {
    std::set<Uuid> next = *layerIDs;
    if (chosen) next.insert(layerID);
    else next.erase(layerID);
    if (next != *layerIDs) layerIDs = std::move(next);
}

}  // namespace kavri
