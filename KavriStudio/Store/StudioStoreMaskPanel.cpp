/*
 * Turns clicks in the mask context menu and the mask panel into edits of the project, and reads
 * back the values, titles and thumbnail inputs the panel shows. A menu target holds ids instead of
 * pointers, so it is resolved against the current project and selection before use, and the edit
 * then starts from the mask found there. Panel writes look up the selected mask or component again
 * by id and drop input that is invalid or changes nothing. Edits end the running gesture, colour
 * pick or drawing mode where these would clash with them. Automatic selections run with a
 * cancellation source whose identity decides whether a result still counts.
 */
#include "Store/StudioStoreMaskPanel.hpp"

#include "Store/StudioStoreMaskCanvas.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr std::size_t kMaskNameLimit = 120;

// The selection that owns the masks depends on the workspace: a clip on a timeline, a layer
// elsewhere. The result is none when nothing is selected there, and no target is built then.
std::optional<Uuid> menuOwner(const StudioStore& store) {
    return usesTimeline(store.project->workspace) ? *store.selectedClip : *store.selectedLayer;
}

// Returns a copy, so callers can keep reading it after the store has changed. A missing layer and
// a layer without a mask list both give an empty list.
std::vector<LayerMask> ownerMasks(const StudioStore& store) {
    if (usesTimeline(store.project->workspace)) return store.videoMasks().toVector();
    const ImageLayer* layer = store.selectedImageLayer();
    if (!layer || !layer->masks) return {};
    return layer->masks->toVector();
}

// The pointer leads into the caller's mask and lasts only as long as that mask and its component
// list stay unchanged. Null means that the id is not in the mask.
const MaskComponent* componentIn(const LayerMask& mask, const Uuid& id) {
    for (const MaskComponent& c : mask.components)
        if (c.id == id) return &c;
    return nullptr;
}

// The text of a rename: trimmed, at most 120 characters; none when nothing is left.
std::optional<std::string> renamedText(const std::string& text) {
    // Trimming comes before the cut, so blanks at the front do not use up the limit, and a name
    // made of blanks counts as empty.
    const std::string trimmed = trimmedWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    return graphemePrefix(trimmed, kMaskNameLimit);
}

// Flips an optional flag whose missing value stands for `unset`. A component without isEnabled
// counts as shown (unset = true), so the first toggle stores false; one without inverted counts as
// not inverted, so the first toggle stores true.
bool toggledUnset(const std::optional<bool>& value, bool unset) { return !value.value_or(unset); }

}  // namespace

// ---- target ----

void MaskMenuTarget::applyMaskListChange(std::optional<CowList<LayerMask>>& masks, bool removing,
                                         const std::optional<LayerMask>& inserted, const LayerMask& replacement) const {
    // An absent list, or one without the mask, is left as it is: nothing is created, and a copy is
    // not appended at the end instead.
    if (!masks) return;
    const std::optional<std::size_t> index = indexOfID(*masks, maskID);
    if (!index) return;
    if (removing) {
        masks->erase(masks->begin() + static_cast<std::ptrdiff_t>(*index));
    } else if (inserted) {
        // Index + 1 puts the copy directly behind its source: with the source at 0 in a list of
        // two, the copy lands at 1 and the second mask moves to 2. For the last mask the position
        // equals end(), which insert accepts.
        masks->insert(masks->begin() + static_cast<std::ptrdiff_t>(*index + 1), *inserted);
    } else {
        masks->mutableAt(*index) = replacement;
    }
}

// Works on the project passed in and does not touch the store, so the caller can edit a copy and
// hand it over as a whole. Removal takes precedence over insertion, and insertion over
// replacement.
void MaskMenuTarget::applyChange(StudioProject& project, bool removing, const std::optional<LayerMask>& inserted,
                                 const LayerMask& replacement) const {
    if (usesTimeline(workspace)) {
        const std::optional<std::size_t> clipIndex = indexOfID(project.clips, ownerID);
        if (!clipIndex) return;
        TimelineClip& clip = project.clips.mutableAt(*clipIndex);
        // A node target ends inside this branch even when the graph or the node is gone; falling
        // through would change the clip's own mask list instead.
        if (nodeID) {
            if (!clip.colorGraph) return;
            for (VideoColorNode& node : clip.colorGraph->nodes) {
                if (node.id != *nodeID) continue;
                // A node holds one optional mask and no list, so removal clears it and other
                // changes overwrite it. `inserted` has no place here, which is why duplication is
                // refused for nodes before this is called.
                if (removing) node.mask.reset();
                else node.mask = replacement;
                return;
            }
            return;
        }
        applyMaskListChange(clip.masks, removing, inserted, replacement);
        return;
    }
    const std::optional<std::size_t> layerIndex = indexOfID(project.layers, ownerID);
    if (!layerIndex) return;
    applyMaskListChange(project.layers.mutableAt(*layerIndex).masks, removing, inserted, replacement);
}

