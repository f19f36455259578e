/*
 * Checks how new sequence settings are validated, applied to a project value and committed through
 * the store, and how a size is proposed from the video under the playhead. The value-level
 * function returns a changed copy and leaves its input alone, so one project serves several calls.
 * The store-level function adds the conditions of the open document: matching project id, not
 * busy, and a project the settings apply to. Errors are compared as text, with "(no error)"
 * standing for success.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "StoreHarness.hpp"
#include "support/StudioErrorText.hpp"
#include "Store/SequenceSettings.hpp"

namespace kavri::test {
namespace {

TEST(SequenceSettings, BoundsAreEvenSidesOfTwoTo16384AndOneTo120Frames) {
    const StudioProject p = makeVideoProject();
    struct Case {
        std::int64_t width, height, fps;
        bool accepted;
    };
    // Each refused case breaks a single bound while the rest hold: 1921 and 1081 are odd, 0 lies
    // below two, 16386 is even but past 16384, and 0 and 121 fps fall on either side of 1 to 120.
    for (const Case& c : {Case{1921, 1080, 30, false}, Case{1920, 0, 30, false}, Case{1920, 16386, 30, false},
                          Case{16384, 16384, 30, true}, Case{2, 2, 1, true}, Case{1920, 1080, 120, true},
                          Case{1920, 1080, 0, false}, Case{1920, 1080, 121, false}, Case{1920, 1081, 30, false}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "@" << c.fps);
        const std::string message =
            testing::studioErrorText([&] { applyingSequenceSettings(p, {c.width, c.height, c.fps, VideoColorMode::rec709}); });
        EXPECT_EQ(message, c.accepted ? "(no error)" : kSequenceBoundsMessage);
    }
}

TEST(SequenceSettings, KeepsClipTimesPhotoCanvasAndPreviewProfile) {
    StudioProject p = makeVideoProject();
    p.frameRate = 30;
    const StudioProject changedRate = applyingSequenceSettings(p, {1920, 1080, 24, VideoColorMode::rec709});
    EXPECT_EQ(changedRate.frameRate, 24);
    // Clips compare equal after going from 30 to 24 fps, so their times are not rescaled or
    // snapped to the new frame length.
    EXPECT_EQ(changedRate.clips, p.clips);
    EXPECT_FALSE(changedRate.colorSettings) << "rec709 on a project without settings adds none";

    // A project without colour settings gets them once the mode is not Rec. 709, with Display P3
    // as the preview profile. A profile already chosen, sRGB below, survives the change of mode.
    const StudioProject pq = applyingSequenceSettings(p, {1920, 1080, 30, VideoColorMode::pq});
    EXPECT_EQ(pq.colorSettings, (ProjectColorSettings{VideoColorMode::pq, ImagePreviewProfile::displayP3}));
    StudioProject srgb = p;
    srgb.colorSettings = ProjectColorSettings{VideoColorMode::rec709, ImagePreviewProfile::sRGB};
    EXPECT_EQ(applyingSequenceSettings(srgb, {1920, 1080, 30, VideoColorMode::hlg}).colorSettings,
              (ProjectColorSettings{VideoColorMode::hlg, ImagePreviewProfile::sRGB}));

    StudioProject photos = makePhotoProject();
    // With no photo canvas of its own, the project's 1920 × 1080 is what the photos were laid out
    // on. Changing the sequence to 1080 × 1920 stores that old size as the image canvas; changing
    // only the rate to 25 leaves it unset.
    photos.imageCanvas.reset();
    photos.canvasWidth = 1920;
    photos.canvasHeight = 1080;
    const StudioProject portrait = applyingSequenceSettings(photos, {1080, 1920, 30, VideoColorMode::rec709});
    EXPECT_EQ(portrait.imageCanvas, (ImageCanvas{1920, 1080}));
    EXPECT_EQ(portrait.canvasWidth, 1080);
    EXPECT_FALSE(applyingSequenceSettings(photos, {1920, 1080, 25, VideoColorMode::rec709}).imageCanvas);
}

TEST(SequenceSettings, TheStoreAppliesOnlyToItsOwnProjectAsOneStep) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    const Uuid id = s.project->id;
    // A draft read from the project itself changes nothing, so no undo step is recorded.
    applySequenceSettings(s, SequenceSettingsDraft::of(*s.project), id);
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);

    applySequenceSettings(s, {1080, 1920, 25, VideoColorMode::rec709}, id);
    EXPECT_EQ(s.project->canvasWidth, 1080);
    EXPECT_EQ(*s.status, "1080 × 1920 · 25 fps");
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    EXPECT_EQ(h.count("pause"), 1);

    // A random id stands for a project other than the open one. This call, the busy store and the
    // photo project below all end in the same message.
    EXPECT_EQ(testing::studioErrorText([&] { applySequenceSettings(s, {1920, 1080, 30, VideoColorMode::rec709}, Uuid::random()); }),
              kSequenceNotApplicableMessage);
    s.isBusy = true;
    EXPECT_EQ(testing::studioErrorText([&] { applySequenceSettings(s, {1920, 1080, 30, VideoColorMode::rec709}, id); }),
              kSequenceNotApplicableMessage);
    s.isBusy = false;
    h.open(makePhotoProject());
    // The id is read again because opening the photo project replaced the document; it matches, so
    // the refusal comes from the kind of project.
    EXPECT_EQ(testing::studioErrorText([&] { applySequenceSettings(s, {1920, 1080, 30, VideoColorMode::rec709}, s.project->id); }),
              kSequenceNotApplicableMessage);
}

TEST(SequenceSettings, TheCurrentVideoIsTheTopmostEnabledPictureAtTheTime) {
    StudioProject p = makeVideoProject();
    MediaAsset big = makeAsset(MediaKind::video, 3840, 2160, "big");
    MediaAsset odd = makeAsset(MediaKind::video, 1919, 1081, "odd");
    MediaAsset narrow = makeAsset(MediaKind::video, 1, 1080, "narrow");
    p.assets = {p.assets[0], p.assets[1], big, odd, narrow};
    auto place = [&](const MediaAsset& a, int track, double start) {
        TimelineClip c = makeClip(a, start, 4);
        c.track = track;
        c.mediaRole = TimelineMediaRole::video;
        p.clips.push_back(c);
        return p.clips.size() - 1;
    };
    // The fixture's own clips are dropped so that positions are known: big is 0, odd is 1 and
    // narrow is 2, which the disabling case relies on.
    p.clips = {};
    place(big, 2, 0);
    place(odd, 5, 0);
    // Rounding its width of 1 down to even would give 0, below the smallest side of two.
    place(narrow, 7, 0);  // too narrow to propose: passed over
    struct Case {
        const char* name;
        std::function<void(StudioProject&)> change;
        double time;
        std::optional<std::pair<std::int64_t, std::int64_t>> size;
    };
    // The clips run from 0 to 4 s, so time 1 lies inside them and 30 past them. At 1 the odd video
    // on track 5 gives 1918 × 1080 from 1919 × 1081; once that clip or its track is off, the big
    // one on track 2 answers.
    const Case cases[] = {
        {"highest track, rounded down to even", [](StudioProject&) {}, 1, std::pair<std::int64_t, std::int64_t>{1918, 1080}},
        {"before zero", [](StudioProject&) {}, -0.5, std::nullopt},
        {"not a number", [](StudioProject&) {}, std::nan(""), std::nullopt},
        {"disabled clip passed over", [](StudioProject& q) { q.clips.mutableAt(1).isEnabled = false; }, 1,
         std::pair<std::int64_t, std::int64_t>{3840, 2160}},
        {"switched-off track passed over",
         [](StudioProject& q) { q.trackStates = std::vector<TimelineTrackState>{{TimelineMediaRole::video, 5, false}}; }, 1,
         std::pair<std::int64_t, std::int64_t>{3840, 2160}},
        {"nothing there", [](StudioProject&) {}, 30, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case alters its own copy, so a disabled clip or track does not carry over to the
        // next.
        StudioProject q = p;
        c.change(q);
        const auto found = currentVideoResolution(q, c.time);
        ASSERT_EQ(found.has_value(), c.size.has_value());
        if (!found) continue;
        // The name is a fixed label, the same whichever asset supplied the size.
        EXPECT_EQ(found->name, "현재 영상");
        EXPECT_EQ(std::pair(found->width, found->height), *c.size);
    }
}

}  // namespace
}  // namespace kavri::test
