/*
 * Backs the retouch panel: it switches the brush tools, edits the selected layer's strokes and eye
 * settings, and supplies the panel's texts. Tool switches write straight to the store, while layer
 * changes go through one helper that edits a project copy and hands it to the store. Retouch and
 * liquify exclude each other when retouch is turned on here. Readers without a selected layer fall
 * back to zero or default values.
 */
#include "Store/DetailRetouchControls.hpp"

#include <algorithm>
#include <cstdio>

#include "Media/ThumbnailService.hpp"
#include "Retouch/DetailEyeDetection.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::retouch_controls {

namespace {

// Returns a reference, so one switch serves both reading and writing a setting.
double& fieldOf(DetailRetouchSettings& s, EyeField field) {
    switch (field) {
    case EyeField::eyeRedness: return s.eyeRedness;
    case EyeField::eyeWhites: return s.eyeWhites;
    case EyeField::irisExposure: return s.irisExposure;
    case EyeField::irisSaturation: return s.irisSaturation;
    case EyeField::irisHue: return s.irisHue;
    case EyeField::irisSharpness: return s.irisSharpness;
    }
    return s.eyeRedness;
}

// Only lowers the radius; a smaller one is kept, and the store is not written without need.
void capRadius(StudioStore& store) {
    if (*store.brushRadius > kRetouchBrushRadiusCap) store.brushRadius = kRetouchBrushRadiusCap;
}

// Edits the selected layer in a copy of the project and commits it when it changed.
void editSelectedLayer(StudioStore& store, const std::function<void(ImageLayer&)>& change) {
    // Without a selection nothing is handed to the store.
    if (!store.selectedLayer->has_value()) return;
    StudioProject edited = *store.project;
    for (std::size_t i = 0; i < edited.layers.size(); ++i) {
        if (edited.layers[i].id != **store.selectedLayer) continue;
        change(edited.layers.mutableAt(i));
        break;
    }
    store.applyDocumentEdit(std::move(edited));
}

}  // namespace

void setRetouchBrushEnabled(StudioStore& store, bool on) {
    store.retouchEnabled = on;
    // Turning the brush off leaves the navigation tool, liquify and the radius as they are.
    if (!on) return;
    store.canvasNavigationTool = CanvasNavigationTool::edit;
    store.liquifyEnabled = false;
    capRadius(store);
}

void setAutomaticRetouchSource(StudioStore& store, bool on) {
    // An open edit is ended before the source setting changes under it.
    store.endEditing();
    store.autoRetouchSource = on;
    // Picking stops for both values of the switch, since it belongs to the earlier choice.
    store.pickingRetouchSource = false;
}

// Turns the brush on as well, with the same tool, liquify and radius rules as
// setRetouchBrushEnabled.
void startRetouchSourcePicking(StudioStore& store) {
    store.canvasNavigationTool = CanvasNavigationTool::edit;
    store.pickingRetouchSource = true;
    store.retouchEnabled = true;
    store.liquifyEnabled = false;
    capRadius(store);
}

void clearRetouchStrokes(StudioStore& store) {
    editSelectedLayer(store, [](ImageLayer& layer) {
        // A layer that has no stroke list keeps none, so clearing it does not count as a change.
        if (layer.retouchStrokes) layer.retouchStrokes = CowList<RetouchStroke>{};
    });
}

bool showsRetouchSourceControls(const StudioStore& store) {
    const RetouchBrushMode mode = *store.retouchMode;
    if (!usesSourceArea(mode)) return false;
    // Among the modes that use a source, only heal can do without the controls, and only while its
    // source is automatic.
    return mode != RetouchBrushMode::heal || !*store.autoRetouchSource;
}

std::string_view modeTitle(RetouchBrushMode mode) {
    switch (mode) {
    case RetouchBrushMode::heal: return "복구";
    case RetouchBrushMode::clone: return "복제";
    case RetouchBrushMode::reflection: return "눈동자 반사 제거";
    case RetouchBrushMode::dodge: return "밝게 (닷지)";
    case RetouchBrushMode::burn: return "어둡게 (번)";
    case RetouchBrushMode::frequencyTone: return "톤 정리";
    case RetouchBrushMode::frequencyTexture: return "질감 복제";
    }
    return "";
}

