/*
 * Connects controls to the values of one layer mask through a Target, which records the project,
 * layer and mask selected when the control was set up. Reads and writes through the store first
 * compare that target with the current selection, so a control left over from an earlier selection
 * changes nothing. An AdjustmentKey pairs the reader and writer of one adjustment, and
 * adjustmentBinding joins key, target and store into a get and set pair.
 */
#include "Store/MaskControlBindings.hpp"

#include <cmath>

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::MaskControlBindings {

namespace {

std::optional<Uuid> selectedMaskID(const StudioStore& store) {
    const std::optional<LayerMask> m = store.selectedLayerMask();
    return m ? std::optional<Uuid>(m->id) : std::nullopt;
}

}  // namespace

AdjustmentKey AdjustmentKey::field(double MaskAdjustments::*member) {
    return {[member](const MaskAdjustments& a) { return a.*member; }, [member](MaskAdjustments& a, double v) { a.*member = v; }};
}

AdjustmentKey AdjustmentKey::localTexture() {
    // Reading does not create the optional detail settings; while they are absent the value is 0.
    return {[](const MaskAdjustments& a) { return a.localDetail ? a.localDetail->texture : 0.0; },
            [](MaskAdjustments& a, double v) {
                // The first write creates the settings with their defaults, so the other detail
                // values start from those.
                if (!a.localDetail) a.localDetail = LocalDetailSettings{};
                a.localDetail->texture = v;
            }};
}

AdjustmentKey AdjustmentKey::localClarity() {
    return {[](const MaskAdjustments& a) { return a.localDetail ? a.localDetail->clarity : 0.0; },
            [](MaskAdjustments& a, double v) {
                if (!a.localDetail) a.localDetail = LocalDetailSettings{};
                a.localDetail->clarity = v;
            }};
}

Target currentTarget(const StudioStore& store) { return Target{store.project->id, *store.selectedLayer, selectedMaskID(store)}; }

std::optional<LayerMask> mask(const Target& target, const StudioStore& store) {
    if (store.project->id != target.projectID) return std::nullopt;
    if (*store.selectedLayer != target.layerID) return std::nullopt;
    // Two absent ids compare equal, so an empty target needs the second test.
    if (selectedMaskID(store) != target.maskID || !target.maskID) return std::nullopt;
    const ImageLayer* layer = store.selectedImageLayer();
    if (!layer || !layer->masks) return std::nullopt;
    // Returns a copy; changes go through modify on a project instead.
    for (const LayerMask& m : *layer->masks)
        if (m.id == *target.maskID) return m;
    return std::nullopt;
}

// Finds the mask by id alone, without looking at the selection or the target's project id. An id
// that is not found leaves the project as it was.
void modify(StudioProject& project, const Target& target, const std::function<void(LayerMask&)>& change) {
    if (!target.layerID || !target.maskID) return;
    const auto layer = indexOfID(project.layers, *target.layerID);
    if (!layer) return;
    ImageLayer& l = project.layers.mutableAt(*layer);
    if (!l.masks) return;
    const auto index = indexOfID(*l.masks, *target.maskID);
    if (index) change(l.masks->mutableAt(*index));
}

void update(const Target& target, StudioStore& store, const std::function<void(LayerMask&)>& change) {
    // A target that no longer matches starts no project edit at all.
    if (!mask(target, store)) return;
    // The store's project update: equal results are dropped, the schema version raised, the date
    // stamped, and one undo step recorded unless an editing gesture is open.
    store.applyProjectEdit([&](StudioProject& p) { modify(p, target, change); });
}

double adjustmentValue(const Target& target, const StudioStore& store, const AdjustmentKey& key) {
    const std::optional<LayerMask> m = mask(target, store);
    // With no matching mask the control shows the value of default adjustments.
    return key.get(m ? m->adjustments : MaskAdjustments{});
}

void modifyAdjustment(StudioProject& project, const Target& target, const AdjustmentKey& key, double value) {
    modify(project, target, [&](LayerMask& m) { key.set(m.adjustments, value); });
}

void writeAdjustment(const Target& target, StudioStore& store, const AdjustmentKey& key, double value) {
    if (!mask(target, store)) return;
    store.applyProjectEdit([&](StudioProject& p) { modifyAdjustment(p, target, key, value); });
}

void setAdjustmentValue(double value, const Target& target, StudioStore& store, const AdjustmentKey& key,
                        const std::function<void()>& willChange) {
    if (!std::isfinite(value)) return;
    const std::optional<LayerMask> m = mask(target, store);
    // An unchanged value stops here, so willChange is not called for a write that would alter
    // nothing.
    if (!m || key.get(m->adjustments) == value) return;
    // Runs before the write, while the store still holds the old value.
    if (willChange) willChange();
    writeAdjustment(target, store, key, value);
}

AdjustmentBinding adjustmentBinding(const AdjustmentKey& key, StudioStore& store, std::function<void()> willChange) {
    // The target is fixed now and not looked up again at each call. After the selection moves on,
    // the getter returns defaults and the setter does nothing.
    const Target target = currentTarget(store);
    // Both functions keep a plain pointer, so the store must outlive the binding.
    StudioStore* s = &store;
    return {[s, target, key] { return adjustmentValue(target, *s, key); },
            [s, target, key, willChange = std::move(willChange)](double v) { setAdjustmentValue(v, target, *s, key, willChange); }};
}

}  // namespace kavri::MaskControlBindings
