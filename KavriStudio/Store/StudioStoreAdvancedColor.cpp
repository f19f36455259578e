// The advanced colour settings of the current adjustments and of photo masks, their binding for
// the colour panel, and the start and end of point-colour picking.

#include "ImageEngine/ColorSampling.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Reads and replaces the advanced colour settings of one target, which is either the global
// adjustments or one mask of the selected layer, and runs the picking of a point colour. Changes
// pass through setAdvancedColorSettings, which drops invalid or unchanged settings before it edits
// the document. A pick starts when beginPointColorSampling stores a target. colorPreviewRequest
// then derives from the store's state which picture is wanted, and samplePointColor accepts a
// click only if the ready picture was made for that same request. Ids kept with the stored target
// make a pick lapse once the project or layer changes.
const LayerMask* maskWithID(const ImageLayer& layer, const Uuid& id) {
    return layer.masks ? findByID(*layer.masks, id) : nullptr;
}

}  // namespace

// A mask target is looked up among the selected layer's masks only. A missing layer, mask or
// settings value all read as the defaults, so a caller cannot tell these cases apart. A target
// that is not global must carry a maskID, since it is dereferenced unchecked.
AdvancedColorSettings StudioStore::advancedColorSettings(const ColorAdjustmentTarget& target) const {
    if (target.isGlobal()) return activeAdjustments().advancedColor.value_or(AdvancedColorSettings::defaultSettings());
    const ImageLayer* layer = selectedImageLayer();
    const LayerMask* mask = layer ? maskWithID(*layer, *target.maskID) : nullptr;
    if (!mask || !mask->adjustments.advancedColor) return AdvancedColorSettings::defaultSettings();
    return *mask->adjustments.advancedColor;
}

// Changes only the project passed in, never the store, which lets the caller finish a copy before
// committing it. Nothing is written when the selected layer or the target mask is not found in
// that project.
void StudioStore::writeAdvancedColorSettings(const AdvancedColorSettings& settings, const ColorAdjustmentTarget& target,
                                             StudioProject& into) const {
    if (!*selectedLayer) return;
    std::optional<std::size_t> index = indexOfID(into.layers, **selectedLayer);
    if (!index) return;
    ImageLayer& layer = into.layers.mutableAt(*index);
    if (target.isGlobal()) {
        layer.adjustments.advancedColor = settings;
        return;
    }
    if (!layer.masks) return;
    if (std::optional<std::size_t> mask = indexOfID(*layer.masks, *target.maskID))
        layer.masks->mutableAt(*mask).adjustments.advancedColor = settings;
}

void StudioStore::setAdvancedColorSettings(const AdvancedColorSettings& settings, const ColorAdjustmentTarget& target) {
    // The comparison uses the value as read, so writing the defaults to a target that has none
    // stored counts as no change and leaves its optional empty.
    if (!settings.isValid() || settings == advancedColorSettings(target)) return;
    const bool timeline = usesTimeline(project->workspace);
    // A global photo edit leaves mask editing and hides the overlay, while an edit of a mask keeps
    // both. Each flag is assigned only when it is on.
    if (target.isGlobal() && !timeline) {
        if (*maskEditingEnabled) maskEditingEnabled = false;
        if (*showMaskOverlay) showMaskOverlay = false;  // its observer refreshes the preview
    }
    if (target.isGlobal() && timeline) {
        editColorTarget([&](Adjustments& a) { a.advancedColor = settings; });
        return;
    }
    StudioProject edited = *project;
    writeAdvancedColorSettings(settings, target, edited);
    applyDocumentEdit(std::move(edited));
}

// The two closures guard differently. The getter needs only a living store and reads whatever is
// current, while the setter also requires the context in which the binding was made.
AdvancedColorBinding StudioStore::advancedColorBinding(const ColorAdjustmentTarget& target) {
    // Everything that must stay equal for a late write to be accepted. The selection is the clip
    // in a timeline workspace and the layer otherwise; node stays empty outside the timeline.
    struct Context {
        Uuid session;
        Uuid projectID;
        Workspace workspace;
        std::optional<Uuid> selection;
        std::optional<Uuid> node;
        bool operator==(const Context&) const = default;
    };
    auto contextOf = [](const StudioStore& s) {
        const bool timeline = usesTimeline(s.project->workspace);
        std::optional<Uuid> node;
        if (const VideoColorNode* n = timeline ? s.selectedVideoColorNode() : nullptr) node = n->id;
        return Context{s.session, s.project->id, s.project->workspace, timeline ? *s.selectedClip : *s.selectedLayer, node};
    };
    // The closures hold a plain this pointer, so the token has to be tested before any member is
    // touched. In the setter the short-circuiting || keeps contextOf from running on a destroyed
    // store.
    std::weak_ptr<const int> alive = lifetime_;
    const Context made = contextOf(*this);
    return AdvancedColorBinding{
        [this, alive, target] {
            if (alive.expired()) return AdvancedColorSettings::defaultSettings();
            return advancedColorSettings(target);
        },
        [this, alive, target, made, contextOf](const AdvancedColorSettings& settings) {
            // If the binding was made with layer A selected and the user has moved to layer B, a
            // late slider value is dropped here instead of landing on B.
            if (alive.expired() || contextOf(*this) != made) return;
            setAdvancedColorSettings(settings, target);
        }};
}