// Builds the target from the current selection and then passes it through the same check that
// later uses go through, so a menu is not opened for a mask that could not be acted on.
std::optional<MaskMenuTarget> maskMenuTarget(const StudioStore& store, const Uuid& maskID,
                                             const std::optional<Uuid>& componentID) {
    const std::optional<Uuid> owner = menuOwner(store);
    if (!owner) return std::nullopt;
    const bool timeline = usesTimeline(store.project->workspace);
    // The node id is taken over only in timeline workspaces. Elsewhere a leftover node selection
    // would make the target fail the check, since layer targets must have no node.
    MaskMenuTarget target{store.project->id, store.project->workspace, *owner,
                          timeline ? *store.videoMaskNodeID : std::nullopt, maskID, componentID};
    if (!maskForMenuTarget(store, target)) return std::nullopt;
    return target;
}

// Compares each id the target recorded with the store's present state and returns a copy of the
// mask. Changing the selection between opening the menu and choosing an item is enough to make the
// target stale.
std::optional<LayerMask> maskForMenuTarget(const StudioStore& store, const MaskMenuTarget& target) {
    const StudioProject& project = *store.project;
    if (target.projectID != project.id || target.workspace != project.workspace || *store.isBusy) return std::nullopt;
    if (usesTimeline(project.workspace)) {
        // The node ids are compared as optionals: a target on the clip's own masks needs that no
        // node is selected now, and a node target needs the same node.
        if (*store.selectedClip != target.ownerID || *store.videoMaskNodeID != target.nodeID) return std::nullopt;
    } else if (*store.selectedLayer != target.ownerID || target.nodeID) {
        return std::nullopt;
    }
    for (const LayerMask& mask : ownerMasks(store)) {
        if (mask.id != target.maskID) continue;
        // A component target fails as a whole when its component is gone; otherwise an action
        // meant for one component could reach the entire mask.
        if (target.componentID && !componentIn(mask, *target.componentID)) return std::nullopt;
        return mask;
    }
    return std::nullopt;
}

std::optional<std::string> maskMenuCurrentName(const StudioStore& store, const MaskMenuTarget& target) {
    const std::optional<LayerMask> mask = maskForMenuTarget(store, target);
    if (!mask) return std::nullopt;
    // The early resolution has already confirmed the component, so the mask's name is reached for
    // whole-mask targets.
    if (target.componentID)
        if (const MaskComponent* c = componentIn(*mask, *target.componentID)) return c->displayName();
    return mask->name.str();
}

