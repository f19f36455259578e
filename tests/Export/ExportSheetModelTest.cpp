/*
 * Exercises the state behind the export sheet without any window. A test fills in the project and
 * settings, calls the choose methods as the form would, and reads back the derived answers: status
 * line, validation message, visible sections, codecs and presets. Those answers are worked out
 * from the current project and settings, so they change as soon as a test edits either. The choose
 * methods also adjust related settings, whereas writing a field directly does not, and several
 * tests rely on that difference.
 */
#include <gtest/gtest.h>

#include "Export/ExportSheetModel.hpp"

namespace kavri {
namespace {

// A video project that knows three assets but has no clips yet. Tests add clips themselves, so the
// empty timeline is the starting case.
struct Sheet {
    MediaAsset movie, sound, photo;
    ExportSheetState state;
    Sheet() {
        movie.kind = MediaKind::video;
        movie.path = "/m/Take.mov";
        sound.kind = MediaKind::audio;
        sound.path = "/m/Song.wav";
        photo.kind = MediaKind::image;
        photo.path = "/m/IMG.jpg";
        photo.width = 6000;
        photo.height = 4000;
        state.project.workspace = Workspace::video;
        state.project.assets = {movie, sound, photo};
    }
    // Only builds a clip that points to the asset by id; the caller has to put it into the
    // project. The asset must be among project.assets for its kind to be found.
    TimelineClip clip(const MediaAsset& a) const {
        TimelineClip c;
        c.assetID = a.id;
        c.duration = 60;
        return c;
    }
};

TEST(ExportSheetState, ExplainsWhyATimelineCannotBeExportedAndSummarisesWhatWillBe) {
    struct Case {
        std::function<void(Sheet&)> setUp;
        std::string line;
        bool blocked;
        const char* why;
    };
    // For a blocked export the status line is the reason itself; otherwise it sums up the output.
    // The same empty timeline gives two reasons: with the default codec it is treated as
    // sound-only and sent to AAC, and once AAC is chosen there is no sound to write.
    for (const Case& c : std::vector<Case>{
             {[](Sheet&) {}, "오디오 타임라인은 AAC · M4A로 내보내세요.", true, "no clips counts as audio-only"},
             {[](Sheet& s) { s.state.chooseCodec(VideoExportCodec::aac); }, "사진만 있는 타임라인에는 내보낼 오디오가 없습니다.", true,
              "AAC without clips"},
             {[](Sheet& s) { s.state.project.clips = {s.clip(s.photo)}, s.state.chooseCodec(VideoExportCodec::aac); },
              "사진만 있는 타임라인에는 내보낼 오디오가 없습니다.", true, "AAC over photos"},
             {[](Sheet& s) { s.state.project.clips = {s.clip(s.movie)}; }, "1920 × 1080 · 30 fps · SDR · Rec.709", false, "movie"},
             {[](Sheet& s) { s.state.project.clips = {s.clip(s.movie)}, s.state.settings.video.frameRate = 29.97; },
              "1920 × 1080 · 29.97 fps · SDR · Rec.709", false, "29.97"},
             {[](Sheet& s) {
                  s.state.project.clips = {s.clip(s.sound)};
                  s.state.chooseCodec(VideoExportCodec::aac);
              },
              "AAC 오디오 · 48000 Hz · 192 kbps", false, "sound only"},
             {[](Sheet& s) { s.state.project.clips = {s.clip(s.movie)}, s.state.project.canvasWidth = 1921; },
              kPresetSizeMessage, true, "odd canvas"},
             {[](Sheet& s) {
                  s.state.project.workspace = Workspace::image;
                  // For a picture the canvas size leads the line, followed by bit depth, profile
                  // and format in place of frame rate and codec.
                  s.state.project.canvasWidth = 6000, s.state.project.canvasHeight = 4000;
              },
              "6000 × 4000 · 8비트 · sRGB · JPEG", false, "photo"},
             {[](Sheet& s) {
                  s.state.project.workspace = Workspace::raw;
                  // What blocks this row is 16 bits combined with the default JPEG format, not the
                  // picture's dimensions.
                  s.state.settings.image.bitDepth = 16;
              },
              "JPEG는 8비트만 지원합니다. 16비트는 PNG 또는 TIFF를 선택하세요.", true, "photo with a failing size"},
         }) {
        SCOPED_TRACE(c.why);
        Sheet s;
        c.setUp(s);
        EXPECT_EQ(s.state.statusLine(), c.line);
        EXPECT_EQ(s.state.validationMessage().has_value(), c.blocked);
    }
}

TEST(ExportSheetState, PlansExportAllAndShowsTheSectionsItsJobsNeed) {
    Sheet s;
    s.state.project.clips = {s.clip(s.movie)};
    // The export-all answers are computed from this separate project, not from the open one, so
    // both have to be set up.
    s.state.everything = s.state.project;
    EXPECT_TRUE(s.state.offersExportAll());
    s.state.exportAll = true;
    EXPECT_EQ(s.state.jobSummary(), "영상 1");
    EXPECT_TRUE(s.state.showsMovieSections());
    EXPECT_FALSE(s.state.showsPictureSections());
    // The open timeline has a movie clip, yet the preview is hidden because export-all covers more
    // than that one timeline.
    EXPECT_FALSE(s.state.showsPreview());

    ImageLayer layer;
    layer.assetID = s.photo.id;
    // Jobs are counted per layer, so the same photo placed twice makes two pictures.
    s.state.everything->layers = {layer, layer};
    s.state.grouping = ExportAllGrouping::file;
    EXPECT_EQ(s.state.jobSummary(), "영상 1 · 사진 2");
    EXPECT_TRUE(s.state.showsPictureSections());
    EXPECT_EQ(s.state.statusLine(), "파일별 · 영상 1 · 사진 2 · 영상/오디오/사진 폴더");

    // exportAll is still true here. With nothing left to export the offer disappears, and
    // validation has to report the empty job list instead of falling back to the open timeline.
    s.state.everything = StudioProject{};
    EXPECT_FALSE(s.state.offersExportAll());
    EXPECT_EQ(s.state.validationMessage(), "내보낼 항목이 없습니다.");
}

TEST(ExportSheetState, KeepsTheFormsCouplingsAndChoices) {
    Sheet s;
    s.state.project.clips = {s.clip(s.movie)};
    // Direct writes set up PNG at 16 bits, which is valid. Choosing JPEG must then lower the depth
    // to 8, the one depth JPEG accepts.
    s.state.settings.image.format = ImageExportFormat::png;
    s.state.settings.image.bitDepth = 16;
    s.state.chooseImageFormat(ImageExportFormat::jpeg);
    EXPECT_EQ(s.state.settings.image.bitDepth, 8);

    // AAC output is nothing but sound, so choosing it turns sound back on; otherwise the sheet
    // would hold a combination that validation refuses.
    s.state.settings.video.includeAudio = false;
    s.state.chooseCodec(VideoExportCodec::aac);
    EXPECT_TRUE(s.state.settings.video.includeAudio);
    EXPECT_FALSE(s.state.showsPreview());
    s.state.chooseCodec(VideoExportCodec::h264);
    EXPECT_TRUE(s.state.showsPreview());

    s.state.chooseColorMode(VideoColorMode::hlg);
    EXPECT_EQ(s.state.settings.video.codec, VideoExportCodec::hevc);
    // Written directly to undo the switch to HEVC, so the next calls start from H.264 again.
    s.state.settings.video.codec = VideoExportCodec::h264;
    s.state.chooseColorMode(std::nullopt);
    EXPECT_EQ(s.state.settings.video.codec, VideoExportCodec::h264);  // a project without colour settings switches nothing
    // No explicit mode means following the project. Now that the project is PQ, the same call as
    // before has to switch the codec to HEVC.
    s.state.project.colorSettings = ProjectColorSettings{VideoColorMode::pq};
    s.state.chooseColorMode(std::nullopt);
    EXPECT_EQ(s.state.settings.video.codec, VideoExportCodec::hevc);

    // 320 kbps is above the mono choices, so it drops to the highest of them, 192. Going back to
    // stereo keeps 192; the earlier rate is not remembered.
    s.state.settings.video.audioBitRateKbps = 320;
    s.state.chooseAudioChannels(1);
    EXPECT_EQ(s.state.settings.video.audioBitRateKbps, 192);
    EXPECT_EQ(s.state.audioBitRateChoices(), (std::vector<std::int64_t>{64, 96, 128, 192}));
    s.state.chooseAudioChannels(2);
    EXPECT_EQ(s.state.settings.video.audioBitRateKbps, 192);

    s.state.chooseOutputSize(VideoExportResolution::hd720);
    // An empty choice means a custom size, which starts from the size in effect: the 16:9 canvas
    // at hd720 gives 1280 × 720. Choosing it again must not reset a width edited since then, hence
    // 640 × 720 below.
    s.state.chooseOutputSize(std::nullopt);
    EXPECT_EQ(s.state.settings.video.customSize, (VideoExportCustomSize{1280, 720}));
    s.state.settings.video.customSize->width = 640;
    s.state.chooseOutputSize(std::nullopt);
    EXPECT_EQ(s.state.settings.video.customSize, (VideoExportCustomSize{640, 720}));
    EXPECT_EQ(s.state.outputSizeChoice(), std::nullopt);
    s.state.chooseOutputSize(VideoExportResolution::hd1080);
    // A preset size clears the custom one, which would otherwise still take precedence in
    // outputSize.
    EXPECT_EQ(s.state.settings.video.customSize, std::nullopt);
    EXPECT_EQ(s.state.outputSizeChoice(), VideoExportResolution::hd1080);

    Sheet sound;
    sound.state.project.clips = {sound.clip(sound.sound)};
    EXPECT_EQ(sound.state.availableCodecs(), std::vector<VideoExportCodec>{VideoExportCodec::aac});
    // Pointers are compared, so the built-in preset must be one lasting object, not a copy made
    // per call.
    EXPECT_EQ(sound.state.builtInPresets(), std::vector<const BuiltInExportPreset*>{&builtInAudioPreset()});
    EXPECT_EQ(sound.state.targetPresetKind(), ExportPresetKind::audio);
}

TEST(ExportSheetState, OffersTheColourProfilesThatCanBeEmbedded) {
    Sheet s;
    const std::vector<ExportColorProfile> all{ExportColorProfile::sRGB, ExportColorProfile::displayP3,
                                              ExportColorProfile::adobeRGB1998};
    EXPECT_EQ(s.state.availableColorProfiles(), all) << "this machine makes every profile";
    for (ExportColorProfile p : all) EXPECT_TRUE(isColorProfileAvailable(p));
    // The availability test can be passed in, which lets a profile be ruled out here whatever the
    // machine supports. The remaining ones keep their order.
    EXPECT_EQ(s.state.availableColorProfiles([](ExportColorProfile p) { return p != ExportColorProfile::displayP3; }),
              (std::vector<ExportColorProfile>{ExportColorProfile::sRGB, ExportColorProfile::adobeRGB1998}));
    EXPECT_TRUE(s.state.availableColorProfiles([](ExportColorProfile) { return false; }).empty());
}

TEST(ExportSheetState, OffersThePresetsThatFitTheSheet) {
    const SavedExportPreset picture{Uuid::random(), "p", ExportPresetKind::image, {}, Date(3)};
    const SavedExportPreset movie{Uuid::random(), "m", ExportPresetKind::video, {}, Date(2)};
    SavedExportPreset sound{Uuid::random(), "s", ExportPresetKind::audio, {}, Date(1)};
    // An audio preset has to carry the AAC codec; the default one would contradict its kind.
    sound.settings.video.codec = VideoExportCodec::aac;
    const std::vector<SavedExportPreset> all = {picture, movie, sound};
    Sheet video;
    video.state.project.clips = {video.clip(video.movie)};
    // A sheet with movie clips can also write sound alone, so it takes both kinds. A sound-only
    // timeline takes just audio presets, and a photo project just picture presets.
    EXPECT_EQ(video.state.fittingPresets(all), (std::vector<SavedExportPreset>{movie, sound}));
    EXPECT_EQ(video.state.kindForSaving(), ExportPresetKind::video);
    video.state.applySavedPreset(sound);
    EXPECT_EQ(video.state.settings.video.codec, VideoExportCodec::aac);
    // The kind for saving follows the chosen codec, not the clips: the timeline still holds a
    // movie.
    EXPECT_EQ(video.state.kindForSaving(), ExportPresetKind::audio);
    EXPECT_FALSE(video.state.showsPreview());

    Sheet audioOnly;
    audioOnly.state.project.clips = {audioOnly.clip(audioOnly.sound)};
    EXPECT_EQ(audioOnly.state.fittingPresets(all), (std::vector<SavedExportPreset>{sound}));
    Sheet photo;
    photo.state.project.workspace = Workspace::image;
    EXPECT_EQ(photo.state.fittingPresets(all), (std::vector<SavedExportPreset>{picture}));
    EXPECT_EQ(photo.state.builtInPresets().size(), 3u);
}

TEST(ExportSheetLabels, FormatRatesAndSizes) {
    EXPECT_EQ(frameRateLabel(23.976), "23.976 fps");
    EXPECT_EQ(frameRateLabel(120), "120 fps");
    // Units are decimal: 151,440,000 / 1,000,000 = 151.44, shown as 151.4 MB. Megabytes keep one
    // decimal, while kilobytes are rounded to whole numbers, so 2,500 becomes 3 KB.
    EXPECT_EQ(byteCountText(151'440'000), "151.4 MB");
    EXPECT_EQ(byteCountText(999), "999 bytes");
    EXPECT_EQ(byteCountText(1'448'000), "1.4 MB");
    EXPECT_EQ(byteCountText(2'500), "3 KB");
}

}  // namespace
}  // namespace kavri
