/*
 * Tests the multicam window from the choice of angles to the finished edit on the timeline. A
 * harness opens a project, creates the controller and shows it; the controller then reads the
 * project and selection from the store and follows later changes. Preparation runs as a job off
 * the test's queue, so tests either hold it at a gate, replace its steps through Options, or pump
 * the queue until the controller is no longer busy. Cutting and applying are tested on real
 * generated movies. The last test covers the services that keep one window open and refuse to open
 * it in unsuitable states.
 */
#include <gtest/gtest.h>

#include <utime.h>

#include <functional>
#include <atomic>
#include <future>

#include "Media/MediaAssetProbe.hpp"
#include "Store/MulticamController.hpp"
#include "Store/MulticamWindowServices.hpp"
#include "StoreHarness.hpp"
#include "support/GeneratedMediaFiles.hpp"
#include "Platform/Dispatch/Gate.hpp"

namespace kavri::test {
namespace {

// The length of 20 s is set by hand because no file is read. The sound flag decides whether the
// video can serve as the audio angle.
MediaAsset video(const char* name, std::optional<bool> sound = true) {
    MediaAsset a = makeAsset(MediaKind::video, 1920, 1080, name);
    a.duration = 20;
    a.hasAudio = sound;
    return a;
}

StudioProject videoProject(std::vector<MediaAsset> assets) {
    StudioProject p;
    p.workspace = Workspace::video;
    p.frameRate = 30;
    p.assets = CowList<MediaAsset>(assets);
    return p;
}

// The controller works on the harness's store through a reference. As a member of the derived
// struct it is destroyed before the store in the base, and that order must be kept.
struct MulticamHarness : StoreHarness {
    std::unique_ptr<MulticamController> controller;
    // Call this after the project, selection and playhead are set, since the controller picks its
    // angles, tracks and insertion time from them when it is shown.
    void make(MulticamController::Options options = {}) {
        controller = std::make_unique<MulticamController>(*store, std::move(options));
        controller->show();
    }
    // Runs what is queued, then waits for a worker to post more until the condition holds.
    // Draining first matters: if the work is already there, waiting could last for something that
    // never comes. A failed assertion leaves only this function, not the calling test.
    template <class Done>
    void settleUntil(Done done) {
        queue->runUntilIdle();
        while (!done()) {
            ASSERT_TRUE(queue->waitForWork());
            queue->runUntilIdle();
        }
    }
};

TEST(MulticamController, ChoosesAnglesAudioAndFreeTracks) {
    const MediaAsset first = video("first"), second = video("second"), third = video("third");
    const MediaAsset photo = makeAsset(MediaKind::image, 10, 10, "photo");
    MediaAsset sound = makeAsset(MediaKind::audio, 0, 0, "sound");
    sound.duration = 20;
    MediaAsset caption = video("caption");
    caption.purpose = MediaAssetPurpose::captionRender;
    struct Case {
        const char* why;
        std::vector<MediaAsset> assets;
        std::optional<Uuid> selected;
        std::vector<Uuid> angles;  // selectedAssets in order
        std::optional<Uuid> audio;
    };
    const MediaAsset silentA = video("silentA", false), silentB = video("silentB", false);
    // A caption render is passed over although it is a video, and a selected photo does not lead.
    // When the third video is selected it comes first and the remaining place goes to the first
    // video in project order. The audio follows the leading angle with sound, and falls back to a
    // sound file when the videos are silent.
    const Case cases[] = {
        {"the first two videos", {caption, first, photo, second, third}, photo.id, {first.id, second.id}, first.id},
        {"the editor's video leads", {first, photo, second, third}, third.id, {third.id, first.id}, third.id},
        {"one video only", {first, photo}, std::nullopt, {first.id}, first.id},
        {"no video has sound: the sound file", {silentA, silentB, sound}, std::nullopt, {silentA.id, silentB.id}, sound.id},
        {"neither video nor sound", {photo}, std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MulticamHarness h;
        h.open(videoProject(c.assets));
        h.store->selectedAsset = c.selected;
        h.make();
        std::vector<Uuid> ids;
        for (const MediaAsset& a : h.controller->selectedAssets()) ids.push_back(a.id);
        EXPECT_EQ(ids, c.angles);
        EXPECT_EQ(*h.controller->audioID, c.audio);
        // Two angles are the minimum for a preparation, so the project with a single video shows
        // its angle but cannot go on.
        EXPECT_EQ(h.controller->canPrepare(), c.angles.size() >= 2);
    }

    MulticamHarness h;
    StudioProject p = videoProject({first, second, sound});
    // The three clips end up on video tracks 0, 1 and 3. The suggested track is the gap at 2, not
    // the one after the highest.
    for (int k = 0; k < 3; ++k) p.clips.push_back(makeClip(first, 0, 1));
    p.clips.mutableAt(1).track = 1;
    p.clips.mutableAt(2).track = 3;
    p.clips.push_back(makeClip(sound, 0, 1));
    h.open(p);
    h.store->playheadTime = 4.5;
    h.make();
    EXPECT_EQ(*h.controller->videoTrack, 2);
    EXPECT_EQ(*h.controller->audioTrack, 1) << "the video clips leave audio track 0 alone; the sound clip takes it";
    EXPECT_EQ(*h.controller->insertionTime, 4.5);
    EXPECT_TRUE(*h.controller->windowOpen);

    // The controller starts with two angles. The third video and "x" bring it to four, and "y" is
    // turned away. These ids are not in the project, so the limit is tested on the chosen ids
    // alone.
    h.controller->setAngle(third.id, true);
    h.controller->error = std::string("old");
    for (const MediaAsset& extra : {video("x"), video("y")}) h.controller->setAngle(extra.id, true);
    EXPECT_EQ(h.controller->selectedIDs->size(), 4u) << "a fifth angle is not added";
    EXPECT_EQ(*h.controller->error, std::nullopt) << "but the preview still resets";
}

TEST(MulticamController, FollowsTheStoresProject) {
    const MediaAsset first = video("first"), second = video("second");
    struct Case {
        const char* why;
        std::function<void(MulticamHarness&)> change;
        bool open;
        std::optional<std::string> error;
    };
    // A rename keeps the window open without a message, since the sources themselves are the same.
    // A new frame rate or canvas keeps it open but reports changed sources. Leaving the video
    // workspace, switching projects or going to the home screen closes it without an error.
    const Case cases[] = {
        {"a rename of a chosen asset", [&](MulticamHarness& h) {
             StudioProject p = *h.store->project;
             p.assets.mutableAt(0).name = "새 이름";
             h.store->project = p;
         }, true, std::nullopt},
        {"a new frame rate", [](MulticamHarness& h) {
             StudioProject p = *h.store->project;
             p.frameRate = 25;
             h.store->project = p;
         }, true, kMulticamSourcesChangedMessage},
        {"a new canvas", [](MulticamHarness& h) {
             StudioProject p = *h.store->project;
             p.canvasWidth = 1280;
             h.store->project = p;
         }, true, kMulticamSourcesChangedMessage},
        {"the photo workspace", [](MulticamHarness& h) {
             StudioProject p = *h.store->project;
             p.workspace = Workspace::image;
             h.store->project = p;
         }, false, std::nullopt},
        {"another project", [](MulticamHarness& h) { h.store->project = videoProject({}); }, false, std::nullopt},
        {"the home screen", [](MulticamHarness& h) { h.store->showingHome = true; }, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MulticamHarness h;
        h.open(videoProject({first, second}));
        h.make();
        // The test does not run the queue between the change and the checks, so the controller has
        // to react during the assignment itself.
        c.change(h);
        EXPECT_EQ(*h.controller->windowOpen, c.open);
        EXPECT_EQ(*h.controller->error, c.error);
        if (c.open) { EXPECT_TRUE(h.controller->isCurrent()) << "the controller works from the new project"; }
    }
}

TEST(MulticamController, PreparationTimesOutAndDropsItsLateResult) {
    MulticamHarness h;
    h.open(videoProject({video("first"), video("second")}));
    // Shared with the job through the lambda's copy, so the gate lives on for as long as the job
    // may use it.
    auto gate = std::make_shared<dispatch::test::Gate>();
    MulticamController::Options options;
    // Holds the job inside its first angle until the gate is opened, which lets the test move the
    // clock past the time limit while the job is still running.
    options.makeAngle = [gate](const MediaAsset& a, bool) {
        gate->pass();
        return MulticamAngle{a, 0, 0, a.duration};
    };
    h.make(options);
    h.controller->prepare(false);
    EXPECT_TRUE(*h.controller->busy);
    // The job is running on its worker before the clock moves.
    ASSERT_TRUE(gate->waitEntered(1));
    h.controller->prepare(false);  // refused while busy
    // The limit is 120 s on the queue's clock. At 119 s the controller is still busy, and the one
    // second more ends the wait, so the test pins the exact boundary without any real waiting.
    h.queue->advance(119);
    EXPECT_TRUE(*h.controller->busy);
    h.queue->advance(1);
    EXPECT_FALSE(*h.controller->busy);
    EXPECT_TRUE(*h.controller->needsPreparation);
    EXPECT_EQ(*h.controller->error, std::string(kMulticamPreparationTimeoutMessage));
    // The job is released only after the timeout has been reported, so its result arrives late by
    // design.
    gate->openWide();
    // The dropped job stops at its next check and hands only its end back.
    ASSERT_TRUE(h.queue->waitForWork()) << "the dropped job never ended";
    h.queue->runUntilIdle();
    EXPECT_EQ(*h.controller->error, std::string(kMulticamPreparationTimeoutMessage)) << "the late result is dropped";
    EXPECT_FALSE(*h.controller->session);
}

TEST(MulticamController, SynchronisationKeepsFoundOffsetsAndMarksTheRest) {
    MulticamHarness h;
    const MediaAsset first = video("first"), second = video("second"), third = video("third");
    h.open(videoProject({first, second, third}));
    MulticamController::Options options;
    options.makeAngle = [](const MediaAsset& a, bool) { return MulticamAngle{a, 0, 0, a.duration}; };
    // Filled by reference while the job runs, and read only after settleUntil has seen the job
    // finish.
    std::vector<double> offsetsGiven;
    options.synchronize = [&](const std::vector<MulticamAngle>& angles, const MulticamAngle& audio,
                              const std::function<void(double)>& progress, const dispatch::CancellationToken&) {
        for (const MulticamAngle& a : angles) offsetsGiven.push_back(a.offset);
        progress(0.5);
        MulticamAudioSynchronizer::Result result;
        // The first number is the offset found for that angle. The third video is listed as
        // unresolved and has no entry among the matches.
        result.matches[first.id] = {0, 1};
        result.matches[second.id] = {2.25, 0.9};
        result.unresolved = {third.id};
        return result;
    };
    h.make(options);
    h.controller->setAngle(third.id, true);
    // The first video is also the audio angle, so its stored 7 is replaced by 0 before the
    // synchroniser sees it. The second has no stored offset and counts as 0, while the third
    // passes in its -1.5. Afterwards the second takes the found 2.25 and the third keeps -1.5,
    // because nothing was found for it.
    h.controller->offsets = std::map<Uuid, double>{{first.id, 7}, {third.id, -1.5}};
    h.controller->prepare(true);
    h.settleUntil([&] { return !*h.controller->busy; });
    EXPECT_EQ(offsetsGiven, (std::vector<double>{0, 0, -1.5})) << "the audio angle's own offset is 0";
    EXPECT_EQ(*h.controller->offsets, (std::map<Uuid, double>{{first.id, 0}, {second.id, 2.25}, {third.id, -1.5}}));
    EXPECT_EQ(*h.controller->unresolved, std::set<Uuid>{third.id});
    EXPECT_EQ(*h.controller->error, std::string(kMulticamUnmatchedMessage));
    // One unmatched angle is enough to hold the preparation back, even though the other offsets
    // were found and stored.
    EXPECT_TRUE(*h.controller->needsPreparation);
    EXPECT_FALSE(h.controller->isPrepared());
}

TEST(MulticamController, KeysThatPassOn) {
    MulticamHarness h;
    h.open(videoProject({video("first"), video("second")}));
    h.make();
    struct Case {
        const char* why;
        MulticamKeyPress key;
        bool handled;
    };
    const auto press = [](std::string text) {
        MulticamKeyPress key;
        key.characters = std::move(text);
        return key;
    };
    // Starts from a plain key press and changes one condition, so a case that passes on does so
    // for that condition alone.
    const auto with = [&](std::string text, std::function<void(MulticamKeyPress&)> edit) {
        MulticamKeyPress key = press(std::move(text));
        edit(key);
        return key;
    };
    // Space belongs to the window even before a preview exists, unless the user is typing, a sheet
    // is up or another window has the keyboard. Digits need a session and no modifier key. A
    // result of false means the key goes on to the rest of the program.
    const Case cases[] = {
        {"space is swallowed even unprepared", press(" "), true},
        {"space while typing", with(" ", [](auto& k) { k.editingText = true; }), false},
        {"space with a sheet up", with(" ", [](auto& k) { k.sheetOrModal = true; }), false},
        {"another window's key", with(" ", [](auto& k) { k.windowIsKey = false; }), false},
        {"command-1", with("1", [](auto& k) { k.command = true; }), false},
        {"option-1", with("1", [](auto& k) { k.option = true; }), false},
        {"control-1", with("1", [](auto& k) { k.control = true; }), false},
        {"a letter", press("a"), false},
        {"digit 5", press("5"), false},
        {"digit 1 without a session", press("1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(h.controller->handleKeyDown(c.key), c.handled);
    }
}

// Two real 15-frame movies with sound.
struct PreviewHarness : MulticamHarness, GeneratedMediaFiles {
    MediaAsset first, second;
    PreviewHarness() {
        // Real files are needed here because make() uses the default options, so the preparation
        // works on the media itself. The base GeneratedMediaFiles is built before this body runs,
        // which is why movie() can already be called.
        first = makeMediaAsset(movie("first.mp4"));
        first.name = "카메라 1";
        second = makeMediaAsset(movie("second.mp4"));
        second.name = "카메라 2";
        open(videoProject({first, second}));
        // Selecting the first movie makes it the leading angle, so the tests can count on digit 1
        // meaning first and digit 2 meaning second.
        store->selectedAsset = first.id;
        make();
    }
    // Prepares without synchronising and waits for the end. It can be called again after an
    // invalidate, as one test does. Its assertions leave only this helper, so the calling test
    // still runs on after a failure here.
    void prepared() {
        controller->prepare(false);
        settleUntil([&] { return !*controller->busy; });
        ASSERT_EQ(*controller->error, std::nullopt);
        ASSERT_TRUE(controller->isPrepared());
    }
    MulticamKeyPress digit(const char* text) {
        MulticamKeyPress key;
        key.characters = text;
        return key;
    }
};

TEST(MulticamController, PreparesCutsAndPlacesTheEditAsOneUndoStep) {
    PreviewHarness h;
    h.prepared();
    MulticamController& c = *h.controller;
    ASSERT_TRUE(*c.session);
    EXPECT_EQ((*c.session)->frameCount(), 15);
    EXPECT_EQ(*c.cursor, 0);
    EXPECT_EQ(c.player().currentTime().seconds(), 0);
    EXPECT_EQ(c.activeAngleID(), h.first.id);
    EXPECT_TRUE(c.canApply());

    EXPECT_FALSE(c.handleKeyDown(h.digit("3"))) << "a digit beyond the angles passes on";
    EXPECT_TRUE(c.handleKeyDown(h.digit("2")));
    // The cursor is at frame 0, so the cut sets the angle from the very beginning and the list
    // holds a single entry.
    EXPECT_EQ((*c.session)->cuts, (std::vector<MulticamCut>{{0, h.second.id}}));
    // A position before the start is held at 0 and gives no error.
    c.seek(-3);
    EXPECT_EQ(*c.cursor, 0);
    // At 30 frames per second 0.2 s is frame 6, the frame at which the next cut is recorded.
    c.seek(0.2);
    EXPECT_TRUE(*c.seeking);
    EXPECT_TRUE(c.handleKeyDown(h.digit("1"))) << "swallowed while seeking, without a cut";
    EXPECT_EQ((*c.session)->cuts.size(), 1u);
    // A cut is taken only once the seek has finished. Without this wait the same key would be
    // swallowed again and no cut would be added.
    h.settleUntil([&] { return !*c.seeking; });
    EXPECT_TRUE(c.handleKeyDown(h.digit("1")));
    EXPECT_EQ((*c.session)->cuts, (std::vector<MulticamCut>{{0, h.second.id}, {6, h.first.id}}));
    EXPECT_EQ(c.activeAngleID(), h.first.id);

    const StudioProject before = *h.store->project;
    c.insertionTime = 1.0;
    c.apply();
    EXPECT_EQ(*c.error, std::nullopt);
    // Refers to the store's live project and is read only before the undo further down, which
    // changes that project.
    const StudioProject& after = *h.store->project;
    // The two cuts give two video clips and the chosen audio gives one more clip, three in total.
    // The project had no clips before, so the new ones are at positions 0 to 2.
    ASSERT_EQ(after.clips.size(), before.clips.size() + 3);
    EXPECT_EQ(after.clips[0].assetID, h.second.id);
    // The second piece begins at the insertion time of 1.0 plus frame 6 of 30, which is 0.2 s.
    EXPECT_NEAR(after.clips[1].start, 1.2, 1e-9);
    EXPECT_EQ(after.clips[2].mediaRole, TimelineMediaRole::audio);
    ASSERT_TRUE(after.clips[0].multicam);
    EXPECT_TRUE(after.clips[0].multicam->angles[0].fileSignature) << "each angle's file signature is kept";
    EXPECT_EQ(*h.store->selectedClip, after.clips[0].id);
    EXPECT_EQ(*h.store->selectedAsset, h.second.id);
    EXPECT_EQ(*h.store->playheadTime, 1.0);
    EXPECT_FALSE(*c.windowOpen);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    // Passing false asks for the undo direction.
    h.store->applyUndoRedo(false);
    EXPECT_EQ(h.store->project->clips.size(), before.clips.size()) << "one undo removes every placed clip";
}

TEST(MulticamController, ApplyRefusesChangedSourcesAndBusyTracks) {
    struct Case {
        const char* why;
        std::function<void(PreviewHarness&)> change;
        std::string message;
    };
    const Case cases[] = {
        {"a touched source", [](PreviewHarness& h) {
             // Only the file times change and the content stays the same, so the refusal comes
             // from comparing the stored file signature at the moment of applying.
             struct utimbuf times {1000000000, 1000000000};
             ::utime(h.second.path.c_str(), &times);
         }, kMulticamApplyChangedMessage},
        {"an occupied video track", [](PreviewHarness& h) { h.controller->videoTrack = 16; }, kMulticamPlacementTracksMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PreviewHarness h;
        h.prepared();
        c.change(h);
        // Taken after the change and before apply, to show that a refused apply writes nothing at
        // all. The window stays open with the message, so the user can correct the cause and try
        // again.
        const StudioProject before = *h.store->project;
        h.controller->apply();
        EXPECT_EQ(*h.controller->error, c.message);
        EXPECT_EQ(*h.store->project, before);
        EXPECT_TRUE(*h.controller->windowOpen);
    }
}

TEST(MulticamController, PreparingAgainCarriesTheCutsAndAResetEndsThePreview) {
    PreviewHarness h;
    h.prepared();
    MulticamController& c = *h.controller;
    c.cut(h.second.id);
    // The range of 0 to 0.4 s on the first angle alone is 12 frames at 30 per second, against 15
    // for the whole movie. The session follows the shorter angle.
    c.ranges = std::map<Uuid, SourceMediaRange>{{h.first.id, {0, 0.4}}};
    // Ends the preview and empties the player but keeps the cuts and ranges, so that the next
    // preparation can take them over.
    c.invalidate();
    EXPECT_FALSE(c.isPrepared());
    EXPECT_EQ(c.player().currentItem(), nullptr);
    h.prepared();
    EXPECT_EQ((*c.session)->frameCount(), 12) << "the stored range shortens the session";
    EXPECT_EQ((*c.session)->cuts, (std::vector<MulticamCut>{{0, h.second.id}}));
    // Removes the cuts but leaves the session in place, unlike close() below, which ends both the
    // session and the window.
    c.clearCuts();
    EXPECT_TRUE((*c.session)->cuts.empty());
    c.close();
    EXPECT_FALSE(*c.session);
    EXPECT_FALSE(*c.windowOpen);
}

TEST(MulticamWindowServices, OpensOneWindowPerDocumentState) {
    MulticamHarness h;
    h.open(videoProject({video("first"), video("second")}));
    MulticamWindowServices services([](StudioStore& store) { return std::make_shared<MulticamController>(store, MulticamController::Options{}); });
    int raised = 0;
    services.openMulticam(*h.store);
    ASSERT_TRUE(*services.multicam);
    // Holding this pointer keeps the old controller alive after the window closes. A new
    // controller therefore cannot land at the same address, and the later comparison is reliable.
    const std::shared_ptr<MulticamController> first = *services.multicam;
    first->raiseWindow = [&raised] { ++raised; };
    // With the window still open, the second call raises it and keeps the same controller with its
    // state.
    services.openMulticam(*h.store);
    EXPECT_EQ(*services.multicam, first);
    EXPECT_EQ(raised, 1);
    services.closeMulticam();
    services.openMulticam(*h.store);
    EXPECT_NE(*services.multicam, first) << "a closed window is replaced";

    // A busy store, the home screen and the audio workspace are each enough to refuse. Every state
    // gets a new harness, so one refusal cannot hide another.
    for (auto refuse : std::vector<std::function<void(MulticamHarness&)>>{
             [](MulticamHarness& m) { m.store->isBusy = true; },
             [](MulticamHarness& m) { m.store->showingHome = true; },
             [](MulticamHarness& m) {
                 StudioProject p = *m.store->project;
                 p.workspace = Workspace::audio;
                 m.store->project = p;
             }}) {
        MulticamHarness other;
        other.open(videoProject({video("first"), video("second")}));
        refuse(other);
        MulticamWindowServices none;
        none.openMulticam(*other.store);
        EXPECT_FALSE(*none.multicam);
    }
}

}  // namespace
}  // namespace kavri::test
