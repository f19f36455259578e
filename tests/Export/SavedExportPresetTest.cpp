/*
 * Tests saving, loading and removing named export presets, which live as one JSON list under a
 * single defaults key. A save checks the name, kind and settings before it writes, then replaces a
 * preset of the same kind and name or adds a new one. Loading returns the usable entries, newest
 * first, while the stored list also keeps those it cannot use. The built-in presets are tested
 * last; they are applied to settings and never touch the store.
 */
#include <gtest/gtest.h>

#include "Export/SavedExportPreset.hpp"

namespace kavri {
namespace {

StudioProject project() {
    StudioProject p;
    p.workspace = Workspace::video;
    return p;
}

std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

// One such syllable takes three bytes in UTF-8, so 80 of them make 240 bytes and 81 make 243. That
// separates a limit in bytes from one in characters.
std::string syllables(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "가";
    return s;
}

TEST(SavedExportPreset, SavesTrimmedNamesAndReplacesTheSameNameOfTheSameKind) {
    MemoryUserDefaults defaults;
    ExportSettings settings;
    const SavedExportPreset first = SavedExportPreset::save("  유튜브 \n", ExportPresetKind::video, settings, project(), defaults, Date(10));
    EXPECT_EQ(first.name, "유튜브");
    SavedExportPreset::save("Web", ExportPresetKind::video, settings, project(), defaults, Date(20));
    settings.video.bitRateMbps = 8;
    // Names match without regard to case, so this replaces "Web" and takes over the new spelling,
    // settings and date.
    const SavedExportPreset replaced = SavedExportPreset::save("WEB", ExportPresetKind::video, settings, project(), defaults, Date(30));
    settings.video.codec = VideoExportCodec::aac;
    // The same name under another kind is a separate preset, which is why three remain. The codec
    // had to become AAC first, or the audio kind would be refused.
    SavedExportPreset::save("web", ExportPresetKind::audio, settings, project(), defaults, Date(40));

    const std::vector<SavedExportPreset> loaded = SavedExportPreset::load(defaults);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].name, "web");
    EXPECT_EQ(loaded[0].kind, ExportPresetKind::audio);
    EXPECT_EQ(loaded[1], replaced);
    EXPECT_EQ(loaded[1].name, "WEB");
    EXPECT_EQ(loaded[1].settings.video.bitRateMbps, 8);
    EXPECT_EQ(loaded[2], first);
    EXPECT_NE(loaded[1].id, first.id);

    SavedExportPreset::remove(replaced.id, defaults);
    EXPECT_EQ(SavedExportPreset::load(defaults).size(), 2u);
    // Removing an id that is not stored changes nothing and does not throw.
    SavedExportPreset::remove(Uuid::random(), defaults);
    EXPECT_EQ(SavedExportPreset::load(defaults).size(), 2u);
}

TEST(SavedExportPreset, RefusesBadNamesMismatchedKindsAndInvalidSettingsWithoutWriting) {
    struct Case {
        std::string name;
        ExportPresetKind kind;
        std::function<void(ExportSettings&)> change;
        std::string message;
        const char* why;
    };
    for (const Case& c : std::vector<Case>{
             {syllables(80), ExportPresetKind::video, [](auto&) {}, "", "240 bytes"},
             {syllables(81), ExportPresetKind::video, [](auto&) {}, kPresetNameMessage, "243 bytes"},
             {" \t ", ExportPresetKind::video, [](auto&) {}, kPresetNameMessage, "blanks only"},
             {"a", ExportPresetKind::audio, [](auto&) {}, kPresetKindMessage, "audio with H.264"},
             {"a", ExportPresetKind::video, [](auto& s) { s.video.codec = VideoExportCodec::aac; }, kPresetKindMessage,
              "video with AAC"},
             {"a", ExportPresetKind::video, [](auto& s) { s.video.frameRate = 500; }, kVideoValuesMessage, "invalid movie"},
             {"a", ExportPresetKind::image, [](auto& s) { s.image.bitDepth = 16; },
              "JPEG는 8비트만 지원합니다. 16비트는 PNG 또는 TIFF를 선택하세요.", "invalid picture"},
             {"a", ExportPresetKind::image, [](auto& s) { s.video.frameRate = 500; }, "", "a picture ignores the movie part"},
         }) {
        SCOPED_TRACE(c.why);
        // A new store per row means the key exists only if this row's save wrote it, which the
        // last expectation uses to prove that a refusal leaves no trace.
        MemoryUserDefaults defaults;
        ExportSettings s;
        c.change(s);
        // Validation covers the part the kind uses: 500 fps stops a movie preset but not a picture
        // preset.
        EXPECT_EQ(failure([&] { SavedExportPreset::save(c.name, c.kind, s, project(), defaults); }), c.message);
        EXPECT_EQ(defaults.value(SavedExportPreset::kDefaultsKey).has_value(), c.message.empty());
    }
}