// Prepares the change on a local copy of the mask, checks it, writes it through applyChange into a
// copy of the project, and then moves the selection. The early returns before applyDocumentEdit
// leave the project and the selected ids untouched.
void performMaskMenuAction(StudioStore& store, const MaskMenuAction& action, const MaskMenuTarget& target) {
    using K = MaskMenuAction::Kind;
    // This first check comes before any side effect, so a stale target does not end a gesture or a
    // colour pick that has nothing to do with it.
    if (!maskForMenuTarget(store, target)) return;
    store.endEditing();
    store.stopColorSampling();
    // Resolved again because the two calls above act on the store: the edit must start from the
    // mask as it stands now, and the comparison further down needs that same state.
    const std::optional<LayerMask> reference = maskForMenuTarget(store, target);
    if (!reference) return;
    LayerMask working = *reference;
    std::optional<LayerMask> inserted;
    bool removing = false;
    // The component to select after the edit. It stays the target's own unless a removal clears it
    // or a duplicate replaces it with the copy.
    std::optional<Uuid> pendingComponent = target.componentID;

    if (target.componentID) {
        const auto found = std::ranges::find(working.components, *target.componentID, &MaskComponent::id);
        if (found == working.components.end()) return;
        MaskComponent& c = *found;
        switch (action.kind) {
            case K::invert: c.inverted = toggledUnset(c.inverted, false); break;
            case K::toggleVisibility: c.isEnabled = toggledUnset(c.isEnabled, true); break;
            case K::toggleOperation:
                c.operation = c.operation == MaskOperation::add ? MaskOperation::subtract : MaskOperation::add;
                break;
            case K::remove:
                working.components.erase(found);
                // Without this the selection would keep the id of a component that no longer
                // exists.
                pendingComponent.reset();
                break;
            case K::duplicate:
            case K::duplicateInverted: {
                // The copy is made before the insertion, because inserting can move the vector's
                // elements and leave `c` and `found` dangling.
                MaskComponent copy = c;
                copy.id = Uuid::random();
                // The suffix goes onto the user's label or, without one, onto the display name,
                // which becomes a fixed label: "Sky" gives "Sky 복사".
                copy.label = Text((c.label ? c.label->str() : c.displayName()) + " 복사");
                if (action.kind == K::duplicateInverted) copy.inverted = toggledUnset(copy.inverted, false);
                // The id is read before the copy is moved into the list on the next line.
                pendingComponent = copy.id;
                working.components.insert(found + 1, std::move(copy));
                break;
            }
            case K::rename: {
                const std::optional<std::string> name = renamedText(action.name);
                if (!name) return;
                c.label = Text(*name);
                break;
            }
        }
    } else {
        switch (action.kind) {
            case K::invert: working.inverted = !working.inverted; break;
            case K::toggleVisibility: working.isEnabled = !working.isEnabled; break;
            case K::remove: removing = true; break;
            case K::duplicate:
            case K::duplicateInverted: {
                // A colour node has room for a single mask, so a second one could not be stored
                // beside it.
                if (target.nodeID) return;
                LayerMask copy = working;
                copy.id = Uuid::random();
                copy.name = Text(working.name.str() + " 복사");
                // The components need fresh ids as well; otherwise a component id would occur in
                // both masks and no longer point to one of them.
                for (MaskComponent& c : copy.components) c.id = Uuid::random();
                if (action.kind == K::duplicateInverted) copy.inverted = !copy.inverted;
                inserted = std::move(copy);
                break;
            }
            case K::rename: {
                const std::optional<std::string> name = renamedText(action.name);
                if (!name) return;
                working.name = Text(*name);
                break;
            }
            // Add and subtract describe how a component joins its mask, so a whole mask has
            // nothing to switch.
            case K::toggleOperation: return;
        }
    }

    if (!working.isValid() || (inserted && !inserted->isValid())) return;
    // A removal or a duplicate leaves `working` equal to the reference, so both are exempt here.
    // For the other actions equality means that nothing changed, for example a rename to the
    // present name, and no edit is recorded.
    if (!removing && !inserted && working == *reference) return;

    // The edit is applied to a copy and handed over complete, so the store receives the change as
    // one document edit.
    StudioProject edited = *store.project;
    target.applyChange(edited, removing, inserted, working);
    store.applyDocumentEdit(std::move(edited));

    if (removing) {
        // Read after the edit, so the removed mask is no longer in the list. The first remaining
        // mask is selected, or none when it was the last.
        const std::vector<LayerMask> left = ownerMasks(store);
        store.selectedMask = left.empty() ? std::nullopt : std::optional<Uuid>(left.front().id);
        store.selectedMaskComponent = std::nullopt;
    } else {
        store.selectedMask = inserted ? inserted->id : target.maskID;
        // A duplicated mask is selected as a whole: its components have new ids, so the old
        // component id would not fit it.
        store.selectedMaskComponent = inserted ? std::nullopt : pendingComponent;
    }
    // Mask editing goes on only in timeline workspaces with a mask still selected. In an image
    // workspace a menu action turns it off.
    store.setMaskEditingEnabled(usesTimeline(store.project->workspace) && store.selectedMask->has_value());
    // With no mask left there is nothing for the overlay to show, so it is hidden before the
    // preview is refreshed.
    if (!store.selectedMask->has_value()) {
        store.showMaskOverlay = false;
        store.refreshPreview();
    }
}

