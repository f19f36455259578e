/*
 * Tests the library of saved photo presets and the checks on preset files. Saving encodes the
 * whole list to one compact JSON file and refuses a list that is too large; loading gives the list
 * back, or an empty one when the file is absent or unreadable. The two sides fail differently: a
 * load does not report a bad library, while a failed save raises an error whose text
 * userFacingErrorText captures, empty when there was none. Temporary folders keep the tests off
 * real user data.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "InspectorRows/AdjustmentsPresetFile.hpp"
#include "InspectorRows/SavedPhotoPreset.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/StudioErrorText.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::readFileText;
using testing::userFacingErrorText;

SavedPhotoPreset preset(const char* name, double exposure) {
    SavedPhotoPreset p;
    p.name = Text(name);
    p.adjustments.exposure = exposure;
    return p;
}

// The arrays get their exact lengths, since a curve even one point short is refused. Tests that
// need a bad recipe start from this one and break a single thing.
OwnColorRecipe neutralRecipe() {
    OwnColorRecipe r;
    r.controls.assign(OwnColorRecipe::kControlCount, 0.0f);
    r.curves.assign(OwnColorRecipe::kCurveCount, std::vector<float>(OwnColorRecipe::kCurveLength, 0.0f));
    return r;
}

TEST(SavedPhotoPreset, TheLibraryStartsEmptyAndKeepsItsOrderThroughASave) {
    testing::ScopedAppFolders folders;
    const std::filesystem::path file = SavedPhotoPreset::libraryPath();
    EXPECT_EQ(file, folders.folders().applicationSupport / "PhotoPresets.json");
    // Asking for the path creates nothing; the folder appears with the first save.
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
    EXPECT_TRUE(SavedPhotoPreset::loadLibrary().empty());

    // Two presets may share a name; ids tell them apart.
    std::vector<SavedPhotoPreset> list{preset("따뜻함", 0.5), preset("Cool", -0.3), preset("따뜻함", 1)};
    // A recipe and a LUT path are included so that the round trip also covers optional parts.
    list[1].adjustments.ownColor = neutralRecipe();
    list[2].adjustments.lutPath = Text("/home/a/Teal.cube");
    SavedPhotoPreset::saveLibrary(list);
    EXPECT_EQ(SavedPhotoPreset::loadLibrary(), list);

    // One compact line: an array of objects with exactly the three keys.
    const std::string text = readFileText(file);
    // The search covers the end of the text too, so the file has no final newline.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    Json stored = Json::parse(text);
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].size(), 3u);
    EXPECT_EQ(stored[0]["id"], list[0].id.toString());
    EXPECT_EQ(stored[0]["name"], "따뜻함");
    EXPECT_EQ(stored[0]["adjustments"], json::encode(list[0].adjustments));

    SavedPhotoPreset::saveLibrary({});
    EXPECT_TRUE(SavedPhotoPreset::loadLibrary().empty());
}

TEST(SavedPhotoPreset, AnUnreadableLibraryLoadsAsEmptyAndTheNextSaveReplacesIt) {
    testing::TemporaryFolder folder;
    const std::filesystem::path file = folder / "PhotoPresets.json";
    Json missingName = json::encode(std::vector<SavedPhotoPreset>{preset("A", 0), preset("B", 0)});
    // The first entry stays complete, yet it is not returned either: the library loads as a whole
    // or not at all.
    missingName[1].erase("name");
    struct Case { std::string text; const char* why; };
    for (const Case& c : {Case{"[{\"id\": ", "broken JSON"},
                          Case{"{}", "an object, not a list"},
                          Case{missingName.dump(), "one entry without its name spoils the whole library"},
                          Case{std::string(600, '[') + std::string(600, ']'), "nested deeper than a library can be"}}) {
        SCOPED_TRACE(c.why);
        folder.write("PhotoPresets.json", c.text);
        EXPECT_TRUE(SavedPhotoPreset::loadLibrary(file).empty());
    }

    // Past the read limit (a sparse file: nothing is written), and a folder in the file's place.
    std::filesystem::resize_file(file, SavedPhotoPreset::kLibraryLimit + 1);
    EXPECT_TRUE(SavedPhotoPreset::loadLibrary(file).empty());
    // The oversized file has to go before a folder can take its name, and the folder has to go
    // before the next write.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_TRUE(SavedPhotoPreset::loadLibrary(file).empty());
    std::filesystem::remove(file);

    folder.write("PhotoPresets.json", "not a library");
    const std::vector<SavedPhotoPreset> list{preset("A", 1)};
    // Saving does not depend on the old content being readable, so a damaged library cannot block
    // the next save.
    SavedPhotoPreset::saveLibrary(list, file);
    EXPECT_EQ(SavedPhotoPreset::loadLibrary(file), list);
}

TEST(SavedPhotoPreset, SavingRefusesALibraryPastItsLimitAndKeepsTheFile) {
    testing::TemporaryFolder folder;
    const std::filesystem::path file = folder / "PhotoPresets.json";
    const std::vector<SavedPhotoPreset> before{preset("A", 1)};
    SavedPhotoPreset::saveLibrary(before, file);

    // A name padded so that the encoded library is exactly the limit.
    SavedPhotoPreset big = preset("", 0);
    // Measures the library with an empty name. Each added x is one byte that JSON does not escape,
    // so a name of limit - base characters gives exactly the limit, and the + 1 on the next line
    // makes the library one byte too large.
    const std::size_t base = json::writeCompact(json::encode(std::vector<SavedPhotoPreset>{big})).size();
    big.name = Text(std::string(static_cast<std::size_t>(SavedPhotoPreset::kLibraryLimit) - base + 1, 'x'));
    EXPECT_EQ(userFacingErrorText([&] { SavedPhotoPreset::saveLibrary({big}, file); }), "프리셋 보관함이 너무 큽니다.");
    // The refusal must leave the earlier file complete and readable.
    EXPECT_EQ(SavedPhotoPreset::loadLibrary(file), before);

    // One character less brings the library to exactly the limit, which is still accepted. The
    // file size confirms that the limit counts the bytes written.
    big.name.pop_back();
    EXPECT_EQ(userFacingErrorText([&] { SavedPhotoPreset::saveLibrary({big}, file); }), "");
    EXPECT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(SavedPhotoPreset::kLibraryLimit));
}

TEST(SavedPhotoPreset, AFailedWriteIsReportedInKoreanAndLeavesNothingHalfWritten) {
    testing::TemporaryFolder folder;
    // The library's folder cannot be made: a file stands where it should be.
    folder.write("KAVRI Studio", "a file");
    EXPECT_EQ(userFacingErrorText([&] { SavedPhotoPreset::saveLibrary({preset("A", 1)}, folder / "KAVRI Studio" / "PhotoPresets.json"); }),
              "프리셋 보관함을 저장하지 못했습니다.");
    // The file standing in the way must not be replaced by a folder.
    EXPECT_EQ(readFileText(folder / "KAVRI Studio"), "a file");
    // A name that is not UTF-8 cannot be stored, and is refused before anything is written.
    const std::filesystem::path file = folder / "PhotoPresets.json";
    // The bytes 0xff and 0xfe never occur in UTF-8. Only the presence of an error text is checked,
    // not its wording.
    EXPECT_NE(userFacingErrorText([&] { SavedPhotoPreset::saveLibrary({preset("\xff\xfe", 1)}, file); }), "");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SavedPhotoPreset, APresetFileIsNamedAfterItsFileAndChecked) {
    testing::TemporaryFolder folder;
    Adjustments warm;
    warm.temperature = 7200;
    warm.lutPath = Text((folder / "gone.cube").string());  // never opened: a preset does not choose a LUT
    const auto path = folder.write("Warm.light.json", json::encode(warm).dump());
    EXPECT_EQ(SavedPhotoPreset::readPresetFile(path), warm);
    // Only the last extension is dropped, so the dot inside the name stays. A path without an
    // extension gives its whole last part, and the name comes from the path alone: the second file
    // is never created.
    EXPECT_EQ(SavedPhotoPreset::nameOfPresetFile(path), Text("Warm.light"));
    EXPECT_EQ(SavedPhotoPreset::nameOfPresetFile(folder / "프리셋"), Text("프리셋"));

    // A missing file surfaces as a PosixError, while a folder in place of the file gives a message
    // for the user.
    EXPECT_THROW(SavedPhotoPreset::readPresetFile(folder / "missing.json"), PosixError);
    EXPECT_EQ(userFacingErrorText([&] { SavedPhotoPreset::readPresetFile(folder.path()); }), "문서 파일을 읽을 수 없습니다.");
}

TEST(SavedPhotoPreset, TheCheckNamesTheRecipeBeforeTheColourValues) {
    Adjustments a;
    EXPECT_NO_THROW(SavedPhotoPreset::validatePresetAdjustments(a));
    a.lutPath = Text("/nowhere/missing.cube");
    EXPECT_NO_THROW(SavedPhotoPreset::validatePresetAdjustments(a)) << "the LUT is not followed";

    struct Case { std::function<void(Adjustments&)> change; std::string message; const char* why; };
    // Each change breaks a default value. The second one breaks both the recipe's strength and the
    // exposure, and the recipe's message must win, which fixes the order of the checks. Any colour
    // value out of bounds, and a look name of 101 characters, share one message.
    const Case cases[] = {
        {[](Adjustments& x) { x.ownColor = neutralRecipe(); x.ownColor->curves[0].pop_back(); },
         "AI 색감 설정을 읽을 수 없습니다.", "a curve one point short"},
        {[](Adjustments& x) { x.ownColor = neutralRecipe(); x.ownColor->strength = 1.5; x.exposure = 99; },
         "AI 색감 설정을 읽을 수 없습니다.", "the recipe is checked first"},
        {[](Adjustments& x) { x.exposure = 8.5; }, "프리셋의 보정 값이 올바르지 않습니다.", "exposure past a colour node's limit"},
        {[](Adjustments& x) { x.look = Text(std::string(101, 'a')); }, "프리셋의 보정 값이 올바르지 않습니다.", "a look name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new value for each case keeps one case's damage from causing the next one's error.
        Adjustments bad;
        c.change(bad);
        EXPECT_EQ(userFacingErrorText([&] { SavedPhotoPreset::validatePresetAdjustments(bad); }), c.message);
    }
}

}  // namespace
}  // namespace kavri
