/*
 * Builds the list of edits found on one image layer, and switches or removes the edit that an
 * entry stands for. The list is derived afresh from the layer on each call, in a fixed order, and
 * every entry carries a target. The toggle and remove functions take that target back and search
 * the layer again by row id, brush mode text, identifier or kind. Targets hold no positions, so
 * they still fit after other edits have come or gone. The scalar table serves both sides: it reads
 * values for the list and writes neutral ones on removal.
 */
#include "InspectorRows/AppliedLayerEdits.hpp"

#include <cstdio>
#include <filesystem>

namespace kavri {

namespace {

using Kind = AppliedLayerEditTarget::Kind;

// The format must consume exactly one double. Longer results are cut to 63 characters by snprintf.
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// vibrance, texture and clarity live in the optional local detail record: absent reads as 0, and
// a write creates the record with all three at 0 first.
LocalDetailSettings& localDetail(Adjustments& a) {
    if (!a.localDetail) a.localDetail = LocalDetailSettings{0, 0, 0};
    return *a.localDetail;
}

// Expands to a getter and a setter, separated by a comma, that fill two neighbouring members of a
// Scalar row. The lambdas capture nothing, which is what lets them convert to plain function
// pointers.
#define KAVRI_PLAIN_SCALAR(field)                                              \
    [](const Adjustments& a) { return a.field; }, [](Adjustments& a, double v) { a.field = v; }
#define KAVRI_DETAIL_SCALAR(field)                                                                   \
    [](const Adjustments& a) { return a.localDetail ? a.localDetail->field : 0.0; },                \
        [](Adjustments& a, double v) { localDetail(a).field = v; }

const char* retouchTitle(RetouchBrushMode mode) {
    switch (mode) {
    case RetouchBrushMode::heal: return "복구";
    case RetouchBrushMode::clone: return "복제";
    case RetouchBrushMode::reflection: return "반사 제거";
    case RetouchBrushMode::dodge: return "밝게";
    case RetouchBrushMode::burn: return "어둡게";
    case RetouchBrushMode::frequencyTone: return "톤 정리";
    case RetouchBrushMode::frequencyTexture: return "질감 복제";
    }
    return "";
}

// A curve is unchanged when all its points lie on the diagonal, however many there are: (0, 0),
// (0.5, 0.5), (1, 1) is neutral, while a point at (0.5, 0.6) is a change. An empty list is
// unchanged too.
bool curveChanged(const std::vector<CurvePoint>& points) {
    for (const CurvePoint& p : points)
        if (p.x != p.y) return true;
    return false;
}

// Only these two numbers decide; a wheel with both at 0 counts as neutral whatever else it holds.
bool wheelChanged(const ColorWheelValue& w) { return w.saturation != 0 || w.luminance != 0; }

// The comparison is exact, so a width of 0.999 already counts as a crop.
bool isWholeImage(const ImageCrop& c) { return c.x == 0 && c.y == 0 && c.width == 1 && c.height == 1; }

AppliedLayerEdit entry(AppliedLayerEditTarget id, std::string title, std::string value, std::optional<bool> enabled,
                       std::string tab) {
    return {std::move(id), std::move(title), std::move(value), enabled, std::move(tab)};
}

}  // namespace

namespace AppliedLayerEdits {

// The row order is the order in the list. The id travels in the target and remove looks it up
// again, so ids must be unique. The edits function also compares against "temperature" and
// "noiseReduction" by text, so renaming either id here changes its handling there.
const std::vector<Scalar>& scalars() {
    static const std::vector<Scalar> table = {
        {"exposure", "노출", KAVRI_PLAIN_SCALAR(exposure), "색상"},
        {"contrast", "대비", KAVRI_PLAIN_SCALAR(contrast), "색상"},
        {"highlights", "밝은 영역", KAVRI_PLAIN_SCALAR(highlights), "색상"},
        {"shadows", "어두운 영역", KAVRI_PLAIN_SCALAR(shadows), "색상"},
        {"temperature", "색온도", KAVRI_PLAIN_SCALAR(temperature), "색상"},
        {"tint", "색조", KAVRI_PLAIN_SCALAR(tint), "색상"},
        {"saturation", "채도", KAVRI_PLAIN_SCALAR(saturation), "색상"},
        {"vibrance", "생동감", KAVRI_DETAIL_SCALAR(vibrance), "색상"},
        {"texture", "텍스처", KAVRI_DETAIL_SCALAR(texture), "색상"},
        {"clarity", "명료도", KAVRI_DETAIL_SCALAR(clarity), "색상"},
        {"sharpness", "선명도", KAVRI_PLAIN_SCALAR(sharpness), "색상"},
        {"noiseReduction", "노이즈 감소", KAVRI_PLAIN_SCALAR(noiseReduction), "색상"},
        {"skinSmoothing", "피부결", KAVRI_PLAIN_SCALAR(skinSmoothing), "인물"},
        {"eyeEnhancement", "눈 선명도", KAVRI_PLAIN_SCALAR(eyeEnhancement), "인물"},
        {"jawSlimming", "턱선", KAVRI_PLAIN_SCALAR(jawSlimming), "인물"},
        {"bloom", "빛 번짐", KAVRI_PLAIN_SCALAR(bloom), "색상"},
        {"vignette", "비네트", KAVRI_PLAIN_SCALAR(vignette), "색상"},
    };
    return table;
}

std::vector<AppliedLayerEdit> edits(const ImageLayer& layer) {
    std::vector<AppliedLayerEdit> out;
    const Adjustments& a = layer.adjustments;
    // The baseline is a default-constructed value, not 0, so fields that rest at another number
    // need no special case. It is the same baseline remove writes back, which is why a removed
    // scalar leaves the list.
    const Adjustments neutral;

    for (const Scalar& row : scalars()) {
        const double value = row.get(a);
        if (value == row.get(neutral)) continue;  // NaN never equals and is listed
        // When the detailed settings exist they stand in for the plain number and get their own
        // entry below; without this line noise reduction could be listed twice.
        if (row.id == "noiseReduction" && a.noiseReductionSettings) continue;
        // Temperature 6500 reads "6500 K" and exposure 0.5 reads "0.50". The test above uses the
        // full value, so a tiny change is listed even when it rounds to "0.00".
        out.push_back(entry(AppliedLayerEditTarget::adjustment(row.id), row.title,
                            formatted(row.id == "temperature" ? "%.0f K" : "%.2f", value), std::nullopt, row.tab));
    }

    if (a.advancedColor) {
        const AdvancedColorSettings& c = *a.advancedColor;
        // Counts the bands with at least one non-zero number; two changed bands show the value
        // "2".
        int bands = 0;
        for (const HSLBandAdjustment& band : c.mixer)
            if (band.hue != 0 || band.saturation != 0 || band.luminance != 0) ++bands;
        // The switch is passed on but not tested, so a mixer that is turned off stays listed and
        // can be turned on again. The colour entries below work the same way.
        if (bands > 0)
            out.push_back(entry(AppliedLayerEditTarget::of(Kind::mixer), "색상 혼합", std::to_string(bands), c.mixerEnabled, "색상"));
        if (curveChanged(c.curves.master) || curveChanged(c.curves.red) || curveChanged(c.curves.green) ||
            curveChanged(c.curves.blue))
            out.push_back(entry(AppliedLayerEditTarget::of(Kind::curves), "곡선", "", c.curvesEnabled, "색상"));
        const ColorGrading& g = c.grading;
        if (wheelChanged(g.shadows) || wheelChanged(g.midtones) || wheelChanged(g.highlights) || wheelChanged(g.global))
            out.push_back(entry(AppliedLayerEditTarget::of(Kind::grading), "컬러 그레이딩", "", c.gradingEnabled, "색상"));
        if (!c.pointColors.empty())
            out.push_back(entry(AppliedLayerEditTarget::of(Kind::pointColors), "포인트 색상",
                                std::to_string(c.pointColors.size()), c.pointColorsEnabled, "색상"));
        // Saturation rests at 1 here, not 0. An absent switch counts as on, and toggle has to use
        // the same default.
        if (c.perceptual && (c.perceptual->saturation != 1 || c.perceptual->gamutCompression != 0))
            out.push_back(entry(AppliedLayerEditTarget::of(Kind::perceptual), "지각 색상", "", c.perceptualEnabled.value_or(true), "색상"));
    }

    // One amount above 0 is enough for an entry, even while the settings are switched off.
    if (a.noiseReductionSettings && (a.noiseReductionSettings->luminance > 0 || a.noiseReductionSettings->color > 0))
        out.push_back(entry(AppliedLayerEditTarget::of(Kind::noise), "노이즈 리덕션", "", a.noiseReductionSettings->isEnabled, "색상"));
    if (a.portraitSettings && a.portraitSettings->hasAdjustments())
        out.push_back(entry(AppliedLayerEditTarget::of(Kind::portrait), "인물 보정", "", std::nullopt, "인물"));
    // The value shown is the stored identifier, not the title of the film look.
    if (a.look != "none") out.push_back(entry(AppliedLayerEditTarget::of(Kind::look), "필름", a.look, std::nullopt, "색상"));
    // The stem drops folder and extension, so "luts/warm.cube" shows "warm".
    if (a.lutPath)
        out.push_back(entry(AppliedLayerEditTarget::of(Kind::lut), "LUT", std::filesystem::path(std::string(*a.lutPath)).stem().string(),
                            std::nullopt, "색상"));
    if (layer.detailRetouch && layer.detailRetouch->hasAdjustments())
        out.push_back(entry(AppliedLayerEditTarget::of(Kind::eyes), "흰자 · 홍채", "", std::nullopt, "정밀"));

    if (layer.retouchStrokes) {
        // Going through the mode table on the outside groups the strokes by brush and fixes the
        // order of the entries, whatever order the strokes were made in. Three heal strokes and
        // one dodge stroke give two entries, "3" and "1". The raw text becomes the target's name,
        // which remove compares with each stroke's mode.
        for (const auto& [mode, raw] : kRetouchBrushModeRawValues) {
            std::size_t count = 0;
            for (const RetouchStroke& stroke : *layer.retouchStrokes)
                if (stroke.mode == mode) ++count;
            if (count > 0)
                out.push_back(entry(AppliedLayerEditTarget::retouch(std::string(raw)), retouchTitle(mode), std::to_string(count),
                                    std::nullopt, "정밀"));
        }
    }
    if (!layer.strokes.empty())
        out.push_back(entry(AppliedLayerEditTarget::of(Kind::liquify), "유동화", std::to_string(layer.strokes.size()), std::nullopt, "유동화"));
    if (layer.crop && !isWholeImage(*layer.crop))
        out.push_back(entry(AppliedLayerEditTarget::of(Kind::crop), "자르기", "", std::nullopt, "자르기"));
    if (layer.layerStyles) {
        // The neutral test runs on a copy with the switch forced on, so its answer depends on the
        // settings alone. Styles that are switched off therefore stay listed, and the entry
        // reports the layer's real switch.
        ImageLayerStyles on = *layer.layerStyles;
        on.isEnabled = true;
        if (!on.isNeutral())
            out.push_back(entry(AppliedLayerEditTarget::of(Kind::layerStyles), "레이어 스타일", "", layer.layerStyles->isEnabled, "효과"));
    }
    // Masks and effects are listed one by one without a neutral test, since each is an object the
    // user added and can remove.
    if (layer.masks)
        for (const LayerMask& mask : *layer.masks)
            out.push_back(entry(AppliedLayerEditTarget::mask(mask.id), mask.name, "", mask.isEnabled, "마스크"));
    if (layer.effects)
        for (const EditorEffect& effect : *layer.effects) {
            std::string value;
            // The qualifier is needed: the variable being declared has the same name as the
            // function and would hide it in its own initialiser.
            const std::vector<EffectParameter>& parameters = kavri::parameters(effect.kind);
            // Only the first parameter is shown, with its unit; an effect kind without parameters
            // keeps the empty text.
            if (!parameters.empty()) value = formatted("%.2f", effect.value(parameters.front().id)) + parameters.front().unit;
            out.push_back(entry(AppliedLayerEditTarget::effect(effect.id), std::string(title(effect.kind)), value,
                                effect.isEnabled, "효과"));
        }
    return out;
}

// Flips the switch of one edit. Kinds that have no switch of their own, such as crop or look,
// reach the default case and change nothing.
void toggle(const AppliedLayerEditTarget& target, ImageLayer& layer) {
    Adjustments& a = layer.adjustments;
    switch (target.kind) {
    case Kind::effect:
        if (layer.effects)
            for (EditorEffect& effect : *layer.effects)
                if (effect.id == target.id) {
                    effect.isEnabled = !effect.isEnabled;
                    return;
                }
        return;
    case Kind::mask:
        if (layer.masks)
            for (std::size_t i = 0; i < layer.masks->size(); ++i)
                if ((*layer.masks)[i].id == target.id) {
                    // The search reads by index and asks for mutable access only for the mask that
                    // matches.
                    LayerMask& mask = layer.masks->mutableAt(i);
                    mask.isEnabled = !mask.isEnabled;
                    return;
                }
        return;
    case Kind::mixer:
        if (a.advancedColor) a.advancedColor->mixerEnabled = !a.advancedColor->mixerEnabled;
        return;
    case Kind::curves:
        if (a.advancedColor) a.advancedColor->curvesEnabled = !a.advancedColor->curvesEnabled;
        return;
    case Kind::grading:
        if (a.advancedColor) a.advancedColor->gradingEnabled = !a.advancedColor->gradingEnabled;
        return;
    case Kind::pointColors:
        if (a.advancedColor) a.advancedColor->pointColorsEnabled = !a.advancedColor->pointColorsEnabled;
        return;
    case Kind::perceptual:
        // Absent counts as on, so the first toggle stores false and the second stores true; the
        // switch does not return to absent.
        if (a.advancedColor) a.advancedColor->perceptualEnabled = !a.advancedColor->perceptualEnabled.value_or(true);
        return;
    case Kind::noise:
        if (a.noiseReductionSettings) a.noiseReductionSettings->isEnabled = !a.noiseReductionSettings->isEnabled;
        return;
    case Kind::layerStyles:
        if (layer.layerStyles) layer.layerStyles->isEnabled = !layer.layerStyles->isEnabled;
        return;
    default: return;
    }
}

// Takes one edit back to neutral. Each kind has a case and there is no default, so a compiler can
// point out a kind added later.
void remove(const AppliedLayerEditTarget& target, ImageLayer& layer) {
    Adjustments& a = layer.adjustments;
    switch (target.kind) {
    case Kind::adjustment:
        for (const Scalar& row : scalars())
            if (row.id == target.name) {
                // For vibrance, texture and clarity this writes 0 into the local detail record and
                // leaves the record in place.
                row.set(a, row.get(Adjustments{}));
                return;
            }
        return;
    case Kind::effect:
        // The list itself stays, even when empty; edits treats an empty list like an absent one.
        if (layer.effects) std::erase_if(*layer.effects, [&](const EditorEffect& e) { return e.id == target.id; });
        return;
    case Kind::mask:
        // After an erase the returned iterator already points at the next mask, so it advances
        // only when nothing was erased; doing both would skip a mask.
        if (layer.masks)
            for (auto it = layer.masks->begin(); it != layer.masks->end();)
                it = it->id == target.id ? layer.masks->erase(it) : it + 1;
        return;
    case Kind::retouch:
        // The name is a brush mode, so all strokes of that mode go together, matching the single
        // entry that counted them.
        if (layer.retouchStrokes)
            for (auto it = layer.retouchStrokes->begin(); it != layer.retouchStrokes->end();)
                it = toString(it->mode) == target.name ? layer.retouchStrokes->erase(it) : it + 1;
        return;
    case Kind::mixer:
        // Only the values are reset. The mixer's switch keeps its state, as do those of curves,
        // grading and point colours below, so a panel that was off is still off for the next edit.
        if (a.advancedColor) a.advancedColor->mixer = AdvancedColorSettings::defaultMixer();
        return;
    case Kind::curves:
        if (a.advancedColor) a.advancedColor->curves = ColorCurves{};
        return;
    case Kind::grading:
        if (a.advancedColor) a.advancedColor->grading = ColorGrading{};
        return;
    case Kind::pointColors:
        if (a.advancedColor) a.advancedColor->pointColors.clear();
        return;
    case Kind::perceptual:
        if (a.advancedColor) {
            // Here the switch goes with the settings, so it reads as on again afterwards.
            a.advancedColor->perceptual.reset();
            a.advancedColor->perceptualEnabled.reset();
        }
        return;
    // Once these settings are gone, edits no longer skips the plain noiseReduction number, so a
    // non-neutral one appears as an entry of its own.
    case Kind::noise: a.noiseReductionSettings.reset(); return;
    case Kind::portrait: a.portraitSettings.reset(); return;
    case Kind::eyes: layer.detailRetouch.reset(); return;
    case Kind::look: a.look = "none"; return;
    case Kind::lut: a.lutPath.reset(); return;
    case Kind::crop: layer.crop.reset(); return;
    case Kind::liquify:
        layer.strokes.clear();
        // The amount goes with the strokes. The list looks only at strokes, so an amount left
        // behind would have no entry to remove it by.
        layer.liquifyAmount.reset();
        return;
    case Kind::layerStyles: layer.layerStyles.reset(); return;
    }
}

}  // namespace AppliedLayerEdits

}  // namespace kavri
