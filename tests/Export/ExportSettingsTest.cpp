/*
 * Checks how export settings turn into an output size, a validation message, a size estimate and a
 * stored JSON value. Sizes and validation depend on the project as well as the settings, so the
 * helpers build a plain video project and turn a thrown StudioError into text that can be
 * compared. The table tests start from fresh settings for each row, which ties a result to that
 * row's change. The storage test writes through an in-memory defaults store and damages the JSON
 * there.
 */
#include <gtest/gtest.h>

#include "Export/ExportSettings.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri {
namespace {

StudioProject canvas(std::int64_t w, std::int64_t h, std::int64_t rate = 30) {
    StudioProject p;
    p.workspace = Workspace::video;
    p.canvasWidth = w;
    p.canvasHeight = h;
    p.frameRate = rate;
    return p;
}

// An empty result means nothing was thrown. Exceptions other than StudioError pass through and
// fail the test.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

TEST(VideoExportSettings, FitsPresetSizesIntoTheTurnedBoxAndRoundsDownToEven) {
    struct Case {
        std::int64_t w, h;
        VideoExportResolution resolution;
        std::optional<bool> upscale;
        std::int64_t ow, oh;
        const char* why;
    };
    // The canvas is scaled by the smaller of the two box ratios, then rounded down to even. 1366 ×
    // 768 into 1280 × 720 scales by 1280/1366, giving a height of about 719.6 and so 718. For 3000
    // × 2000 the height decides: 1080/2000 = 0.54 gives 1620 × 1080. A portrait canvas swaps the
    // box sides, and 1 × 100000 would shrink to zero width without the minimum of 2.
    for (const Case& c : {
             Case{1920, 1080, VideoExportResolution::hd720, std::nullopt, 1280, 720, "landscape"},
             Case{1080, 1920, VideoExportResolution::hd720, std::nullopt, 720, 1280, "portrait turns the box"},
             Case{1000, 1000, VideoExportResolution::uhd4K, std::nullopt, 2160, 2160, "square uses the landscape box"},
             Case{1000, 1000, VideoExportResolution::uhd4K, false, 1000, 1000, "no enlarging when refused"},
             Case{1921, 1081, VideoExportResolution::project, std::nullopt, 1921, 1081, "project size unchanged"},
             Case{1366, 768, VideoExportResolution::hd720, std::nullopt, 1280, 718, "rounded down to even"},
             Case{3000, 2000, VideoExportResolution::hd1080, std::nullopt, 1620, 1080, "height bounds"},
             Case{1280, 720, VideoExportResolution::hd1080, std::nullopt, 1920, 1080, "enlarges by default"},
             Case{1280, 720, VideoExportResolution::hd1080, false, 1280, 720, "kept when enlarging is off"},
             Case{1, 100000, VideoExportResolution::hd720, std::nullopt, 2, 1280, "a tiny side becomes 2"},
         }) {
        SCOPED_TRACE(c.why);
        VideoExportSettings s;
        s.resolution = c.resolution;
        // Leaving the option unset behaves like allowing enlargement; just an explicit false keeps
        // a small canvas at its own size.
        s.allowUpscale = c.upscale;
        EXPECT_EQ(s.outputSize(canvas(c.w, c.h)), (VideoExportSettings::PixelSize{c.ow, c.oh}));
    }
    VideoExportSettings custom;
    custom.customSize = VideoExportCustomSize{101, 77};
    // A custom size is returned as given, odd numbers included. Refusing unsuitable ones is left
    // to validate, so outputSize alone does not show that a size can be encoded.
    EXPECT_EQ(custom.outputSize(canvas(1920, 1080)), (VideoExportSettings::PixelSize{101, 77}));
}

TEST(VideoExportSettings, ValidatesInOrderWithTheFirstFailingMessage) {
    struct Case {
        std::function<void(VideoExportSettings&, StudioProject&)> change;
        std::string message;
        const char* why;
    };
    // Main10 support varies by machine, so the expected message for the PQ row is chosen at run
    // time.
    const bool main10 = videoengine::isHEVCMain10Available();
    // Rows sit on both sides of a limit where there is one: 120 and 120.5 fps, 0.2 and 0.19 Mbps,
    // 256 kbps for stereo and for mono. An unused value can still be refused, as the 32 kHz row
    // without sound shows, while AAC skips the canvas size check altogether.
    for (const Case& c : std::vector<Case>{
             {[](auto&, auto&) {}, "", "defaults pass"},
             {[](auto& s, auto& p) { p.frameRate = 30; s.frameRate = 0; }, "", "frame rate 0 takes the project's"},
             {[](auto& s, auto&) { s.frameRate = 120; }, "", "120 fps passes"},
             {[](auto& s, auto&) { s.frameRate = 120.5; }, kVideoValuesMessage, "120.5 fps"},
             {[](auto& s, auto&) { s.bitRateMbps = 0.2; }, "", "0.2 Mbps passes"},
             {[](auto& s, auto&) { s.bitRateMbps = 0.19; }, kVideoValuesMessage, "0.19 Mbps"},
             {[](auto& s, auto&) { s.bitRateMbps = std::nan(""); }, kVideoValuesMessage, "NaN bit rate"},
             {[](auto& s, auto&) { s.audioChannels = 1, s.audioBitRateKbps = 256; }, kVideoValuesMessage, "mono 256"},
             {[](auto& s, auto&) { s.audioBitRateKbps = 256; }, "", "stereo 256"},
             {[](auto& s, auto&) { s.audioSampleRate = 44100; }, "", "44.1 kHz"},
             {[](auto& s, auto&) { s.audioSampleRate = 32000; }, kVideoValuesMessage, "32 kHz"},
             {[](auto& s, auto&) { s.includeAudio = false, s.audioSampleRate = 32000; }, kVideoValuesMessage,
              "sound values count without sound"},
             {[](auto& s, auto& p) { s.codec = VideoExportCodec::aac, s.includeAudio = false, p.canvasWidth = 1921; },
              kM4ANeedsAudioMessage, "AAC without sound, odd canvas"},
             {[](auto& s, auto& p) { s.codec = VideoExportCodec::aac, p.canvasWidth = 1921; }, "", "AAC ignores the size"},
             {[](auto& s, auto&) { s.colorMode = VideoColorMode::hlg; }, kHDRNeedsHEVCMessage, "HLG with H.264"},
             {[main10](auto& s, auto& p) {
                  s.codec = VideoExportCodec::hevc;
                  // The settings name no colour mode here, so the project's PQ is what applies and
                  // brings in the Main10 requirement.
                  p.colorSettings = ProjectColorSettings{VideoColorMode::pq};
              },
              main10 ? "" : kNoMain10Message, "project PQ with HEVC needs Main10"},
             {[](auto&, auto& p) { p.canvasWidth = 1921; }, kPresetSizeMessage, "odd project width"},
             {[](auto& s, auto&) { s.customSize = VideoExportCustomSize{8194, 1080}; }, kCustomSizeMessage, "custom too wide"},
             {[](auto& s, auto&) { s.customSize = VideoExportCustomSize{16, 8192}; }, "", "custom at the limits"},
         }) {
        SCOPED_TRACE(c.why);
        VideoExportSettings s;
        // This even-sized canvas passes by itself, so a size message can come only from the row's
        // change.
        StudioProject p = canvas(1920, 1080);
        c.change(s, p);
        EXPECT_EQ(failure([&] { s.validate(p); }), c.message);
    }
}

TEST(VideoExportSettings, EstimatesTheFileSizeFromTheBitRates) {
    struct Case {
        VideoExportCodec codec;
        bool audio;
        double seconds;
        std::int64_t kbps;
        std::optional<std::int64_t> bytes;
        const char* why;
    };
    // Bytes are total bits per second × seconds / 8. The default picture rate works out at 20
    // Mbps: 20,000,000 × 60 / 8 = 150,000,000, and 192 kbps of sound adds 1,440,000. AAC counts
    // its sound even with includeAudio off. There is no estimate for ProRes, for a zero length, or
    // for a result too large for a 64-bit integer.
    for (const Case& c : {
             Case{VideoExportCodec::h264, true, 60, 192, 151'440'000, "H.264 with sound"},
             Case{VideoExportCodec::h264, false, 60, 192, 150'000'000, "H.264 without sound"},
             Case{VideoExportCodec::aac, false, 60, 192, 1'440'000, "AAC counts sound only"},
             Case{VideoExportCodec::aac, true, 90.5, 128, 1'448'000, "AAC 128 kbps"},
             Case{VideoExportCodec::proRes422, true, 60, 192, std::nullopt, "ProRes has none"},
             Case{VideoExportCodec::h264, true, 0, 192, std::nullopt, "no length"},
             Case{VideoExportCodec::h264, true, 1e300, 192, std::nullopt, "does not fit"},
         }) {
        SCOPED_TRACE(c.why);
        VideoExportSettings s;
        s.codec = c.codec;
        s.includeAudio = c.audio;
        s.audioBitRateKbps = c.kbps;
        EXPECT_EQ(s.estimatedByteCount(c.seconds), c.bytes);
    }
    VideoExportSettings zero;
    // With no picture bit rate there is nothing to estimate from, so the result is empty rather
    // than the sound's share alone.
    zero.bitRateMbps = 0;
    EXPECT_EQ(zero.estimatedByteCount(10), std::nullopt);
}

TEST(ExportSettings, RemembersTheLastSettingsAndFallsBackToDefaultsWhenUnreadable) {
    MemoryUserDefaults defaults;
    // An empty store is not an error; it gives the defaults.
    EXPECT_EQ(ExportSettings::loadLast(defaults), ExportSettings{});
    ExportSettings s;
    s.video.codec = VideoExportCodec::hevc;
    s.video.customSize = VideoExportCustomSize{640, 360};
    s.image.format = ImageExportFormat::png;
    s.saveLast(defaults);
    EXPECT_EQ(ExportSettings::loadLast(defaults), s);

    Json stored = json::encode(ExportSettings{});
    // Unset optionals are left out of the JSON, not written as null. Loading this same value below
    // shows that their absence is accepted, unlike that of a required key.
    EXPECT_FALSE(stored["video"].contains("customSize"));
    EXPECT_FALSE(stored["video"].contains("colorMode"));
    EXPECT_FALSE(stored["video"].contains("allowUpscale"));
    defaults.setValue(ExportSettings::kDefaultsKey, stored);
    EXPECT_EQ(ExportSettings::loadLast(defaults), ExportSettings{});

    struct Case {
        std::function<void(Json&)> damage;
        const char* why;
    };
    // One bad field discards the whole stored value. The settings in s differ from the defaults in
    // codec, custom size and image format, so a partial recovery would show up as a mismatch.
    for (const Case& c : std::vector<Case>{
             {[](Json& j) { j["image"].erase("dpi"); }, "a required key missing"},
             {[](Json& j) { j["video"]["codec"] = "vp9"; }, "a codec that is not one"},
             {[](Json& j) { j["video"]["audioChannels"] = 1e30; }, "an integer out of range"},
             {[](Json& j) { j["video"]["audioChannels"] = 2.5; }, "a fraction for an integer"},
         }) {
        SCOPED_TRACE(c.why);
        Json j = json::encode(s);
        c.damage(j);
        defaults.setValue(ExportSettings::kDefaultsKey, j);
        EXPECT_EQ(ExportSettings::loadLast(defaults), ExportSettings{});
        // Loading must not overwrite what it could not read.
        EXPECT_EQ(defaults.value(ExportSettings::kDefaultsKey), j);  // left in place
    }
}

// The extensions decide the names of written files: H.264 and HEVC share mp4, and the picture
// formats use the short forms tif and jpg.
TEST(VideoExportCodec, NamesOneContainerAndExtensionPerCodec) {
    EXPECT_EQ(fileExtension(VideoExportCodec::h264), "mp4");
    EXPECT_EQ(fileExtension(VideoExportCodec::hevc), "mp4");
    EXPECT_EQ(fileExtension(VideoExportCodec::proRes422), "mov");
    EXPECT_EQ(fileExtension(VideoExportCodec::aac), "m4a");
    EXPECT_EQ(fileExtension(ImageExportFormat::tiff), "tif");
    EXPECT_EQ(fileExtension(ImageExportFormat::jpeg), "jpg");
    // HEVC and ProRes are left out of the availability check; these two codecs are the ones
    // expected wherever the tests run.
    EXPECT_TRUE(isAvailable(VideoExportCodec::h264));
    EXPECT_TRUE(isAvailable(VideoExportCodec::aac));
}

}  // namespace
}  // namespace kavri
