/*
 * Checks mask editing on the video monitor: where the source and the canvas land in the view,
 * which mask time the playhead stands for, how an edited shape is written back to the clip, and
 * how a pointer press runs from start to release. A press is placed through the geometry, and its
 * drag ends in the same stored component that the direct updates write. Edited shapes are read
 * back from the first component of the first mask on the first clip.
 */
#include <gtest/gtest.h>

#include "Store/StudioStoreMaskCanvasVideo.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using Phase = VideoMaskPointerSession::Phase;

// V1 (0–5 s, a 1920 × 1080 movie on a 1920 × 1080 canvas) selected with one radial mask; the
// masks panel shown and mask editing on, the playhead at 1 s.
struct MonitorStore {
    StoreHarness h;
    MaskComponent radial;
    LayerMask mask;
    StudioStore& s() { return *h.store; }

    // The edit runs before the project is opened and after the mask is in place, so it can change
    // the mask as well as the clip.
    explicit MonitorStore(std::function<void(TimelineClip&)> edit = {}) {
        StudioProject p = makeVideoProject();
        radial.tool = MaskTool::radial;
        radial.hardness = 1;
        radial.points = {{0.5, 0.5}, {0.75, 0.75}};
        mask.components = {radial};
        p.clips.mutableAt(0).masks = std::vector<LayerMask>{mask};
        if (edit) edit(p.clips.mutableAt(0));
        h.open(p);
        s().selectedClip = p.clips[0].id;
        s().showCreativePanel(CreativePanelKind::masks);
        s().selectVideoMask(mask.id, radial.id);
        s().playheadTime = 1;
        h.settle();
    }
    MaskComponent stored() const { return h.store->project->clips[0].masks->at(0).components.at(0); }
};

