/*
 * Checks a photo crop stored as fractions of the picture: which rectangles are valid, how they
 * become whole pixels, how loose input is forced into range, and how a crop is written, read and
 * named. Validation and clamping are two separate paths. The first refuses a bad rectangle, the
 * second repairs it, and the clamping test also asks the validity check to accept each repaired
 * result.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Photo/ImageCrop.hpp"

namespace kavri {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ImageCrop, ValidityAdmitsRoundingAtTheFarEdgesOnly) {
    struct Case {
        ImageCrop crop;
        bool valid;
        const char* why;
    };
    // The slack is about 1e-6 and applies where origin plus side passes 1, which rounding can
    // cause. An origin below 0 gets none, and a side must be at least 0.001.
    const Case cases[] = {
        {{0, 0, 1, 1, std::nullopt}, true, "full crop"},
        {{0.5, 0, 0.5000005, 1, std::nullopt}, true, "x + width = 1.0000005"},
        {{0.5, 0, 0.50001, 1, std::nullopt}, false, "x + width = 1.00001"},
        {{0, 0.2, 1, 0.8000005, std::nullopt}, true, "y + height within tolerance"},
        {{-0.001, 0, 0.5, 0.5, std::nullopt}, false, "negative x"},
        {{0, 0, 0.001, 0.001, std::nullopt}, true, "smallest side"},
        {{0, 0, 0.0009, 0.5, std::nullopt}, false, "too narrow"},
        {{kNaN, 0, 0.5, 0.5, std::nullopt}, false, "NaN origin"},
        {{0, 0, kInf, 0.5, std::nullopt}, false, "infinite width"},
        {{0, 0, 1, 1, 1.5}, true, "locked ratio"},
        {{0, 0, 1, 1, 0.0}, false, "zero ratio"},
        {{0, 0, 1, 1, kInf}, false, "infinite ratio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.crop.isValid(), c.valid);
    }
}

TEST(ImageCrop, PixelRectFlipsToABottomLeftOriginAndRoundsHalvesAway) {
    struct Case {
        ImageCrop crop;
        double w, h;
        Rect expected;
        const char* why;
    };
    // The crop counts y from the top and the result from the bottom: in the second row the lower
    // edge is at 0.1 + 0.3 = 0.4, so y = 3000 - 0.4 × 3000 = 1800. In the fourth row 0.75 × 2 =
    // 1.5 rounds to 2, which would leave no pixel in a picture 2 wide, so x drops to 1. Unusable
    // input gives an empty rectangle.
    const Case cases[] = {
        {{0, 0, 1, 1, {}}, 4000, 3000, {0, 0, 4000, 3000}, "full crop"},
        {{0.25, 0.1, 0.5, 0.3, {}}, 4000, 3000, {1000, 1800, 2000, 900}, "documented example"},
        {{0, 0, 0.5, 1, {}}, 3, 3, {0, 0, 2, 3}, "1.5 pixels round up to 2"},
        {{0.75, 0, 0.25, 1, {}}, 2, 2, {1, 0, 1, 2}, "origin lowered to W - 1"},
        {{0, 0, 1, 1, {}}, 0.5, 100, {}, "picture narrower than a pixel"},
        {{0, 0, 1, 1, {}}, kInf, 100, {}, "infinite picture"},
        {{0.5, 0, 0.6, 1, {}}, 100, 100, {}, "invalid crop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.crop.pixelRect(c.w, c.h), c.expected);
    }
}

TEST(ImageCrop, ClampedConstructorKeepsTheRectangleInsideThePicture) {
    struct Case {
        Rect rect;
        ImageCrop expected;
        const char* why;
    };
    // The origin limit depends on the side after clamping: in the third row the width 2 becomes 1,
    // which leaves 0 as the only possible x. A negative width is turned round first, so 0.6 with
    // -0.5 starts at 0.1. NaN becomes the lowest allowed value, 0 for an origin and 0.001 for a
    // side, while the other axis keeps its values.
    const Case cases[] = {
        {{0.9, 0.9, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5, {}}, "pushed back inside"},
        {{-0.2, 1.5, 0.5, 0.5}, {0, 0.5, 0.5, 0.5, {}}, "both edges out"},
        {{0.1, 0.1, 2, 0.0001}, {0, 0.1, 1, 0.001, {}}, "sides limited to 0.001...1"},
        {{0.6, 0.2, -0.5, 0.3}, {0.1, 0.2, 0.5, 0.3, {}}, "negative width standardised"},
        {{kNaN, 0.2, kNaN, 0.3}, {0, 0.2, 0.001, 0.3, {}}, "NaN origin and width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ImageCrop crop = ImageCrop::clamped(c.rect, std::nullopt);
        EXPECT_NEAR(crop.x, c.expected.x, 1e-12);
        EXPECT_NEAR(crop.y, c.expected.y, 1e-12);
        EXPECT_NEAR(crop.width, c.expected.width, 1e-12);
        EXPECT_NEAR(crop.height, c.expected.height, 1e-12);
        EXPECT_TRUE(crop.isValid());
    }
    EXPECT_EQ(ImageCrop::clamped({0, 0, 1, 1}, 16.0 / 9).aspectRatio, 16.0 / 9);
}

TEST(ImageCrop, WritesTheRatioOnlyWhenSetAndReadsNullAsAbsent) {
    ImageCrop free{0.1, 0.2, 0.3, 0.4, std::nullopt};
    Json j = json::encode(free);
    EXPECT_FALSE(j.contains("aspectRatio"));
    EXPECT_EQ(json::decode<ImageCrop>(j), free);

    ImageCrop locked{0, 0, 1, 1, 1.5};
    EXPECT_EQ(json::decode<ImageCrop>(json::encode(locked)), locked);

    // An explicit null has to read like a missing key; the rectangle's own keys are required, as
    // the erased height shows.
    j["aspectRatio"] = nullptr;
    EXPECT_EQ(json::decode<ImageCrop>(j), free);
    j.erase("height");
    EXPECT_THROW(json::decode<ImageCrop>(j), JsonDecodingError);
    // A number written as a string is refused, not converted.
    EXPECT_THROW(json::decode<ImageCrop>(Json{{"x", "0"}, {"y", 0}, {"width", 1}, {"height", 1}}), JsonDecodingError);
    EXPECT_NE(free, (ImageCrop{0.1, 0.2, 0.3, 0.4, 1.0}));
}

}  // namespace
}  // namespace kavri

namespace kavri {
namespace {

TEST(ImageCrop, RatioTitleNamesPresetsAndFormatsOtherRatios) {
    auto withRatio = [](double r) { return std::optional<ImageCrop>(ImageCrop{0, 0, 1, 1, r}); };
    // No crop at all and a crop without a locked ratio share one title, so the title cannot tell
    // them apart.
    EXPECT_EQ(photoCropRatioTitle(std::nullopt), "자유 비율");
    EXPECT_EQ(photoCropRatioTitle(ImageCrop{}), "자유 비율");
    // 16:9 has no exact decimal form, so presets are matched within a tolerance; 1.85 is near none
    // of them and is printed as a number to 1.
    EXPECT_EQ(photoCropRatioTitle(withRatio(1.7777778)), "16:9");
    EXPECT_EQ(photoCropRatioTitle(withRatio(0.8)), "4:5");
    EXPECT_EQ(photoCropRatioTitle(withRatio(1.85)), "1.85:1");
}

}  // namespace
}  // namespace kavri
