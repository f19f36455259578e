/*
 * Checks the path of a new title: its start is put on the frame grid, its style comes from the
 * click, a free track is searched for, and an asset and a clip are made from these. The later
 * tests use the clips made this way to find a title under a point. Tracks run from 0 to 15, and a
 * clip occupies its track from its start up to, but not including, its end.
 */
#include <gtest/gtest.h>

#include "Timeline/TitleClips.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

using R = TimelineMediaRole;

TEST(TitleStart, LiesOnTheFrameGridAndNeverBeforeZero) {
    // 1.02 s is frame 30.6 at 30 frames a second, which rounds to frame 31.
    EXPECT_DOUBLE_EQ(titleStartTime(1.02, 30), 31.0 / 30);
    EXPECT_DOUBLE_EQ(titleStartTime(1.6, 0), 2);  // a rate below 1 counts as 1
    EXPECT_DOUBLE_EQ(titleStartTime(2.5, 1), 3);  // halves away from zero
    EXPECT_DOUBLE_EQ(titleStartTime(-4, 30), 0);
}

TEST(TitleStyle, PlacesTheTextAtTheClickWithinThePicture) {
    // The click's y runs downwards while `bottom` is measured from the lower edge, so it is 1 - y,
    // held between 0.02 and 0.98. The x is held between 0 and 1.
    const CaptionStyle top = titleStyle(0.5, 0);
    EXPECT_EQ(top.text, std::string("텍스트"));
    EXPECT_EQ(top.size, 96);
    EXPECT_DOUBLE_EQ(top.bottom, 0.98);
    EXPECT_EQ(top.positionX, 0.5);
    EXPECT_EQ(top.alignment, std::string("center"));
    EXPECT_FALSE(top.background);
    EXPECT_FALSE(top.typography.has_value());
    EXPECT_DOUBLE_EQ(titleStyle(0.5, 1).bottom, 0.02);
    EXPECT_EQ(titleStyle(-0.2, 0.5).positionX, 0.0);
    EXPECT_EQ(titleStyle(1.7, 0.5).positionX, 1.0);
}

TEST(TitleTrack, StartsAboveThePictureClipsAndSkipsTakenTracks) {
    TimelineFixture f;
    const Uuid movie = f.asset(MediaKind::video, 60);
    const Uuid sound = f.asset(MediaKind::audio, 60);
    // The last two arguments are the start and the end of the new title, not a start and a
    // duration.
    EXPECT_EQ(freeTitleTrack(f.project, 0, 5), 0) << "an empty timeline";

    f.clip(movie, R::video, 0, 20, 5);
    f.clip(movie, R::video, 2, 40, 5);  // anywhere in time raises the first track
    f.clip(sound, R::audio, 9, 0, 10);  // sound never counts
    // The highest picture clip is on track 2, so the search starts one above it, although that
    // clip plays only at 40 s.
    EXPECT_EQ(freeTitleTrack(f.project, 0, 5), 3);

    // Titles do not raise the first track; one that ends exactly at the start, or starts exactly
    // at the end, leaves the track free, and an overlapping one takes it.
    const Uuid picture = f.asset(MediaKind::image, 0);
    const MediaAsset asset = *f.project.asset(picture);
    // Five seconds from -5 end exactly at 0, where the new title starts.
    f.project.clips.push_back(makeTitleClip(asset, titleStyle(0.5, 0.5), 3, -5));
    f.project.clips.push_back(makeTitleClip(asset, titleStyle(0.5, 0.5), 3, 5.0000005));
    EXPECT_EQ(freeTitleTrack(f.project, 0, 5), 3);
    // This one overlaps the wanted 0 to 5 s by its first 0.1 s, enough to take track 3.
    f.project.clips.push_back(makeTitleClip(asset, titleStyle(0.5, 0.5), 3, 4.9));
    EXPECT_EQ(freeTitleTrack(f.project, 0, 5), 4);

    // Without a role the kind of the asset decides. Counted as a picture, this clip would move the
    // search up to track 13.
    TimelineClip unlabelledSound;
    unlabelledSound.assetID = sound;
    unlabelledSound.track = 12;
    unlabelledSound.duration = 10;
    f.project.clips.push_back(unlabelledSound);  // no role, audio asset
    EXPECT_EQ(freeTitleTrack(f.project, 0, 5), 4);
}