TEST(VideoMaskCanvas, TheGeometryFitsTheSourceOnTheCanvasAndTheCanvasInTheView) {
    struct Row {
        const char* why;
        int sourceW, sourceH;
        double scale, x, y;
        Rect layerFrame;
    };
    const Row rows[] = {
        {"portrait source", 1080, 1920, 1, 0, 0, Rect{656.25, 0, 607.5, 1080}},
        {"moved and halved", 1920, 1080, 0.5, 100, 50, Rect{580, 220, 960, 540}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        MonitorStore t([&](TimelineClip& c) {
            c.scale = r.scale;
            c.x = r.x;
            c.y = r.y;
        });
        t.s().applyProjectEdit([&](StudioProject& p) {
            p.assets.mutableAt(0).width = r.sourceW;
            p.assets.mutableAt(0).height = r.sourceH;
        });
        const std::optional<VideoMaskGeometry> g = videoMaskGeometry(t.s(), 960, 600);
        ASSERT_TRUE(g);
        // Portrait: the height limits the fit, 1080 / 1920 = 0.5625, so the width is 607.5 and the
        // left edge (1920 − 607.5) / 2 = 656.25. Moved and halved: 960 × 540 centred starts at
        // (480, 270); x adds 100, while a positive y moves up, so 270 − 50 = 220.
        EXPECT_EQ(g->source.layerFrame, r.layerFrame);
        // The canvas is scaled by 960 / 1920 = 0.5 to 960 × 540, and the 60 points left over are
        // split above and below.
        EXPECT_EQ(g->programFrame, (Rect{0, 30, 960, 540}));
        EXPECT_FALSE(videoMaskGeometry(t.s(), 0, 600)) << "an empty view";
    }
    MonitorStore t;
    t.s().selectedClip = std::nullopt;
    EXPECT_FALSE(videoMaskGeometry(t.s(), 960, 600));
}

TEST(VideoMaskCanvas, TheMaskClockHoldsThePlayheadInsideTheClipAndTheOverlayOnlyInsideIt) {
    MonitorStore t([](TimelineClip& c) {
        c.start = 2;
        c.sourceIn = 10;
        c.playbackRate = 2;
        c.maskTimeOffset = 0.5;
    });
    struct Row {
        double playhead, maskTime;
        bool active;
    };
    // Mask time is sourceIn + (playhead − start) × rate + offset: at 3 s, 10 + 1 × 2 + 0.5 = 12.5.
    // The playhead is first held to 2–7 s, so 0 reads as 2 and 9 as 7. For the overlay the end is
    // exclusive: at 7 s there is still a mask time, but the canvas is inactive.
    for (const Row r : {Row{0, 10.5, false}, Row{2, 10.5, true}, Row{3, 12.5, true}, Row{7, 20.5, false}, Row{9, 20.5, false}}) {
        t.s().playheadTime = r.playhead;
        EXPECT_DOUBLE_EQ(videoMaskTime(t.s()), r.maskTime) << r.playhead;
        EXPECT_EQ(videoMaskCanvasActive(t.s()), r.active) << r.playhead;
    }
    t.s().playheadTime = 3;
    t.s().maskEditingEnabled = false;
    EXPECT_FALSE(videoMaskCanvasActive(t.s()));
    t.s().selectedClip = std::nullopt;
    EXPECT_EQ(videoMaskTime(t.s()), 0);
}

TEST(VideoMaskCanvas, FrameEditingKeysTheShapeAtThePlayheadAndWholeRangeEditingMovesEveryKey) {
    MaskComponent moved;
    {
        MonitorStore t;
        t.s().videoMaskFrameEditing = true;
        moved = t.radial;
        moved.points = {{0.4, 0.5}, {0.65, 0.75}};
        updateVideoMaskComponent(t.s(), moved);
        const MaskComponent c = t.stored();
        EXPECT_EQ(c.points, t.radial.points) << "the base shape stays";
        ASSERT_TRUE(c.animation);
        // One edit at 1 s writes two keys. The one at 0 holds the old points, so the shape has
        // something to change from.
        ASSERT_EQ(c.animation->shapeKeyframes.size(), 2u);
        EXPECT_EQ(c.animation->shapeKeyframes[0], (MaskShapeKeyframe{0, t.radial.points})) << "pinned at the first frame";
        EXPECT_EQ(c.animation->shapeKeyframes[1], (MaskShapeKeyframe{1, moved.points}));

        moved.points = {{0.3, 0.5}, {0.55, 0.75}};
        updateVideoMaskComponent(t.s(), moved);
        ASSERT_EQ(t.stored().animation->shapeKeyframes.size(), 2u) << "the key at the playhead is replaced";
        EXPECT_EQ(t.stored().animation->shapeKeyframes[1].points, moved.points);

        // Whole-range editing moves the base shape and every key by the same step.
        t.s().videoMaskFrameEditing = false;
        // This is the shape shown at the playhead, with its centre at 0.3. Moving it to 0.4 is a
        // step of 0.1, which is added to the base and the first key (0.5 to 0.6) and to the second
        // key (0.3 to 0.4).
        MaskComponent nudged = t.stored().evaluated(1);
        for (NormalizedPoint& p : nudged.points) p.x += 0.1;
        updateVideoMaskComponent(t.s(), nudged);
        const MaskComponent after = t.stored();
        EXPECT_NEAR(after.points[0].x, 0.6, 1e-12);
        EXPECT_NEAR(after.animation->shapeKeyframes[0].points[0].x, 0.6, 1e-12);
        EXPECT_NEAR(after.animation->shapeKeyframes[1].points[0].x, 0.4, 1e-12);
        // Three points cannot be matched one to one with the stored two, so there is no step to
        // apply.
        MaskComponent extra = nudged;
        extra.points.push_back({0.9, 0.9});
        updateVideoMaskComponent(t.s(), extra);
        EXPECT_EQ(t.stored(), after) << "a different point count changes nothing";
    }
    {
        MonitorStore t;
        // Here the edited frame is the first frame, so the new key takes the place where the old
        // shape would have been pinned.
        t.s().playheadTime = 0;
        t.s().videoMaskFrameEditing = true;
        MaskComponent first = t.radial;
        first.points = {{0.3, 0.5}, {0.55, 0.75}};
        updateVideoMaskComponent(t.s(), first);
        ASSERT_TRUE(t.stored().animation);
        EXPECT_EQ(t.stored().animation->shapeKeyframes, (std::vector<MaskShapeKeyframe>{{0, first.points}}))
            << "at the first frame one key";
    }
    {
        // Tracked: shown at centre + scale × (p − origin), so (0.7, 0.5) is stored as (0.5, 0.4).
        MonitorStore t([](TimelineClip& c) {
            MaskComponent& r = c.masks->mutableAt(0).components[0];
            r.animation = MaskAnimation{{}, {MaskTrackingSample{0, {0.5, 0.5}, 2, 2, 1}, MaskTrackingSample{5, {0.5, 0.5}, 2, 2, 1}},
                                        NormalizedPoint{0.4, 0.4}};
        });
        MaskComponent shown = t.stored();
        // Going back from shown to stored: 0.4 + (0.7 − 0.5) / 2 = 0.5 across and 0.4 + (0.5 −
        // 0.5) / 2 = 0.4 down. Both tracking samples place the shape alike, so the check at 1 s
        // gets 0.7 again.
        shown.points = {{0.7, 0.5}, {0.9, 0.7}};
        updateVideoMaskComponent(t.s(), shown);
        EXPECT_NEAR(t.stored().points[0].x, 0.5, 1e-12);
        EXPECT_NEAR(t.stored().points[0].y, 0.4, 1e-12);
        EXPECT_NEAR(t.stored().evaluated(1).points[0].x, 0.7, 1e-12);
    }
}

TEST(VideoMaskCanvas, AMonitorDragOnAHandleIsOneUndoStepAndAPressElsewhereIsIgnored) {
    MonitorStore t;
    // A 1920 × 1080 view: the program frame fills it; the radial's right handle sits at (1440, 540).
    const VideoMaskGeometry g = *videoMaskGeometry(t.s(), 1920, 1080);
    const std::size_t before = t.h.undoCount(Workspace::video);
    VideoMaskPointerSession pointer;
    pointer.handlePointer(t.s(), Phase::began, {1452, 540}, {1452, 540}, g);
    ASSERT_TRUE(pointer.drag) << "12 points away still hits";
    EXPECT_EQ(pointer.drag->kind, MaskCanvasControl::Kind::of(MaskCanvasControl::Kind::Case::radialRight));
    pointer.handlePointer(t.s(), Phase::changed, {1536, 540}, {1452, 540}, g);
    // The right handle goes to the pointer itself: 1632 / 1920 = 0.85. The release applies its own
    // position, since the last change was only at 1536, or 0.8.
    pointer.handlePointer(t.s(), Phase::ended, {1632, 540}, {1452, 540}, g);
    EXPECT_NEAR(t.stored().points[1].x, 0.85, 1e-12);
    EXPECT_FALSE(pointer.drag);
    EXPECT_FALSE(t.s().editing);
    EXPECT_EQ(t.h.undoCount(Workspace::video), before + 1);

    // A press that hits no handle is ignored until its release, so moving over the centre handle
    // at (960, 540) does not pick it up.
    pointer.handlePointer(t.s(), Phase::began, {100, 100}, {100, 100}, g);
    EXPECT_FALSE(pointer.drag);
    EXPECT_TRUE(pointer.ignoreUntilMouseUp);
    pointer.handlePointer(t.s(), Phase::changed, {960, 540}, {100, 100}, g);
    pointer.handlePointer(t.s(), Phase::ended, {960, 540}, {100, 100}, g);
    EXPECT_FALSE(pointer.ignoreUntilMouseUp) << "the release clears it";
    EXPECT_EQ(t.h.undoCount(Workspace::video), before + 1);

    // Moving the playhead mid-drag keeps what was dragged and ignores the rest of the press.
    pointer.handlePointer(t.s(), Phase::began, {960, 540}, {960, 540}, g);
    ASSERT_TRUE(pointer.drag);
    EXPECT_EQ(pointer.drag->kind, MaskCanvasControl::Kind::of(MaskCanvasControl::Kind::Case::move));
    // A move adds the distance from the press: 96 / 1920 = 0.05, taking the centre from 0.5 to
    // 0.55.
    pointer.handlePointer(t.s(), Phase::changed, {1056, 540}, {960, 540}, g);
    pointer.endDrag(t.s(), true);
    EXPECT_TRUE(pointer.ignoreUntilMouseUp);
    // No release has come yet, so this change still belongs to the ended press and must not start
    // or extend a drag.
    pointer.handlePointer(t.s(), Phase::changed, {1500, 540}, {960, 540}, g);
    EXPECT_NEAR(t.stored().points[0].x, 0.55, 1e-12);
    EXPECT_EQ(t.h.undoCount(Workspace::video), before + 2);
}

}  // namespace
}  // namespace kavri::test