// Resolves the target once and words the items by the mask's present state, so an inverted mask
// offers to undo the inversion. Each item carries its own target, which lets whole-mask items sit
// inside a component's menu.
std::vector<MaskMenuItem> maskMenuItems(const StudioStore& store, const MaskMenuTarget& target) {
    using K = MaskMenuAction::Kind;
    using I = MaskMenuItem::Kind;
    const std::optional<LayerMask> mask = maskForMenuTarget(store, target);
    if (!mask) return {};
    auto item = [](I kind, std::string text, MaskMenuTarget t, std::optional<MaskMenuAction> action = std::nullopt,
                   bool destructive = false) {
        return MaskMenuItem{kind, std::move(text), std::move(action), destructive, std::move(t), {}};
    };
    // The same target without its component: performMaskMenuAction chooses between component and
    // mask by that id alone, so these items act on the whole mask even when a component was
    // clicked.
    MaskMenuTarget whole = target;
    whole.componentID.reset();
    std::vector<MaskMenuItem> maskItems;
    maskItems.push_back(item(I::title, "마스크 · " + mask->name.str(), whole));
    maskItems.push_back(item(I::rename, "이름 변경…", whole));
    maskItems.push_back(item(I::action, mask->inverted ? "마스크 전체 반전 해제" : "마스크 전체 반전", whole,
                             MaskMenuAction::of(K::invert)));
    // The duplicate items are left out for a node's mask, matching the refusal in
    // performMaskMenuAction.
    if (!target.nodeID) {
        maskItems.push_back(item(I::action, "마스크 복제", whole, MaskMenuAction::of(K::duplicate)));
        maskItems.push_back(item(I::action, "마스크 복제 후 반전", whole, MaskMenuAction::of(K::duplicateInverted)));
    }
    maskItems.push_back(item(I::action, mask->isEnabled ? "마스크 효과 숨기기" : "마스크 효과 표시", whole,
                             MaskMenuAction::of(K::toggleVisibility)));
    maskItems.push_back(item(I::divider, {}, whole));
    maskItems.push_back(item(I::action, "마스크 삭제", whole, MaskMenuAction::of(K::remove), true));

    const MaskComponent* c = target.componentID ? componentIn(*mask, *target.componentID) : nullptr;
    // Null here means that no component was targeted, since a target with a missing component has
    // already failed to resolve.
    if (!c) return maskItems;
    std::vector<MaskMenuItem> items;
    items.push_back(item(I::title, "선택 영역 · " + c->displayName(), target));
    items.push_back(item(I::rename, "이름 변경…", target));
    // The wording uses the same defaults as the toggles: a missing inverted flag reads as false,
    // and a missing isEnabled flag further down reads as true.
    items.push_back(item(I::action, c->inverted.value_or(false) ? "선택 영역 반전 해제" : "선택 영역 반전", target,
                         MaskMenuAction::of(K::invert)));
    items.push_back(item(I::action, c->operation == MaskOperation::subtract ? "추가로 변경" : "빼기로 변경", target,
                         MaskMenuAction::of(K::toggleOperation)));
    items.push_back(item(I::action, "선택 영역 복제", target, MaskMenuAction::of(K::duplicate)));
    items.push_back(item(I::action, c->isEnabled.value_or(true) ? "선택 영역 숨기기" : "선택 영역 표시", target,
                         MaskMenuAction::of(K::toggleVisibility)));
    items.push_back(item(I::divider, {}, target));
    items.push_back(item(I::action, "선택 영역 삭제", target, MaskMenuAction::of(K::remove), true));
    items.push_back(item(I::divider, {}, target));
    MaskMenuItem sub = item(I::submenu, "마스크 전체", whole);
    // The whole-mask items are moved in as children, after the point where the plain mask form
    // would have returned them.
    sub.children = std::move(maskItems);
    items.push_back(std::move(sub));
    return items;
}

// ---- panel ----

std::optional<Uuid> currentMaskComponentID(const StudioStore& store) {
    const std::optional<MaskComponent> c = store.currentMaskComponent();
    return c ? std::optional<Uuid>(c->id) : std::nullopt;
}

// Two empty ids also compare equal, so a caller that needs a real component has to test for that
// separately, as the component binding does.
bool isSelectedMaskComponent(const StudioStore& store, const std::optional<Uuid>& componentID) {
    return *store.selectedMaskComponent == componentID;
}

// A row that does not group its edits is ignored at both ends of the drag, so begin and end stay
// paired.
void maskSliderEditingChanged(StudioStore& store, bool editing, bool groupsEdits) {
    if (!groupsEdits) return;
    if (editing) store.beginEditing();
    else store.endEditing();
}

// Colour picking and the stroke end first, while mask editing is still on. The refresh comes last
// so that it follows the hidden overlay.
void finishMaskEditing(StudioStore& store) {
    store.stopColorSampling();
    store.endMaskGesture();
    store.setMaskEditingEnabled(false);
    store.showMaskOverlay = false;
    store.refreshPreview();
}

