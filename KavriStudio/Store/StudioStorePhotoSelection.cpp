// The photo selection: choosing its tools, drawing rectangles, ellipses and polygons on the
// selected layer, and the commands and keys that act on a held selection.

#include <algorithm>
#include <cmath>

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr const char* kSelectionMaskName = "선택 마스크";
constexpr const char* kSelectionLayerMaskName = "선택 영역";
constexpr const char* kSelectionLayerSuffix = " 선택";
// These three are values of inspectorTab, which is stored and compared as text. A spelling that
// differs from the one used elsewhere would make the comparison with the crop tab fail without any
// error.
constexpr const char* kMaskTab = "마스크";
constexpr const char* kColorTab = "색상";
constexpr const char* kCropTab = "자르기";

// Anything not finite becomes 0, including positive infinity, which a plain clamp would turn into
// 1.
double unitClamped(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// In `layers`, the first layer with the id gets the mask after its own (an absent list is empty).
void appendLayerMask(StudioProject& project, const Uuid& layerID, const LayerMask& mask) {
    auto index = indexOfID(project.layers, layerID);
    if (!index) return;
    ImageLayer& layer = project.layers.mutableAt(*index);
    CowList<LayerMask> masks = layer.masks.value_or(CowList<LayerMask>{});
    masks.push_back(mask);
    layer.masks = std::move(masks);
}

// The first layer with the id, its first mask with the mask id, gets the component appended.
void appendMaskComponent(StudioProject& project, const Uuid& layerID, const Uuid& maskID, const MaskComponent& component) {
    auto index = indexOfID(project.layers, layerID);
    // Both lookups finish on the read-only list before mutableAt() is called, so a missing layer
    // or mask leaves the project untouched.
    if (!index || !project.layers[*index].masks) return;
    auto maskIndex = indexOfID(*project.layers[*index].masks, maskID);
    if (!maskIndex) return;
    ImageLayer& layer = project.layers.mutableAt(*index);
    layer.masks->mutableAt(*maskIndex).components.push_back(component);
}

// A copy of the mask with new identifiers for it and each of its components.
LayerMask withNewIDs(LayerMask mask) {
    mask.id = Uuid::random();
    for (MaskComponent& c : mask.components) c.id = Uuid::random();
    return mask;
}

}  // namespace

// Names the document session, project and layer that a selection belongs to. The state stores this
// value when a tool is chosen, and a later difference in any of the three makes the held selection
// stop counting.
std::optional<PhotoSelectionOwner> StudioStore::currentPhotoSelectionOwner() const {
    if (usesTimeline(project->workspace) || !selectedLayer->has_value() || !selectedImageLayer()) return std::nullopt;
    return PhotoSelectionOwner{session, project->id, **selectedLayer};
}

namespace {

// Two absent owners also compare equal, so this alone does not prove that a layer is selected;
// callers add their own conditions. It clears nothing: a selection held for another layer is
// merely not seen.
bool ownerRuleHolds(const StudioStore& store) { return store.photoSelection->owner == store.currentPhotoSelectionOwner(); }

}  // namespace

// A chosen tool stays stored while crop, liquify or retouch is on and merely does not act, so it
// works again when they are turned off.
bool StudioStore::isPhotoSelectionToolActive() const {
    return project->workspace == Workspace::image && ownerRuleHolds(*this) && photoSelection->tool.has_value() &&
           !isPhotoCropActive() && !*liquifyEnabled && !*retouchEnabled && !*pickingRetouchSource;
}

bool StudioStore::photoSelectionPrefersLayerPointer() const {
    return project->workspace == Workspace::image && ownerRuleHolds(*this) && photoSelection->prefersLayerPointer;
}

// A shape still being dragged does not count, so the commands that need a selection stay
// unavailable until endPhotoSelectionDrag() clears the start point.
bool StudioStore::hasPhotoSelection() const {
    const PhotoSelectionState& s = *photoSelection;
    return project->workspace == Workspace::image && ownerRuleHolds(*this) && s.component && s.component->isValid() &&
           !s.dragStart;
}

// Has no workspace test, unlike the queries above, because mask polygons use the same point list
// and may be drawn in any workspace without a timeline.
bool StudioStore::hasPhotoPolygonPoints() const { return ownerRuleHolds(*this) && !photoSelection->polygon.empty(); }

void StudioStore::clearPhotoSelection() { photoSelection = PhotoSelectionState{}; }

// Puts the tool away but keeps a finished selection, its inversion and its owner.
// deselectPhotoSelection() does the reverse, and clearPhotoSelection() drops everything.
void StudioStore::resetPhotoSelection() {
    PhotoSelectionState s = *photoSelection;
    if (s.dragStart) s.component.reset();  // the live rectangle or ellipse goes with its drag
    s.tool.reset();
    s.prefersLayerPointer = false;
    s.dragStart.reset();
    s.polygon.clear();
    s.polygonMaskID.reset();
    photoSelection = std::move(s);
}