TEST(TitleTrack, WrapsToTheLowestTracksAndFailsWhenAllSixteenAreTaken) {
    TimelineFixture f;
    const Uuid movie = f.asset(MediaKind::video, 60);
    // One above track 15 would be past the last track, so the search stays at 15, and the clip at
    // 0 s then makes it wrap to track 0.
    f.clip(movie, R::video, 15, 100, 5);  // the search starts at 15
    f.clip(movie, R::video, 15, 0, 5);
    EXPECT_EQ(freeTitleTrack(f.project, 0, 5), 0);
    // Fills tracks 0 to 14 over the wanted time; track 15 is already taken there.
    for (int track = 0; track < 15; ++track) f.clip(movie, R::video, track, 0, 10);
    EXPECT_EQ(freeTitleTrack(f.project, 0, 5), std::nullopt);

    // Only titles: the search starts at 0, and an overlapping title moves the new one up.
    TimelineFixture titles;
    const Uuid picture = titles.asset(MediaKind::image, 0);
    const MediaAsset* asset = titles.project.asset(picture);
    // The title lasts from 1 to 6 s, so it blocks 0 to 5 s but not a title that starts at 6 s.
    TimelineClip title = makeTitleClip(*asset, titleStyle(0.5, 0.5), 0, 1);
    titles.project.clips.push_back(title);
    EXPECT_EQ(freeTitleTrack(titles.project, 0, 5), 1);
    EXPECT_EQ(freeTitleTrack(titles.project, 6, 11), 0);
}

TEST(TitleHit, FindsTheTopmostTitleWhoseTextLiesUnderThePoint) {
    TimelineFixture f;
    f.project.canvasHeight = 1080;
    const Uuid picture = f.asset(MediaKind::image, 0);
    const MediaAsset& asset = *f.project.asset(picture);
    CaptionStyle style = titleStyle(0.5, 0.9);  // bottom 0.1, size 96, one line
    const TimelineClip low = makeTitleClip(asset, style, 2, 0);
    const TimelineClip high = makeTitleClip(asset, style, 5, 0);
    f.project.clips.push_back(low);
    f.project.clips.push_back(high);
    // Both titles cover the point, and the one on the higher track is drawn on top and wins.
    EXPECT_EQ(titleClipAt(f.project, 1, 0.5, 0.85), high.id);
    // 96 / 1080 × 1.3 = 0.11556: the block spans 0.9 − 0.1156 − 0.03 ≈ 0.7544 to 0.93.
    EXPECT_EQ(titleClipAt(f.project, 1, 0.5, 0.755), high.id);
    EXPECT_EQ(titleClipAt(f.project, 1, 0.5, 0.753), std::nullopt);
    // The lower edge is 0.9 + 0.03 = 0.93, and the edge itself still counts.
    EXPECT_EQ(titleClipAt(f.project, 1, 0.5, 0.93), high.id);
    EXPECT_EQ(titleClipAt(f.project, 1, 0.5, 0.931), std::nullopt);
    // The text reaches between 0.29 and 0.31 to either side of its centre at 0.5.
    EXPECT_EQ(titleClipAt(f.project, 1, 0.79, 0.85), high.id);
    EXPECT_EQ(titleClipAt(f.project, 1, 0.81, 0.85), std::nullopt);
    EXPECT_EQ(titleClipAt(f.project, 5, 0.5, 0.85), std::nullopt) << "the titles end at 5 s";
    EXPECT_EQ(titleClipAt(f.project, -0.0000005, 0.5, 0.85), high.id) << "a microsecond before the start counts";

    // Two lines reach twice as high.
    f.project.clips.mutableAt(1).caption->text = Text("첫 줄\n둘째 줄");
    // Two lines are 0.2311 high, so the block now starts at about 0.639. The lower title still has
    // one line and cannot be the one hit at 0.66.
    EXPECT_EQ(titleClipAt(f.project, 1, 0.5, 0.66), high.id);
    EXPECT_EQ(titleClipAt(f.project, 1, 0.5, 0.75), high.id);
}

TEST(TitleClip, IsAFiveSecondPictureClipOfItsAsset) {
    const MediaAsset asset = makeTitleAsset("/recovery/Title Media/A/문자.png", 1920, 1080);
    // The name is the file's name without its folder and extension.
    EXPECT_EQ(asset.name, std::string("문자"));
    EXPECT_EQ(asset.kind, MediaKind::image);
    EXPECT_EQ(asset.purpose, MediaAssetPurpose::captionRender);
    EXPECT_EQ(asset.width, 1920);
    EXPECT_EQ(asset.height, 1080);
    const TimelineClip clip = makeTitleClip(asset, titleStyle(0.25, 0.75), 3, 2);
    EXPECT_EQ(clip.assetID, asset.id);
    // The clip is named after the text of its style, not after its asset.
    EXPECT_EQ(clip.name, std::string("텍스트"));
    EXPECT_EQ(clip.track, 3);
    EXPECT_EQ(clip.start, 2);
    EXPECT_EQ(clip.duration, 5);
    EXPECT_EQ(clip.isTitle, true);
    EXPECT_EQ(clip.mediaRole, TimelineMediaRole::video);
    EXPECT_TRUE(clip.keyframes.empty());
    EXPECT_FALSE(clip.effects.has_value());
    const std::string repaint = titleRepaintFileName();
    // A search from position 0 backwards can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(repaint.rfind("문자-", 0), 0u);
    // The length counts bytes, and each Korean syllable takes three in UTF-8, so the prefix is
    // measured rather than written as a number.
    EXPECT_EQ(repaint.size(), std::string("문자-").size() + 8 + 4);
}

}  // namespace
}  // namespace kavri
