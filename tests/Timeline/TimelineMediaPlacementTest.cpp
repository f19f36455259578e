/*
 * Checks how dropped media becomes timeline clips, at two levels. timelineClips turns one asset
 * into a single clip or a linked picture and sound pair and chooses the tracks. placeMediaAssets
 * checks the target first, snaps the start to a frame, adds or refreshes the library records and
 * chains several assets one after another. Its result carries a project of its own, which the
 * tests compare with the one they handed in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "Timeline/ImportPlacement.hpp"
#include "Timeline/TimelineMediaPlacement.hpp"
#include "TimelineFixtures.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An empty hasAudio stands for a file never probed for sound, which differs from false: the clip
// then stores no role. Tests that place several assets together pass distinct paths, because a
// library record is recognised by its file and the default path would make them one.
MediaAsset mediaOf(MediaKind kind, double duration, std::optional<bool> hasAudio = std::nullopt,
                   std::string path = "/media/new") {
    MediaAsset asset;
    asset.name = "새 미디어";
    asset.path = std::move(path);
    asset.kind = kind;
    asset.width = 1920;
    asset.height = 1080;
    asset.duration = duration;
    asset.hasAudio = hasAudio;
    return asset;
}

// Stands for a drop on a picture lane unless a role is given. track counts within that role, and
// audioTrack is only a wish for where the sound should go.
TimelineMediaPlacement at(double start, int track, std::optional<TimelineMediaRole> role = TimelineMediaRole::video,
                          std::optional<int> audioTrack = std::nullopt) {
    return {start, track, role, audioTrack};
}

TEST(TimelineMediaPlacement, PlacesEachKindOnTheLaneItBelongsTo) {
    TimelineFixture f(30);
    const MediaAsset photo = mediaOf(MediaKind::image, 0);
    const MediaAsset silent = mediaOf(MediaKind::video, 8, false);
    const MediaAsset unknown = mediaOf(MediaKind::video, 8);
    const MediaAsset tone = mediaOf(MediaKind::audio, 3);
    struct Case {
        const char* why;
        MediaAsset asset;
        TimelineMediaPlacement placement;
        int track;
        TimelineMediaRole role;
        double duration;
        std::optional<TimelineMediaRole> storedRole;
    };
    // A photo has duration 0 as an asset, so its 5 s come from the placement. An audio file
    // dropped on a picture lane keeps the track number and changes the role: at(1, 1) gives sound
    // track 1, unless a wanted track such as 4 is passed.
    for (const Case& c : {
             Case{"a photo on picture track 3 lasts five seconds", photo, at(2.0, 3), 3, TimelineMediaRole::video, 5,
                  TimelineMediaRole::video},
             Case{"a silent video is one picture clip", silent, at(0, 1), 1, TimelineMediaRole::video, 8,
                  TimelineMediaRole::video},
             Case{"a video never probed for sound keeps no role", unknown, at(0, 0), 0, TimelineMediaRole::video, 8,
                  std::nullopt},
             Case{"an audio file on picture lane 2 goes to sound track 2", tone, at(1, 1), 1, TimelineMediaRole::audio,
                  3, TimelineMediaRole::audio},
             Case{"an audio file follows the wanted sound track", tone, at(1, 1, TimelineMediaRole::video, 4), 4,
                  TimelineMediaRole::audio, 3, TimelineMediaRole::audio},
         }) {
        SCOPED_TRACE(c.why);
        StudioProject project = f.project;
        // The asset has to be in the project, because mediaRole can resolve a clip without a
        // stored role only through its asset.
        project.assets.push_back(c.asset);
        const std::vector<TimelineClip> clips = timelineClips(c.asset, project, c.placement, std::nullopt);
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(project.mediaRole(clips[0]), c.role);
        // The stored field is compared apart from the resolved role: for the unprobed video the
        // first is empty while the second is video.
        EXPECT_EQ(clips[0].mediaRole, c.storedRole);
        EXPECT_EQ(clips[0].track, c.track);
        EXPECT_DOUBLE_EQ(clips[0].start, c.placement.start);
        EXPECT_DOUBLE_EQ(clips[0].duration, c.duration);
    }
}

TEST(TimelineMediaPlacement, PutsAVideosSoundOnTheWantedTrackOrTheLowestFreeOne) {
    TimelineFixture f(25);
    const Uuid other = f.asset(MediaKind::audio, 100);
    const MediaAsset movie = mediaOf(MediaKind::video, 4, true);
    struct Case {
        const char* why;
        std::vector<std::pair<int, std::pair<double, double>>> soundClips;  // track, start, end
        std::optional<int> wanted;
        int expectedTrack;
    };
    // The movie starts at 10 and lasts 4 s, so a sound track is free when nothing on it reaches
    // into 10 to 14 by more than a tiny tolerance. In the last case 9 to 11 blocks both track 5
    // and track 0, which leaves 1 as the lowest free track.
    for (const Case& c : {
             Case{"sound track 0 is free", {}, std::nullopt, 0},
             Case{"track 0 is taken, 1 is the lowest free", {{0, {0, 20}}}, std::nullopt, 1},
             Case{"a clip ending exactly at the start does not block", {{0, {0, 10}}}, std::nullopt, 0},
             Case{"nor one ending within a microsecond after it", {{0, {0, 10.0000005}}}, std::nullopt, 0},
             Case{"one starting at the new end does not block", {{0, {14, 20}}}, std::nullopt, 0},
             Case{"the wanted track comes first", {}, 5, 5},
             Case{"a taken wanted track falls back to the lowest free", {{5, {9, 11}}, {0, {9, 11}}}, 5, 1},
         }) {
        SCOPED_TRACE(c.why);
        StudioProject project = f.project;
        project.assets.push_back(movie);
        for (const auto& [track, span] : c.soundClips) {
            TimelineClip clip;
            clip.assetID = other;  // role-less: sound because its asset is audio
            clip.track = track;
            clip.start = span.first;
            clip.duration = span.second - span.first;
            project.clips.push_back(clip);
        }
        const auto clips = timelineClips(movie, project, at(10, 0, TimelineMediaRole::video, c.wanted), std::nullopt);
        ASSERT_EQ(clips.size(), 2u);
        EXPECT_EQ(clips[0].mediaRole, TimelineMediaRole::video);
        EXPECT_EQ(clips[0].track, 0);
        EXPECT_EQ(clips[1].mediaRole, TimelineMediaRole::audio);
        EXPECT_EQ(clips[1].track, c.expectedTrack);
        // The value is asserted first, since two empty links would also compare equal.
        ASSERT_TRUE(clips[0].linkID.has_value());
        EXPECT_EQ(clips[0].linkID, clips[1].linkID);
    }
}

TEST(TimelineMediaPlacement, RefusesWhatCannotLandWhereItWasDropped) {
    TimelineFixture f(25);
    const Uuid blocker = f.asset(MediaKind::audio, 100);
    StudioProject full = f.project;
    // Takes sound tracks 0 to 15 from 0 to 50 s, so the movie dropped at 10 finds an overlap on
    // each of them.
    for (int track = 0; track < 16; ++track) {
        TimelineClip clip;
        clip.assetID = blocker;
        clip.mediaRole = TimelineMediaRole::audio;
        clip.track = track;
        clip.start = 0;
        clip.duration = 50;
        full.clips.push_back(clip);
    }
    StudioProject audioWorkspace = f.project;
    audioWorkspace.workspace = Workspace::audio;
    const MediaAsset movie = mediaOf(MediaKind::video, 4, true);
    const MediaAsset silent = mediaOf(MediaKind::video, 4, false);
    const MediaAsset photo = mediaOf(MediaKind::image, 0);
    struct Case {
        const char* why;
        StudioProject project;
        MediaAsset asset;
        TimelineMediaPlacement placement;
        std::optional<SourceMediaRange> range;
        std::string message;
    };
    // The range 2 to 4.5 runs past the movie's 4 s, and a photo has no source length for a range
    // to lie in. A silent video has nothing to offer the audio workspace, so there the message
    // asks for a file with audio instead of naming the lane.
    const std::vector<Case> cases{
        {"a video on a sound lane", f.project, movie, at(0, 0, TimelineMediaRole::audio), {},
         kPictureOnSoundLaneMessage},
        {"a photo on a sound lane", f.project, photo, at(0, 0, TimelineMediaRole::audio), {},
         kPictureOnSoundLaneMessage},
        {"every sound track taken", full, movie, at(10, 0), {}, kNoFreeAudioTrackMessage},
        {"a silent video in the audio workspace", audioWorkspace, silent, at(0, 0, TimelineMediaRole::audio), {},
         "오디오가 포함된 파일을 선택하세요."},
        {"a range past the source", f.project, movie, at(0, 0), SourceMediaRange{2, 4.5}, kSourceRangeMessage},
        {"a range on a photo", f.project, photo, at(0, 0), SourceMediaRange{0, 1}, kSourceRangeMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The text is compared, not just the fact of a refusal, so a case that is turned down
        // under a different rule fails.
        EXPECT_EQ(refusal([&] { timelineClips(c.asset, c.project, c.placement, c.range); }), c.message);
    }
    SCOPED_TRACE("in the audio workspace a video with sound on a sound lane is one sound clip");
    // The same drop is refused in the normal workspace, as the first case shows. Here the picture
    // is left out, so one clip lands on exactly the track it was dropped on.
    const auto clips = timelineClips(movie, audioWorkspace, at(0, 3, TimelineMediaRole::audio), std::nullopt);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].mediaRole, TimelineMediaRole::audio);
    EXPECT_EQ(clips[0].track, 3);
}

TEST(TimelineMediaPlacement, ChecksTheTargetBeforePlacingAnything) {
    TimelineFixture f(25);
    const MediaAsset photo = mediaOf(MediaKind::image, 0);
    StudioProject photoWorkspace = f.project;
    photoWorkspace.workspace = Workspace::image;
    struct Case {
        const char* why;
        StudioProject project;
        std::vector<MediaAsset> assets;
        TimelineMediaPlacement placement;
        std::optional<SourceMediaRange> range;
    };
    const MediaAsset movie = mediaOf(MediaKind::video, 4, false);
    // All of these share one message. The -0.001 case needs the sign checked before snapping: at
    // 25 fps it is -0.025 frames, which would round to frame 0 and pass. Tracks 16 and -1 are the
    // first values outside the range 0 to 15.
    for (const Case& c : std::vector<Case>{
             {"no asset", f.project, {}, at(0, 0), {}},
             {"a range with two assets", f.project, {movie, mediaOf(MediaKind::video, 4, false, "/media/b")},
              at(0, 0), SourceMediaRange{0, 1}},
             {"a workspace without a timeline", photoWorkspace, {photo}, at(0, 0), {}},
             {"a negative start", f.project, {photo}, at(-0.001, 0), {}},
             {"an infinite start", f.project, {photo}, at(kInf, 0), {}},
             {"a start that is not a number", f.project, {photo}, at(kNaN, 0), {}},
             {"track 16", f.project, {photo}, at(0, 16), {}},
             {"track -1", f.project, {photo}, at(0, -1), {}},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(refusal([&] { placeMediaAssets(c.project, c.assets, c.placement, c.range); }),
                  kPlacementTargetMessage);
    }
    SCOPED_TRACE("negative zero is zero");
    // -0.0 is not less than 0, so it passes the check for negative starts. The comparison below
    // treats both zeros as equal.
    const PlacedMedia placed = placeMediaAssets(f.project, {photo}, at(-0.0, 0), std::nullopt);
    ASSERT_EQ(placed.clips.size(), 1u);
    EXPECT_EQ(placed.clips[0].start, 0.0);
}

TEST(TimelineMediaPlacement, SnapsTheStartToAFrameAndChainsAssetsOnFrameBoundaries) {
    TimelineFixture f(25);
    const MediaAsset movie = mediaOf(MediaKind::video, 4, true, "/media/a.mov");
    // 1.02 s at 25 fps is 25.5 frames, which goes up to frame 26, and 26 / 25 is 1.04.
    const PlacedMedia snapped = placeMediaAssets(f.project, {movie}, at(1.02, 0), std::nullopt);
    ASSERT_EQ(snapped.clips.size(), 2u);
    EXPECT_NEAR(snapped.clips[0].start, 1.04, 1e-12) << "25.5 frames round away from zero";
    EXPECT_EQ(snapped.clips[0].linkID, snapped.clips[1].linkID);
    EXPECT_EQ(snapped.project.assets.size(), 1u);

    TimelineFixture g(30);
    // Each asset starts on the frame boundary where the one before it ends. At 30 fps 4.9999995 s
    // is 149.999985 frames and counts as 150, so the photo starts at 5.0; its default 5 s put the
    // video at 10.0. The video is silent, otherwise it would add a fourth clip.
    const MediaAsset first = mediaOf(MediaKind::audio, 4.9999995, std::nullopt, "/media/1.wav");
    const MediaAsset second = mediaOf(MediaKind::image, 0, std::nullopt, "/media/2.png");
    const MediaAsset third = mediaOf(MediaKind::video, 1.01, false, "/media/3.mov");
    const PlacedMedia chained = placeMediaAssets(g.project, {first, second, third}, at(0, 0), std::nullopt);
    ASSERT_EQ(chained.clips.size(), 3u);
    EXPECT_DOUBLE_EQ(chained.clips[0].start, 0);
    EXPECT_DOUBLE_EQ(chained.clips[1].start, 5.0) << "4.9999995 s ends within a microsecond of frame 150";
    EXPECT_DOUBLE_EQ(chained.clips[2].start, 10.0);
    EXPECT_EQ(chained.project.assets.size(), 3u);
    EXPECT_EQ(chained.project.clips.size(), 3u);
}

TEST(TimelineMediaPlacement, UsesASourceRangeForLengthAndInPoint) {
    TimelineFixture f(30);
    const MediaAsset movie = mediaOf(MediaKind::video, 10, true);
    StudioProject project = f.project;
    project.assets.push_back(movie);
    // A range is accepted here because there is just one asset. It lasts 3.5 - 2.0 = 1.5 s and
    // starts at 2.0 in the source, and the sound clip must get the same values as the picture or
    // the two would run apart.
    const PlacedMedia placed = placeMediaAssets(project, {movie}, at(0, 0), SourceMediaRange{2.0, 3.5});
    ASSERT_EQ(placed.clips.size(), 2u);
    for (const TimelineClip& clip : placed.clips) {
        EXPECT_DOUBLE_EQ(clip.duration, 1.5);
        EXPECT_DOUBLE_EQ(clip.sourceIn, 2.0);
    }
    EXPECT_EQ(placed.project.assets.size(), 1u) << "the library record is refreshed, not repeated";
}

TEST(TimelineMediaPlacement, RefreshesTheLibraryRecordOfTheSameFile) {
    testing::TemporaryFolder folder;
    const std::filesystem::path real = folder.write("still.png", "x");
    const std::filesystem::path link = folder / "alias.png";
    // Gives the same file a second path, so the match below cannot rest on comparing path strings.
    std::filesystem::create_symlink(real, link);

    TimelineFixture f(30);
    MediaAsset known = mediaOf(MediaKind::image, 0, std::nullopt, real.string());
    known.name = "내 이름";
    known.binID = Uuid::random();
    known.originalPath = "/camera/still.png";
    known.bookmark = Bytes(std::vector<std::uint8_t>{1, 2, 3});
    known.culling = PhotoCullingMetadata{};
    known.culling->rating = 4;
    StudioProject project = f.project;
    // The bin is put into the project so that the record's binID names one that exists.
    MediaBin bin;
    bin.id = *known.binID;
    bin.name = "폴더";
    project.mediaBins = CowList<MediaBin>{bin};
    // An unrelated record goes first, so finding the refreshed one at index 1 shows that it kept
    // its place in the library.
    project.assets.push_back(mediaOf(MediaKind::audio, 3, std::nullopt, "/media/first.wav"));
    project.assets.push_back(known);

    MediaAsset reread = mediaOf(MediaKind::image, 0, std::nullopt, link.string());
    reread.width = 640;
    reread.purpose = MediaAssetPurpose::media;
    const PlacedMedia placed = placeMediaAssets(project, {reread}, at(0, 0), std::nullopt);
    ASSERT_EQ(placed.project.assets.size(), 2u);
    // What was added to the record by hand or at import stays: id, name, bin, original path and
    // culling. The width, purpose and path come from the new reading. The bookmark stays only
    // because the new reading brought none.
    const MediaAsset& refreshed = placed.project.assets[1];
    EXPECT_EQ(refreshed.id, known.id);
    EXPECT_EQ(refreshed.name, known.name);
    EXPECT_EQ(refreshed.binID, known.binID);
    EXPECT_EQ(refreshed.originalPath, known.originalPath);
    EXPECT_EQ(refreshed.culling, known.culling);
    EXPECT_EQ(refreshed.bookmark, known.bookmark) << "the new reading had no bookmark";
    EXPECT_EQ(refreshed.width, 640);
    EXPECT_EQ(refreshed.purpose, MediaAssetPurpose::media);
    EXPECT_EQ(refreshed.path, link.string());
    ASSERT_EQ(placed.clips.size(), 1u);
    // The clip has to use the id the library kept, or it would point to no record.
    EXPECT_EQ(placed.clips[0].assetID, known.id);

    // The path matches the stored photo but the kind is video. A refresh that would change the
    // kind of a record is refused, and no second record is made for the file.
    const MediaAsset movie = mediaOf(MediaKind::video, 3, true, real.string());
    EXPECT_EQ(refusal([&] { placeMediaAssets(project, {movie}, at(0, 0), std::nullopt); }), kRelinkKindMessage);
}

}  // namespace
}  // namespace kavri