// What choosing a selection tool or the layer pointer ends first: an open gesture, colour picking
// and its range preview, crop, mask editing and its overlay, the brushes and the hand or zoom tool.
static void endOtherCanvasModes(StudioStore& store) {
    store.endEditing();
    store.services().editor->endColorSampling(store);
    store.pointRangePreview = std::nullopt;
    store.refreshPreview();
    // Crop is left even while comparing hides it: its open tab would bring it back afterwards.
    if (*store.inspectorTab == kCropTab) {
        // The crop drag is committed first, as in exitPhotoCropMode(), so its edit is closed
        // before the tab changes.
        store.commitPhotoCropGesture();
        store.inspectorTab = std::string(kColorTab);
    }
    store.maskEditingEnabled = false;
    store.showMaskOverlay = false;
    store.refreshPreview();
    store.liquifyEnabled = false;
    store.retouchEnabled = false;
    store.pickingRetouchSource = false;
    store.canvasNavigationTool = CanvasNavigationTool::edit;
}

void StudioStore::selectPhotoSelectionTool(PhotoSelectionTool tool) {
    const std::optional<PhotoSelectionOwner> owner = currentPhotoSelectionOwner();
    if (project->workspace != Workspace::image || *isBusy || !owner) return;
    endOtherCanvasModes(*this);
    // A drag cannot begin while the original is compared, so the chosen tool would not respond
    // without this.
    compareOriginal = false;

    PhotoSelectionState s = *photoSelection;
    // State left from another layer, project or session is discarded whole, because its shape is
    // measured on a different picture.
    if (!s.owner || s.owner != owner) {
        s = PhotoSelectionState{};
        s.owner = owner;
    }
    // A held selection stays while the user switches tools on the same layer.
    s.tool = tool;
    s.prefersLayerPointer = false;
    s.polygon.clear();
    s.polygonMaskID.reset();
    s.dragStart.reset();
    photoSelection = std::move(s);
    services_.interface->endTextEditing();
}

void StudioStore::selectPhotoLayerPointer() {
    if (project->workspace != Workspace::image) return;
    endOtherCanvasModes(*this);  // comparing with the original stays
    resetPhotoSelection();
    PhotoSelectionState s = *photoSelection;
    // The new owner is needed because photoSelectionPrefersLayerPointer() holds only while the
    // stored owner matches the current one.
    s.owner = currentPhotoSelectionOwner();
    s.prefersLayerPointer = true;
    photoSelection = std::move(s);
}

void StudioStore::beginPhotoSelectionDrag(double x, double y) {
    if (!isPhotoSelectionToolActive() || *compareOriginal || *isBusy) return;
    const std::optional<NormalizedPoint> point = normalizedImagePoint(x, y);
    if (!point) return;
    // For the polygon tool a press adds one point and sets no drag start, so the drag updates that
    // follow return at once.
    if (photoSelection->tool == PhotoSelectionTool::polygon) {
        appendPhotoPolygonPoint(*point);
        return;
    }
    // A new box drops the previous selection and its inversion.
    PhotoSelectionState s = *photoSelection;
    s.component.reset();
    s.inverted = false;
    // The shape appears only with the first update, so a press released without moving leaves
    // nothing selected.
    s.dragStart = point;
    photoSelection = std::move(s);
}

// Rebuilds the shape from the fixed start point and the current corner on each move, so nothing
// accumulates over a long drag.
void StudioStore::updatePhotoSelectionDrag(double x, double y) {
    const PhotoSelectionState& current = *photoSelection;
    if (!isPhotoSelectionToolActive() || !current.tool || !current.dragStart) return;
    const std::optional<MaskCanvasGeometry> geometry = maskCanvasGeometry();
    if (!geometry || !std::isfinite(x) || !std::isfinite(y)) return;
    const Rect& frame = geometry->layerFrame;
    // A drag past the layer's edge pins the moving corner to the edge.
    const NormalizedPoint end{unitClamped((x * geometry->canvasWidth - frame.x) / frame.width),
                              unitClamped((y * geometry->canvasHeight - frame.y) / frame.height)};
    PhotoSelectionState s = current;
    s.component = PhotoSelectionState::shapeComponent(*s.tool, *s.dragStart, end);
    photoSelection = std::move(s);
}

void StudioStore::endPhotoSelectionDrag(bool cancelled) {
    PhotoSelectionState s = *photoSelection;
    // A cancel without an open drag keeps the finished selection, since only a live shape is
    // thrown away.
    if (cancelled && s.dragStart) s.component.reset();
    s.dragStart.reset();
    photoSelection = std::move(s);
}