TEST(SavedExportPreset, HoldsAtMostAHundredButStillReplaces) {
    MemoryUserDefaults defaults;
    for (int i = 0; i < 100; ++i)
        SavedExportPreset::save("p" + std::to_string(i), ExportPresetKind::video, {}, project(), defaults, Date(i));
    const std::optional<Json> before = defaults.value(SavedExportPreset::kDefaultsKey);
    EXPECT_EQ(failure([&] { SavedExportPreset::save("new", ExportPresetKind::video, {}, project(), defaults); }), kPresetCountMessage);
    EXPECT_EQ(defaults.value(SavedExportPreset::kDefaultsKey), before);
    // "P5" matches the stored "p5", so the count stays at 100 and the limit does not apply. Its
    // date of 1000 is later than the others, which run up to 99, so it loads first.
    EXPECT_EQ(failure([&] { SavedExportPreset::save("P5", ExportPresetKind::video, {}, project(), defaults, Date(1000)); }), "");
    EXPECT_EQ(SavedExportPreset::load(defaults).front().name, "P5");
}

TEST(SavedExportPreset, KeepsEntriesItCannotUseAndWritesThemBackUntouched) {
    MemoryUserDefaults defaults;
    const SavedExportPreset a{Uuid::random(), "A", ExportPresetKind::video, {}, Date(5)};
    const SavedExportPreset b{Uuid::random(), "B", ExportPresetKind::video, {}, Date(5)};
    // Three ways to be unusable: a kind that is not known, a required key that is absent, and
    // settings that decode but fail validation at 900 Mbps.
    Json unknownKind = json::encode(a);
    unknownKind["kind"] = "gif";
    Json missingKey = json::encode(a);
    missingKey.erase("modified");
    SavedExportPreset unusable = a;
    unusable.settings.video.bitRateMbps = 900;
    Json list = Json::array({json::encode(a), unknownKind, json::encode(b), missingKey, json::encode(unusable)});
    defaults.setValue(SavedExportPreset::kDefaultsKey, list);

    EXPECT_EQ(SavedExportPreset::load(defaults), (std::vector<SavedExportPreset>{a, b}));  // same date: stored order

    SavedExportPreset::save("C", ExportPresetKind::video, {}, project(), defaults, Date(9));
    SavedExportPreset::remove(b.id, defaults);
    const Json stored = *defaults.value(SavedExportPreset::kDefaultsKey);
    // The new preset goes to the front and b is gone, leaving C, a and the three unusable entries
    // in their old order at indexes 2 to 4. Dropping them during a save would lose data this code
    // merely cannot read.
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[2], unknownKind);
    EXPECT_EQ(stored[3], missingKey);
    EXPECT_EQ(stored[4], json::encode(unusable));
    EXPECT_EQ(SavedExportPreset::load(defaults).size(), 2u);

    // This list still holds a and b, but the added million-character string makes it too large,
    // and then nothing is loaded, not even the valid entries.
    list.push_back(std::string(1'000'001, 'x'));
    defaults.setValue(SavedExportPreset::kDefaultsKey, list);
    EXPECT_TRUE(SavedExportPreset::load(defaults).empty());
}

TEST(BuiltInExportPreset, ReplacesOnlyItsOwnPartOfTheSettings) {
    // Both parts start away from the defaults, so a preset that reset the part it does not own
    // would be noticed.
    ExportSettings s;
    s.image.format = ImageExportFormat::png;
    s.video.codec = VideoExportCodec::proRes422;
    // Presets are picked by position here and below, so reordering the built-in lists breaks these
    // expectations.
    const ExportSettings web = builtInPicturePresets()[0].applied(s);
    EXPECT_EQ(web.video, s.video);
    EXPECT_EQ(web.image.format, ImageExportFormat::jpeg);
    EXPECT_EQ(web.image.longEdge, 2560);
    EXPECT_EQ(web.image.dpi, 72);
    const ExportSettings uhd = builtInMoviePresets()[1].applied(s);
    EXPECT_EQ(uhd.image, s.image);
    EXPECT_EQ(uhd.video.codec, VideoExportCodec::hevc);
    EXPECT_EQ(uhd.video.resolution, VideoExportResolution::uhd4K);
    EXPECT_EQ(uhd.video.bitRateMbps, 35);
    EXPECT_EQ(builtInAudioPreset().applied(s).video.codec, VideoExportCodec::aac);
}

}  // namespace
}  // namespace kavri
