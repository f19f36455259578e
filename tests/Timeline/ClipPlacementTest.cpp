/*
 * Checks `validatePlacement`, which turns an asset, a video and an audio track index, an optional
 * source range and a start time into the clips to add, or throws a `StudioError` with the text for
 * the user. It only reads the project, so adding the returned clips is left to the caller. The
 * helpers build assets and clips from plain fields and turn a throw into a string, where an empty
 * string means the placement was accepted. The cases go from which clips come back, by media kind
 * and workspace, to bad input and then to overlaps with clips already there.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Timeline/ClipPlacement.hpp"

namespace kavri {
namespace {

// Leaving out `hasAudio` means it is not known whether there is sound, which the placement treats
// differently from a plain false.
MediaAsset assetOf(MediaKind kind, double duration, std::optional<bool> hasAudio = std::nullopt) {
    MediaAsset asset;
    asset.name = "소스";
    asset.path = "/media/source";
    asset.kind = kind;
    asset.duration = duration;
    asset.hasAudio = hasAudio;
    return asset;
}

// An empty role is allowed, and then the clip's kind has to be worked out from its asset.
TimelineClip existingClip(const MediaAsset& asset, std::optional<TimelineMediaRole> role, int track, double start,
                          double duration) {
    TimelineClip clip;
    clip.assetID = asset.id;
    clip.mediaRole = role;
    clip.track = track;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// Catches `StudioError` alone; another exception type passes through and fails the test.
std::string refusalOf(const std::function<void()>& placement) {
    try {
        placement();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

TEST(ClipPlacement, PlacesAPhotoAsOneFiveSecondPictureClipWithDefaults) {
    StudioProject project;
    const MediaAsset photo = assetOf(MediaKind::image, 0);
    // Track 2 is for the picture and track 3 for sound; a photo uses just the first.
    const auto clips = validatePlacement(project, photo, 2, 3, std::nullopt, 10);
    ASSERT_EQ(clips.size(), 1u);
    const TimelineClip& clip = clips[0];
    EXPECT_EQ(clip.assetID, photo.id);
    EXPECT_EQ(clip.name, photo.name);
    EXPECT_EQ(clip.track, 2);
    EXPECT_EQ(clip.start, 10);
    EXPECT_EQ(clip.sourceIn, 0);
    // The photo's own duration is 0, so the 5 s come from the placement and not from the asset.
    EXPECT_EQ(clip.duration, 5);
    EXPECT_EQ(clip.mediaRole, TimelineMediaRole::video);
    EXPECT_EQ(clip.volume, 1);
    EXPECT_EQ(clip.opacity, 1);
    EXPECT_EQ(clip.scale, 1);
    EXPECT_EQ(clip.x, 0);
    EXPECT_EQ(clip.fadeOut, 0);
    EXPECT_EQ(clip.adjustments, Adjustments{});
    EXPECT_TRUE(clip.keyframes.empty());
    // The rate is left unset, not stored as 1, and a clip placed alone gets no link.
    EXPECT_FALSE(clip.linkID);
    EXPECT_FALSE(clip.playbackRate);
    EXPECT_FALSE(clip.isEnabled);
    // The project stays empty, since the placement returns clips without adding them.
    EXPECT_TRUE(project.clips.empty());
}

TEST(ClipPlacement, PlacesAVideoWithSoundAsALinkedPair) {
    StudioProject project;
    const MediaAsset video = assetOf(MediaKind::video, 30, true);
    // Source seconds 4 to 9 give a source start of 4 and a length of 5, so both clips cover 3 to 8
    // s on the timeline.
    const auto clips = validatePlacement(project, video, 1, 2, SourceMediaRange{4, 9}, 3);
    ASSERT_EQ(clips.size(), 2u);
    const TimelineClip& picture = clips[0];
    const TimelineClip& sound = clips[1];
    EXPECT_EQ(picture.mediaRole, TimelineMediaRole::video);
    EXPECT_EQ(picture.track, 1);
    EXPECT_EQ(sound.mediaRole, TimelineMediaRole::audio);
    EXPECT_EQ(sound.track, 2);
    ASSERT_TRUE(picture.linkID);
    // The link id is shared but each clip has its own id, so the two can still be told apart.
    EXPECT_EQ(picture.linkID, sound.linkID);
    EXPECT_NE(picture.id, sound.id);
    for (const TimelineClip& clip : clips) {
        EXPECT_EQ(clip.start, 3);
        EXPECT_EQ(clip.sourceIn, 4);
        EXPECT_EQ(clip.duration, 5);
    }
}

TEST(ClipPlacement, ChoosesClipsByKindAndWorkspace) {
    struct Case {
        MediaAsset asset;
        Workspace workspace;
        std::vector<std::pair<std::optional<TimelineMediaRole>, int>> clips;  // role and track of each
        const char* why;
    };
    const auto video = TimelineMediaRole::video;
    const auto audio = TimelineMediaRole::audio;
    // `hasAudio` has three states. In the video workspace true gives a linked pair, false one
    // picture clip, and unset one clip whose role is left unset too. In the audio workspace a
    // video gives a single sound clip on the audio track, also when its sound is not known.
    const Case cases[] = {
        {assetOf(MediaKind::video, 8, false), Workspace::video, {{video, 1}}, "a silent video"},
        {assetOf(MediaKind::video, 8), Workspace::video, {{std::nullopt, 1}}, "a video not known to have sound"},
        {assetOf(MediaKind::audio, 8), Workspace::video, {{audio, 2}}, "a sound file"},
        {assetOf(MediaKind::raw, 0), Workspace::motion, {{video, 1}}, "a raw photo"},
        {assetOf(MediaKind::video, 8), Workspace::audio, {{audio, 2}}, "audio workspace, sound not known"},
        {assetOf(MediaKind::video, 8, true), Workspace::audio, {{audio, 2}}, "audio workspace, video with sound"},
        {assetOf(MediaKind::audio, 8), Workspace::audio, {{audio, 2}}, "audio workspace, sound file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        StudioProject project;
        project.workspace = c.workspace;
        const auto clips = validatePlacement(project, c.asset, 1, 2, std::nullopt, 0);
        ASSERT_EQ(clips.size(), c.clips.size());
        for (std::size_t i = 0; i < clips.size(); ++i) {
            EXPECT_EQ(clips[i].mediaRole, c.clips[i].first);
            EXPECT_EQ(clips[i].track, c.clips[i].second);
            EXPECT_FALSE(clips[i].linkID);
            // Without a range the whole 8 s are used; the raw photo has no length and gets 5 s
            // like any still.
            EXPECT_EQ(clips[i].duration, c.asset.kind == MediaKind::raw ? 5 : 8);
        }
    }
}

TEST(ClipPlacement, RefusesBadRangesStartsAndSoundlessMediaInTheAudioWorkspace) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::string range = "원본의 시작·끝 범위를 확인하세요.";
    const std::string startOrLength = "클립 시작 시간 또는 원본 길이가 올바르지 않습니다.";
    struct Case {
        MediaAsset asset;
        Workspace workspace;
        std::optional<SourceMediaRange> range;
        double start;
        std::string message;
        const char* why;
    };
    // A duration of 0 is fine for a photo but refused for a video. A range on a photo is refused
    // even when it is in order. In the last row both the start and the kind are wrong, and the
    // start's message wins.
    const Case cases[] = {
        {assetOf(MediaKind::image, 0), Workspace::video, SourceMediaRange{0, 1}, 0, range, "a range on a photo"},
        {assetOf(MediaKind::video, 8), Workspace::video, SourceMediaRange{2, 1}, 0, range, "a reversed range"},
        {assetOf(MediaKind::video, 8), Workspace::video, std::nullopt, -0.5, startOrLength, "a negative start"},
        {assetOf(MediaKind::video, 8), Workspace::video, std::nullopt, inf, startOrLength, "an infinite start"},
        {assetOf(MediaKind::video, 8), Workspace::video, std::nullopt, 0, "", "a start of 0"},
        {assetOf(MediaKind::video, 0), Workspace::video, std::nullopt, 0, startOrLength, "a video of no length"},
        {assetOf(MediaKind::audio, inf), Workspace::video, std::nullopt, 0, startOrLength, "a sound of endless length"},
        {assetOf(MediaKind::image, 0), Workspace::audio, std::nullopt, 0, "오디오가 포함된 파일을 선택하세요.", "a photo"},
        {assetOf(MediaKind::video, 8, false), Workspace::audio, std::nullopt, 0, "오디오가 포함된 파일을 선택하세요.",
         "a silent video"},
        {assetOf(MediaKind::image, 0), Workspace::audio, std::nullopt, -1, startOrLength,
         "the start is checked before the kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The project has no clips, so none of these refusals can come from an overlap.
        StudioProject project;
        project.workspace = c.workspace;
        EXPECT_EQ(refusalOf([&] { validatePlacement(project, c.asset, 0, 0, c.range, c.start); }), c.message);
    }
}

TEST(ClipPlacement, RefusesOverlapsOnTheSameRoleAndTrackOnly) {
    StudioProject project;
    const MediaAsset video = assetOf(MediaKind::video, 100, false);
    const MediaAsset sound = assetOf(MediaKind::audio, 100);
    // The second clip below has no role, so its asset must be in the project to show that it is
    // sound. The photo placed later is not listed here and is accepted all the same, since it is
    // passed in directly.
    project.assets = CowList<MediaAsset>{video, sound};
    project.clips.push_back(existingClip(video, TimelineMediaRole::video, 0, 10, 5));  // V1, 10…15
    project.clips.push_back(existingClip(sound, std::nullopt, 2, 0, 20));              // A3 by its asset, 0…20

    const MediaAsset photo = assetOf(MediaKind::image, 0);  // 5 s clips
    struct Case {
        int videoTrack;
        double start;
        std::string message;
        const char* why;
    };
    const std::string onV1 = "V1 트랙의 클립과 겹칩니다.";
    // A photo started at 5 ends at 10, where the existing clip begins, and touching is allowed. At
    // 14.999 they share 1 ms, which is refused, while 0.5 µs falls under the tolerance. The last
    // two rows hit no clip at all: those track indexes are themselves refused with the overlap
    // text, whose label is the index plus one, so 16 reads V17 and -1 reads V0.
    const Case cases[] = {
        {0, 15, "", "starts where the existing clip ends"},
        {0, 5, "", "ends where the existing clip starts"},
        {0, 14.999, onV1, "starts 1 ms before the end"},
        {0, 15 - 0.0000005, "", "edges closer than 1 µs touch"},
        {0, 11, onV1, "lies inside"},
        {1, 11, "", "another video track"},
        {2, 0, "", "video track 3 is not audio track 3"},
        {16, 0, "V17 트랙의 클립과 겹칩니다.", "track index 16"},
        {-1, 0, "V0 트랙의 클립과 겹칩니다.", "track index -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(refusalOf([&] { validatePlacement(project, photo, c.videoTrack, 0, std::nullopt, c.start); }),
                  c.message);
    }
    // The existing sound runs to 20 s, so a start at 19 overlaps it by one second. This works only
    // if the clip without a role is counted as audio.
    EXPECT_EQ(refusalOf([&] { validatePlacement(project, sound, 0, 2, std::nullopt, 19); }),
              "A3 트랙의 클립과 겹칩니다.");
    // The picture of a pair fits; its sound clashes on audio track 3.
    EXPECT_EQ(refusalOf([&] { validatePlacement(project, assetOf(MediaKind::video, 4, true), 5, 2, std::nullopt, 0); }),
              "A3 트랙의 클립과 겹칩니다.");
}

}  // namespace
}  // namespace kavri