// The running state of the automatic selection is passed in because MaskAutomaticSelection keeps
// it, not the store.
bool canFinishMaskEditing(const StudioStore& store, bool automaticWorking) {
    return *store.maskEditingEnabled || *store.showMaskOverlay || automaticWorking || store.isColorSamplingActive();
}

std::vector<LayerMask> selectedLayerMasks(const StudioStore& store) {
    const ImageLayer* layer = store.selectedImageLayer();
    if (!layer || !layer->masks) return {};
    return layer->masks->toVector();
}

bool anyLayerMaskEnabled(const StudioStore& store) {
    return std::ranges::any_of(selectedLayerMasks(store), &LayerMask::isEnabled);
}

// Ends any open edit first, so the toggle does not join it. The layer and the mask are then found
// by id inside the edit, and a missing one leaves the project unchanged.
void toggleMaskEffect(StudioStore& store, const Uuid& maskID) {
    store.endEditing();
    if (!store.selectedLayer->has_value()) return;
    const Uuid layerID = **store.selectedLayer;
    store.applyProjectEdit([&](StudioProject& p) {
        const std::optional<std::size_t> layer = indexOfID(p.layers, layerID);
        if (!layer) return;
        ImageLayer& l = p.layers.mutableAt(*layer);
        if (!l.masks) return;
        const std::optional<std::size_t> mask = indexOfID(*l.masks, maskID);
        if (!mask) return;
        LayerMask& m = l.masks->mutableAt(*mask);
        m.isEnabled = !m.isEnabled;
    });
}

// Width over height of the thumbnail: a 3000 × 2000 photo gives 1.5. A missing layer or asset, or
// a height that is not positive, gives a square.
double maskThumbnailAspectRatio(const StudioStore& store) {
    const ImageLayer* layer = store.selectedImageLayer();
    const StudioProject& p = *store.project;
    const MediaAsset* asset = layer ? p.asset(layer->assetID) : nullptr;
    if (!asset || !(asset->height > 0)) return 1;
    // The casts keep the fraction of the division. A text layer goes on to the canvas size below
    // instead of the size of its asset.
    if (!layer->textRecipe) return static_cast<double>(asset->width) / static_cast<double>(asset->height);
    const double w = p.imageCanvas ? p.imageCanvas->width : p.canvasWidth;
    const double h = p.imageCanvas ? p.imageCanvas->height : p.canvasHeight;
    const double a = w / h;
    // A canvas height of zero makes the quotient infinite or not a number, and both fall back to a
    // square.
    return std::isfinite(a) && a > 0 ? a : 1;
}

// Cuts a copy of the project down to the selected layer without its masks, its one asset and no
// clips. Edits to other layers, clips or masks therefore do not change the result.
std::optional<StudioProject> maskThumbnailSourceProject(const StudioStore& store) {
    const ImageLayer* layer = store.selectedImageLayer();
    const StudioProject& current = *store.project;
    const MediaAsset* asset = layer ? current.asset(layer->assetID) : nullptr;
    if (!asset) return std::nullopt;
    StudioProject p = current;
    ImageLayer copy = *layer;
    copy.masks.reset();
    p.layers = CowList<ImageLayer>{copy};
    p.assets = CowList<MediaAsset>{*asset};
    p.clips = CowList<TimelineClip>{};
    p.modified = Date(-63114076800.0);  // the distant past: the key never depends on edit times
    // In an image workspace the image canvas sets the size, so it is copied into the project's own
    // canvas fields.
    if (p.workspace == Workspace::image && p.imageCanvas) {
        p.canvasWidth = p.imageCanvas->width;
        p.canvasHeight = p.imageCanvas->height;
    }
    return p;
}

// Wraps one component in a neutral mask: no inversion, no feather, full density and default
// adjustments. The component's own settings, apart from its operation, show up unchanged.
LayerMask componentThumbnailMask(const MaskComponent& component) {
    LayerMask mask;
    mask.id = component.id;
    mask.name = Text("마스크");
    mask.isEnabled = true;
    mask.effect = MaskEffect::adjustments;
    MaskComponent copy = component;
    // A subtracting component on its own would have nothing to take away from, so it is turned
    // into an adding one for the picture.
    copy.operation = MaskOperation::add;
    mask.components = {copy};
    mask.inverted = false;
    mask.feather = 0;
    mask.density = 1;
    mask.adjustments = MaskAdjustments{};
    return mask;
}

