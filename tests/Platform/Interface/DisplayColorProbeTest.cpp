#include "Platform/Interface/DisplayColorProbe.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri {
namespace {

TEST(DisplayColorProbe, NamesTheProfileOrSaysThatSRGBIsAssumed) {
    using S = DisplayColorStatus::ProfileSource;
    struct Case { std::optional<std::vector<std::uint8_t>> profile; bool icc; bool p3; S source; const char* why; };
    for (const Case& c : {Case{imaging::iccProfileData(imaging::ColorSpace::displayP3), true, true, S::colord, "P3 display"},
                          Case{imaging::iccProfileData(imaging::ColorSpace::sRGB), true, false, S::x11, "sRGB display"},
                          Case{std::vector<std::uint8_t>(100, 7), false, false, S::assumedSRGB, "unreadable profile"},
                          Case{std::nullopt, false, false, S::assumedSRGB, "no profile"}}) {
        SCOPED_TRACE(c.why);
        DisplayColorStatus d = DisplayColorStatus::make("모니터", c.profile, c.icc ? c.source : S::x11);
        EXPECT_EQ(d.displayName, "모니터");
        EXPECT_EQ(d.hasICCProfile, c.icc);
        EXPECT_EQ(d.supportsP3, c.p3);
        EXPECT_EQ(d.source, c.source);
        if (!c.icc) EXPECT_EQ(d.profileName, DisplayColorStatus::kAssumedProfileName);
        else EXPECT_FALSE(d.profileName.empty());
        EXPECT_EQ(d.potentialHeadroom, 1.0);
        EXPECT_EQ(d.referenceHeadroom, 0.0) << "Linux desktops provide no reference headroom";
    }
}

TEST(DisplayColorProbe, HasNoStatusWithoutAScreenAndAssumesSRGBOffscreen) {
    EXPECT_EQ(DisplayColorStatus::read(nullptr), std::nullopt);
    std::optional<DisplayColorStatus> status = DisplayColorStatus::read(QGuiApplication::primaryScreen());
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->hasICCProfile);
}

}  // namespace
}  // namespace kavri
