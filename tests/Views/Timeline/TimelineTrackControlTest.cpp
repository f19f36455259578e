/*
 * Checks moving a clip between tracks, both through the combo box of 16 tracks and by calling the
 * store directly. A successful move changes the track, the status and one undo step together,
 * while a refused one leaves track and undo steps alone.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "TimelinePanelHarness.hpp"
#include "Views/Timeline/TimelineTrackControlView.hpp"

namespace kavri::test {
namespace {

// Picture and overlay share a link, so moving one shifts the other by the same number of tracks;
// the sound clip is unlinked.
struct Tracks {
    TimelineFixture f{30};
    Uuid video = f.asset(MediaKind::video, 30);
    Uuid link = Uuid::random();
    Uuid picture = f.clip(video, TimelineMediaRole::video, 0, 0, 4, 0, link);
    Uuid overlay = f.clip(video, TimelineMediaRole::video, 5, 0, 4, 0, link);
    Uuid sound = f.clip(video, TimelineMediaRole::audio, 3, 6, 4);
};

TEST(TimelineTrackControl, MovesAClipToThePickedTrackOfItsRoleAsOneStep) {
    struct Case {
        bool audio;
        int track;
        const char* status;
    };
    for (const Case& c : {Case{false, 2, "V3"}, Case{true, 0, "A1"}}) {
        SCOPED_TRACE(c.status);
        Tracks t;
        PanelHarness h(t.f.project);
        Uuid id = c.audio ? t.sound : t.picture;
        TimelineTrackControlView control(h.store, id);
        ASSERT_EQ(control.count(), 16);
        // Entries count from 0 and labels from 1, so index 15 reads V16 or A16.
        EXPECT_EQ(control.itemText(15), c.audio ? "A16" : "V16");
        std::size_t before = h.undoSteps();
        control.setCurrentIndex(c.track);
        // Setting the index in code does not emit activated, which Qt reserves for a user's
        // choice, so the signal is sent by hand.
        Q_EMIT control.activated(c.track);
        EXPECT_EQ(h.clip(id).track, c.track);
        EXPECT_EQ(*h.store->status, c.status);
        EXPECT_EQ(h.undoSteps(), before + 1);
        EXPECT_EQ(control.currentIndex(), c.track);
    }
}

TEST(TimelineTrackControl, DoesNothingWhereItCannotAndReportsARefusedMove) {
    Tracks t;
    PanelHarness h(t.f.project);
    std::size_t before = h.undoSteps();
    h.store->status = std::string("준비");
    h.store->moveClipToTrack(t.picture, 0);
    EXPECT_EQ(*h.store->status, "준비") << "its own track: nothing at all";
    h.store->isBusy = true;
    h.store->moveClipToTrack(t.picture, 1);
    // Cleared before the next call, so that the unknown id is the sole reason for that refusal.
    h.store->isBusy = false;
    h.store->moveClipToTrack(Uuid::random(), 1);
    EXPECT_EQ(h.clip(t.picture).track, 0);
    EXPECT_EQ(h.undoSteps(), before);

    // The overlay starts at index 5, and 5 + 12 = 17 exceeds the last index, 15. The picture stays
    // put although index 12 would be valid for it alone.
    h.store->moveClipToTrack(t.picture, 12);  // the linked overlay would land on track 17
    EXPECT_EQ(h.clip(t.picture).track, 0);
    EXPECT_EQ(*h.store->status, "트랙 범위는 1–16입니다.");
    EXPECT_EQ(h.undoSteps(), before);

    StudioProject far = *h.store->project;
    // Clip 2 is the sound clip, and index 16 is the first one past the list.
    far.clips.mutableAt(2).track = 16;
    h.store->project = far;
    TimelineTrackControlView control(h.store, t.sound);
    EXPECT_EQ(control.currentIndex(), -1) << "a track beyond 16 picks nothing";
    StudioProject gone = *h.store->project;
    gone.clips = CowList<TimelineClip>{};
    h.store->project = gone;
    EXPECT_FALSE(control.isVisibleTo(nullptr)) << "a clip that is gone shows no control";
}

}  // namespace
}  // namespace kavri::test
