/*
 * Checks how a layer's state becomes a list of applied edits, and how toggle and remove act on the
 * layer through the id carried by each entry. An entry appears only when something differs from
 * neutral, so many tests change a layer, rebuild the list and compare its titles. The list is
 * built from the layer on request; after a toggle or removal it has to be asked for again. Removal
 * differs by kind: some records disappear, others stay with neutral values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "InspectorRows/AppliedLayerEdits.hpp"

namespace kavri {
namespace {

using Kind = AppliedLayerEditTarget::Kind;

std::vector<std::string> titles(const ImageLayer& layer) {
    std::vector<std::string> out;
    for (const AppliedLayerEdit& e : AppliedLayerEdits::edits(layer)) out.push_back(e.title);
    return out;
}

// The result points into the caller's vector, so that vector must outlive it; callers keep the
// list in a named local for this reason. Returns null when no entry has the id.
const AppliedLayerEdit* entry(const std::vector<AppliedLayerEdit>& edits, const AppliedLayerEditTarget& id) {
    for (const AppliedLayerEdit& e : edits)
        if (e.id == id) return &e;
    return nullptr;
}

RetouchStroke stroke(RetouchBrushMode mode) {
    RetouchStroke s;
    s.mode = mode;
    return s;
}

TEST(AppliedLayerEdits, ScalarRowsListWhatDiffersFromNeutral) {
    EXPECT_TRUE(AppliedLayerEdits::edits(ImageLayer{}).empty()) << "a fresh layer has nothing applied";
    ASSERT_EQ(AppliedLayerEdits::scalars().size(), 17u);

    // Neutral is compared exactly and per row. Contrast 1.0000001 is listed although its text
    // rounds to 1.00; highlights are neutral at 1, so 0 is listed and 1 is not; NaN equals
    // nothing, so it counts as a change and prints as nan.
    const struct {
        const char* row;
        double value;
        bool listed;
        const char* text;
    } cases[] = {
        {"temperature", 5200, true, "5200 K"}, {"exposure", 0.5, true, "0.50"},  {"contrast", 1.0000001, true, "1.00"},
        {"highlights", 0, true, "0.00"},       {"highlights", 1, false, ""},     {"exposure", std::nan(""), true, "nan"},
        {"vibrance", 0.2, true, "0.20"},       {"jawSlimming", 0.3, true, "0.30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.value));
        ImageLayer layer;
        // The value goes through the row's own setter, so this also checks that each tested id is
        // wired to the field its row reads.
        for (const auto& row : AppliedLayerEdits::scalars())
            if (row.id == c.row) row.set(layer.adjustments, c.value);
        const auto edits = AppliedLayerEdits::edits(layer);
        const AppliedLayerEdit* e = entry(edits, AppliedLayerEditTarget::adjustment(c.row));
        ASSERT_EQ(e != nullptr, c.listed);
        // A row that is rightly absent has no entry to inspect, and e is null.
        if (!e) continue;
        EXPECT_EQ(e->value, c.text);
        EXPECT_FALSE(e->isEnabled);
        EXPECT_EQ(e->tab, std::string(c.row) == "jawSlimming" ? "인물" : "색상");
    }
}

TEST(AppliedLayerEdits, LocalDetailRowsAndNoiseReduction) {
    ImageLayer layer;
    for (const auto& row : AppliedLayerEdits::scalars())
        if (row.id == "texture") row.set(layer.adjustments, 0.2);
    // Setting texture creates the shared detail record; clarity and vibrance must start at zero,
    // or they would show up as edits of their own.
    ASSERT_TRUE(layer.adjustments.localDetail);
    EXPECT_EQ(layer.adjustments.localDetail->clarity, 0);
    EXPECT_EQ(layer.adjustments.localDetail->vibrance, 0);
    AppliedLayerEdits::remove(AppliedLayerEditTarget::adjustment("texture"), layer);
    EXPECT_TRUE(layer.adjustments.localDetail) << "the record stays, at zero";
    EXPECT_TRUE(AppliedLayerEdits::edits(layer).empty());

    layer.adjustments.noiseReduction = 0.3;
    EXPECT_EQ(titles(layer), (std::vector<std::string>{"노이즈 감소"}));
    // As soon as a settings record exists, the scalar 0.3 is no longer listed, even though the
    // record itself has nothing to show yet. Raising color to 0.1 is what brings a row back, under
    // the settings title.
    layer.adjustments.noiseReductionSettings = NoiseReductionSettings{true, 0, 0, 0.9};
    EXPECT_TRUE(AppliedLayerEdits::edits(layer).empty()) << "detail alone does not count, and the scalar steps aside";
    layer.adjustments.noiseReductionSettings->color = 0.1;
    EXPECT_EQ(titles(layer), (std::vector<std::string>{"노이즈 리덕션"}));
    AppliedLayerEdits::toggle(AppliedLayerEditTarget::of(Kind::noise), layer);
    EXPECT_FALSE(layer.adjustments.noiseReductionSettings->isEnabled);
    AppliedLayerEdits::remove(AppliedLayerEditTarget::of(Kind::noise), layer);
    // Removing noise reduction drops the whole settings record, unlike texture, whose record stays
    // at zero.
    EXPECT_FALSE(layer.adjustments.noiseReductionSettings);
}

TEST(AppliedLayerEdits, ColourToolsCountChangesAndKeepTheirSwitchesWhenRemoved) {
    ImageLayer layer;
    AdvancedColorSettings c;
    c.grading.shadows.hue = 120;  // hue alone is no change
    layer.adjustments.advancedColor = c;
    EXPECT_TRUE(AppliedLayerEdits::edits(layer).empty());

    // One change in each of two mixer entries makes the row's value 2.
    c.mixer[0].hue = 10;
    c.mixer[3].luminance = -0.2;
    // The middle point maps 0.5 to 0.6, so the curve leaves the straight line and counts as a
    // change.
    c.curves.red = {{0, 0}, {0.5, 0.6}, {1, 1}};
    c.grading.midtones.saturation = 0.1;
    c.pointColors.resize(2);
    c.perceptual = PerceptualColorSettings{1.2, 0};
    // Switching a tool off does not hide its row; the row is listed with its switch reported as
    // false.
    c.perceptualEnabled = false;
    c.curvesEnabled = false;
    layer.adjustments.advancedColor = c;
    const auto edits = AppliedLayerEdits::edits(layer);
    EXPECT_EQ(titles(layer), (std::vector<std::string>{"색상 혼합", "곡선", "컬러 그레이딩", "포인트 색상", "지각 색상"}));
    EXPECT_EQ(edits[0].value, "2");
    EXPECT_EQ(edits[1].isEnabled, std::optional<bool>(false));
    EXPECT_EQ(edits[3].value, "2");
    EXPECT_EQ(edits[4].isEnabled, std::optional<bool>(false));

    AppliedLayerEdits::toggle(AppliedLayerEditTarget::of(Kind::perceptual), layer);
    EXPECT_EQ(layer.adjustments.advancedColor->perceptualEnabled, std::optional<bool>(true));
    // Each kind is removed separately, and the loop together must leave nothing listed.
    for (Kind k : {Kind::mixer, Kind::curves, Kind::grading, Kind::pointColors, Kind::perceptual})
        AppliedLayerEdits::remove(AppliedLayerEditTarget::of(k), layer);
    EXPECT_TRUE(AppliedLayerEdits::edits(layer).empty());
    EXPECT_FALSE(layer.adjustments.advancedColor->curvesEnabled) << "removing keeps the switch";
    // Removing grading also clears a hue that would not have been listed by itself.
    EXPECT_EQ(layer.adjustments.advancedColor->grading.shadows.hue, 0);
    // The toggle above had turned this switch on, and removing perceptual colour does not leave it
    // on, whereas the curves switch keeps its state.
    EXPECT_FALSE(layer.adjustments.advancedColor->perceptualEnabled);

    ImageLayer plain;
    plain.adjustments.look = Text("film-warm");
    const ImageLayer before = plain;
    // None of these four calls may change the layer. Comparing with the copy also catches a call
    // that creates an empty advancedColor record just to have something to reset.
    AppliedLayerEdits::remove(AppliedLayerEditTarget::of(Kind::perceptual), plain);
    AppliedLayerEdits::toggle(AppliedLayerEditTarget::of(Kind::look), plain);
    AppliedLayerEdits::remove(AppliedLayerEditTarget::adjustment("brightness"), plain);
    AppliedLayerEdits::remove(AppliedLayerEditTarget::mask(Uuid::random()), plain);
    EXPECT_EQ(plain, before) << "targets the layer does not hold, and a look, which has no switch";
}

TEST(AppliedLayerEdits, LayerWideEditsInTheirOrder) {
    ImageLayer layer;
    layer.adjustments.look = Text("film-warm");
    layer.adjustments.lutPath = Text("/looks/Teal Orange.cube");
    // Strokes are grouped by mode, one row for each mode. Heal is listed before burn although a
    // burn stroke comes first here, so the row order does not follow the stroke order; the values
    // below are 3 and 1.
    layer.retouchStrokes = std::vector<RetouchStroke>{stroke(RetouchBrushMode::burn), stroke(RetouchBrushMode::heal),
                                                      stroke(RetouchBrushMode::heal), stroke(RetouchBrushMode::heal)};
    layer.strokes = std::vector<LiquifyStroke>(2);
    layer.liquifyAmount = 0.5;
    layer.crop = ImageCrop{0, 0, 1, 1, 1.5};
    ImageLayerStyles off;
    off.isEnabled = false;
    // The enabled drop shadow is what makes this style worth listing while its main switch is off.
    // Without it the layer would show no style row, as the last test in this file checks.
    off.dropShadow.isEnabled = true;
    layer.layerStyles = off;
    LayerMask a, b;
    a.name = Text("하늘");
    b.name = Text("땅");
    b.isEnabled = false;
    layer.masks = std::vector<LayerMask>{a, b};
    EditorEffect blur(EffectKind::gaussianBlur);
    layer.effects = std::vector<EditorEffect>{blur};

    const auto edits = AppliedLayerEdits::edits(layer);
    EXPECT_EQ(titles(layer), (std::vector<std::string>{"필름", "LUT", "복구", "어둡게", "유동화", "레이어 스타일", "하늘", "땅",
                                                       std::string(title(EffectKind::gaussianBlur))}));
    EXPECT_EQ(edits[0].value, "film-warm");
    // The row shows the LUT's file name without folder and extension.
    EXPECT_EQ(edits[1].value, "Teal Orange");
    EXPECT_EQ(edits[2].value, "3");
    EXPECT_EQ(edits[3].value, "1");
    EXPECT_EQ(edits[4].value, "2");
    EXPECT_EQ(edits[5].isEnabled, std::optional<bool>(false)) << "a switched-off style stays listed";
    EXPECT_EQ(edits[7].isEnabled, std::optional<bool>(false));
    // The expected text is built from the effect's first parameter and its unit, so this check
    // does not depend on the default value of the blur.
    const EffectParameter& first = parameters(EffectKind::gaussianBlur).front();
    char value[32];
    std::snprintf(value, sizeof value, "%.2f", blur.value(first.id));
    EXPECT_EQ(edits[8].value, value + first.unit);

    // Toggling changes the switch inside the layer; the list is built anew on the next line
    // because the earlier one still holds the old state.
    AppliedLayerEdits::toggle(AppliedLayerEditTarget::of(Kind::layerStyles), layer);
    EXPECT_EQ(AppliedLayerEdits::edits(layer)[5].isEnabled, std::optional<bool>(true));
    AppliedLayerEdits::toggle(AppliedLayerEditTarget::mask(b.id), layer);
    EXPECT_TRUE((*layer.masks)[1].isEnabled);
    AppliedLayerEdits::toggle(AppliedLayerEditTarget::effect(blur.id), layer);
    EXPECT_FALSE((*layer.effects)[0].isEnabled);

    // The target names a mode, so all three heal strokes go at once and the burn stroke remains.
    AppliedLayerEdits::remove(AppliedLayerEditTarget::retouch("heal"), layer);
    ASSERT_EQ(layer.retouchStrokes->size(), 1u);
    EXPECT_EQ((*layer.retouchStrokes)[0].mode, RetouchBrushMode::burn);
    // The list is evaluated once, before the first removal, so changing the layer inside the loop
    // does not disturb the iteration. Every id must still find its edit after the ones before it
    // are gone.
    for (const AppliedLayerEdit& e : AppliedLayerEdits::edits(layer)) AppliedLayerEdits::remove(e.id, layer);
    EXPECT_TRUE(AppliedLayerEdits::edits(layer).empty());
    // The amount belongs to the liquify edit and goes with its strokes.
    EXPECT_FALSE(layer.liquifyAmount);
    EXPECT_FALSE(layer.layerStyles);
    EXPECT_TRUE(layer.crop) << "an uncropped rectangle is no edit, so it is not listed and stays";
}

TEST(AppliedLayerEdits, AStyleOnlySwitchedOffIsNoEdit) {
    ImageLayer layer;
    ImageLayerStyles off;
    off.isEnabled = false;
    // Everything else in the style is at its default, so there is nothing that switching it on
    // would show.
    layer.layerStyles = off;
    EXPECT_TRUE(AppliedLayerEdits::edits(layer).empty());
    layer.crop = ImageCrop{0.1, 0, 0.9, 1, std::nullopt};
    EXPECT_EQ(titles(layer), (std::vector<std::string>{"자르기"}));
}

}  // namespace
}  // namespace kavri
