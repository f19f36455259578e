/*
 * Exercises both ways media reaches the video timeline: a payload naming an asset of the project,
 * and files dropped from outside. A payload is checked and placed at once, unless it is a video
 * file whose sound is still unknown; that one, like dropped files, goes through an import
 * operation on the queue. Tests of the operation call settleImport before reading the result. A
 * drop ends in clips, with one undo step where that is counted, or leaves the clips as they were,
 * in most cases with an error message.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "support/ActingAsOrdinaryUser.hpp"
#include "support/GeneratedMediaFiles.hpp"
#include "Media/DroppedMediaFiles.hpp"
#include "Media/MediaImportOrder.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// A video-workspace project at 30 fps with a movie (with sound), a tone and a photo.
struct DropHarness : StoreHarness, GeneratedMediaFiles {
    MediaAsset movieAsset = makeAsset(MediaKind::video, 1920, 1080, "movie.mov");
    MediaAsset toneAsset = makeAsset(MediaKind::audio, 0, 0, "tone.wav");
    MediaAsset photoAsset = makeAsset(MediaKind::image, 400, 300, "photo.png");

    DropHarness() {
        // The upper bound for source ranges: 2 to 3.5 fits, 2 to 10.5 does not.
        movieAsset.duration = 10;
        // Known sound lets the movie be placed at once, as a picture clip and a sound clip.
        movieAsset.hasAudio = true;
        StudioProject p;
        p.workspace = Workspace::video;
        p.frameRate = 30;
        // These take indices 0 to 2, so assets added by a test start at index 3.
        p.assets = {movieAsset, toneAsset, photoAsset};
        open(p);
    }
    MediaTimelinePayload payload(const MediaAsset& asset, std::optional<SourceMediaRange> range = std::nullopt) {
        return store->timelinePayload(asset, range);
    }
    // Runs the timeline import operation to its end.
    void settleImport() {
        queue->runUntilIdle();
        // The operation clears its id when it ends. Reading can finish after the queue has gone
        // idle, so one run is not enough and the loop waits for further work. With no operation
        // running it returns after the first run.
        while (store->timelineImportOperationID->has_value()) {
            queue->waitForWork();
            queue->runUntilIdle();
        }
    }
};

TEST(StudioStoreMediaDrop, AcceptsOnlyPayloadsOfTheOpenProjectSessionWorkspaceAndPath) {
    DropHarness h;
    const StudioProject& p = *h.store->project;
    const MediaTimelinePayload made = h.payload(h.movieAsset);
    // An asset payload without a range carries all the identifying fields and leaves the range
    // empty.
    EXPECT_EQ(made, (MediaTimelinePayload{p.id, h.movieAsset.id, h.store->session, Workspace::video, h.movieAsset.path, {}}));
    struct Case {
        const char* why;
        std::function<void(MediaTimelinePayload&)> change;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"as made", [](MediaTimelinePayload&) {}, true},
        {"only project and asset", [](MediaTimelinePayload& m) { 
             // Fields left empty are not compared, so project and asset are enough for a whole
             // asset.
             m.documentSessionID = std::nullopt;
             m.workspace = std::nullopt;
             m.assetPath = std::nullopt;
          }, true},
        {"another project", [](MediaTimelinePayload& m) { m.projectID = Uuid::random(); }, false},
        {"another session", [](MediaTimelinePayload& m) { m.documentSessionID = Uuid::random(); }, false},
        {"another workspace", [](MediaTimelinePayload& m) { m.workspace = Workspace::motion; }, false},
        {"a missing asset", [](MediaTimelinePayload& m) { m.assetID = Uuid::random(); }, false},
        {"a path differing in case", [](MediaTimelinePayload& m) { m.assetPath = "/media/MOVIE.mov"; }, false},
        {"a valid range", [](MediaTimelinePayload& m) { m.sourceRange = SourceMediaRange{2, 3.5}; }, true},
        {"a range without a session",
         [](MediaTimelinePayload& m) {
             // A range asks for more than a whole asset does: without a session it is refused,
             // though the range itself is valid.
             m.sourceRange = SourceMediaRange{2, 3.5};
             m.documentSessionID = std::nullopt;
         },
         false},
        {"a range past the source", [](MediaTimelinePayload& m) { m.sourceRange = SourceMediaRange{2, 10.5}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case alters a fresh copy, so no change carries over to the next.
        MediaTimelinePayload m = made;
        c.change(m);
        EXPECT_EQ(h.store->canDropMediaOnTimeline(m), c.accepted);
    }
    h.store->switchWorkspace(Workspace::image);
    MediaTimelinePayload inPhotos = made;
    // The payload is made to match the open workspace, so the refusal comes from the workspace
    // itself and not from a mismatch.
    inPhotos.workspace = Workspace::image;
    EXPECT_FALSE(h.store->canDropMediaOnTimeline(inPhotos)) << "a workspace without a timeline takes nothing";
}

TEST(StudioStoreMediaDrop, PlacesARangeAsLinkedPictureAndSoundInOneUndoStep) {
    DropHarness h;
    // The range 2.0 to 3.5 gives clips of 1.5 seconds that start at 12.5 on the timeline and at
    // 2.0 in the source.
    const bool placed =
        h.store->dropMediaOnTimeline(h.payload(h.movieAsset, SourceMediaRange{2.0, 3.5}), {12.5, 1, TimelineMediaRole::video, {}});
    ASSERT_TRUE(placed);
    const StudioProject& p = *h.store->project;
    ASSERT_EQ(p.clips.size(), 2u);
    // The picture is added before its sound, and it is the clip that ends up selected.
    const TimelineClip& picture = p.clips[0];
    const TimelineClip& sound = p.clips[1];
    EXPECT_EQ(picture.mediaRole, TimelineMediaRole::video);
    EXPECT_EQ(picture.track, 1);
    EXPECT_EQ(sound.mediaRole, TimelineMediaRole::audio);
    EXPECT_EQ(sound.track, 1);
    for (const TimelineClip& clip : p.clips) {
        EXPECT_DOUBLE_EQ(clip.start, 12.5);
        EXPECT_DOUBLE_EQ(clip.duration, 1.5);
        EXPECT_DOUBLE_EQ(clip.sourceIn, 2.0);
        EXPECT_EQ(clip.assetID, h.movieAsset.id);
    }
    EXPECT_EQ(picture.linkID, sound.linkID);
    EXPECT_EQ(*h.store->selectedClip, picture.id);
    EXPECT_EQ(*h.store->selectedAsset, h.movieAsset.id);
    EXPECT_DOUBLE_EQ(*h.store->playheadTime, 12.5);
    // The message counts media, not clips: one movie made two clips.
    EXPECT_EQ(*h.store->status, "1개 미디어 · 12.50초에 배치");
    EXPECT_EQ(*h.store->error, std::nullopt);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    EXPECT_EQ(h.count("pause"), 1);
    EXPECT_TRUE(*h.store->isDirty);
}

TEST(StudioStoreMediaDrop, RefusesWithAMessageAndChangesNothingElse) {
    DropHarness h;
    // Lies on V1 from 0 to 20 seconds. The overlap case drops at 3; the other cases use 30, clear
    // of it, so only their own reason can refuse them.
    TimelineClip blocker = makeClip(h.photoAsset, 0, 20);
    blocker.mediaRole = TimelineMediaRole::video;
    StudioProject p = *h.store->project;
    p.clips.push_back(blocker);
    // Opened as a whole project, so the blocker is part of the starting state and the undo count
    // stays 0.
    h.open(p);
    struct Case {
        const char* why;
        std::function<void()> before;
        MediaTimelinePayload payload;
        TimelineMediaPlacement placement;
        std::string message;
    };
    MediaTimelinePayload stale = h.payload(h.photoAsset);
    stale.documentSessionID = Uuid::random();
    const std::vector<Case> cases{
        {"busy", [&] { h.store->isBusy = true; }, h.payload(h.photoAsset), {30, 0, {}, {}},
         "현재 작업이 끝난 뒤 미디어를 배치해 주세요."},
        {"another session", [] {}, stale, {30, 0, {}, {}}, "원본 또는 작업 공간이 변경되었습니다. 미디어를 다시 선택하세요."},
        {"a picture on a sound lane", [] {}, h.payload(h.photoAsset), {30, 0, TimelineMediaRole::audio, {}},
         kPictureOnSoundLaneMessage},
        {"track 16", [] {}, h.payload(h.photoAsset), {30, 16, {}, {}}, kPlacementTargetMessage},
        {"an overlap on the lane", [] {}, h.payload(h.photoAsset), {3, 0, TimelineMediaRole::video, {}},
         "V1 트랙의 클립과 겹칩니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        c.before();
        // Copied after the case's preparation, so the comparison covers the drop alone.
        const StudioProject unchanged = *h.store->project;
        // A known text shows that a refusal writes the error but leaves the status as it was.
        h.store->status = std::string("준비");
        EXPECT_FALSE(h.store->dropMediaOnTimeline(c.payload, c.placement));
        EXPECT_EQ(*h.store->error, c.message);
        EXPECT_EQ(*h.store->project, unchanged);
        EXPECT_EQ(*h.store->status, "준비");
        EXPECT_EQ(h.undoCount(Workspace::video), 0u);
        // The cases share one harness; left busy, the later ones would be refused for the first
        // case's reason.
        h.store->isBusy = false;
    }
}

TEST(StudioStoreMediaDrop, ImportsDroppedFilesInTheStoredOrderAndPlacesThemOneAfterAnother) {
    DropHarness h;
    // Natural order compares the numbers, so shot2 comes before shot10. Character by character it
    // would be the reverse, and the files are also dropped with shot10 first.
    h.defaults.set(kMediaImportOrderKey, "natural");
    const std::string second = h.movie("shot10.mp4");
    const std::string first = h.tone("shot2.wav");
    // A second path to the same file, which must not become a second asset.
    std::filesystem::create_symlink(first, h.media.file("again.wav"));
    std::vector<std::string> statuses;
    // The handle is held in a local to keep the subscription for the rest of the test.
    auto watching = h.store->status.subscribe([&](const std::string& s) { statuses.push_back(s); });
    const std::vector<std::string> urls{fileURLText(second), fileURLText(first), fileURLText(h.media.file("again.wav"))};

    h.store->importDroppedMediaFiles(urls, {1.0, 0, TimelineMediaRole::video, {}}, *h.store->project, std::nullopt);
    // Busy is set within the call itself, before the queue has run anything.
    EXPECT_TRUE(*h.store->isBusy);
    ASSERT_TRUE(h.store->timelineImportOperationID->has_value());
    // The first star reads the observable, the second the optional in it.
    const Uuid operation = **h.store->timelineImportOperationID;
    // Different time and track, so clips from this drop would stand out in the result.
    h.store->importDroppedMediaFiles(urls, {9.0, 3, {}, {}}, *h.store->project, std::nullopt);
    EXPECT_EQ(*h.store->timelineImportOperationID, operation) << "a second drop while one runs starts nothing";
    h.settleImport();

    EXPECT_EQ(*h.store->error, std::nullopt);
    EXPECT_FALSE(*h.store->isBusy);
    EXPECT_FALSE(h.store->hasTimelineImportTask());
    EXPECT_EQ(statuses, (std::vector<std::string>{"놓은 미디어 확인 중…", "2개 미디어 · 1.00초에 배치"}));
    const StudioProject& p = *h.store->project;
    ASSERT_EQ(p.assets.size(), 5u) << "the link to the tone is the tone";
    EXPECT_EQ(p.assets[3].name, "shot2.wav");
    EXPECT_EQ(p.assets[4].name, "shot10.mp4");
    // One clip for the tone and two for the movie.
    ASSERT_EQ(p.clips.size(), 3u);
    EXPECT_EQ(p.clips[0].assetID, p.assets[3].id);
    // The drop aimed at a picture lane, yet a sound file still goes to a sound lane.
    EXPECT_EQ(p.clips[0].mediaRole, TimelineMediaRole::audio);
    EXPECT_DOUBLE_EQ(p.clips[0].start, 1.0);
    // The movie starts where the tone ends: 1.0 + 0.5 seconds, which is 15 whole frames at 30 fps,
    // so nothing is rounded.
    EXPECT_DOUBLE_EQ(p.clips[1].start, 1.5) << "the half-second tone ends on a frame boundary";
    EXPECT_EQ(p.clips[1].linkID, p.clips[2].linkID);
    EXPECT_EQ(p.clips[2].track, 0) << "sound track 0 is free again where the tone ends";
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
}

using testing::ActingAsOrdinaryUser;

TEST(StudioStoreMediaDrop, FailsTheWholeDropOnOneUnreadableFileWithItsReason) {
    // The flag bindsRoot tells whether the failure also meets the superuser. Folder permissions do
    // not stop root, so that case must run as an ordinary user.
    struct Case { const char* why; std::function<std::string(DropHarness&)> make; std::string message; bool bindsRoot; };
    const std::vector<Case> cases = {
        {"a folder", [](DropHarness& h) { std::filesystem::create_directory(h.media.file("folder")); return h.media.file("folder"); },
         kUnreadableDroppedFileMessage, true},
        {"a name longer than the file system allows", [](DropHarness& h) { return h.media.file(std::string(300, 'a') + ".wav"); },
         "파일 이름이나 경로가 너무 깁니다.", true},
        {"a file in a folder the user may not enter",
         [](DropHarness& h) {
             const std::string closed = h.media.file("closed");
             std::filesystem::create_directory(closed);
             // Written before the folder is closed, because with mode 0 an ordinary user could no
             // longer create anything in it.
             const std::string inside = h.tone("closed/inside.wav");
             ::chmod(closed.c_str(), 0);
             return inside;
         },
         "파일이나 폴더에 접근할 권한이 없습니다.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DropHarness h;
        // A readable file goes first in the drop, to show that the bad one takes it down too.
        const std::string good = h.tone("a.wav");
        const std::string bad = c.make(h);
        // Empty until the files exist and their modes are set, so rights are given up only for the
        // import itself.
        std::optional<ActingAsOrdinaryUser> user;
        if (!c.bindsRoot) {
            // Everything but the closed folder stays open to the ordinary user, whatever the umask.
            ::chmod(std::filesystem::path(good).parent_path().c_str(), 0755);
            ::chmod(good.c_str(), 0644);
            user.emplace();
            ASSERT_TRUE(user->permissionsBind()) << "could not give up the superuser's rights";
        }
        h.store->importDroppedMediaFiles({fileURLText(good), fileURLText(bad)}, {0, 0, TimelineMediaRole::video, {}},
                                         *h.store->project, std::nullopt);
        h.settleImport();
        EXPECT_EQ(*h.store->error, c.message);
        EXPECT_EQ(*h.store->status, "미디어 배치 취소");
        EXPECT_FALSE(*h.store->isBusy);
        EXPECT_TRUE(h.store->project->clips.empty());
        // Still the three from the harness: the readable file was not added as an asset either.
        EXPECT_EQ(h.store->project->assets.size(), 3u);
        // The former rights have to be back before the folder's mode can be restored. In the other
        // two cases there is no such folder and the chmod simply fails.
        user.reset();
        ::chmod(h.media.file("closed").c_str(), 0700);
    }
}

TEST(StudioStoreMediaDrop, DropsTheResultWhenTheWindowMovedOnWhileReading) {
    struct Case {
        const char* why;
        // Runs after reading has begun and before its result is taken up.
        std::function<void(DropHarness&)> meanwhile;
        // Without an error the operation must end silently, and the status is then checked too.
        std::optional<std::string> error;
        bool busyAfter;
    };
    for (const Case& c : std::vector<Case>{
             {"cancelled, as opening a project does", [](DropHarness& h) { h.store->cancelTimelineImportOperation(); },
              std::nullopt, false},
             {"the project changed",
              [](DropHarness& h) {
                  StudioProject p = *h.store->project;
                  p.name = "바뀜";
                  // Assigned directly, so the project differs from the one handed over with the
                  // drop while the operation runs on.
                  h.store->project = p;
              },
              "프로젝트가 변경되어 드롭을 취소했습니다. 파일을 다시 놓아 주세요.", false},
         }) {
        SCOPED_TRACE(c.why);
        DropHarness h;
        const std::string file = h.tone("a.wav");
        h.store->importDroppedMediaFiles({fileURLText(file)}, {0, 0, {}, {}}, *h.store->project, std::nullopt);
        h.queue->runUntilIdle();  // the operation starts reading
        const std::string statusBefore = *h.store->status;
        c.meanwhile(h);
        h.settleImport();
        // After a cancel the id may already be clear and settleImport returns without waiting;
        // this runs what is still queued, so a late result would show.
        h.queue->runUntilIdle();
        EXPECT_EQ(*h.store->error, c.error);
        EXPECT_EQ(*h.store->isBusy, c.busyAfter);
        EXPECT_TRUE(h.store->project->clips.empty());
        EXPECT_FALSE(h.store->timelineImportOperationID->has_value());
        if (!c.error) {
            EXPECT_EQ(*h.store->status, statusBefore);
        }
    }
    SCOPED_TRACE("a project changed before the operation starts ends it without a word");
    DropHarness h;
    // The operation compares this copy with the project it finds when it starts.
    const StudioProject atDrop = *h.store->project;
    h.store->importDroppedMediaFiles({fileURLText(h.tone("b.wav"))}, TimelineMediaPlacement{}, atDrop, std::nullopt);
    StudioProject p = atDrop;
    p.name = "바뀜";
    // The queue has not run since the drop, so the difference is met before any file is read.
    // Unlike a change during reading, it leaves no error.
    h.store->project = p;
    h.settleImport();
    EXPECT_EQ(*h.store->error, std::nullopt);
    EXPECT_FALSE(*h.store->isBusy);
    EXPECT_TRUE(h.store->project->clips.empty());
}

TEST(StudioStoreMediaDrop, ReadsAVideoWhoseSoundWasNeverDeterminedBeforePlacingIt) {
    DropHarness h;
    MediaAsset unknown = makeAsset(MediaKind::video, 10, 10, "old name");
    // Points at a real file, while size and name stay made up, so values read from the file can be
    // told apart.
    unknown.path = h.movie("clip.mp4");
    unknown.duration = 0.5;
    // No file exists at this asset's path.
    MediaAsset gone = makeAsset(MediaKind::video, 10, 10, "gone.mov");
    gone.duration = 3;
    StudioProject p = *h.store->project;
    p.assets.push_back(unknown);
    p.assets.push_back(gone);
    h.open(p);

    // True here means accepted: reading has only started, and the clips appear once the operation
    // has settled.
    EXPECT_TRUE(h.store->dropMediaOnTimeline(h.payload(unknown), {0, 0, TimelineMediaRole::video, {}}));
    EXPECT_TRUE(h.store->timelineImportOperationID->has_value());
    h.settleImport();
    const StudioProject& now = *h.store->project;
    ASSERT_EQ(now.assets.size(), 5u);
    const MediaAsset& refreshed = now.assets[3];
    // Reading refreshes the asset in place. Id and name stay, so references to it hold, while
    // sound and width come from the file.
    EXPECT_EQ(refreshed.id, unknown.id);
    EXPECT_EQ(refreshed.name, "old name");
    EXPECT_EQ(refreshed.hasAudio, true);
    EXPECT_EQ(refreshed.width, 64);
    ASSERT_EQ(now.clips.size(), 2u) << "picture and its sound";
    EXPECT_EQ(now.clips[0].linkID, now.clips[1].linkID);

    SCOPED_TRACE("a missing file is placed as it stands");
    // There is nothing to read, so the clip is placed within the call, at 20 seconds, clear of the
    // first two.
    EXPECT_TRUE(h.store->dropMediaOnTimeline(h.payload(gone), {20, 0, TimelineMediaRole::video, {}}));
    EXPECT_FALSE(h.store->timelineImportOperationID->has_value());
    ASSERT_EQ(h.store->project->clips.size(), 3u);
    // With its sound still unknown the movie stays a single clip without a role, although the drop
    // named a picture lane.
    EXPECT_EQ(h.store->project->clips[2].mediaRole, std::nullopt);
}

}  // namespace
}  // namespace kavri::test
