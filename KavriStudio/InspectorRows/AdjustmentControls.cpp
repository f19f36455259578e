/*
 * Connects slider fields to the numbers inside an Adjustments value and supplies the slider lists,
 * page titles and value texts that go with them. A slider row names its field, and that same field
 * selects the number to read in adjustmentValue and to write in setAdjustmentValue. Neither
 * function applies the row's range; that is left to the caller. The remaining functions replace
 * whole Adjustments values, in one place or across the layers of a project.
 */
#include "InspectorRows/AdjustmentControls.hpp"

#include <cstdio>
#include <filesystem>

namespace kavri {

namespace {

// The reference points into the optional, so it is good only until the record is reset or
// replaced. Use it at once, as the setters below do.
LocalDetailSettings& localDetail(Adjustments& a) {
    if (!a.localDetail) a.localDetail = LocalDetailSettings{};
    return *a.localDetail;
}

}  // namespace

double adjustmentValue(const Adjustments& a, AdjustmentField field) {
    switch (field) {
        case AdjustmentField::exposure: return a.exposure;
        case AdjustmentField::contrast: return a.contrast;
        case AdjustmentField::highlights: return a.highlights;
        case AdjustmentField::shadows: return a.shadows;
        case AdjustmentField::temperature: return a.temperature;
        case AdjustmentField::tint: return a.tint;
        case AdjustmentField::saturation: return a.saturation;
        // Reading must not create the record: the value is const here, and showing a slider should
        // leave it as it was.
        case AdjustmentField::vibrance: return a.localDetail ? a.localDetail->vibrance : 0;
        case AdjustmentField::texture: return a.localDetail ? a.localDetail->texture : 0;
        case AdjustmentField::clarity: return a.localDetail ? a.localDetail->clarity : 0;
        case AdjustmentField::sharpness: return a.sharpness;
        case AdjustmentField::bloom: return a.bloom;
        case AdjustmentField::vignette: return a.vignette;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new field has no case.
    return 0;
}

void setAdjustmentValue(Adjustments& a, AdjustmentField field, double value) {
    switch (field) {
        case AdjustmentField::exposure: a.exposure = value; return;
        case AdjustmentField::contrast: a.contrast = value; return;
        case AdjustmentField::highlights: a.highlights = value; return;
        case AdjustmentField::shadows: a.shadows = value; return;
        case AdjustmentField::temperature: a.temperature = value; return;
        case AdjustmentField::tint: a.tint = value; return;
        case AdjustmentField::saturation: a.saturation = value; return;
        // Writing 0 also creates the record, so a present record does not mean that any of its
        // numbers differs from 0.
        case AdjustmentField::vibrance: localDetail(a).vibrance = value; return;
        case AdjustmentField::texture: localDetail(a).texture = value; return;
        case AdjustmentField::clarity: localDetail(a).clarity = value; return;
        case AdjustmentField::sharpness: a.sharpness = value; return;
        case AdjustmentField::bloom: a.bloom = value; return;
        case AdjustmentField::vignette: a.vignette = value; return;
    }
}

std::vector<AdjustmentSlider> adjustmentSliders(InspectorColorPage page) {
    using F = AdjustmentField;
    switch (page) {
        case InspectorColorPage::light:
            // Each row gives label, field, lower bound, upper bound and unit. There is no
            // conversion factor, so the bounds are in the units of the stored field.
            return {{"노출", F::exposure, -4, 4, "EV"}, {"대비", F::contrast, 0.5, 1.8, ""},
                    {"하이라이트", F::highlights, 0, 1, ""}, {"섀도우", F::shadows, 0, 1, ""}};
        case InspectorColorPage::balance:
            return {{"색온도", F::temperature, 2000, 12000, "K"}, {"색조", F::tint, -100, 100, ""},
                    {"채도", F::saturation, 0, 2, ""}, {"생동감", F::vibrance, -1, 1, ""}};
        case InspectorColorPage::detail:
            return {{"텍스처", F::texture, -1, 1, ""}, {"명료도", F::clarity, -1, 1, ""},
                    {"선명도", F::sharpness, 0, 1, ""}};
        case InspectorColorPage::look:
            return {{"빛 번짐", F::bloom, 0, 1, ""}, {"비네트", F::vignette, 0, 2, ""}};
        // Pages without sliders give an empty list, so a caller can loop over the result for any
        // page.
        default:
            return {};
    }
}

std::optional<std::string_view> colorPageHeaderTitle(InspectorColorPage page) {
    switch (page) {
        case InspectorColorPage::light: return "빛";
        case InspectorColorPage::balance: return "색상";
        case InspectorColorPage::detail: return "선명도";
        case InspectorColorPage::look: return "필름 · LUT";
        // The batch page has a title although adjustmentSliders returns nothing for it; the two
        // switches do not cover the same pages.
        case InspectorColorPage::batch: return "사진 작업";
        default: return std::nullopt;
    }
}

std::string sliderValueText(double value, double upper, std::string_view unit) {
    char text[64];
    // The upper bound selects the precision, not the value, so the number of decimals stays put
    // during a drag. Temperature ends at 12000 and 6500 reads "6500 K"; tint ends at exactly 100,
    // which is not above 100, so 20 reads "20.00 ".
    std::snprintf(text, sizeof text, upper > 100 ? "%.0f " : "%.2f ", value);
    return std::string(text) + std::string(unit);
}

void resetAdjustmentsToNeutral(Adjustments& adjustments) { adjustments = Adjustments{}; }

void setAdjustmentsOfAllLayers(StudioProject& project, const Adjustments& adjustments) {
    // Layers that already hold the value are skipped before mutableAt is called, so only layers
    // that differ are opened for writing.
    for (std::size_t i = 0; i < project.layers.size(); ++i)
        if (project.layers[i].adjustments != adjustments) project.layers.mutableAt(i).adjustments = adjustments;
}

const std::vector<FilmLookOption>& filmLookOptions() {
    // The identifier "none" is the one the applied-edits list treats as no look, so the two must
    // stay the same.
    static const std::vector<FilmLookOption> options{
        {"없음", "none"},           {"포트레이트 400", "portrait-400"}, {"밀크 필름", "milk-film"},
        {"소프트 시네마", "soft-cinema"}, {"골든 200", "golden-200"},       {"틸 & 오렌지", "teal-orange"},
        {"실버 모노", "silver-mono"},
    };
    return options;
}

std::string lutFileName(std::string_view path) {
    // "luts/warm.cube" gives "warm.cube"; a path that ends in a separator gives an empty text.
    return std::filesystem::path(std::string(path)).filename().string();
}

}  // namespace kavri
