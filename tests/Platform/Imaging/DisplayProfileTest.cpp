/*
 * Builds ICC profile bytes with iccProfileData and feeds them to summarizeDisplayProfile, once
 * intact for four colour spaces and once damaged or replaced, where the result must be an empty
 * optional.
 */
#include "Platform/Imaging/DisplayProfile.hpp"

#include <gtest/gtest.h>

#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri::imaging {
namespace {

TEST(DisplayProfile, ReadsTheDescriptionAndWhetherTheGamutCoversDisplayP3) {
    struct Case { ColorSpace space; bool coversP3; };
    for (const Case& c : {Case{ColorSpace::sRGB, false}, Case{ColorSpace::bt709, false},
                          Case{ColorSpace::displayP3, true}, Case{ColorSpace::adobeRGB1998, false}}) {
        SCOPED_TRACE(static_cast<int>(c.space));
        std::vector<std::uint8_t> bytes = iccProfileData(c.space);
        ASSERT_FALSE(bytes.empty());
        std::optional<DisplayProfileSummary> summary = summarizeDisplayProfile(bytes);
        ASSERT_TRUE(summary);
        EXPECT_FALSE(summary->description.empty());
        EXPECT_EQ(summary->coversDisplayP3, c.coversP3);
    }
}

TEST(DisplayProfile, RefusesDataThatIsNoRGBProfile) {
    std::vector<std::uint8_t> bytes = iccProfileData(ColorSpace::sRGB);
    struct Case { std::vector<std::uint8_t> data; const char* why; };
    // Needs a profile of at least 60 bytes; the cut falls inside the 128-byte ICC header.
    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + 60);
    // One byte past the limit, the smallest size that counts as too large.
    std::vector<std::uint8_t> oversized(kMaximumDisplayProfileBytes + 1, 0);
    // The 200 bytes of 0x41 are longer than an ICC header, so their length alone doesn't give them
    // away.
    for (const Case& c : {Case{{}, "empty"}, Case{truncated, "cut short"}, Case{std::vector<std::uint8_t>(200, 0x41), "not ICC"},
                          Case{oversized, "over the limit"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(summarizeDisplayProfile(c.data), std::nullopt);
    }
}

}  // namespace
}  // namespace kavri::imaging
