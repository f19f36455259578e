// The applied-edits list's store operations and the layer style edits of the style editor.

#include "Store/PhotoLayerEdits.hpp"

#include <algorithm>
#include <cmath>

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/InspectorGroup.hpp"

namespace kavri {

using Kind = AppliedLayerEditTarget::Kind;

// The change is made to a copy of the layer inside a copy of the project, so the store's project
// keeps its old content until applyDocumentEdit receives the finished result.
void updateAppliedLayerEdit(StudioStore& store, const AppliedLayerEditTarget& target, const Uuid& layerID, bool toggle) {
    if (*store.isBusy || usesTimeline(store.project->workspace)) return;
    // Tested before the modes are ended, so that a layer not in the project leaves an open gesture
    // and the mask tools as they are.
    if (!findByID(store.project->layers, std::optional<Uuid>(layerID))) return;
    store.endEditing();
    store.stopColorSampling();
    store.endMaskGesture();
    store.maskEditingEnabled = false;
    store.showMaskOverlay = false;
    store.refreshPreview();

    // Looked up after the calls above, because an index taken before the gesture was ended could
    // be out of date.
    const std::optional<std::size_t> index = indexOfID(store.project->layers, layerID);
    if (!index) return;
    ImageLayer changed = store.project->layers[*index];
    if (toggle) AppliedLayerEdits::toggle(target, changed);
    else AppliedLayerEdits::remove(target, changed);
    // An equal copy stops here and reaches neither applyDocumentEdit nor the selection handling
    // below.
    if (changed == store.project->layers[*index]) return;
    StudioProject edited = *store.project;
    edited.layers.mutableAt(*index) = std::move(changed);
    store.applyDocumentEdit(std::move(edited));

    // Hiding a mask keeps it selected. The id is compared only for the mask kind, so another kind
    // of edit with the same id cannot clear the mask selection.
    if (!toggle && target.kind == Kind::mask && *store.selectedMask == std::optional<Uuid>(target.id)) {
        store.selectedMask = std::nullopt;
        store.selectedMaskComponent = std::nullopt;
        store.showMaskOverlay = false;
        store.refreshPreview();
    }
}

void openAppliedLayerEdit(StudioStore& store, const AppliedLayerEdit& edit, const Uuid& layerID) {
    if (*store.isBusy) return;
    const Workspace workspace = store.project->workspace;
    std::vector<std::string> tabs = inspectorGroupTabs(InspectorGroup::adjustments, workspace);
    // The returned list lives until the loop ends and nobody else reads it, so its strings can be
    // moved out.
    for (std::string& tab : inspectorGroupTabs(InspectorGroup::editing, workspace)) tabs.push_back(std::move(tab));
    // The switch has to precede showInspectorTab, or the tab would be requested in a workspace
    // whose lists lack it.
    if (std::find(tabs.begin(), tabs.end(), edit.tab) == tabs.end()) store.switchWorkspace(Workspace::image);
    store.selectImageLayer(layerID);
    store.showInspectorTab(edit.tab);
    if (edit.id.kind == Kind::perceptual) store.inspectorColorPage = InspectorColorPage::perceptual;
    if (edit.id.kind == Kind::mask) {
        store.selectedMask = edit.id.id;
        store.selectedMaskComponent = std::nullopt;
    }
    if (edit.id.kind == Kind::retouch) {
        // The brush mode is held as text in the edit's name; a name that matches no mode leaves
        // the current retouch mode alone.
        if (std::optional<RetouchBrushMode> mode = fromString<RetouchBrushMode>(edit.id.name)) store.selectRetouchMode(*mode);
    }
}

ImageLayerStyles currentLayerStyles(const StudioStore& store, const Uuid& layerID) {
    const ImageLayer* layer = findByID(store.project->layers, std::optional<Uuid>(layerID));
    return layer && layer->layerStyles ? *layer->layerStyles : ImageLayerStyles{};
}

namespace {
void storeLayerStyles(StudioStore& store, const Uuid& layerID, const std::optional<ImageLayerStyles>& styles) {
    StudioProject edited = *store.project;
    // With the layer gone, the copy stays equal to the project and the call below has nothing to
    // record.
    if (const std::optional<std::size_t> index = indexOfID(edited.layers, layerID))
        edited.layers.mutableAt(*index).layerStyles = styles;
    store.applyDocumentEdit(std::move(edited));  // records nothing when the project stays equal
}
}  // namespace

void updateLayerStyles(StudioStore& store, const Uuid& layerID, const Uuid& session,
                       const std::function<void(ImageLayerStyles&)>& mutation) {
    if (store.session != session || *store.isBusy || usesTimeline(store.project->workspace)) return;
    ImageLayerStyles styles = currentLayerStyles(store, layerID);
    // The mutation works on a local record, so a result that fails the check below is dropped
    // whole.
    mutation(styles);
    if (!styles.isValid()) return;
    storeLayerStyles(store, layerID, styles);
}

void resetLayerStyles(StudioStore& store, const Uuid& layerID, const Uuid& session) {
    if (store.session != session || *store.isBusy || usesTimeline(store.project->workspace)) return;
    // Ended first, so that the removal is not recorded together with the open gesture.
    store.endEditing();
    storeLayerStyles(store, layerID, std::nullopt);
}

namespace LayerGradientStops {

std::vector<LayerGradientStop> sorted(const std::vector<LayerGradientStop>& stops) {
    std::vector<LayerGradientStop> out = stops;
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
    return out;
}

void add(LayerGradientOverlayStyle& gradient) {
    const std::vector<LayerGradientStop> t = sorted(gradient.stops);
    if (t.size() < 2) return;
    // Compares neighbouring gaps in location order. Stops at 0, 0.2 and 1 have gaps of 0.2 and
    // 0.8, so widest becomes 1 and the new stop lands at 0.6.
    std::size_t widest = 0;
    for (std::size_t i = 1; i + 1 < t.size(); ++i)
        if (t[i + 1].location - t[i].location > t[widest + 1].location - t[widest].location) widest = i;
    const LayerGradientStop& a = t[widest];
    const LayerGradientStop& b = t[widest + 1];
    // The neighbours are references into the sorted copy, so growing the stored list cannot
    // invalidate them. The stored list itself is not reordered.
    gradient.stops.push_back({Uuid::random(), (a.location + b.location) * 0.5,
                              RGBColor{(a.color.red + b.color.red) * 0.5, (a.color.green + b.color.green) * 0.5,
                                       (a.color.blue + b.color.blue) * 0.5}});
}

// Keeps no minimum number of stops; when run through updateLayerStyles, the validity check there
// decides whether the result is stored.
void remove(LayerGradientOverlayStyle& gradient, const Uuid& id) {
    std::erase_if(gradient.stops, [&](const LayerGradientStop& s) { return s.id == id; });
}

void setLocation(LayerGradientOverlayStyle& gradient, const Uuid& id, double percent) {
    double v = percent / 100;
    // A NaN fails both range comparisons, so it needs its own test. As for the rest, 150 percent
    // becomes 1 and -5 percent becomes 0.
    if (std::isnan(v) || v < 0) v = 0;
    if (v > 1) v = 1;
    for (LayerGradientStop& stop : gradient.stops)
        if (stop.id == id) {
            stop.location = v;
            return;
        }
}

// Changes the first stop with the id; an unknown id leaves the gradient as it was.
void setColor(LayerGradientOverlayStyle& gradient, const Uuid& id, const RGBColor& color) {
    for (LayerGradientStop& stop : gradient.stops)
        if (stop.id == id) {
            stop.color = color;
            return;
        }
}

}  // namespace LayerGradientStops

}  // namespace kavri