void StudioStore::beginPointColorSampling(const ColorAdjustmentTarget& target) {
    if (usesTimeline(project->workspace) || services_.editor->isFrequencyPreviewActive(*this) || !*selectedLayer ||
        *isBusy)
        return;
    // These resets must precede the assignment of the new target, because endColorSampling clears
    // pointColorSampleTarget. Turning compareOriginal off matters as well: colorPreviewRequest
    // yields nothing while it is on.
    endEditing();
    endColorSampling();
    maskEditingEnabled = false;
    liquifyEnabled = false;
    retouchEnabled = false;
    pickingRetouchSource = false;
    canvasNavigationTool = CanvasNavigationTool::edit;
    compareOriginal = false;
    showMaskOverlay = false;
    pointRangePreview = std::nullopt;
    services_.interface->endTextEditing();
    pointColorSampleTarget = PointColorSampleTarget{project->id, **selectedLayer, target};
    status = std::string("사진에서 색상을 클릭하세요 · 색보정 전 입력 표시");
}

// Ends both kinds of picking, for masks and for point colours. The point target is assigned only
// if one is set.
void StudioStore::endColorSampling() {
    clearMaskColorSampling();
    if (pointColorSampleTarget->has_value()) pointColorSampleTarget = std::nullopt;
}

// A range request only shows which colours a point covers and waits for no click, so it does not
// count as sampling.
bool StudioStore::isColorSamplingActive() const {
    std::optional<ColorPreviewRequest> request = colorPreviewRequest();
    return request && request->purpose != ColorPreviewPurpose::range;
}

// At most one request results, in a fixed order: a point pick, then a mask colour range, then the
// range preview of an existing point. A stored pick for another project or layer is passed over,
// and the next kind is tried.
std::optional<ColorPreviewRequest> StudioStore::colorPreviewRequest() const {
    if (*compareOriginal || services_.editor->isFrequencyPreviewActive(*this) || usesTimeline(project->workspace) ||
        !*selectedLayer)
        return std::nullopt;
    const Uuid layerID = **selectedLayer;
    if (const std::optional<PointColorSampleTarget>& picking = *pointColorSampleTarget;
        picking && picking->projectID == project->id && picking->layerID == layerID) {
        // A pick whose mask has disappeared yields no request at all rather than falling through
        // to the kinds below.
        if (!picking->target.isGlobal()) {
            const ImageLayer* layer = selectedImageLayer();
            if (!layer || !maskWithID(*layer, *picking->target.maskID)) return std::nullopt;
        }
        return ColorPreviewRequest{project->id, layerID, ColorPreviewPurpose::point, picking->target, std::nullopt};
    }
    // A colour range waiting for its colour reads the selected layer's picture as it is.
    if (const std::optional<MaskColorSampleTarget>& mask = *maskColorSampleTarget;
        mask && mask->projectID == project->id && mask->layerID == layerID && *selectedMask == mask->maskID &&
        *selectedMaskComponent == mask->componentID) {
        const std::optional<MaskComponent> component = currentMaskComponent();
        if (component && component->colorRange && selectedLayerMask() && selectedLayerMask()->id == mask->maskID)
            return ColorPreviewRequest{project->id, layerID, ColorPreviewPurpose::maskRange, {}, std::nullopt};
    }
    const std::optional<PointRangePreview>& range = *pointRangePreview;
    if (!range) return std::nullopt;
    const AdvancedColorSettings settings = advancedColorSettings(range->target);
    // The previewed point may have been removed since the preview began; its id must still be in
    // the settings.
    if (!findByID(settings.pointColors, range->pointID)) return std::nullopt;
    return ColorPreviewRequest{project->id, layerID, ColorPreviewPurpose::range, range->target, range->pointID};
}

void StudioStore::samplePointColor(double x, double y) {
    std::optional<ColorPreviewRequest> request = colorPreviewRequest();
    if (!request || *isRendering) return;
    if (request->purpose == ColorPreviewPurpose::maskRange) {
        // Compares the whole request, so a click on a picture prepared for an earlier layer,
        // purpose or target is ignored.
        if (!colorSamplingInput || !(colorSamplingInput->request == *request)) return;
        if (std::optional<RGBColor> colour = sampleImageColor(colorSamplingInput->image, false, x, y))
            applyMaskColorSample(colour->red, colour->green, colour->blue);
        return;
    }
    if (request->purpose != ColorPreviewPurpose::point) return;
    if (!colorSamplingInput || !(colorSamplingInput->request == *request)) return;  // the picture is not ready yet
    std::optional<RGBColor> colour = sampleImageColor(colorSamplingInput->image, true, x, y);
    const std::optional<PointColorSampleTarget> picking = *pointColorSampleTarget;
    if (!colour || !picking) return;
    AdvancedColorSettings settings = advancedColorSettings(picking->target);
    // At the limit the pick is refused with an error and sampling stays active, because
    // endColorSampling is not reached.
    if (settings.pointColors.size() >= AdvancedColorSettings::kMaxPointColors) {
        error = std::string("포인트 색상은 최대 32개까지 선택할 수 있습니다.");
        return;
    }
    PointColorAdjustment point;
    point.sample = *colour;
    settings.pointColors.push_back(point);
    setAdvancedColorSettings(settings, picking->target);
    endColorSampling();
    status = std::string("색상 선택됨 · 색조와 유사 색상 범위를 조절하세요");
}

}  // namespace kavri