std::string_view modeDescription(RetouchBrushMode mode) {
    switch (mode) {
    case RetouchBrushMode::heal: return "원본 질감을 주변 밝기·색에 맞춰 혼합";
    case RetouchBrushMode::clone: return "원본 질감을 복사하고 가장자리를 혼합";
    case RetouchBrushMode::reflection: return "지정한 홍채 질감으로 반사 제거 · 가려진 실제 홍채 복원 아님";
    case RetouchBrushMode::dodge: return "칠한 영역 밝게";
    case RetouchBrushMode::burn: return "칠한 영역 어둡게";
    case RetouchBrushMode::frequencyTone: return "저주파 톤을 고르게 정리하고 고주파 질감은 유지";
    case RetouchBrushMode::frequencyTexture: return "지정한 원본의 고주파 질감만 복사하고 대상의 톤은 유지";
    }
    return "";
}

double frequencySeparationPixelScale(const StudioStore& store) {
    const ImageLayer* layer = store.selectedImageLayer();
    if (!layer) return 0;
    const MediaAsset* asset = store.project->asset(layer->assetID);
    if (!asset) return 0;
    // The shorter side of the asset: 4000 by 3000 gives 3000. Callers must expect 0 when there is
    // no layer or asset.
    return std::min(asset->width, asset->height);
}

std::string scopeText(const StudioStore& store) { return store.hasPhotoSelection() ? "선택 영역" : "전체 레이어"; }

std::string strokeCountText(const StudioStore& store) {
    const ImageLayer* layer = store.selectedImageLayer();
    // No layer and a layer without a stroke list both count as 0.
    const std::size_t count = layer && layer->retouchStrokes ? layer->retouchStrokes->size() : 0;
    return std::to_string(count) + "개 보정";
}

std::optional<std::string> eyeStatusText(std::optional<int> eyeCount) {
    // No count gives no text, unlike a count of 0, which says that no eyes were found; 2 gives "눈
    // 영역 2곳".
    if (!eyeCount) return std::nullopt;
    if (*eyeCount < 1) return std::string("눈 영역 없음");
    return "눈 영역 " + std::to_string(*eyeCount) + "곳";
}

double eyeSetting(const StudioStore& store, EyeField field) {
    const ImageLayer* layer = store.selectedImageLayer();
    // A copy, because fieldOf needs a settings object it may change; a layer without settings
    // shows the defaults.
    DetailRetouchSettings settings = layer && layer->detailRetouch ? *layer->detailRetouch : DetailRetouchSettings{};
    return fieldOf(settings, field);
}

void setEyeSetting(StudioStore& store, EyeField field, double value) {
    editSelectedLayer(store, [&](ImageLayer& layer) {
        // Starts from the stored settings or the defaults and writes the whole record back, so the
        // other fields keep their values.
        DetailRetouchSettings settings = layer.detailRetouch.value_or(DetailRetouchSettings{});
        fieldOf(settings, field) = value;
        layer.detailRetouch = settings;
    });
}

// Must be called in pairs: the edit opened at the start of a drag stays open until the call with
// false.
void eyeSliderEditingChanged(StudioStore& store, bool editing) {
    if (editing) store.beginEditing();
    else store.endEditing();
}

int countEyes(const Thumbnail& thumbnail) {
    if (!thumbnail.rgba || thumbnail.width <= 0 || thumbnail.height <= 0) return 0;
    // Built on the first call that has a picture and reused by later calls.
    static vision::DlibFaceLandmarkProvider provider;
    imaging::Bitmap picture{thumbnail.width, thumbnail.height, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB, true,
                            *thumbnail.rgba};
    std::optional<std::vector<DetailEyeRegion>> eyes = detectEyeRegions(provider, picture);
    // A detection without a result counts as 0, so callers cannot tell it from a picture without
    // eyes.
    return eyes ? int(eyes->size()) : 0;
}

}  // namespace kavri::retouch_controls
