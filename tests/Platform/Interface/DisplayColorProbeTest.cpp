/*
 * Checks how a display's colour status is built from profile bytes, from a screen, and from two
 * sources asked in order. An in-memory colord leads from an output name to a device, its profiles
 * and a file on disk, so the lookup runs without the real service. A break at any step of that
 * chain must count as having no profile. The status then falls back to the root window's profile,
 * and after that to an assumed sRGB.
 */
#include "Platform/Interface/DisplayColorProbe.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <map>

#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/DisplayProfile.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

TEST(DisplayColorProbe, NamesTheProfileOrSaysThatSRGBIsAssumed) {
    using S = DisplayColorStatus::ProfileSource;
    struct Case { std::optional<std::vector<std::uint8_t>> profile; bool icc; bool p3; S source; const char* why; };
    // The first two rows carry real profiles and keep the source they were given. The third has
    // bytes that form no profile and must end up the same as the fourth, which has none.
    for (const Case& c : {Case{imaging::iccProfileData(imaging::ColorSpace::displayP3), true, true, S::colord, "P3 display"},
                          Case{imaging::iccProfileData(imaging::ColorSpace::sRGB), true, false, S::x11, "sRGB display"},
                          Case{std::vector<std::uint8_t>(100, 7), false, false, S::assumedSRGB, "unreadable profile"},
                          Case{std::nullopt, false, false, S::assumedSRGB, "no profile"}}) {
        SCOPED_TRACE(c.why);
        // Rows without a usable profile are passed x11 on purpose: the result must still say
        // assumedSRGB, so the given source counts only when the profile can be read.
        DisplayColorStatus d = DisplayColorStatus::make("모니터", c.profile, c.icc ? c.source : S::x11);
        EXPECT_EQ(d.displayName, "모니터");
        EXPECT_EQ(d.hasICCProfile, c.icc);
        EXPECT_EQ(d.supportsP3, c.p3);
        EXPECT_EQ(d.source, c.source);
        if (!c.icc) { EXPECT_EQ(d.profileName, DisplayColorStatus::kAssumedProfileName); }
        else EXPECT_FALSE(d.profileName.empty());
        // Holds for every row, so even a P3 display claims no brightness above the standard white.
        EXPECT_EQ(d.potentialHeadroom, 1.0);
        EXPECT_EQ(d.referenceHeadroom, 0.0) << "Linux desktops provide no reference headroom";
    }
}

TEST(DisplayColorProbe, HasNoStatusWithoutAScreenAndAssumesSRGBOffscreen) {
    EXPECT_EQ(DisplayColorStatus::read(nullptr), std::nullopt);
    // Relies on a platform that has a primary screen but supplies no profile for it. On a desktop
    // with a profile installed, the last check would fail.
    std::optional<DisplayColorStatus> status = DisplayColorStatus::read(QGuiApplication::primaryScreen());
    // Stops the test here when there is no status, since the next line dereferences it.
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->hasICCProfile);
}

// colord as a table: devices by output name, profiles by device, files by profile.
class FakeColord final : public ColordReader {
public:
    std::map<std::string, std::string> devices;
    std::map<std::string, std::vector<std::string>> profiles;
    std::map<std::string, std::string> files;
    // Mutable because the lookup that records into it is const.
    mutable std::vector<std::string> askedOutputs;

    std::optional<std::string> findDeviceByOutputName(const std::string& outputName) const override {
        // Recorded before the lookup, so a name colord does not know counts as asked too. The
        // tests use this to tell a failed lookup from one that never happened.
        askedOutputs.push_back(outputName);
        auto found = devices.find(outputName);
        if (found == devices.end()) return std::nullopt;
        return found->second;
    }
    std::vector<std::string> deviceProfiles(const std::string& devicePath) const override {
        // Uses find because operator[] would insert an entry and cannot be called on a map in a
        // const method.
        auto found = profiles.find(devicePath);
        return found == profiles.end() ? std::vector<std::string>{} : found->second;
    }
    std::string profileFilename(const std::string& profilePath) const override {
        auto found = files.find(profilePath);
        return found == files.end() ? std::string() : found->second;
    }
};

// Views the bytes without copying, so the vector must outlive the result. The explicit size keeps
// zero bytes inside a profile from cutting it short.
std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(DisplayColorProbe, ReadsTheDefaultColordProfileOfTheOutput) {
    testing::TemporaryFolder folder;
    std::vector<std::uint8_t> p3 = imaging::iccProfileData(imaging::ColorSpace::displayP3);
    std::vector<std::uint8_t> srgb = imaging::iccProfileData(imaging::ColorSpace::sRGB);
    FakeColord colord;
    colord.devices["HDMI-1"] = "/org/freedesktop/ColorManager/devices/xrandr_hdmi";
    // Both profiles exist and are readable, so only their order decides which is returned.
    // Swapping them below must swap the answer.
    colord.profiles["/org/freedesktop/ColorManager/devices/xrandr_hdmi"] = {"/profiles/p3", "/profiles/srgb"};
    colord.files["/profiles/p3"] = folder.write("p3.icc", asText(p3)).string();
    colord.files["/profiles/srgb"] = folder.write("srgb.icc", asText(srgb)).string();

    EXPECT_EQ(colordDisplayProfile(colord, "HDMI-1"), p3) << "the first profile is the default one";
    colord.profiles["/org/freedesktop/ColorManager/devices/xrandr_hdmi"] = {"/profiles/srgb", "/profiles/p3"};
    EXPECT_EQ(colordDisplayProfile(colord, "HDMI-1"), srgb);
}

