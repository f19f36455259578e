/*
 * Tests the rules that inspector rows apply before a value reaches the project: clamping, fade
 * limits, track indexes, names, geometry units and mask edits. Small helpers build assets, clips
 * and keyframes, and a clip is tied to its asset by id alone. Editing functions find their target
 * by id, so the tests snapshot the project or clip, call with an id that does not match and
 * require equality. When two items share an id, only the first is changed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "InspectorRows/InspectorEdits.hpp"

namespace kavri {
namespace {

MediaAsset asset(MediaKind kind) {
    MediaAsset a;
    a.kind = kind;
    a.path = Text("/media/a");
    return a;
}

// Only the asset's id is stored. The asset need not be in any project, which lets a test build a
// clip whose asset is missing.
TimelineClip clipOf(const MediaAsset& a, double duration) {
    TimelineClip c;
    c.assetID = a.id;
    c.duration = duration;
    return c;
}

MotionKeyframe key(double time, double scale, double opacity) {
    MotionKeyframe k;
    k.time = time;
    k.scale = scale;
    k.opacity = opacity;
    return k;
}

TEST(InspectorEdits, TypedValuesAreClampedToTheRowRange) {
    struct Case { double value; double lower; double upper; double expected; const char* why; };
    // A value outside the range takes the nearest end: 100000 becomes 86400, and a duration of 0
    // becomes 0.04. A value inside, such as 2 in 0 to 5, is unchanged.
    for (const Case& c : {Case{100000, 0, kClipTimeLimit, 86400, "start above a day"},
                          Case{0, kClipMinimumDuration, kClipTimeLimit, 0.04, "no empty clip"},
                          Case{-3, 0, 5, 0, "below"}, Case{2, 0, 5, 2, "within"},
                          Case{20000, -kClipPositionLimit, kClipPositionLimit, 16384, "x"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(clampToRange(c.value, c.lower, c.upper), c.expected);
    }
}

TEST(InspectorEdits, FadesShareTheClipDuration) {
    TimelineClip c = clipOf(asset(MediaKind::video), 5);
    EXPECT_EQ(fadeInRow(c).upper, 5);
    c.fadeOut = 2;
    EXPECT_EQ(fadeInRow(c).upper, 3) << "fade in may only take what fade out leaves";
    c.fadeIn = 4;
    // Each row looks only at the other fade: 5 - 4 leaves 1, even though the stored fade out is
    // already 2.
    EXPECT_EQ(fadeOutRow(c).upper, 1);
    c.fadeIn = 7;  // a stored value beyond the clip
    // 5 - 7 would be -2. The upper end is held at 0, so the range does not fall below its lower
    // end.
    EXPECT_EQ(fadeOutRow(c).upper, 0);
    EXPECT_EQ(clampToRange(12, fadeInRow(clipOf(asset(MediaKind::video), 5)).lower,
                           fadeInRow(clipOf(asset(MediaKind::video), 5)).upper), 5);
}

TEST(InspectorEdits, OnlyMovieAndSoundClipsShowTheSourceInRow) {
    StudioProject p;
    struct Case { std::optional<MediaKind> kind; bool shows; };
    for (const Case& c : {Case{MediaKind::video, true}, Case{MediaKind::audio, true}, Case{MediaKind::image, false},
                          Case{MediaKind::raw, false}, Case{std::nullopt, false}}) {
        // For the missing case the kind is video, which would show the row if the asset were in
        // the project. Its absence is thus the only possible reason for false.
        MediaAsset a = asset(c.kind.value_or(MediaKind::video));
        StudioProject project;
        if (c.kind) project.assets = {a};
        SCOPED_TRACE(c.kind ? std::string(toString(*c.kind)) : "missing");
        EXPECT_EQ(showsSourceInRow(project, clipOf(a, 1)), c.shows);
    }
}

TEST(InspectorEdits, TrackTitlesAndIndexesStayWithinSixteenTracks) {
    EXPECT_EQ(trackOptionTitle(TimelineMediaRole::video, 0), "V1");
    EXPECT_EQ(trackOptionTitle(TimelineMediaRole::audio, 15), "A16");
    struct Case { double value; std::optional<int> expected; };
    // Indexes count from 0, so 15 is the last track and 16 is refused. A fraction is refused too,
    // not rounded. NaN and 1e300 must be caught while still doubles, because converting a value
    // that does not fit an int is undefined.
    for (const Case& c : {Case{0, 0}, Case{15, 15}, Case{16, std::nullopt}, Case{-1, std::nullopt},
                          Case{2.5, std::nullopt}, Case{NAN, std::nullopt}, Case{1e300, std::nullopt}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(checkedTrackIndex(c.value), c.expected);
    }
}

TEST(InspectorEdits, KeyframeRowsAndRemovalOfTheLastKeyframe) {
    // Opacity is stored as a fraction and shown as a percentage: 0.5 becomes 50%.
    EXPECT_EQ(keyframeRowText(key(1.5, 1, 0.5)), "1.50s  ·  1.00×  ·  50%");
    StudioProject p;
    TimelineClip c = clipOf(asset(MediaKind::video), 5);
    MotionKeyframe only = key(1, 1, 1);
    c.keyframes = {only};
    p.clips = {c};
    StudioProject unchanged = p;
    // Removal needs both ids to match. The first call has a real keyframe under an unknown clip,
    // the second an unknown keyframe under the real clip.
    removeKeyframe(p, Uuid::random(), only.id);
    removeKeyframe(p, c.id, Uuid::random());
    EXPECT_EQ(p, unchanged) << "unknown ids change nothing";
    removeKeyframe(p, c.id, only.id);
    EXPECT_TRUE(p.clips[0].keyframes.empty());
}

TEST(InspectorEdits, LayerEditsChangeTheFirstLayerWithTheId) {
    ImageLayer a, b;
    b.id = a.id;  // two layers sharing an id: only the first changes
    StudioProject p;
    p.layers = {a, b};
    setLayerBlendMode(p, a.id, BlendMode::screen);
    setLayerOpacity(p, a.id, 0.25);
    EXPECT_EQ(p.layers[0].blendMode, BlendMode::screen);
    EXPECT_EQ(p.layers[0].opacity, 0.25);
    EXPECT_EQ(p.layers[1].blendMode, BlendMode::normal);
    StudioProject before = p;
    setLayerBlendMode(p, Uuid::random(), BlendMode::overlay);
    // An unknown id leaves the project as it was, with no fallback to the first layer.
    EXPECT_EQ(p, before);
    ASSERT_EQ(blendModeOptions().size(), 5u);
    EXPECT_EQ(blendModeOptions().front().title, "표준");
    EXPECT_EQ(blendModeOptions().back().title, "소프트 라이트");
}

TEST(InspectorEdits, NamesAreTrimmedAndLimitedByUserPerceivedCharacters) {
    // Each syllable takes three bytes in UTF-8, so 240 of them are 720 bytes. A limit counted in
    // bytes would refuse this name, while one counted in characters accepts it.
    std::string korean240;
    for (int i = 0; i < 240; ++i) korean240 += "가";
    struct Case { std::string name; std::optional<std::string> expected; const char* why; };
    // White space at both ends is removed, including tabs and newlines, and a name with nothing
    // left gives nullopt. A name that is too long is refused as a whole, not cut to 240.
    for (const Case& c : {Case{"  새 이름\n", "새 이름", "trimmed"}, Case{" \n\t ", std::nullopt, "blank"},
                          Case{std::string(240, 'a'), std::string(240, 'a'), "240 accepted"},
                          Case{std::string(241, 'a'), std::nullopt, "241 refused"},
                          Case{korean240, korean240, "240 Korean syllables"},
                          Case{korean240 + "가", std::nullopt, "241 Korean syllables"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(acceptedItemName(c.name), c.expected);
    }
    StudioProject p;
    TimelineClip first, second;
    second.id = first.id;
    p.clips = {first, second};
    // The last argument picks the list to search, true for clips and false for layers. An id that
    // is found only in the other list changes nothing.
    renameItem(p, first.id, "A", true);
    EXPECT_EQ(p.clips[0].name, "A");
    EXPECT_EQ(p.clips[1].name, "");
    StudioProject before = p;
    renameItem(p, first.id, "B", false);
    EXPECT_EQ(p, before) << "the id names a clip, not a layer";
}

TEST(InspectorEdits, GeometryValuesAreStoredWithinTheModelRange) {
    const auto& rows = clipGeometryRows();
    ASSERT_EQ(rows.size(), 4u);
    struct Case { std::size_t row; double shown; double stored; };
    // Scale and opacity are typed as percentages and stored as fractions, then limited: scale 1000
    // is 10.0 and becomes 5.0, scale 2 is 0.02 and becomes 0.05, opacity 150 is 1.5 and becomes 1.
    // Positions are stored in the unit shown, so 20000 is only clamped to 16384.
    for (const Case& c : {Case{2, 1000, 5.0}, Case{2, 2, 0.05}, Case{2, 150, 1.5}, Case{3, -50, 0}, Case{3, 150, 1},
                          Case{0, 20000, 16384}, Case{1, -20000, -16384}}) {
        SCOPED_TRACE(std::string(rows[c.row].title) + " " + std::to_string(c.shown));
        EXPECT_DOUBLE_EQ(geometryModelValue(rows[c.row], c.shown), c.stored);
    }
}

TEST(InspectorEdits, GeometryResetKeepsEverythingButPositionScaleOpacityAndKeyframes) {
    TimelineClip c;
    c.x = 4;
    c.scale = 2;
    c.opacity = 0.5;
    c.fadeIn = 1;
    c.keyframes = {key(0, 1, 1)};
    // Tracking and fades are set so that the reset has something to spare: both must survive,
    // while the keyframes go.
    c.layerTracking = LayerTracking{};
    resetClipGeometry(c);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.scale, 1);
    EXPECT_EQ(c.opacity, 1);
    EXPECT_TRUE(c.keyframes.empty());
    EXPECT_EQ(c.fadeIn, 1);
    EXPECT_TRUE(c.layerTracking.has_value());
}

TEST(InspectorEdits, GeometryIsAvailableForVideoClipsInVideoWorkspaces) {
    StudioProject p;
    MediaAsset v = asset(MediaKind::video), s = asset(MediaKind::audio);
    p.assets = {v, s};
    TimelineClip video = clipOf(v, 1), sound = clipOf(s, 1);
    p.workspace = Workspace::video;
    EXPECT_TRUE(isClipGeometryAvailable(p, &video));
    EXPECT_FALSE(isClipGeometryAvailable(p, &sound));
    // A null clip is allowed and means that geometry is unavailable.
    EXPECT_FALSE(isClipGeometryAvailable(p, nullptr));
    p.workspace = Workspace::image;
    EXPECT_FALSE(isClipGeometryAvailable(p, &video));
}

TEST(InspectorEdits, MaskRowsListClipMasksThenColourNodeMasks) {
    TimelineClip c;
    LayerMask cut, tone, nodeMask;
    cut.name = Text("원");
    // The effect decides the title prefix. The tone mask keeps the default effect and is listed as
    // a partial correction.
    cut.effect = MaskEffect::visibility;
    tone.name = Text("하늘");
    nodeMask.name = Text("얼굴");
    c.masks = CowList<LayerMask>{cut, tone};
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(Adjustments{}, false);
    // The starting graph must have a second node for this to be valid. The mask belongs to that
    // node and not to the clip, so its row comes last, begins with the node's name and carries the
    // node's id.
    graph.nodes[1].mask = nodeMask;
    c.colorGraph = graph;
    auto rows = clipMaskRows(c);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].title, "영상 자르기 · 원");
    EXPECT_EQ(rows[1].title, "부분 보정 · 하늘");
    EXPECT_EQ(rows[1].help, "마스크 안의 색상과 밝기를 보정합니다.");
    EXPECT_EQ(rows[2].title, graph.nodes[1].name + " · 얼굴");
    EXPECT_EQ(rows[2].nodeID, graph.nodes[1].id);
    EXPECT_EQ(trackingTitle(LayerTrackingMode::screen), "화면 추적");
    EXPECT_EQ(trackingTitle(LayerTrackingMode::position), "위치 추적");
}

TEST(InspectorEdits, MaskUpdatesActOnlyOnTheMaskTheRowWasBuiltFor) {
    TimelineClip c;
    LayerMask a, b, nodeMask;
    c.masks = CowList<LayerMask>{a, b};
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(Adjustments{}, false);
    graph.nodes[1].mask = nodeMask;
    c.colorGraph = graph;
    const Uuid node = graph.nodes[1].id;

    TimelineClip off = c;
    // The arguments after the clip are the mask id, the id of the colour node holding it (nullopt
    // for the clip's own masks), whether to remove it, and the new enabled state. Removals pass
    // nullopt for the state.
    updateClipMask(off, a.id, std::nullopt, false, false);
    EXPECT_FALSE((*off.masks)[0].isEnabled);
    EXPECT_TRUE((*off.masks)[1].isEnabled);

    TimelineClip same = c;
    updateClipMask(same, a.id, std::nullopt, false, true);
    EXPECT_EQ(same, c) << "the value it already has";

    TimelineClip removed = c;
    updateClipMask(removed, b.id, std::nullopt, true, std::nullopt);
    ASSERT_EQ(removed.masks->size(), 1u);
    EXPECT_EQ((*removed.masks)[0].id, a.id);

    TimelineClip nodeRemoved = c;
    // With a node id the mask is looked up in the graph. Only the node's mask is cleared.
    updateClipMask(nodeRemoved, nodeMask.id, node, true, std::nullopt);
    EXPECT_FALSE(nodeRemoved.colorGraph->nodes[1].mask.has_value());
    EXPECT_EQ(nodeRemoved.colorGraph->nodes.size(), c.colorGraph->nodes.size()) << "the node stays";

    TimelineClip replaced = c;
    // Here the node is right but the mask id is not, as when the node's mask was replaced after
    // the row was built. Matching the node alone would delete the new mask.
    updateClipMask(replaced, Uuid::random(), node, true, std::nullopt);
    updateClipMask(replaced, nodeMask.id, Uuid::random(), false, false);
    EXPECT_EQ(replaced, c) << "another mask id or another node changes nothing";
}

}  // namespace
}  // namespace kavri