std::string maskComponentTitle(const MaskComponent& c) {
    // A user label wins, and range and raster components keep their display name because the
    // drawing tool does not describe them. The rest are titled by their tool.
    if (c.label || c.hasRangeMask() || c.raster) return c.displayName();
    switch (c.tool) {
        case MaskTool::brush: return "브러시";
        case MaskTool::linear: return "선형 그라디언트";
        case MaskTool::radial: return "방사형 그라디언트";
        case MaskTool::rectangle: return "사각형";
        case MaskTool::polygon: return "다각형";
    }
    return c.displayName();
}

// Two masks with one component give 170 + 55 + 35 = 260 points; three masks with none would give
// 290 and are held at 280.
double maskListHeight(std::size_t masks, std::size_t selectedComponents) {
    return std::min(85.0 * static_cast<double>(masks) + 55.0 * static_cast<double>(selectedComponents) + 35.0, 280.0);
}

const char* maskToolName(MaskTool tool) {
    switch (tool) {
        case MaskTool::brush: return "브러시";
        case MaskTool::linear: return "선형";
        case MaskTool::radial: return "방사형";
        case MaskTool::rectangle: return "사각형";
        case MaskTool::polygon: return "다각형";
    }
    return "";
}

const char* maskOperationName(MaskOperation operation) { return operation == MaskOperation::add ? "추가" : "빼기"; }

// The order of the tests decides. A range component is caught first, then drawn shapes except the
// linear gradient. Without a component, the tool about to draw counts if it is not linear. A
// linear or raster component thus ends at the mask's own feather.
MaskFeatherControl maskFeatherControl(const StudioStore& store) {
    const std::optional<MaskComponent> c = store.currentMaskComponent();
    if (c && c->hasRangeMask()) return MaskFeatherControl::rangeControls;
    if (c && !c->raster && c->tool != MaskTool::linear) return MaskFeatherControl::componentFeather;
    if (!c && *store.maskEditingEnabled && *store.maskTool != MaskTool::linear) return MaskFeatherControl::brushFeather;
    return MaskFeatherControl::maskFeather;
}

// Goes from the specific to the general: the current component, else the tool while mask editing
// is on, else the whole mask.
std::string maskSettingsTitle(const StudioStore& store) {
    if (const std::optional<MaskComponent> c = store.currentMaskComponent()) return maskComponentTitle(*c);
    if (*store.maskEditingEnabled) return maskToolName(*store.maskTool);
    return "마스크 전체";
}

double componentReferenceSize(const StudioStore& store) {
    const ImageLayer* layer = store.selectedImageLayer();
    const StudioProject& p = *store.project;
    const MediaAsset* asset = layer ? p.asset(layer->assetID) : nullptr;
    if (!asset) return 1;
    // The shorter side counts: for 4000 × 3000 media a radius of 1 means 3000 pixels. The lower
    // bound of 1 keeps media without a size from giving zero.
    if (!layer->textRecipe) return std::max(static_cast<double>(std::min(asset->width, asset->height)), 1.0);
    if (p.imageCanvas) return static_cast<double>(std::min(p.imageCanvas->width, p.imageCanvas->height));
    return static_cast<double>(std::min(p.canvasWidth, p.canvasHeight));
}

// A stored 0.25 reads as 25. An index beyond the list gives 0, so a field can outlive a change to
// fewer points.
double componentCoordinate(const MaskPanelBinding<std::vector<NormalizedPoint>>& points, std::size_t index, bool y) {
    const std::vector<NormalizedPoint> list = points.get();
    if (index >= list.size()) return 0;
    return (y ? list[index].y : list[index].x) * 100;
}

void setComponentCoordinate(const MaskPanelBinding<std::vector<NormalizedPoint>>& points, std::size_t index, bool y,
                            double percent) {
    // The clamp below cannot be relied on to catch a value that is not a number, so it is refused
    // here.
    if (!std::isfinite(percent)) return;
    std::vector<NormalizedPoint> list = points.get();
    if (index >= list.size()) return;
    // Back from percent to a fraction held within 0 to 1: 12 becomes 0.12 and 130 becomes 1.
    const double v = std::min(std::max(percent / 100, 0.0), 1.0);
    (y ? list[index].y : list[index].x) = v;
    // The binding exchanges the whole list, so the other points are written back as they were just
    // read.
    points.set(list);
}