void StudioStore::appendPhotoPolygonPoint(NormalizedPoint point) {
    PhotoSelectionState s = *photoSelection;
    // The point is tried on a copy, and the store's state is written only when the point was
    // accepted.
    if (s.appendPolygonPoint(point)) photoSelection = std::move(s);
}

namespace {

// Differs from unitClamped() at the infinities: they go to the nearer end, 0 or 1, and only NaN
// becomes 0.
double clampedUnitOrZero(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

const LayerMask* maskWithSelectedID(const StudioStore& store) {
    const ImageLayer* layer = store.selectedImageLayer();
    if (!layer || !layer->masks) return nullptr;
    return findByID(*layer->masks, *store.selectedMask);
}

}  // namespace

// Ends the polygon in one of two ways. Points started for a mask become a new component of that
// mask through a project edit; the others become the held selection, which changes no project
// data. On each refusal the points are kept.
bool StudioStore::closePhotoPolygon() {
    if (!hasPhotoPolygonPoints() || *isBusy || *compareOriginal) return false;
    const PhotoSelectionState& current = *photoSelection;
    const bool maskPolygon = current.polygonMaskID && selectedLayer->has_value();
    const std::optional<MaskComponent> component =
        maskPolygon ? PhotoSelectionState::polygonComponent(current.polygon, current.polygonOperation,
                                                            clampedUnitOrZero(*maskBrushHardness),
                                                            clampedUnitOrZero(*maskBrushOpacity))
                    : PhotoSelectionState::polygonComponent(current.polygon, MaskOperation::add, 1, 1);
    if (!component) return false;  // the points stay, so the user can go on adding
    if (maskPolygon) {
        const LayerMask* mask = maskWithSelectedID(*this);
        // Mask editing, its polygon tool and the same mask must still be in place, or the
        // component could land in a mask the points were not drawn for.
        if (!*maskEditingEnabled || *maskTool != MaskTool::polygon || !mask || mask->id != *current.polygonMaskID)
            return false;
        // The ids are copied out first because the mask pointer leads into the project that the
        // edit is about to change.
        const Uuid layerID = **selectedLayer;
        const Uuid maskID = mask->id;
        applyProjectEdit([&](StudioProject& p) { appendMaskComponent(p, layerID, maskID, *component); });
        selectedMaskComponent = component->id;
        // Read afresh after the edit, so that clearing the points does not write back an older
        // state.
        PhotoSelectionState s = *photoSelection;
        s.polygon.clear();
        s.polygonMaskID.reset();
        photoSelection = std::move(s);
        return true;
    }
    if (!isPhotoSelectionToolActive() || current.tool != PhotoSelectionTool::polygon) return false;
    PhotoSelectionState s = current;
    s.component = component;
    s.polygon.clear();
    s.polygonMaskID.reset();
    photoSelection = std::move(s);
    return true;
}

void StudioStore::addMaskPolygonPoint(MaskOperation operation, double x, double y) {
    if (usesTimeline(project->workspace) || !*maskEditingEnabled || *maskTool != MaskTool::polygon) return;
    const std::optional<PhotoSelectionOwner> owner = currentPhotoSelectionOwner();
    const LayerMask* mask = maskWithSelectedID(*this);
    if (!owner || !mask) return;
    const std::optional<NormalizedPoint> point = normalizedImagePoint(x, y);
    if (!point) return;
    const PhotoSelectionState& current = *photoSelection;
    // Another mask, layer or operation starts a new polygon.
    if (!current.owner || current.owner != owner || current.polygonMaskID != mask->id ||
        current.polygonOperation != operation) {
        // The whole state is replaced, not just the points, so a held selection goes too. Three
        // points drawn with one operation and a click with another leave a polygon of one point,
        // the last click.
        PhotoSelectionState s;
        s.owner = owner;
        s.polygonMaskID = mask->id;
        s.polygonOperation = operation;
        photoSelection = std::move(s);
    }
    appendPhotoPolygonPoint(*point);
}

// Removes the shape and the points but keeps the tool and the owner, so the next selection can be
// drawn straight away.
void StudioStore::deselectPhotoSelection() {
    PhotoSelectionState s = *photoSelection;
    s.component.reset();
    s.inverted = false;
    s.dragStart.reset();
    s.polygon.clear();
    s.polygonMaskID.reset();
    photoSelection = std::move(s);
}

void StudioStore::invertPhotoSelection() {
    if (!hasPhotoSelection() || *isBusy) return;
    PhotoSelectionState s = *photoSelection;
    // Only the flag changes and the shape stays as drawn, so inverting twice gives back the first
    // selection.
    s.inverted = !s.inverted;
    photoSelection = std::move(s);
}

void StudioStore::convertPhotoSelectionToMask() {
    if (!hasPhotoSelection() || *isBusy || !selectedLayer->has_value()) return;
    const std::optional<LayerMask> mask = photoSelection->layerMask(kSelectionMaskName, MaskEffect::adjustments);
    if (!mask) return;
    endEditing();
    const Uuid layerID = **selectedLayer;
    applyProjectEdit([&](StudioProject& p) { appendLayerMask(p, layerID, *mask); });
    // Both calls are needed: the first removes the finished shape, which resetPhotoSelection()
    // would keep, and the second puts the tool away.
    deselectPhotoSelection();
    resetPhotoSelection();
    // The appended mask is this same value with its ids unchanged, so they can be used to select
    // it in the edited project.
    selectedMask = mask->id;
    selectedMaskComponent = mask->components.empty() ? std::nullopt : std::optional<Uuid>(mask->components.front().id);
    maskEditingEnabled = false;
    showMaskOverlay = true;
    refreshPreview();
    inspectorTab = std::string(kMaskTab);
    showCreativePanel(CreativePanelKind::masks);
}

// Duplicates the layer with the selection as an added visibility mask, so the picture's pixels are
// not copied. The layer, its existing masks with their components, and its effects get new ids.
void StudioStore::copyPhotoSelectionToNewLayer() {
    if (!hasPhotoSelection() || *isBusy) return;
    if (!selectedLayer->has_value()) return;
    const std::optional<std::size_t> index = indexOfID(project->layers, **selectedLayer);
    if (!index) return;
    const std::optional<LayerMask> mask = photoSelection->layerMask(kSelectionLayerMaskName, MaskEffect::visibility);
    if (!mask) return;
    endEditing();
    ImageLayer copy = project->layers[*index];
    copy.id = Uuid::random();
    copy.name = Text(copy.name.str() + kSelectionLayerSuffix);
    CowList<LayerMask> masks;
    if (copy.masks)
        for (const LayerMask& m : *copy.masks) masks.push_back(withNewIDs(m));
    // The selection goes after the masks the layer already had: a layer with two masks gives a
    // copy with three.
    masks.push_back(*mask);
    copy.masks = std::move(masks);
    if (copy.effects)
        for (EditorEffect& e : *copy.effects) e.id = Uuid::random();
    // Inserted directly after the source: for a layer at index 2 the copy takes 3, and what was at
    // 3 moves to 4.
    applyProjectEdit([&](StudioProject& p) { p.layers.insert(p.layers.begin() + std::ptrdiff_t(*index + 1), copy); });
    selectedLayer = copy.id;
    selectedAsset = copy.assetID;
    // The state still names the source layer as its owner, so all of it is dropped once the copy
    // is selected.
    clearPhotoSelection();
    showCreativePanel(CreativePanelKind::layers);
}

// True means that the key was used and should go no further. Plain keys for an unfinished polygon
// come first, in any workspace without a timeline; the command shortcuts after them work only in
// the image workspace.
bool StudioStore::handlePhotoSelectionKey(const PhotoSelectionKeyPress& key) {
    using Key = PhotoSelectionKeyPress::Key;
    if (!key.isKeyDown || usesTimeline(project->workspace) || *isBusy) return false;
    const bool noModifiers = !key.command && !key.shift && !key.option && !key.control;
    if (noModifiers && hasPhotoPolygonPoints()) {
        switch (key.key) {
        case Key::escape:
            deselectPhotoSelection();
            return true;
        case Key::deleteBackward: {
            PhotoSelectionState s = *photoSelection;
            // The list cannot be empty here, as hasPhotoPolygonPoints() was just tested. Repeats
            // are let through, so holding the key removes point after point, and once none is left
            // the key is no longer taken.
            s.polygon.pop_back();
            photoSelection = std::move(s);
            return true;
        }
        case Key::returnKey:
        case Key::keypadEnter:
            // The key counts as used even on a repeat or when the polygon cannot be closed yet, so
            // Return does not trigger something else while points are open.
            if (!key.isAutoRepeat) closePhotoPolygon();
            return true;
        case Key::other: break;
        }
    }
    if (project->workspace != Workspace::image || key.option || key.control) return false;
    const bool commandOnly = key.command && !key.shift;
    const bool commandShift = key.command && key.shift;
    // Taken even with nothing selected, unlike the two shortcuts below, which pass the key on when
    // there is no selection. Repeats are swallowed without acting, so holding a shortcut runs it
    // once.
    if (key.name == "d" && commandOnly) {
        if (!key.isAutoRepeat) deselectPhotoSelection();
        return true;
    }
    if (key.name == "i" && commandShift && hasPhotoSelection()) {
        if (!key.isAutoRepeat) invertPhotoSelection();
        return true;
    }
    if (key.name == "j" && commandOnly && hasPhotoSelection()) {
        if (!key.isAutoRepeat) copyPhotoSelectionToNewLayer();
        return true;
    }
    return false;
}

}  // namespace kavri
