/*
 * Drives the store's timeline commands through a StoreHarness and checks the resulting project,
 * selection, status or error text and undo count. A test builds a project, opens it in the
 * harness, usually selects a clip, then calls the command as a menu would. Where it is not known
 * whether a video has sound, the command only starts an examination and marks the store busy.
 * Those tests set loadMediaAsset, call makeStore and open the project in that order, then let the
 * result in with runPosts(1). Refused commands are held to leaving the project as it was.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"
#include "Timeline/ClipLinks.hpp"

namespace kavri::test {
namespace {

// One video file placed as a combined clip (picture and sound in one) at 0–5 s on track 2.
StudioProject combinedProject(std::optional<bool> hasAudio) {
    StudioProject p = makeVideoProject();
    // Sound has three states here: true, false, and nullopt for a file that has not been examined
    // yet.
    p.assets.mutableAt(0).hasAudio = hasAudio;
    p.clips = {makeClip(p.assets[0], 0, 5, "V1")};
    p.clips.mutableAt(0).track = 2;
    // A clip without a media role carries both picture and sound; giving it the video or audio
    // role is what makes it one half of a pair.
    p.clips.mutableAt(0).mediaRole.reset();
    return p;
}

// The same command does three different things depending on the clip: a combined clip is
// separated, a separate pair without a link is linked, and a linked pair is unlinked. Separation
// leaves the halves unlinked, which is why a second call is needed to join them.
TEST(StudioStoreTimelineCommands, LinkCommandSeparatesThenLinksThenUnlinksEachAsOneStep) {
    StoreHarness h;
    h.open(combinedProject(true));
    StudioStore& s = *h.store;
    const Uuid picture = s.project->clips[0].id;
    s.selectedClip = picture;
    // A combined clip has no linkID, yet the title offers to disconnect, because its picture and
    // sound still belong together.
    EXPECT_EQ(s.linkMenuTitle(s.project->clips[0]), "연결 해제 · ⌘L");

    s.toggleClipLink();  // a combined clip: its sound goes into a clip of its own
    ASSERT_EQ(s.project->clips.size(), 2u);
    const TimelineClip sound = s.project->clips[1];
    EXPECT_EQ(*s.status, "영상·오디오 분리");
    // Tracks are numbered per role, so the sound can keep number 2 without colliding with the
    // picture on video track 2.
    EXPECT_EQ(sound.track, 2);
    EXPECT_EQ(s.project->clips[0].mediaRole, std::optional(TimelineMediaRole::video));
    // The first star reads the store's property, the second the optional inside it.
    EXPECT_EQ(**s.selectedClip, picture);
    EXPECT_EQ(s.linkMenuTitle(s.project->clips[0]), "연결 · ⌘L");

    s.toggleClipLink();
    EXPECT_EQ(*s.status, "영상·오디오 연결");
    ASSERT_TRUE(s.project->clips[0].linkID);
    EXPECT_EQ(s.project->clips[0].linkID, s.project->clips[1].linkID);

    s.toggleClipLink();
    EXPECT_EQ(*s.status, "연결 해제");
    EXPECT_FALSE(s.project->clips[0].linkID);
    EXPECT_FALSE(s.project->clips[1].linkID);
    EXPECT_EQ(h.undoCount(Workspace::video), 3u);

    // Passing false undoes. Three calls take back the unlinking, the linking and the separation,
    // in that order.
    s.applyUndoRedo(false);
    s.applyUndoRedo(false);
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->clips.size(), 1u) << "undo restores the one combined clip";
}

// The table changes one condition at a time around a pair that could be linked, and checks that
// canToggleClipLink and toggleClipLink agree. The part after the loop covers a combined clip whose
// file is known to be silent.
TEST(StudioStoreTimelineCommands, LinkIsUnavailableWithoutExactlyOneCandidateOrSound) {
    struct Case {
        const char* name;
        std::optional<bool> hasAudio;
        int extraSoundCopies;
        bool busy;
        bool available;
    };
    const Case cases[] = {
        {"one candidate", true, 0, false, true},
        {"two candidates", true, 1, false, false},
        {"busy", true, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreHarness h;
        StudioProject p = combinedProject(c.hasAudio);
        // The picture half and its copy share asset, start and duration, which makes the copy a
        // partner for linking.
        p.clips.mutableAt(0).mediaRole = TimelineMediaRole::video;
        TimelineClip sound = p.clips[0];
        sound.id = Uuid::random();
        sound.mediaRole = TimelineMediaRole::audio;
        p.clips.push_back(sound);
        for (int i = 0; i < c.extraSoundCopies; ++i) {
            sound.id = Uuid::random();
            // Each further copy goes one track down, to 3 for the first, so it overlaps no other
            // sound while still matching the picture in time. With two equal partners the command
            // has no single choice and must refuse.
            sound.track += 1;
            p.clips.push_back(sound);
        }
        h.open(p);
        StudioStore& s = *h.store;
        s.selectedClip = s.project->clips[0].id;
        s.isBusy = c.busy;
        EXPECT_EQ(s.canToggleClipLink(s.project->clips[0]), c.available);
        const StudioProject before = *s.project;
        s.toggleClipLink();
        EXPECT_EQ(s.project->clips[0].linkID.has_value(), c.available);
        // Comparing the whole project also catches a change other than the link, such as a moved
        // or added clip.
        if (!c.available) { EXPECT_EQ(*s.project, before); }
    }
    StoreHarness h;
    // With no sound there is nothing to separate: the title falls back to the connect wording and
    // both commands are unavailable.
    h.open(combinedProject(false));
    EXPECT_EQ(h.store->linkMenuTitle(h.store->project->clips[0]), "연결 · ⌘L");
    EXPECT_FALSE(h.store->canToggleClipLink(h.store->project->clips[0]));
    EXPECT_FALSE(h.store->canDetachAudio(h.store->project->clips[0]));
}

// Detaching from a file of unknown sound runs in two halves: the call starts the examination, and
// the posted result finishes the edit only if the clip is still as it was. Each row gives one
// ending: two clips, an error, or a result dropped without any message.
TEST(StudioStoreTimelineCommands, DetachExaminesAFileOfUnknownSoundFirst) {
    struct Case {
        const char* name;
        bool fileHasSound;
        bool clipMovedMeanwhile;
        std::size_t clipsAfter;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"sound found", true, false, 2, std::nullopt},
        {"no sound in the file", false, false, 1, std::string(kNoSoundInVideoMessage)},
        {"clip moved during the examination", true, true, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreHarness h;
        std::function<void()> meanwhile;
        h.loadMediaAsset = [&c](const std::string& path) {
            // The examined asset gets a different name from the project's, so the check at the end
            // can tell whether only the sound finding was taken over or the whole asset replaced.
            MediaAsset examined = makeAsset(MediaKind::video, 1920, 1080, "examined");
            examined.path = path;
            examined.hasAudio = c.fileHasSound;
            return examined;
        };
        h.makeStore();
        h.open(combinedProject(std::nullopt));
        StudioStore& s = *h.store;
        const Uuid assetID = s.project->assets[0].id;
        s.selectedClip = s.project->clips[0].id;
        s.detachSelectedClipAudio();
        EXPECT_TRUE(*s.isBusy);
        if (c.clipMovedMeanwhile) {
            // The project is replaced directly, past the commands, because the store is busy at
            // this point. Moving the start from 0 to 1 is enough to make the pending result out of
            // date.
            StudioProject moved = *s.project;
            moved.clips.mutableAt(0).start = 1;
            s.project = moved;
        }
        h.runPosts(1);
        EXPECT_FALSE(*s.isBusy);
        EXPECT_EQ(s.project->clips.size(), c.clipsAfter);
        EXPECT_EQ(*s.error, c.error);
        const MediaAsset& stored = *s.project->asset(assetID);
        // The finding is stored only together with a successful detach. A file found silent also
        // stays nullopt, as does one whose clip moved.
        EXPECT_EQ(stored.hasAudio, c.clipsAfter == 2 ? std::optional(true) : std::nullopt);
        EXPECT_EQ(stored.name, "v.mov") << "the project's own name is kept";
    }
}

// The first half has a matching sound clip already, so detaching turns the combined clip into a
// picture and selects that clip, adding none. The second half has no room for a new sound clip and
// must fail without touching the project.
TEST(StudioStoreTimelineCommands, DetachSelectsAnExistingSoundClipOrRefusesWithoutAFreeTrack) {
    StoreHarness h;
    StudioProject p = combinedProject(true);
    TimelineClip existing = p.clips[0];
    existing.id = Uuid::random();
    existing.mediaRole = TimelineMediaRole::audio;
    existing.track = 9;
    p.clips.push_back(existing);
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = s.project->clips[0].id;
    s.detachSelectedClipAudio();
    EXPECT_EQ(s.project->clips.size(), 2u);
    EXPECT_EQ(s.project->clips[0].mediaRole, std::optional(TimelineMediaRole::video));
    EXPECT_EQ(**s.selectedClip, existing.id);
    EXPECT_EQ(*s.status, "오디오 클립 선택");

    StoreHarness full;
    StudioProject crowded = combinedProject(true);
    // Music from 0 to 10 s on tracks 0 to 15 overlaps the 0–5 s sound on each of them, so no audio
    // track is left.
    for (int t = 0; t < 16; ++t) {
        TimelineClip music = makeClip(crowded.assets[1], 0, 10, "S");
        music.track = t;
        crowded.clips.push_back(music);
    }
    full.open(crowded);
    full.store->selectedClip = full.store->project->clips[0].id;
    full.store->detachSelectedClipAudio();
    EXPECT_EQ(*full.store->error, std::optional<std::string>(kNoFreeAudioTrackForDetachMessage));
    EXPECT_EQ(*full.store->project, crowded);
}

TEST(StudioStoreTimelineCommands, EnableSwitchesAreOneUndoStepEach) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    s.selectedClip = s.project->clips[0].id;
    s.toggleSelectedClipEnabled();
    EXPECT_EQ(s.project->clips[0].isEnabled, std::optional(false));
    s.toggleTrackEnabled(TimelineMediaRole::audio, 4);
    EXPECT_FALSE(s.project->isTrackEnabled(TimelineMediaRole::audio, 4));
    // Valid tracks are 0 to 15; the numbers just outside both ends must be ignored and add no undo
    // step.
    for (std::int64_t outside : {-1, 16}) s.toggleTrackEnabled(TimelineMediaRole::video, outside);
    // Both switches are also ignored while the store is busy, so the count below stays at the two
    // steps made before.
    s.isBusy = true;
    s.toggleTrackEnabled(TimelineMediaRole::video, 1);
    s.toggleSelectedClipEnabled();
    s.isBusy = false;
    EXPECT_EQ(h.undoCount(Workspace::video), 2u);
    // One undo takes back only the later step, the track switch; the clip stays disabled.
    s.applyUndoRedo(false);
    EXPECT_TRUE(s.project->isTrackEnabled(TimelineMediaRole::audio, 4));
    EXPECT_EQ(s.project->clips[0].isEnabled, std::optional(false));
}

TEST(StudioStoreTimelineCommands, AnAdjustmentLayerIsAddedSelectedAndUndoneInOneStep) {
    StoreHarness h;
    h.open(makeVideoProject());
    StudioStore& s = *h.store;
    s.playheadTime = 2;
    s.addAdjustmentLayer();
    ASSERT_EQ(s.project->clips.size(), 4u);
    const TimelineClip& layer = s.project->clips[3];
    EXPECT_EQ(layer.isAdjustmentLayer, std::optional(true));
    EXPECT_DOUBLE_EQ(layer.start, 2);
    // Video track 0 is occupied from 0 to 10 s, so a layer starting at 2 s goes to the next track.
    EXPECT_EQ(layer.track, 1);
    EXPECT_EQ(**s.selectedClip, layer.id);
    EXPECT_EQ(*s.status, "조정 레이어 추가됨");
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->clips.size(), 3u);

    StudioProject photo = makePhotoProject();
    h.open(photo);
    s.addAdjustmentLayer();
    EXPECT_EQ(*s.project, photo) << "only timeline workspaces";
}

// Known sound is handled within the call, while unknown sound waits for an examination. A file
// with sound adds two clips and a silent one adds one; a result arriving after the document
// changed adds none.
TEST(StudioStoreTimelineCommands, AddingAnAssetExaminesUnknownSoundAndAppendsAfterTrackZero) {
    struct Case {
        const char* name;
        std::optional<bool> hasAudio;
        bool fileHasSound;
        bool sessionChanges;
        std::size_t newClips;
    };
    const Case cases[] = {
        {"known sound", true, true, false, 2},
        {"known silence", false, false, false, 1},
        {"examined: sound", std::nullopt, true, false, 2},
        {"examined: silence", std::nullopt, false, false, 1},
        {"another document meanwhile", std::nullopt, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreHarness h;
        h.loadMediaAsset = [&c](const std::string& path) {
            MediaAsset examined = makeAsset(MediaKind::video, 1280, 720, "examined");
            examined.path = path;
            examined.hasAudio = c.fileHasSound;
            return examined;
        };
        h.makeStore();
        StudioProject p = makeVideoProject();  // V1 0–5, V2 5–10 on track 0; S1 on audio track 0
        p.assets.mutableAt(0).hasAudio = c.hasAudio;
        // Lengthening S1 to 12 s keeps audio track 0 occupied past 10 s, where the new clips
        // start, and so forces the new sound onto track 1.
        p.clips.mutableAt(2).duration = 12;
        h.open(p);
        StudioStore& s = *h.store;
        const MediaAsset asset = s.project->assets[0];
        s.addAssetToTimeline(asset);
        if (!c.hasAudio) {
            EXPECT_TRUE(*s.isBusy);
            // A new session id stands for another document being opened while the examination
            // runs; the late result must not reach it.
            if (c.sessionChanges) s.session = Uuid::random();
            h.runPosts(1);
        }
        EXPECT_EQ(s.project->clips.size(), 3 + c.newClips);
        if (c.sessionChanges) continue;
        EXPECT_FALSE(*s.isBusy);
        EXPECT_FALSE(s.timelineImportOperationID->has_value());
        const TimelineClip& picture = s.project->clips[3];
        // The picture is appended where track 0 ends: V1 and V2 last 5 s each, so it starts at 10
        // s.
        EXPECT_DOUBLE_EQ(picture.start, 10);
        EXPECT_EQ(**s.selectedClip, picture.id);
        EXPECT_EQ(**s.selectedAsset, asset.id);
        if (c.newClips == 2) { EXPECT_EQ(s.project->clips[4].track, 1) << "audio track 0 is taken until 12 s"; }
        // Unlike detaching, adding stores the finding even when the file is silent. In the rows
        // with known sound, fileHasSound repeats the known value, so the same check holds.
        EXPECT_EQ(s.project->asset(asset.id)->hasAudio, std::optional<bool>(c.fileHasSound));
        EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    }
}

}  // namespace
}  // namespace kavri::test
