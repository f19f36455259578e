/*
 * Exercises the functions behind the adjustment sliders: reading and writing a value by field,
 * formatting it, resetting the set and copying it to the layers of a project. Texture, clarity and
 * vibrance live in an optional localDetail record that reading leaves absent and writing creates,
 * which shapes several checks here. Most comparisons use whole Adjustments values, so a change to
 * a field nobody meant to touch also fails the test.
 */
#include <gtest/gtest.h>

#include "InspectorRows/AdjustmentControls.hpp"

namespace kavri {
namespace {

TEST(AdjustmentControls, DetailValuesReadZeroAndWritingCreatesTheLocalDetail) {
    Adjustments a;
    EXPECT_EQ(adjustmentValue(a, AdjustmentField::clarity), 0);
    EXPECT_FALSE(a.localDetail.has_value()) << "reading leaves it absent";
    setAdjustmentValue(a, AdjustmentField::clarity, 0.3);
    // Clarity is the second member; the write creates the record with the other two at zero.
    EXPECT_EQ(a.localDetail, (LocalDetailSettings{0, 0.3, 0}));
    Adjustments b;
    setAdjustmentValue(b, AdjustmentField::vibrance, 0);
    EXPECT_EQ(b.localDetail, (LocalDetailSettings{0, 0, 0})) << "writing zero still creates it";
    setAdjustmentValue(b, AdjustmentField::texture, -0.5);
    EXPECT_EQ(adjustmentValue(b, AdjustmentField::texture), -0.5);
}

TEST(AdjustmentControls, EverySliderReadsAndWritesItsOwnFieldAndStartsAtTheFreshDefault) {
    const Adjustments fresh;
    for (InspectorColorPage page : {InspectorColorPage::light, InspectorColorPage::balance, InspectorColorPage::detail,
                                    InspectorColorPage::look}) {
        for (const AdjustmentSlider& slider : adjustmentSliders(page)) {
            SCOPED_TRACE(std::string(slider.label));
            Adjustments a;
            double before = adjustmentValue(a, slider.field);
            EXPECT_GE(before, slider.lower);
            EXPECT_LE(before, slider.upper);
            setAdjustmentValue(a, slider.field, before + 0.125);
            // The comparison is exact, so the setter has to store the number unrounded.
            EXPECT_EQ(adjustmentValue(a, slider.field), before + 0.125);
            setAdjustmentValue(a, slider.field, before);
            // Writing the old value back to a detail field still leaves a localDetail record
            // behind, while fresh has none. The whole-value comparison can therefore only be made
            // for sliders that store their value elsewhere.
            if (!a.localDetail) {
                EXPECT_EQ(a, fresh) << "only the slider's own field changed";
            }
        }
    }
    EXPECT_EQ(adjustmentSliders(InspectorColorPage::light).size(), 4u);
    EXPECT_EQ(adjustmentSliders(InspectorColorPage::balance).size(), 4u);
    EXPECT_EQ(adjustmentSliders(InspectorColorPage::detail).size(), 3u);
    EXPECT_EQ(adjustmentSliders(InspectorColorPage::look).size(), 2u);
    EXPECT_TRUE(adjustmentSliders(InspectorColorPage::curves).empty());
}

TEST(AdjustmentControls, ValueTextsKeepDecimalsUpToAnUpperEndOfOneHundred) {
    struct Case { double value; double upper; const char* unit; const char* expected; };
    // The upper end of the range decides the decimals, not the value: 100 with an upper end of 100
    // keeps two, 2000 with 12000 has none. A value past its range, such as 2 with an upper end of
    // 1.8, is printed as it is, and the space stays when the unit is empty.
    for (const Case& c : {Case{100, 100, "", "100.00 "}, Case{101, 101, "", "101 "}, Case{2000, 12000, "K", "2000 K"},
                          Case{-100, 100, "", "-100.00 "}, Case{2, 1.8, "", "2.00 "}, Case{0.5, 4, "EV", "0.50 EV"}}) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(sliderValueText(c.value, c.upper, c.unit), c.expected);
    }
}

TEST(AdjustmentControls, TheNeutralSetDropsLooksLutsAndEveryOptionalPart) {
    Adjustments a;
    a.exposure = 2;
    a.look = Text("teal-orange");
    a.lutPath = Text("/x/Teal.cube");
    a.localDetail = LocalDetailSettings{0.1, 0.2, 0.3};
    a.advancedColor = AdvancedColorSettings{};
    a.skinSmoothing = 0.4;
    resetAdjustmentsToNeutral(a);
    EXPECT_EQ(a, Adjustments{});
    EXPECT_EQ(a.look, "none");
    EXPECT_FALSE(a.lutPath || a.localDetail || a.advancedColor || a.portraitSettings || a.ownColor);
}

TEST(AdjustmentControls, ApplyingToAllLayersCopiesTheWholeValueAndLeavesAnEmptyListEmpty) {
    StudioProject p;
    p.layers = {ImageLayer{}, ImageLayer{}};
    Adjustments a;
    a.lutPath = Text("/x/a.cube");
    a.localDetail = LocalDetailSettings{0.1, 0, 0};
    setAdjustmentsOfAllLayers(p, a);
    // The copy includes the LUT path and the optional detail record, not just the plain numbers.
    for (const ImageLayer& layer : p.layers) EXPECT_EQ(layer.adjustments, a);
    StudioProject empty;
    setAdjustmentsOfAllLayers(empty, a);
    EXPECT_TRUE(empty.layers.empty());
}

TEST(AdjustmentControls, FilmLooksAndLutNames) {
    const auto& looks = filmLookOptions();
    // Stops the test here if the count is wrong, since front and back need a list that is not
    // empty.
    ASSERT_EQ(looks.size(), 7u);
    EXPECT_EQ(looks.front().identifier, "none");
    EXPECT_EQ(looks.front().title, "없음");
    EXPECT_EQ(looks.back().identifier, "silver-mono");
    EXPECT_EQ(lutFileName("/Users/a/LUTs/Teal.cube"), "Teal.cube");
    EXPECT_EQ(lutFileName("Teal.cube"), "Teal.cube");
    EXPECT_EQ(colorPageHeaderTitle(InspectorColorPage::balance), "색상");
    EXPECT_EQ(colorPageHeaderTitle(InspectorColorPage::batch), "사진 작업");
    EXPECT_EQ(colorPageHeaderTitle(InspectorColorPage::mixer), std::nullopt);
}

}  // namespace
}  // namespace kavri