TEST(DisplayColorProbe, CountsWhatColordCannotGiveAsNoProfile) {
    testing::TemporaryFolder folder;
    const std::string device = "/devices/dp";
    // One byte over the limit, the smallest size that must be refused.
    std::string oversized = folder.write("big.icc", std::string(imaging::kMaximumDisplayProfileBytes + 1, 'x')).string();
    struct Case { std::optional<std::string> device; std::vector<std::string> profiles; std::string file; const char* why; };
    for (const Case& c : {Case{std::nullopt, {"/p"}, "", "colord knows no device for the output"},
                          Case{device, {}, "", "the device has no profile"},
                          Case{device, {"/p"}, "", "the profile has no file"},
                          Case{device, {"/p"}, (folder / "missing.icc").string(), "the file is missing"},
                          Case{device, {"/p"}, folder.path().string(), "the file is a folder"},
                          Case{device, {"/p"}, oversized, "the file is larger than a display profile"}}) {
        SCOPED_TRACE(c.why);
        FakeColord colord;
        // The profile and file tables are filled in every case. In the first one, only the missing
        // device can therefore be the reason that nothing is found.
        if (c.device) colord.devices["DP-2"] = *c.device;
        colord.profiles[device] = c.profiles;
        colord.files["/p"] = c.file;
        EXPECT_EQ(colordDisplayProfile(colord, "DP-2"), std::nullopt);
    }
    FakeColord colord;
    EXPECT_EQ(colordDisplayProfile(colord, ""), std::nullopt);
    EXPECT_TRUE(colord.askedOutputs.empty()) << "an output without a name is not looked up";
}

TEST(DisplayColorProbe, PrefersColordsProfileToTheRootWindowsAndFallsBackInOrder) {
    testing::TemporaryFolder folder;
    std::vector<std::uint8_t> srgb = imaging::iccProfileData(imaging::ColorSpace::sRGB);
    FakeColord colord;
    colord.devices["DP-1"] = "/devices/dp1";
    colord.profiles["/devices/dp1"] = {"/profiles/p3"};
    // The view refers to a temporary vector, which lives until the end of this statement and so
    // covers the write.
    colord.files["/profiles/p3"] =
        folder.write("p3.icc", asText(imaging::iccProfileData(imaging::ColorSpace::displayP3))).string();
    int rootWindowReads = 0;
    // Counts its calls, so the test can tell a source that was not asked from one whose answer was
    // dropped.
    auto rootWindow = [&]() -> std::optional<std::vector<std::uint8_t>> {
        ++rootWindowReads;
        return srgb;
    };
    using S = DisplayColorStatus::ProfileSource;

    // The first name is only for display and the second is the key for colord. Passing the display
    // name to the lookup would find no device.
    DisplayColorStatus status = DisplayColorStatus::fromSources("모니터 (DP-1)", "DP-1", colord, rootWindow);
    EXPECT_EQ(colord.askedOutputs, std::vector<std::string>{"DP-1"});
    EXPECT_TRUE(status.hasICCProfile);
    EXPECT_TRUE(status.supportsP3);
    EXPECT_EQ(status.source, S::colord);
    EXPECT_EQ(status.displayName, "모니터 (DP-1)");
    EXPECT_EQ(rootWindowReads, 0) << "the root window is asked only when colord has nothing";

    // The device, profile and file all still exist, and only the content is no profile. The
    // fallback must therefore depend on reading the bytes, not just on finding a file. P3 support
    // goes too, because the root window supplies sRGB.
    colord.files["/profiles/p3"] = folder.write("broken.icc", std::string(200, '\x07')).string();
    status = DisplayColorStatus::fromSources("모니터 (DP-1)", "DP-1", colord, rootWindow);
    EXPECT_EQ(status.source, S::x11) << "a colord profile that cannot be read gives way to the root window's";
    EXPECT_TRUE(status.hasICCProfile);
    EXPECT_FALSE(status.supportsP3);
    EXPECT_EQ(rootWindowReads, 1);

    // This output is not in the colord table and the root window returns nothing, so both sources
    // fail for lack of a profile rather than a broken one.
    status = DisplayColorStatus::fromSources("모니터 (HDMI-1)", "HDMI-1", colord, [] { return std::nullopt; });
    EXPECT_FALSE(status.hasICCProfile);
    EXPECT_EQ(status.profileName, DisplayColorStatus::kAssumedProfileName) << "neither source: sRGB assumed, and said";
}

}  // namespace
}  // namespace kavri