void prepareMaskAdjustmentEdit(StudioStore& store, std::optional<Uuid>& adjustedMaskID) {
    store.endColorSampling();
    store.endMaskGesture();
    store.setMaskEditingEnabled(false);
    // Read after the sampling and the gesture have ended, so the comparison uses the selection
    // they leave behind.
    const std::optional<LayerMask> selected = store.selectedLayerMask();
    const std::optional<Uuid> selectedID = selected ? std::optional<Uuid>(selected->id) : std::nullopt;
    // With no mask remembered, the first change to a mask hides the overlay. The next change finds
    // the same id and leaves it alone, even if the user has switched it on again in between.
    // Choosing another mask hides it once more.
    if (adjustedMaskID != selectedID) {
        store.showMaskOverlay = false;
        store.refreshPreview();
    }
    adjustedMaskID = selectedID;
}

void resetMaskAdjustments(StudioStore& store, std::optional<Uuid>& adjustedMaskID) {
    store.endEditing();
    prepareMaskAdjustmentEdit(store, adjustedMaskID);
    store.resetSelectedMaskAdjustments();
}

// Gives default settings when the mask has none stored, and also when it is no longer the selected
// one, so the settings of another mask are not shown.
AdvancedColorSettings maskAdvancedColor(const StudioStore& store, const Uuid& maskID) {
    const std::optional<LayerMask> m = store.selectedLayerMask();
    if (!m || m->id != maskID) return AdvancedColorSettings{};
    return m->adjustments.advancedColor.value_or(AdvancedColorSettings{});
}

void writeMaskAdvancedColor(StudioStore& store, const Uuid& maskID, const AdvancedColorSettings& settings,
                            std::optional<Uuid>& adjustedMaskID) {
    const std::optional<LayerMask> m = store.selectedLayerMask();
    if (!m || m->id != maskID || !settings.isValid()) return;
    // Missing settings count as the defaults, so writing the defaults to an untouched mask does
    // nothing. The test comes before the preparation, so such a write also leaves mask editing and
    // the overlay as they are.
    if (m->adjustments.advancedColor.value_or(AdvancedColorSettings{}) == settings) return;
    // The target is captured before the preparation changes the store, so the write is addressed
    // to the mask that was checked above.
    const MaskControlBindings::Target target = MaskControlBindings::currentTarget(store);
    prepareMaskAdjustmentEdit(store, adjustedMaskID);
    MaskControlBindings::update(target, store, [&](LayerMask& mask) { mask.adjustments.advancedColor = settings; });
}

// ---- automatic selections ----

MaskSelectionServices& MaskSelectionServices::shared() {
    // Created on the first call and shared by all callers from then on, so functions installed
    // through this reference are seen by everyone who asks later.
    static MaskSelectionServices services;
    return services;
}

void MaskAutomaticSelection::start(StudioStore& store,
                                   const std::function<void(dispatch::CancellationToken, MaskSelectionServices::Completion)>& run) {
    // Cancelling first drops the previous source, so a late result of the old run no longer
    // matches the current task.
    cancel();
    finishMaskEditing(store);
    auto task = std::make_shared<dispatch::CancellationSource>();
    // The task and the working flag are set before the run starts, because a run may report its
    // result at once.
    task_ = task;
    working_ = true;
    if (changed) changed();
    StudioStore* s = &store;
    // The completion may come from any thread; it acts on the main thread and only while this run
    // is still the current one.
    std::weak_ptr<dispatch::CancellationSource> weak = task;
    auto done = [this, s, weak](std::optional<std::string> failure) {
        dispatch::MainQueue::shared()->post([this, s, weak, failure = std::move(failure)] {
            const std::shared_ptr<dispatch::CancellationSource> t = weak.lock();
            // A cancelled or replaced run stops here, and so does a second completion of the same
            // run, since the first one cleared the task. The cancelled test stands before the read
            // of task_ because the destructor cancels too, and `this` may then be gone.
            if (!t || t->isCancelled() || t != task_) return;
            if (failure) s->error = *failure;
            working_ = false;
            task_.reset();
            if (changed) changed();
        });
    };
    // Uses the local pointer, which keeps the source alive even if the changed callback has
    // cancelled this run in the meantime.
    run(task->token(), std::move(done));
}

// The old flag is kept so that observers hear only of a real change. They are called last and
// already see the selection as not working.
void MaskAutomaticSelection::cancel() {
    const bool wasWorking = working_;
    if (task_) task_->cancel();
    task_.reset();
    working_ = false;
    if (wasWorking && changed) changed();
}

// ---- range components ----

