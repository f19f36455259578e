/*
 * Pins down the number fields a caption style panel works from, and the helpers for horizontal
 * position, font search, missing fonts and preview size. captionStyleFields gives an ordered list,
 * captionStyleField picks an entry by label, and that entry's shown and write convert between the
 * number typed in the panel and the value kept in a CaptionStyle. The write cases read back both
 * the raw member and the shown number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Captions/CaptionTypographyFields.hpp"

namespace kavri {
namespace {

CaptionStyle styled(const char* alignment = "center") {
    CaptionStyle s;
    s.text = Text("자막");
    s.alignment = Text(alignment);
    return s;
}

TEST(CaptionTypographyFields, LabelsRangesAndUnitsFollowThePanelsTable) {
    struct Row {
        const char* label;
        // The upper limit when captionStyleFields is called with true. It differs from the caption
        // limit in two rows: 720 against 180 for 크기 and 100 against 80 for 높이.
        double lower, upper, textLayerUpper;
        const char* unit;
    };
    const Row table[] = {{"크기", 12, 180, 720, ""},        {"자간", -20, 100, 100, ""},   {"행간", 0.8, 3, 3, ""},
                         {"두께", 0, 20, 20, "%"},          {"가로", -100, 100, 100, ""},  {"세로", -100, 100, 100, ""},
                         {"흐림", 0, 100, 100, ""},         {"불투명도", 0, 100, 100, "%"}, {"여백", 0, 100, 100, ""},
                         {"모서리", 0, 100, 100, ""},       {"가로 위치", 0, 100, 100, "%"}, {"높이", 0, 80, 100, "%"}};
    const std::vector<CaptionStyleField> caption = captionStyleFields(false);
    const std::vector<CaptionStyleField> textLayer = captionStyleFields(true);
    // Stops the test on a different row count, because the loop below pairs fields and table rows
    // by index.
    ASSERT_EQ(caption.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].label);
        EXPECT_EQ(caption[i].label, table[i].label) << "in the panel's order";
        EXPECT_EQ(caption[i].lower, table[i].lower);
        EXPECT_EQ(caption[i].upper, table[i].upper);
        EXPECT_EQ(textLayer[i].upper, table[i].textLayerUpper);
        EXPECT_EQ(caption[i].unit, table[i].unit);
    }
}

TEST(CaptionTypographyFields, PercentRowsShowAndStoreHundredths) {
    const std::vector<CaptionStyleField> fields = captionStyleFields(false);
    struct Case {
        const char* label;
        double typed;
        // Reads the raw member. The positionX readers fall back to -1, which matches no expected
        // value, and the typography readers dereference it, so they rely on write having filled it
        // in.
        std::function<double(const CaptionStyle&)> stored;
        double expected;
        const char* why;
    };
    const Case cases[] = {
        {"가로 위치", 50, [](const CaptionStyle& s) { return s.positionX.value_or(-1); }, 0.5, "50 is the middle of the frame"},
        {"가로 위치", 25, [](const CaptionStyle& s) { return s.positionX.value_or(-1); }, 0.25, "25 a quarter"},
        {"높이", 10, [](const CaptionStyle& s) { return s.bottom; }, 0.1, "10 is a tenth of the height"},
        {"불투명도", 50, [](const CaptionStyle& s) { return s.typography->backgroundOpacity; }, 0.5, "half opaque"},
        {"두께", 5, [](const CaptionStyle& s) { return s.typography->strokeWidth; }, 5, "the width is stored as typed"},
        {"크기", 500, [](const CaptionStyle& s) { return s.size; }, 500, "typed beyond the slider"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CaptionStyleField& field = captionStyleField(fields, c.label);
        CaptionStyle style = styled();
        // Nothing is clamped here: 500 for 크기 is above the caption limit of 180 and is still
        // stored as 500, so the limits bound the slider and not the stored value.
        field.write(style, c.typed);
        EXPECT_DOUBLE_EQ(c.stored(style), c.expected);
        EXPECT_DOUBLE_EQ(field.shown(style), c.typed);
    }
}

TEST(CaptionTypographyFields, ShowsTheDefaultsOfAStyleWithoutTypography) {
    const std::vector<CaptionStyleField> fields = captionStyleFields(false);
    CaptionStyle style = styled();
    style.bottom = 0.1;
    EXPECT_DOUBLE_EQ(captionStyleField(fields, "행간").shown(style), 1.35);
    EXPECT_DOUBLE_EQ(captionStyleField(fields, "두께").shown(style), 2.5);
    EXPECT_DOUBLE_EQ(captionStyleField(fields, "불투명도").shown(style), 62);
    EXPECT_DOUBLE_EQ(captionStyleField(fields, "높이").shown(style), 10);

    // The first write to a style without typography has to start from a full default
    // CaptionTypography, since the comparison covers its other members too.
    captionStyleField(fields, "자간").write(style, 5);
    CaptionTypography expected;
    expected.tracking = 5;
    EXPECT_EQ(style.typography, expected) << "one field changed, the rest the defaults";
}

TEST(CaptionTypographyFields, HorizontalPositionFollowsTheAlignmentUntilItIsSet) {
    for (const auto& [alignment, percent] : {std::pair{"left", 6.0}, {"right", 94.0}, {"center", 50.0}}) {
        SCOPED_TRACE(alignment);
        EXPECT_EQ(captionHorizontalPercent(styled(alignment)), percent);
    }
    CaptionStyle style = styled("left");
    // A set position wins over the alignment: 0.3 gives 30, although left alone would give 6.
    style.positionX = 0.3;
    EXPECT_DOUBLE_EQ(captionHorizontalPercent(style), 30);
}

TEST(CaptionTypographyFields, FontSearchKeepsTheStoredFamilyFirst) {
    const std::vector<std::string> installed = {"Arial", "DejaVu Sans", "Noto Sans CJK KR", "Noto Serif"};
    using List = std::vector<std::string>;
    EXPECT_EQ(filteredFontFamilies(installed, "", ""), installed);
    EXPECT_EQ(filteredFontFamilies(installed, "SAN", ""), (List{"DejaVu Sans", "Noto Sans CJK KR"})) << "any case, any place";
    // Noto Serif does not contain san, yet it leads the list because it is the stored family; the
    // search filters the rest.
    EXPECT_EQ(filteredFontFamilies(installed, "san", "Noto Serif"), (List{"Noto Serif", "DejaVu Sans", "Noto Sans CJK KR"}));
    // A stored family that also matches the search is listed once.
    EXPECT_EQ(filteredFontFamilies(installed, "san", "DejaVu Sans"), (List{"DejaVu Sans", "Noto Sans CJK KR"}));
    EXPECT_EQ(filteredFontFamilies(installed, "", "Gone Font"), (List{"Gone Font", "Arial", "DejaVu Sans", "Noto Sans CJK KR", "Noto Serif"}));
    EXPECT_EQ(filteredFontFamilies(installed, " sans", ""), (List{"DejaVu Sans", "Noto Sans CJK KR"})) << "used as typed";
}

TEST(CaptionTypographyFields, NamesAFamilyUnavailableOnlyWhenNoInstalledOneMatches) {
    EXPECT_FALSE(isFontFamilyUnavailable("")) << "the system font";
    EXPECT_FALSE(isFontFamilyUnavailable("noto sans cjk kr")) << "installed, in another case";
    EXPECT_TRUE(isFontFamilyUnavailable("Kavri Missing Display"));
}

TEST(CaptionTypographyFields, PreviewsAtMostSixHundredFortyPixels) {
    struct Case {
        std::int64_t width, height;
        CaptionPreviewSize expected;
    };
    // The longer side is brought down to 640 and the other follows in proportion: 4000×3000 is
    // scaled by 0.16 to 640×480. A smaller picture such as 320×240 is not enlarged. Neither side
    // falls below 1, even for 1000×1, where the scaled height would be 0.64.
    for (const Case& c : {Case{1920, 1080, {640, 360}}, Case{1080, 1920, {360, 640}}, Case{3840, 2160, {640, 360}},
                          Case{4000, 3000, {640, 480}}, Case{320, 240, {320, 240}}, Case{1000, 1, {640, 1}},
                          Case{0, 0, {1, 1}}}) {
        SCOPED_TRACE(std::to_string(c.width) + "×" + std::to_string(c.height));
        EXPECT_EQ(captionPreviewSize(c.width, c.height), c.expected);
    }
}

}  // namespace
}  // namespace kavri
