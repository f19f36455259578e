/*
 * Sends drags at the timeline's lanes and checks what each one is offered, previews and leaves in
 * the project. The first tests call the pure placement functions with plain numbers. The rest
 * build a Dropping, a panel over a project with one video clip, and deliver Qt enter and drop
 * events to the lanes' viewport, or call the lanes and the native drop targets directly. Dropped
 * files are imported asynchronously, so a test must call settle() before it looks for their clip,
 * while library media and effects are checked right after the drop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>

#include <cmath>
#include <functional>

#include "Media/DroppedMediaFiles.hpp"
#include "Views/Media/EffectDragSourceView.hpp"
#include "Views/Media/PointerInput.hpp"
#include "Views/Media/MediaDragSourceView.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Timeline/TimelineMediaDrop.hpp"
#include "TimelinePanelHarness.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// A drop time is x / 50 seconds rounded to a whole frame. The fixture's clip ends at 5 s, and the
// end of the content must not limit the time.
TEST(TimelineMediaDrop, LandsOnTheFrameUnderThePointerEvenPastTheEnd) {
    TimelineFixture f(25);
    Uuid video = f.asset(MediaKind::video, 30);
    f.clip(video, TimelineMediaRole::video, 0, 0, 5);
    TimelineGeometry g = TimelineGeometry::make(f.project, 1);
    struct Case {
        double x;
        std::optional<double> time;
    };
    // At 25 frames a second x = 101 is 2.02 s, or frame 50.5, which goes up to frame 51 at 2.04 s.
    // x = 750 is 15 s, 10 s past the last clip. Left of time 0 gives no time rather than a clamped
    // 0.
    for (const Case& c : {Case{101, 2.04}, Case{0, 0.0}, Case{750, 15.0}, Case{-1, std::nullopt}}) {
        SCOPED_TRACE(c.x);
        std::optional<double> t = TimelineMediaDrop::dropTime(c.x, g);
        ASSERT_EQ(t.has_value(), c.time.has_value());
        if (t) { EXPECT_NEAR(*t, *c.time, 1e-9); }
    }
}

TEST(TimelineMediaDrop, TakesOnlyLaneRowsAmongTheDropLanes) {
    TimelineFixture f(30);
    TimelineGeometry g = TimelineGeometry::make(f.project, 1);  // V2, V1, A1, A2
    struct Case {
        double x, y;
        std::size_t tracks;
        bool lands;
        const char* why;
    };
    // V1 covers y 92–136 and V2 ends at 88, so y = 90 is in the gap. y = 162 is A1, the third row,
    // which falls out when just the first two rows take drops. NaN has its own case because it
    // compares false with every bound, so a range check written as "refuse if outside" would let
    // it in.
    for (const Case& c : {Case{10, 114, 4, true, "V1"}, Case{10, 90, 4, false, "between two rows"},
                          Case{10, 30, 4, false, "over the ruler"}, Case{-1, 114, 4, false, "before time 0"},
                          Case{10, 162, 2, false, "a lane beyond the drop lanes"},
                          Case{10, std::nan(""), 4, false, "not a number"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(TimelineMediaDrop::placement(c.x, c.y, g, c.tracks).has_value(), c.lands);
    }
    // The track number counts within the role: A1 is the third row but audio track 0. audioTrack
    // stays empty when the sound lane is itself the target.
    TimelineMediaPlacement onA1 = *TimelineMediaDrop::placement(10, 162, g, 4);
    EXPECT_EQ(onA1.track, 0);
    EXPECT_EQ(onA1.role, TimelineMediaRole::audio);
    EXPECT_FALSE(onA1.audioTrack.has_value());
}

// Comment lines starting with # and blank lines are dropped, lines end in CRLF, and the last item
// needs no line end.
TEST(TimelineMediaDrop, ReadsTheItemsOfAUriList) {
    std::vector<std::optional<std::string>> items =
        TimelineMediaDrop::uriListItems("# from the file manager\r\nfile:///a.wav\r\n\r\nfile:///b%20c.mov");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], "file:///a.wav");
    EXPECT_EQ(items[1], "file:///b%20c.mov") << "left encoded for the strict checks";
}

// A panel whose V1 holds one clip at 0–4 s, which is x 0–200. Members initialise in the order
// written, so the clip exists before the constructor body hands the project to the harness. Later
// changes must go through h->store, since f is no longer what the panel shows.
struct Dropping {
    testing::TemporaryFolder folder;
    TimelineFixture f{30};
    Uuid video = f.asset(MediaKind::video, 30);
    Uuid placed = f.clip(video, TimelineMediaRole::video, 0, 0, 4);
    std::unique_ptr<PanelHarness> h;
    Dropping() { h = std::make_unique<PanelHarness>(f.project); }

    // Writes half a second of mono sound (24000 samples at 48000 a second) and returns its path.
    // The writer is a temporary, so it is gone before the path is used.
    std::string tone(const char* name) {
        auto path = folder / name;
        std::vector<float> samples(24000, 0.25f);
        av::AudioFileWriter(path.string(), {av::AudioFileType::wav, av::AudioSampleEncoding::int16, 48000, 1})
            .write(samples.data(), 24000);
        return path.string();
    }
    // The caller owns the result; dragAndDrop takes that ownership over.
    static QMimeData* uris(const QByteArray& list) {
        auto* data = new QMimeData;
        data->setData("text/uri-list", list);
        return data;
    }
    // A drag over the lanes at a timeline point: whether it was offered a copy, and the drop's
    // answer; `meanwhile` runs between the two.
    std::pair<bool, bool> dragAndDrop(QMimeData* data, QPointF at, const std::function<void()>& meanwhile = {}) {
        // Both events hold just the raw pointer, so the data must outlive the second one.
        // sendEvent returns after delivery, which makes the end of this function late enough.
        std::unique_ptr<QMimeData> owned(data);
        QWidget* viewport = h->lanes().viewport();
        QPoint p = h->at(at.x(), at.y()).toPoint();
        QDragEnterEvent enter(p, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        bool offered = enter.isAccepted();
        if (meanwhile) meanwhile();
        // Sent even when the enter was refused, so a test can show that the drop checks for itself
        // instead of relying on the earlier answer.
        QDropEvent drop(p, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return {offered, drop.isAccepted()};
    }
    // Waits out a file import: the operation ID stays set while one runs, and its results arrive
    // as work on the main queue. Returns at once if no import was started.
    void settle() {
        h->queue->runUntilIdle();
        while (h->store->timelineImportOperationID->has_value()) {
            h->queue->waitForWork();
            h->queue->runUntilIdle();
        }
    }
};

TEST(TimelineMediaDrop, AFileDroppedOnALanePlacesItsMediaAtTheFrameThere) {
    Dropping d;
    std::string tone = d.tone("tone.wav");
    // This drag is only entered, never dropped, so that the preview can be seen while it is up.
    // Its list ends in CRLF and the one dropped below does not; both forms must be read.
    std::unique_ptr<QMimeData> hover(Dropping::uris(QByteArray::fromStdString(fileURLText(tone)) + "\r\n"));
    QPoint p = d.h->at(101, kA1).toPoint();
    QDragEnterEvent enter(p, Qt::CopyAction, hover.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d.h->lanes().viewport(), &enter);
    ASSERT_TRUE(d.h->lanes().dropPlacement().has_value()) << "the preview follows the pointer";
    // x = 101 is 2.02 s, or frame 60.6 at 30 frames a second, so the preview snaps to frame 61.
    // The clip placed below must start at the same time.
    EXPECT_NEAR(d.h->lanes().dropPlacement()->start, 61.0 / 30, 1e-9);
    EXPECT_EQ(d.h->lanes().dropPlacement()->role, TimelineMediaRole::audio);

    auto [offered, taken] = d.dragAndDrop(Dropping::uris(QByteArray::fromStdString(fileURLText(tone))), {101, kA1});
    EXPECT_TRUE(offered);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(d.h->lanes().dropPlacement().has_value()) << "the preview ends with the drop";
    d.settle();
    EXPECT_EQ(*d.h->store->error, std::nullopt);
    // Index 0 is the clip that was there from the start, and the dropped one is appended after it.
    ASSERT_EQ(d.h->store->project->clips.size(), 2u);
    const TimelineClip& clip = d.h->store->project->clips[1];
    EXPECT_EQ(d.h->store->project->mediaRole(clip), TimelineMediaRole::audio);
    EXPECT_EQ(clip.track, 0);
    EXPECT_NEAR(clip.start, 61.0 / 30, 1e-9);
}

TEST(TimelineMediaDrop, RefusesWhatIsNotALocalFileAndStartsNothing) {
    Dropping d;
    std::string tone = d.tone("tone.wav");
    std::filesystem::create_directory(d.folder / "folder");
    QByteArray many;
    // 65 copies of a valid file, one over the limit, so the count alone is the reason to refuse.
    for (int i = 0; i < 65; ++i) many += QByteArray::fromStdString(fileURLText(tone)) + "\r\n";
    struct Case {
        QByteArray list;
        const char* why;
    };
    for (const Case& c : {Case{"http://example.com/tone.wav", "a web address"},
                          Case{"file://elsewhere" + QByteArray::fromStdString(tone), "another host"},
                          Case{"file:///tmp%2Ftone.wav", "an escaped slash"}, Case{"file:///tmp/%zz.wav", "a broken escape"},
                          Case{many, "more than 64 files"}, Case{"", "nothing"},
                          Case{QByteArray::fromStdString(fileURLText((d.folder / "folder").string())), "a folder"},
                          Case{QByteArray::fromStdString(fileURLText((d.folder / "gone.wav").string())), "a missing file"}}) {
        SCOPED_TRACE(c.why);
        auto [offered, taken] = d.dragAndDrop(Dropping::uris(c.list), {101, kA1});
        EXPECT_FALSE(offered);
        EXPECT_FALSE(taken);
        // Checked without settle(), since an import that had been started would still show its
        // operation here.
        EXPECT_FALSE(d.h->store->timelineImportOperationID->has_value());
        EXPECT_FALSE(d.h->lanes().dropPlacement().has_value());
    }
    // The same file that lands on A1 in the test above, so the refusal comes from the position
    // alone.
    auto [offered, taken] = d.dragAndDrop(Dropping::uris(QByteArray::fromStdString(fileURLText(tone))), {101, 30});
    EXPECT_FALSE(offered) << "over the ruler";
    EXPECT_FALSE(taken);
}

TEST(TimelineMediaDrop, ABusyStoreRefusesTheDropWithItsMessage) {
    Dropping d;
    std::string tone = d.tone("tone.wav");
    QByteArray url = QByteArray::fromStdString(fileURLText(tone));
    d.h->store->isBusy = true;
    EXPECT_FALSE(d.dragAndDrop(Dropping::uris(url), {101, kA1}).first) << "no preview while busy";
    d.h->store->isBusy = false;
    // The store turns busy after the offer, so the drop has to check again. Answering "taken"
    // would tell the drag's source that a copy was made.
    auto [offered, taken] = d.dragAndDrop(Dropping::uris(url), {101, kA1}, [&] { d.h->store->isBusy = true; });
    EXPECT_TRUE(offered);
    EXPECT_FALSE(taken) << "busy by the time of the drop: not reported as taken";
    EXPECT_EQ(*d.h->store->error, std::optional<std::string>(kTimelineDropBusyMessage));
}

TEST(TimelineMediaDrop, ALibraryDragPreviewsAndPlacesOnTheLaneUnderThePointer) {
    Dropping d;
    MediaAsset sound;
    sound.name = "tone.wav";
    sound.path = d.tone("tone.wav");
    sound.kind = MediaKind::audio;
    sound.duration = 0.5;
    // The asset goes into the store's project first, because a library drag refers to media the
    // project already has and imports nothing.
    StudioProject p = *d.h->store->project;
    p.assets.push_back(sound);
    d.h->store->project = p;
    MediaTimelinePayload payload = d.h->store->timelinePayload(sound, std::nullopt);
    TimelineLanesView& lanes = d.h->lanes();
    MediaTimelinePayload picture = d.h->store->timelinePayload(*d.h->store->project->asset(d.video), std::nullopt);
    // x = 101 is 2.02 s, inside the clip at 0–4 s; x = 301 is 6.02 s, past its end.
    EXPECT_FALSE(lanes.updateMediaDrag(picture, d.h->at(101, kV1))) << "over the clip already there";
    ASSERT_TRUE(lanes.updateMediaDrag(picture, d.h->at(301, kV1)));
    EXPECT_FALSE(lanes.dropPlacement()->audioTrack.has_value()) << "a video without sound takes no sound lane";
    EXPECT_FALSE(lanes.updateMediaDrag(picture, d.h->at(101, kA1))) << "a picture refuses a sound lane";
    // A refused move also clears the preview left by the accepted one at x = 301.
    EXPECT_FALSE(lanes.dropPlacement().has_value());
    ASSERT_TRUE(lanes.updateMediaDrag(payload, d.h->at(101, kA1)));
    EXPECT_NEAR(lanes.dropPlacement()->start, 61.0 / 30, 1e-9);
    // Differs from the accepted payload in its project ID alone, at the same point.
    MediaTimelinePayload stale = payload;
    stale.projectID = Uuid::random();
    EXPECT_FALSE(lanes.updateMediaDrag(stale, d.h->at(101, kA1)));
    // The library's drag asks by screen position.
    QPoint screen = lanes.viewport()->mapToGlobal(d.h->at(101, kA1).toPoint());
    EXPECT_EQ(TimelineLanesView::lanesAt(screen), &lanes);
    // The panel is 1000 wide, so 5000 to the right is well outside it.
    EXPECT_EQ(TimelineLanesView::lanesAt(screen + QPoint(5000, 0)), nullptr);
    // Clears the preview left from the direct calls, so that the one seen next can come only from
    // the hover.
    nativeDropTargets().clearPlacements();
    EXPECT_FALSE(lanes.dropPlacement().has_value());
    EXPECT_TRUE(nativeDropTargets().updateNativeHover(payload, screen));
    EXPECT_TRUE(lanes.dropPlacement().has_value());
    EXPECT_TRUE(nativeDropTargets().performNativeDrop(payload, screen));
    EXPECT_FALSE(lanes.dropPlacement().has_value());
    // No settle() is needed: the clip is in the project as soon as performNativeDrop returns.
    ASSERT_EQ(d.h->store->project->clips.size(), 2u);
    EXPECT_NEAR(d.h->store->project->clips[1].start, 61.0 / 30, 1e-9);
}

// Effect data as another process would put it on a platform drag, optionally beside file URLs.
QMimeData* effectData(const EffectDragPayload& payload, const QByteArray& uris = {}) {
    auto* data = new QMimeData;
    data->setData(EffectDragPayload::pasteboardType, QByteArray::fromStdString(json::writeCompact(Json(payload))));
    if (!uris.isEmpty()) data->setData("text/uri-list", uris);
    return data;
}

TEST(TimelineMediaDrop, AnEffectDroppedOnAClipIsAddedToItAsOneUndoStep) {
    Dropping d;
    StudioStore& store = *d.h->store;
    const EffectDragPayload payload{store.project->id, store.session, EffectKind::bloom, std::nullopt};
    struct Case {
        std::function<void(EffectDragPayload&)> change;
        QPointF at;
        const char* why;
    };
    // Each case spoils one thing about a drag that is accepted further down: the place, the
    // session or the recipe.
    for (const Case& c : std::vector<Case>{
             {[](EffectDragPayload&) {}, {301, kV1}, "over an empty stretch of the lane"},
             {[](EffectDragPayload& p) { p.documentSessionID = Uuid::random(); }, {101, kV1}, "from another window"},
             {[](EffectDragPayload& p) { p.recipeID = "neonBlue"; }, {101, kV1}, "a recipe of another kind"},
         }) {
        SCOPED_TRACE(c.why);
        EffectDragPayload refused = payload;
        c.change(refused);
        auto [offered, taken] = d.dragAndDrop(effectData(refused), c.at);
        EXPECT_FALSE(offered);
        EXPECT_FALSE(taken);
    }
    // Built by hand because dragAndDrop offers a copy action in both of its events, while this
    // drag allows a move only.
    auto [offeredCopy, takenCopy] = [&] {
        std::unique_ptr<QMimeData> data(effectData(payload));
        QPoint p = d.h->at(101, kV1).toPoint();
        QDragEnterEvent enter(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.h->lanes().viewport(), &enter);
        QDropEvent drop(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.h->lanes().viewport(), &drop);
        return std::pair{enter.isAccepted(), drop.isAccepted()};
    }();
    EXPECT_FALSE(offeredCopy) << "a drag that offers no copy";
    EXPECT_FALSE(takenCopy);
    auto [offeredBusy, takenBusy] = d.dragAndDrop(effectData(payload), {101, kV1}, [&] { store.isBusy = true; });
    EXPECT_TRUE(offeredBusy);
    EXPECT_FALSE(takenBusy) << "busy by the time of the drop";
    EXPECT_EQ(*store.error, std::nullopt) << "an effect is refused without a message";
    // Must be reset before the accepted drop below, which a busy store would refuse too.
    store.isBusy = false;
    // None of the refused drags so far may have left an undo step or touched the clip.
    EXPECT_EQ(d.h->undoSteps(), 0u);
    EXPECT_FALSE(d.h->clip(d.placed).effects.has_value());

    // Offered beside a file, the effect wins and no placement is shown.
    d.h->lanes().setDropPlacement(TimelineMediaPlacement{1, 0, TimelineMediaRole::video, std::nullopt});
    std::string tone = d.tone("tone.wav");
    auto [offered, taken] = d.dragAndDrop(effectData(payload, QByteArray::fromStdString(fileURLText(tone))), {101, kV1});
    EXPECT_TRUE(offered);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(d.h->lanes().dropPlacement().has_value());
    EXPECT_FALSE(store.timelineImportOperationID->has_value()) << "the file is not imported";
    ASSERT_TRUE(d.h->clip(d.placed).effects.has_value());
    ASSERT_EQ(d.h->clip(d.placed).effects->size(), 1u);
    EXPECT_EQ((*d.h->clip(d.placed).effects)[0].kind, EffectKind::bloom);
    EXPECT_EQ(*store.selectedClip, std::optional<Uuid>(d.placed));
    EXPECT_EQ(d.h->undoSteps(), 1u);
}

TEST(TimelineMediaDrop, AnEffectDraggedInsideTheApplicationLandsOnTheClipUnderTheRelease) {
    Dropping d;
    StudioStore& store = *d.h->store;
    // The effect library's entry, beside the lanes in the same window.
    auto* entry = new EffectDragSourceView(d.h->panel.get());
    entry->setGeometry(0, 0, 40, 20);
    entry->configure({EffectDragPayload{store.project->id, store.session, EffectKind::cameraShake, "gentleShake"},
                      QStringLiteral("잔잔한 핸드헬드"), true, true, [] {}});
    entry->show();
    entry->raise();
    QApplication::processEvents();
    // The entry gets every pointer event of the drag, so a point on the lanes is converted through
    // screen coordinates into the entry's own. The result usually lies far outside its 40 × 20
    // area.
    auto over = [&](double x, double y) {
        return entry->mapFromGlobal(d.h->lanes().viewport()->mapToGlobal(d.h->at(x, y).toPoint()));
    };
    sendPointer(*entry, QEvent::MouseButtonPress, {10, 10});
    sendPointer(*entry, QEvent::MouseMove, over(301, kV1));
    ASSERT_NE(entry->ghost(), nullptr);
    EXPECT_TRUE(isNativeDragActive());
    // The ghost shows whether a release would be accepted by the colour of its label, accent
    // meaning yes. It is read afresh on each call because it changes as the pointer moves.
    auto shownAccepted = [&] { return entry->ghost()->label()->palette().color(QPalette::WindowText) == StudioPalette::accent(); };
    EXPECT_FALSE(shownAccepted()) << "no clip under the pointer";
    sendPointer(*entry, QEvent::MouseMove, over(101, kV1));
    EXPECT_TRUE(shownAccepted()) << "over the clip";
    sendPointer(*entry, QEvent::MouseButtonRelease, over(101, kV1));
    EXPECT_FALSE(isNativeDragActive());
    ASSERT_TRUE(d.h->clip(d.placed).effects.has_value());
    ASSERT_EQ(d.h->clip(d.placed).effects->size(), 1u);
    EXPECT_EQ((*d.h->clip(d.placed).effects)[0].kind, EffectKind::cameraShake);
    EXPECT_DOUBLE_EQ((*d.h->clip(d.placed).effects)[0].value(EffectParameterID::shakeFrequency), 2.0);
    EXPECT_EQ(*store.selectedClip, std::optional<Uuid>(d.placed));
    EXPECT_EQ(d.h->undoSteps(), 1u);

    // A release over an empty stretch of a lane adds nothing.
    sendPointer(*entry, QEvent::MouseButtonPress, {10, 10});
    sendPointer(*entry, QEvent::MouseMove, over(301, kV1));
    sendPointer(*entry, QEvent::MouseButtonRelease, over(301, kV1));
    EXPECT_EQ(d.h->clip(d.placed).effects->size(), 1u);
    EXPECT_EQ(d.h->undoSteps(), 1u);
}

}  // namespace
}  // namespace kavri::test