void setColorRangeBound(ColorRangeMask& r, ColorRangeField field, double x) {
    switch (field) {
        case ColorRangeField::hueWidth: r.hueWidth = x; break;
        case ColorRangeField::softness: r.softness = x; break;
        case ColorRangeField::saturationMin: r.saturationMin = x; r.saturationMax = std::max(x, r.saturationMax); break;
        case ColorRangeField::saturationMax: r.saturationMax = x; r.saturationMin = std::min(x, r.saturationMin); break;
        case ColorRangeField::luminanceMin: r.luminanceMin = x; r.luminanceMax = std::max(x, r.luminanceMax); break;
        case ColorRangeField::luminanceMax: r.luminanceMax = x; r.luminanceMin = std::min(x, r.luminanceMin); break;
    }
}

// Works like the colour bands: with 0.4 to 0.8, a maximum of 0.2 pulls the minimum down to 0.2 as
// well. Softness has no partner to adjust.
void setLuminanceRangeBound(LuminanceRangeMask& r, LuminanceRangeField field, double x) {
    switch (field) {
        case LuminanceRangeField::minimum: r.minimum = x; r.maximum = std::max(x, r.maximum); break;
        case LuminanceRangeField::maximum: r.maximum = x; r.minimum = std::min(x, r.minimum); break;
        case LuminanceRangeField::softness: r.softness = x; break;
    }
}

namespace {

double colorField(const ColorRangeMask& r, ColorRangeField field) {
    switch (field) {
        case ColorRangeField::hueWidth: return r.hueWidth;
        case ColorRangeField::saturationMin: return r.saturationMin;
        case ColorRangeField::saturationMax: return r.saturationMax;
        case ColorRangeField::luminanceMin: return r.luminanceMin;
        case ColorRangeField::luminanceMax: return r.luminanceMax;
        case ColorRangeField::softness: return r.softness;
    }
    return 0;
}

double luminanceField(const LuminanceRangeMask& r, LuminanceRangeField field) {
    switch (field) {
        case LuminanceRangeField::minimum: return r.minimum;
        case LuminanceRangeField::maximum: return r.maximum;
        case LuminanceRangeField::softness: return r.softness;
    }
    return 0;
}

}  // namespace

double colorRangeValue(const StudioStore& store, ColorRangeField field) {
    const std::optional<MaskComponent> c = store.currentMaskComponent();
    // Without a component or without a range on it, the row shows the value of a default range.
    return colorField(c && c->colorRange ? *c->colorRange : ColorRangeMask{}, field);
}

double luminanceRangeValue(const StudioStore& store, LuminanceRangeField field) {
    const std::optional<MaskComponent> c = store.currentMaskComponent();
    return luminanceField(c && c->luminanceRange ? *c->luminanceRange : LuminanceRangeMask{}, field);
}

// Changes a copy of the range, checks it, and only then opens an edit of the selected mask. An
// invalid or equal result therefore does not reach updateSelectedLayerMask.
void writeColorRange(StudioStore& store, ColorRangeField field, double value) {
    if (!std::isfinite(value)) return;
    const std::optional<MaskComponent> c = store.currentMaskComponent();
    if (!c || !c->colorRange) return;
    ColorRangeMask range = *c->colorRange;
    setColorRangeBound(range, field, value);
    if (!range.isValid() || range == *c->colorRange) return;
    // `c` is a copy taken from the store, so the stored component is looked up again by this id
    // inside the edit; if it is not there, the mask stays as it is.
    const Uuid id = c->id;
    store.updateSelectedLayerMask([&](LayerMask& m) {
        for (MaskComponent& component : m.components)
            if (component.id == id) {
                component.colorRange = range;
                return;
            }
    });
}

void writeLuminanceRange(StudioStore& store, LuminanceRangeField field, double value) {
    if (!std::isfinite(value)) return;
    const std::optional<MaskComponent> c = store.currentMaskComponent();
    if (!c || !c->luminanceRange) return;
    LuminanceRangeMask range = *c->luminanceRange;
    setLuminanceRangeBound(range, field, value);
    // The whole range is compared, including a bound that was dragged along, so entering the
    // present number again records nothing.
    if (!range.isValid() || range == *c->luminanceRange) return;
    const Uuid id = c->id;
    store.updateSelectedLayerMask([&](LayerMask& m) {
        for (MaskComponent& component : m.components)
            if (component.id == id) {
                component.luminanceRange = range;
                return;
            }
    });
}

}  // namespace kavri
