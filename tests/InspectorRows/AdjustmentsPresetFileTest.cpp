/*
 * Covers loading a colour preset from a JSON file and applying it to existing adjustments. The
 * write helper puts text on disk and returns its path, which goes to readAdjustmentsPreset
 * directly or through messageOf when a refusal is expected. Applying is a separate step that takes
 * the LUT from the target.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "InspectorRows/AdjustmentsPresetFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

std::filesystem::path write(const std::filesystem::path& path, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller reads the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// An empty result means no error was raised. An exception of another type is not caught and fails
// the test.
std::string messageOf(const std::filesystem::path& path) {
    try {
        readAdjustmentsPreset(path);
    } catch (const UserFacingError& e) {
        return e.message();
    }
    return "";
}

TEST(AdjustmentsPresetFile, ReadsAPresetWrittenByTheEncoder) {
    testing::TemporaryFolder folder;
    Adjustments a;
    a.exposure = 0.5;
    a.look = Text("golden-200");
    a.localDetail = LocalDetailSettings{0.1, 0.2, 0.3};
    auto path = write(folder / "KAVRI 프리셋.json", json::encode(a).dump());
    EXPECT_EQ(readAdjustmentsPreset(path), a);
}

TEST(AdjustmentsPresetFile, RefusesLargeBrokenAndOutOfRangePresets) {
    testing::TemporaryFolder folder;
    Adjustments wild;
    wild.exposure = 100;
    std::string padded = json::encode(Adjustments{}).dump();
    // Trailing spaces keep the JSON valid while bringing it to the limit in bytes. The subtraction
    // is unsigned, so the encoded default has to be shorter than the limit.
    padded += std::string(static_cast<std::size_t>(kAdjustmentsPresetLimit) - padded.size(), ' ');
    struct Case { std::string text; std::string message; const char* why; };
    for (const Case& c : {Case{padded + " ", kAdjustmentsPresetTooLarge, "one byte past the limit"},
                          Case{"{\"exposure\": ", "프리셋 파일을 읽을 수 없습니다.", "broken JSON"},
                          Case{"[1, 2]", "프리셋 파일을 읽을 수 없습니다.", "not an object"},
                          Case{json::encode(wild).dump(), "프리셋의 보정 값이 올바르지 않습니다.", "exposure out of range"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(messageOf(write(folder / "p.json", c.text)), c.message);
    }
    EXPECT_NO_THROW(readAdjustmentsPreset(write(folder / "p.json", padded))) << "exactly the limit";
}

TEST(AdjustmentsPresetFile, APresetNeverChoosesTheLutOfItsTarget) {
    Adjustments preset;
    preset.exposure = 1;
    preset.lutPath = Text("/etc/shadow");
    Adjustments target;
    target.lutPath = Text("/home/a/Teal.cube");
    Adjustments applied = adjustmentsFromPreset(preset, target);
    EXPECT_EQ(applied.exposure, 1);
    EXPECT_EQ(applied.lutPath, target.lutPath);
    // A target without a LUT stays without one; the preset's path does not fill the gap.
    EXPECT_EQ(adjustmentsFromPreset(preset, Adjustments{}).lutPath, std::nullopt);
}

}  // namespace
}  // namespace kavri
