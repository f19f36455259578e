/*
 * Tests the edits behind the video mask inspector and canvas: values, shape keys, polygon
 * vertices, typed geometry and the context menu. EditStore opens a project with two masks, selects
 * one and places the playhead; a test then calls the free functions on the store and reads the
 * result back from the project. Those functions find their target through the store's selection,
 * so selecting a clip and mask comes before editing. The number of undo entries serves as a count
 * of commits, which shows that refused or equal values record nothing. Shapes are stored in
 * normalised coordinates, while the inspector fields work in percent.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Store/ListLookup.hpp"
#include "Store/StudioStoreMaskCanvasVideo.hpp"
#include "Store/StudioStoreVideoMaskEdits.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using Points = std::vector<NormalizedPoint>;

// V1 (0–5 s at 30 frames per second, mask time = sequence time) selected with one polygon mask
// and a second radial mask; the first mask and its polygon selected, the playhead at 1 s.
struct EditStore {
    StoreHarness h;
    LayerMask polygonMask;
    LayerMask radialMask;
    MaskComponent polygon = MaskComponent::defaultVideoShape(MaskTool::polygon);

    // The edit hook changes the polygon member before it is copied into the mask and project, so
    // t.polygon stays equal to what the store was opened with and its ID can be used in lookups.
    // An empty hook leaves the default polygon.
    explicit EditStore(const std::function<void(MaskComponent&)>& edit = {}) {
        StudioProject p = makeVideoProject();
        if (edit) edit(polygon);
        polygonMask.components = {polygon};
        radialMask.components = {MaskComponent::defaultVideoShape(MaskTool::radial)};
        p.clips.mutableAt(0).masks = std::vector<LayerMask>{polygonMask, radialMask};
        h.open(p);
        s().selectedClip = p.clips[0].id;
        // The clip has to be selected first, since this call looks for the mask in the selected
        // clip. Settling at the end keeps the setup calls out of the log.
        s().selectVideoMask(polygonMask.id, polygon.id);
        s().playheadTime = 1;
        h.settle();
    }
    StudioStore& s() { return *h.store; }
    // Requires the first clip to have a mask list and dereferences it unchecked. Deleting the last
    // mask leaves an empty list, so the call remains valid then. The reference points into the
    // current project: ask again after an edit instead of keeping it.
    const CowList<LayerMask>& masks() const { return *h.store->project->clips[0].masks; }
    const LayerMask& mask(std::size_t i = 0) const { return masks()[i]; }
    const MaskComponent& stored() const { return mask().components.at(0); }
    // An absent animation and one without shape keys both give an empty list, so a test that cares
    // about the difference has to look at the animation itself.
    std::vector<double> keyTimes() const {
        std::vector<double> times;
        if (stored().animation)
            for (const MaskShapeKeyframe& k : stored().animation->shapeKeyframes) times.push_back(k.time);
        return times;
    }
    std::size_t undoSteps() const { return h.undoCount(Workspace::video); }
};

MaskShapeKeyframe key(double time, const Points& points) { return MaskShapeKeyframe{time, points}; }

// Takes the points by value, so the caller's base outline stays unchanged and can be compared with
// the result.
Points shifted(Points points, double dx) {
    for (NormalizedPoint& p : points) p.x += dx;
    return points;
}

TEST(VideoMaskValueEdits, ComponentEditsChangeOnlyTheirTarget) {
    LayerMask mask;
    const MaskComponent first = MaskComponent::defaultVideoShape(MaskTool::rectangle);
    const MaskComponent second = MaskComponent::defaultVideoShape(MaskTool::linear);
    appendComponent(mask, first);
    appendComponent(mask, second);
    MaskComponent changed = first;
    changed.opacity = 0.5;
    // This overload finds its target by the ID inside the changed component. The other one is
    // given the ID separately, and an unknown ID must leave the list as it is, without appending.
    replaceComponent(mask, changed);
    ASSERT_EQ(mask.components.size(), 2u);
    EXPECT_EQ(mask.components[0], changed) << "a replaced component keeps its place";
    replaceComponent(mask, Uuid::random(), second);
    EXPECT_EQ(mask.components[1], second);
}

TEST(VideoMaskValueEdits, SettersChangeTheSelectedOrNamedMaskAndDropInvalidOrEqualValues) {
    EditStore t;
    StudioStore& s = t.s();
    setVideoMaskInverted(s, false);
    EXPECT_EQ(t.undoSteps(), 0u) << "the value it already has records nothing";
    setVideoMaskInverted(s, true);
    EXPECT_TRUE(t.mask().inverted);
    // A given ID overrides the selection: the radial mask is switched off while the selected
    // polygon mask stays enabled.
    setVideoMaskEnabled(s, false, t.radialMask.id);
    EXPECT_FALSE(t.mask(1).isEnabled);
    EXPECT_TRUE(t.mask().isEnabled);
    EXPECT_EQ(t.undoSteps(), 2u);

    setVideoMaskEffect(s, "클립 가리기");
    EXPECT_EQ(t.mask().effect, MaskEffect::visibility);
    setVideoMaskEffect(s, "부분 보정");
    EXPECT_EQ(t.mask().effect, MaskEffect::adjustments);
    // A text that is neither label adds no entry here, because the mask is already at adjustments.
    // The count stays at 4: inverted, enabled and two effect changes.
    setVideoMaskEffect(s, "아무 말");
    EXPECT_EQ(t.undoSteps(), 4u) << "the effect the mask already has commits nothing";

    setVideoMaskValue(s, 50, &LayerMask::feather, 100);
    EXPECT_DOUBLE_EQ(t.mask().feather, 0.5);
    // The typed number is divided by the last argument, so 50 gives 0.5, the highest feather
    // accepted, and 51 gives 0.51. An out-of-range value is dropped and the old one kept, unlike
    // the geometry fields further down, which clamp.
    setVideoMaskValue(s, 51, &LayerMask::feather, 100);
    setVideoMaskValue(s, 120, &LayerMask::density, 100);
    EXPECT_DOUBLE_EQ(t.mask().feather, 0.5) << "a feather above 0.5 is refused";
    EXPECT_DOUBLE_EQ(t.mask().density, 1) << "a density above 1 is refused";
    setVideoMaskAdjustment(s, -1, &MaskAdjustments::shadows);
    EXPECT_DOUBLE_EQ(t.mask().adjustments.shadows, -1);
    EXPECT_EQ(t.undoSteps(), 6u);
}

TEST(VideoMaskValueEdits, SettersOnAColourNodeChangeTheNodesMaskNotTheClips) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.clips.mutableAt(0).colorGraph = VideoColorGraph::startingFromClipCorrection({}, false);
    Uuid node;
    for (const VideoColorNode& n : p.clips[0].colorGraph->nodes)
        if (n.kind == VideoColorNodeKind::correction) node = n.id;
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = p.clips[0].id;
    h.settle();
    // Redirects the mask functions from the clip to this node. The calls below are the same ones
    // used for clip masks, so the clip's own mask list has to stay absent.
    s.editColorNodeMask(node);
    const std::optional<Uuid> added = s.addVideoShapeMask(MaskTool::radial, MaskEffect::adjustments);
    ASSERT_TRUE(added);
    setVideoMaskValue(s, 20, &LayerMask::feather, 100);
    const VideoColorNode* graded = findByID(s.project->clips[0].colorGraph->nodes, node);
    ASSERT_TRUE(graded && graded->mask);
    EXPECT_DOUBLE_EQ(graded->mask->feather, 0.2);
    EXPECT_FALSE(s.project->clips[0].masks);

    deleteVideoMask(s, *added);
    // Looked up again because the deletion changed the project, and the earlier pointer may refer
    // to a node that no longer exists.
    graded = findByID(s.project->clips[0].colorGraph->nodes, node);
    EXPECT_FALSE(graded->mask) << "the node is left without a mask";
    EXPECT_FALSE(*s.selectedMask);
}

TEST(VideoMaskValueEdits, DeletingAMaskSelectsTheFirstRemainingOne) {
    EditStore t;
    StudioStore& s = t.s();
    // The radial mask is selected before the polygon mask is deleted, so the selection has to stay
    // on a mask that has moved from index 1 to index 0.
    s.selectVideoMask(t.radialMask.id, std::nullopt);
    deleteVideoMask(s, t.polygonMask.id);
    ASSERT_EQ(t.masks().size(), 1u);
    EXPECT_EQ(*s.selectedMask, std::optional<Uuid>(t.radialMask.id));
    EXPECT_EQ(*s.selectedMaskComponent, std::optional<Uuid>(t.radialMask.components[0].id));
    deleteVideoMask(s, Uuid::random());
    EXPECT_EQ(t.undoSteps(), 1u) << "an unknown mask changes nothing";
    deleteVideoMask(s, t.radialMask.id);
    EXPECT_TRUE(t.masks().empty());
    EXPECT_FALSE(*s.selectedMask);
    EXPECT_FALSE(*s.selectedMaskComponent);
    // Adding to a list that was emptied must work like adding to a new one, and the number in the
    // name starts at 1 again.
    const std::optional<Uuid> next = s.addVideoShapeMask(MaskTool::radial, MaskEffect::adjustments);
    ASSERT_TRUE(next);
    EXPECT_EQ(t.masks().back().name, "방사형 마스크 1");
}

TEST(VideoMaskShapeKeyframes, AKeyAtThePlayheadHoldsTheShownShapeAndReplacesANearKey) {
    const Points base = MaskComponent::defaultVideoShape(MaskTool::polygon).points;
    EditStore t([&](MaskComponent& c) {
        c.animation = MaskAnimation{{key(0, base), key(2, shifted(base, 0.2))}, {}, std::nullopt};
    });
    StudioStore& s = t.s();
    // The playhead at 1 s lies midway between the keys at 0 and 2 s, whose outlines differ by 0.2
    // in x. The new key stores the shape seen there, base plus 0.1, so adding it does not change
    // the picture.
    addVideoMaskShapeKeyframe(s);
    EXPECT_EQ(t.keyTimes(), (std::vector<double>{0, 1, 2}));
    const Points atOne = t.stored().animation->shapeKeyframes[1].points;
    for (std::size_t i = 0; i < base.size(); ++i) EXPECT_NEAR(atOne[i].x, base[i].x + 0.1, 1e-12) << "interpolated halfway";

    // The playhead is 5e-7 s past the key. The replacement takes the playhead's time instead of
    // keeping 2, which is why the time is compared as well as the number of keys.
    s.playheadTime = 2.0000005;
    addVideoMaskShapeKeyframe(s);
    EXPECT_EQ(t.stored().animation->shapeKeyframes.size(), 3u) << "a key within 1e-6 s is replaced";
    EXPECT_DOUBLE_EQ(t.keyTimes()[2], 2.0000005);

    // Without keys the base shape is keyed and tracking stays.
    EditStore plain([](MaskComponent& c) {
        c.animation = MaskAnimation{{}, {MaskTrackingSample{0, {0.5, 0.5}, 1, 1, 1}}, NormalizedPoint{0.5, 0.5}};
    });
    addVideoMaskShapeKeyframe(plain.s());
    ASSERT_TRUE(plain.stored().animation);
    EXPECT_EQ(plain.stored().animation->shapeKeyframes, (std::vector<MaskShapeKeyframe>{key(1, base)}));
    EXPECT_EQ(plain.stored().animation->tracking.size(), 1u);
    EXPECT_EQ(plain.stored().animation->trackingOrigin, (NormalizedPoint{0.5, 0.5}));
}

TEST(VideoMaskShapeKeyframes, RemovingTakesKeysWithinHalfAFrameAndClearingKeepsTheOtherAnimation) {
    const Points base = MaskComponent::defaultVideoShape(MaskTool::polygon).points;
    const MaskTrackingSample sample{1, {0.5, 0.5}, 1, 1, 0.9};
    EditStore t([&](MaskComponent& c) {
        c.animation = MaskAnimation{{key(0.99, base), key(1.01, base), key(1.02, base)}, {sample}, NormalizedPoint{0.4, 0.4}};
    });
    StudioStore& s = t.s();
    // With the playhead at 1 s, the keys at 0.99 and 1.01 are 0.01 s away and fall within 1/60 s,
    // about 0.0167; the key at 1.02 does not. Both are removed by one call and recorded as one
    // undo entry.
    deleteVideoMaskShapeKeyframe(s);
    EXPECT_EQ(t.keyTimes(), (std::vector<double>{1.02})) << "half a frame at 30 fps is 1/60 s";
    EXPECT_EQ(t.undoSteps(), 1u);

    // The flag chooses what is cleared: true removes the tracking samples together with their
    // origin, false removes the shape keys. Samples and origin belong together, so neither may be
    // left without the other.
    clearVideoMaskAnimation(s, true);
    ASSERT_TRUE(t.stored().animation);
    EXPECT_TRUE(t.stored().animation->tracking.empty());
    EXPECT_FALSE(t.stored().animation->trackingOrigin);
    EXPECT_EQ(t.keyTimes(), (std::vector<double>{1.02})) << "clearing tracking keeps the keys";

    EditStore u([&](MaskComponent& c) {
        c.animation = MaskAnimation{{key(0.5, base)}, {sample}, NormalizedPoint{0.4, 0.4}};
    });
    clearVideoMaskAnimation(u.s(), false);
    ASSERT_TRUE(u.stored().animation) << "the animation record stays, emptied";
    EXPECT_TRUE(u.stored().animation->shapeKeyframes.empty());
    EXPECT_EQ(u.stored().animation->tracking, (std::vector<MaskTrackingSample>{sample}));
    EXPECT_EQ(u.stored().animation->trackingOrigin, (NormalizedPoint{0.4, 0.4}));
}

TEST(VideoMaskPolygonVertices, InsertsMidpointsAndRemovesWithinThreeToSixtyFourPoints) {
    struct Case {
        std::size_t points;
        bool keyed;
        int index;
        bool remove;
        std::size_t expected;
        const char* why;
    };
    const Case cases[] = {
        {4, false, 1, true, 3, "a vertex of a quadrilateral goes"},
        {3, false, 0, true, 3, "a triangle keeps its three vertices"},
        {4, false, 0, false, 5, "a vertex is inserted"},
        {63, false, 0, false, 64, "up to 64 vertices"},
        {64, false, 0, false, 64, "no 65th vertex"},
        {4, true, 0, false, 4, "an outline with shape keys is not edited"},
        {4, true, 0, true, 4, "nor is a vertex removed from it"},
        {4, false, 4, false, 4, "an index past the last vertex"},
        {4, false, -1, true, 4, "a negative index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EditStore t([&](MaskComponent& m) {
            // Spreads the vertices on a circle of radius 0.3 around the centre, one radian apart,
            // so they are all distinct and lie between 0.2 and 0.8 even with 64 of them.
            m.points.clear();
            for (std::size_t i = 0; i < c.points; ++i)
                m.points.push_back({0.5 + 0.3 * std::cos(double(i)), 0.5 + 0.3 * std::sin(double(i))});
            if (c.keyed) m.animation = MaskAnimation{{key(0, m.points)}, {}, std::nullopt};
        });
        editVideoMaskPolygonPoint(t.s(), c.index, c.remove);
        EXPECT_EQ(t.stored().points.size(), c.expected);
        // A refused edit leaves the vertex count as it was and must not record an entry. The
        // expected size therefore also decides the expected number of undo steps.
        EXPECT_EQ(t.undoSteps(), c.expected == c.points ? 0u : 1u);
    }

    EditStore t;
    const Points before = t.stored().points;
    // Inserting at index 3 of a quadrilateral puts the new vertex at index 4. The neighbour index
    // has to wrap round to 0, since there is no vertex 4 to take the midpoint with.
    editVideoMaskPolygonPoint(t.s(), 3, false);
    ASSERT_EQ(t.stored().points.size(), 5u);
    EXPECT_NEAR(t.stored().points[4].x, (before[3].x + before[0].x) / 2, 1e-12) << "after the last vertex, towards the first";
    EXPECT_NEAR(t.stored().points[4].y, (before[3].y + before[0].y) / 2, 1e-12);

    // A radial component has no vertices to edit.
    t.s().selectVideoMask(t.radialMask.id, std::nullopt);
    editVideoMaskPolygonPoint(t.s(), 0, false);
    EXPECT_EQ(t.mask(1), t.radialMask);
}

TEST(VideoMaskShapeKeyframes, FrameEditingAtThePlayheadCreatesAKeyAndMovesLaterShapes) {
    EditStore t;
    StudioStore& s = t.s();
    s.playheadTime = 2;
    s.videoMaskFrameEditing = true;
    // An editing handle works on the shape shown at the playhead, not on the base outline, so the
    // component is evaluated at the mask time before it is changed.
    MaskComponent shown = t.stored().evaluated(videoMaskTime(s));
    shown.points = shifted(shown.points, 0.1);
    updateVideoMaskComponent(s, shown);
    // The mask had no keys, so the edit makes two: the unchanged outline at 0 and the moved one at
    // 2. Without the key at 0 the moved shape would apply to the whole clip, and 1 s would show a
    // shift of 0.1 instead of 0.05.
    EXPECT_EQ(t.keyTimes(), (std::vector<double>{0, 2}));
    EXPECT_EQ(t.stored().points, t.polygon.points) << "the base outline stays";
    const MaskComponent atOne = t.stored().evaluated(1);
    EXPECT_NEAR(atOne.points[0].x, t.polygon.points[0].x + 0.05, 1e-12) << "the shape moves halfway by 1 s";
    EXPECT_EQ(t.undoSteps(), 1u);
}

TEST(VideoMaskShapeKeyframes, TheEditingRangeAndTheKeyJumpsFollowTheStore) {
    EditStore t;
    StudioStore& s = t.s();
    EXPECT_EQ(videoMaskFrameEditingSelection(s), "전체 구간");
    setVideoMaskFrameEditingSelection(s, "현재 프레임");
    EXPECT_TRUE(*s.videoMaskFrameEditing);
    EXPECT_EQ(videoMaskFrameEditingSelection(s), "현재 프레임");
    setVideoMaskFrameEditingSelection(s, "전체 구간");
    EXPECT_FALSE(*s.videoMaskFrameEditing);
    s.videoMaskFrameEditing = true;
    EXPECT_EQ(videoMaskFrameEditingSelection(s), "현재 프레임") << "whoever set the flag";

    const Points base = t.polygon.points;
    EditStore k([&](MaskComponent& c) { c.animation = MaskAnimation{{key(1, base), key(2, base)}, {}, std::nullopt}; });
    // Jumps leave a margin of 1e-5 s around the playhead. Standing 5e-6 s after a key counts as
    // standing on it, so the backward jump finds nothing and the forward one goes on to 2 s.
    k.s().playheadTime = 1.000005;
    EXPECT_FALSE(videoMaskShapeKeyframeJumpTime(k.s(), true)) << "1.0 is not below 0.999995";
    EXPECT_EQ(videoMaskShapeKeyframeJumpTime(k.s(), false), 2.0);
    k.s().playheadTime = 1.5;
    EXPECT_EQ(videoMaskShapeKeyframeJumpTime(k.s(), true), 1.0);
    jumpToVideoMaskShapeKeyframe(k.s(), false);
    EXPECT_DOUBLE_EQ(*k.s().playheadTime, 2);
    EXPECT_GE(k.h.count("pause"), 1);

    // A clip at 10 s with source in 3 and rate 2: mask time 5 lies at 11 s on the timeline.
    EditStore r([&](MaskComponent& c) { c.animation = MaskAnimation{{key(5, base)}, {}, std::nullopt}; });
    StudioProject p = *r.s().project;
    // A reference into the local copy p, so all changes have to be made before p is handed to the
    // store.
    TimelineClip& clip = p.clips.mutableAt(0);
    clip.start = 10;
    clip.sourceIn = 3;
    clip.playbackRate = 2;
    r.s().applyDocumentEdit(p);
    r.s().playheadTime = 10;
    // Key times are stored in mask time and converted for the jump: (5 - 3) / 2 is 1 s after the
    // clip's start, and 10 + 1 gives 11.
    EXPECT_EQ(videoMaskShapeKeyframeJumpTime(r.s(), false), 11.0);
}

TEST(VideoMaskGeometryFields, ReadAndWriteTheShownShapeInPercentForTheirOwnComponent) {
    EditStore t;
    StudioStore& s = t.s();
    const Uuid id = t.polygon.id;
    // The last argument picks the axis, false for x and true for y. The first vertex has x 0.3, so
    // the field shows 30.
    EXPECT_DOUBLE_EQ(videoMaskPointValue(s, id, 0, false), 30);
    EXPECT_EQ(videoMaskPointValue(s, id, 9, false), 0) << "no such vertex";
    EXPECT_EQ(videoMaskPointValue(s, Uuid::random(), 0, false), 0) << "another component";
    setVideoMaskPointValue(s, id, 0, true, 900);
    EXPECT_DOUBLE_EQ(t.stored().points[0].y, 5) << "clamped to 500 %";
    // Neither a value that is not a number nor a foreign component ID may reach the project. The
    // undo count of 1 below comes from the clamped y alone.
    setVideoMaskPointValue(s, id, 0, false, std::nan(""));
    setVideoMaskPointValue(s, Uuid::random(), 0, false, 10);
    EXPECT_DOUBLE_EQ(t.stored().points[0].x, 0.3);
    EXPECT_EQ(t.undoSteps(), 1u);

    setVideoMaskHardnessValue(s, id, 150);
    EXPECT_DOUBLE_EQ(t.stored().hardness, 1);
    setVideoMaskHardnessValue(s, id, 40);
    EXPECT_DOUBLE_EQ(videoMaskHardnessValue(s, id), 40);
    // An unknown component reads as full hardness, 100, whereas an unknown point reads as 0.
    EXPECT_DOUBLE_EQ(videoMaskHardnessValue(s, Uuid::random()), 100);

    // The radial default: centre (0.5, 0.5), corner (0.8, 0.8): 60 % wide.
    const Uuid radial = t.radialMask.components[0].id;
    s.selectVideoMask(t.radialMask.id, radial);
    // Points of a radial shape are its centre and a corner, so the width is twice their distance:
    // 2 * (0.8 - 0.5) = 0.6.
    EXPECT_NEAR(videoMaskSizeValue(s, radial, false), 60, 1e-9);
    // Size changes move the corner and keep the centre. At the 400 % limit the half width is 2, so
    // the corner lands at 0.5 + 2 = 2.5; the zero typed next becomes a half height of 0.00005, so
    // the shape never collapses onto its centre.
    setVideoMaskSizeValue(s, radial, false, 1000);
    EXPECT_NEAR(t.mask(1).components[0].points[1].x, 2.5, 1e-12) << "at most 400 %";
    setVideoMaskSizeValue(s, radial, true, 0);
    EXPECT_NEAR(t.mask(1).components[0].points[1].y, 0.50005, 1e-12) << "the smallest size";

    // With the current frame chosen, a typed coordinate keys the shape at the playhead.
    s.selectVideoMask(t.polygonMask.id, id);
    s.videoMaskFrameEditing = true;
    setVideoMaskPointValue(s, id, 1, false, 75);
    EXPECT_EQ(t.keyTimes(), (std::vector<double>{0, 1}));
    EXPECT_DOUBLE_EQ(t.stored().animation->shapeKeyframes[1].points[1].x, 0.75);
}

TEST(VideoMaskGeometryFields, ATypedCentreMovesARadialOrRectangleShapeWithoutResizingIt) {
    // Centre (0.5, 0.5) with corner (0.7, 0.7); typing 25 for the centre's x.
    struct Case {
        MaskTool tool;
        bool frameEditing;
        std::size_t index;
        NormalizedPoint centre, corner;
        const char* why;
    };
    for (const Case& c : {Case{MaskTool::rectangle, false, 0, {0.25, 0.5}, {0.45, 0.7}, "rectangle, whole range"},
                          Case{MaskTool::radial, false, 0, {0.25, 0.5}, {0.45, 0.7}, "radial, whole range"},
                          Case{MaskTool::rectangle, true, 0, {0.25, 0.5}, {0.45, 0.7}, "rectangle, current frame"},
                          Case{MaskTool::radial, true, 0, {0.25, 0.5}, {0.45, 0.7}, "radial, current frame"},
                          Case{MaskTool::rectangle, false, 1, {0.5, 0.5}, {0.25, 0.7}, "the corner moves alone"}}) {
        SCOPED_TRACE(c.why);
        // Replaces the whole component through the reference, so t.polygon.id below is the ID of
        // the replaced shape and not that of the default polygon.
        EditStore t([&](MaskComponent& m) {
            m = MaskComponent::defaultVideoShape(c.tool);
            m.points = {{0.5, 0.5}, {0.7, 0.7}};
        });
        StudioStore& s = t.s();
        s.videoMaskFrameEditing = c.frameEditing;
        // Typing 25 moves the centre by -0.25 in x. For index 0 the corner must move by the same
        // amount, from 0.7 to 0.45, or the shape would grow; for index 1 the corner itself goes to
        // 0.25 and the centre stays.
        setVideoMaskPointValue(s, t.polygon.id, c.index, false, 25);
        // In the current-frame mode the typed shape is the keyframe at the playhead (mask time 1).
        const Points shown = c.frameEditing ? t.stored().animation->shapeKeyframes.back().points : t.stored().points;
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NEAR(shown[0].x, c.centre.x, 1e-12);
        EXPECT_NEAR(shown[0].y, c.centre.y, 1e-12);
        EXPECT_NEAR(shown[1].x, c.corner.x, 1e-12);
        EXPECT_NEAR(shown[1].y, c.corner.y, 1e-12);
        EXPECT_NEAR(videoMaskPointValue(s, t.polygon.id, 0, false), c.centre.x * 100, 1e-9) << "the field reads what was typed";
        if (c.frameEditing) {
            EXPECT_EQ(t.keyTimes(), (std::vector<double>{0, 1}));
            EXPECT_EQ(t.stored().points, (Points{{0.5, 0.5}, {0.7, 0.7}})) << "the base shape stays";
        }
        EXPECT_EQ(t.undoSteps(), 1u);
    }
}

TEST(VideoMaskCanvasMenu, ARightClickNearAHandleNamesItsMaskElseTheSelectedMask) {
    EditStore t;
    StudioStore& s = t.s();
    const std::optional<VideoMaskGeometry> g = videoMaskGeometry(s, 1920, 1080);
    ASSERT_TRUE(g);
    // The radial mask is selected on purpose, so that an answer naming the polygon can come from
    // the pointer's position and not from the selection.
    s.selectVideoMask(t.radialMask.id, std::nullopt);
    // The polygon's first vertex (0.3, 0.3) lies at (576, 756) in the view, y down.
    const std::optional<VideoMaskMenuSubject> nearVertex = videoMaskCanvasMenuSubject(s, *g, Point{580, 750});
    ASSERT_TRUE(nearVertex);
    EXPECT_EQ(nearVertex->maskID, t.polygonMask.id);
    EXPECT_EQ(nearVertex->componentID, std::optional<Uuid>(t.polygon.id));

    const VideoMaskMenuSubject selected{t.radialMask.id, *s.selectedMaskComponent};
    EXPECT_EQ(videoMaskCanvasMenuSubject(s, *g, Point{5, 5}), selected) << "far from every handle";
    EXPECT_EQ(videoMaskCanvasMenuSubject(s, *g, std::nullopt), selected) << "no pointer over the overlay";
    deleteVideoMask(s, t.polygonMask.id);
    deleteVideoMask(s, t.radialMask.id);
    // With both masks deleted nothing is selected and no pointer is given, so there is no subject
    // for a menu, although the geometry g was taken while the masks still existed.
    EXPECT_FALSE(videoMaskCanvasMenuSubject(s, *g, std::nullopt));
}

}  // namespace
}  // namespace kavri::test
