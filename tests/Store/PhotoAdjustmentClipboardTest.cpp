/*
 * Checks how adjustments copied from one photo layer are pasted onto others. A clipboard is built
 * from a source name and an Adjustments record; merged() lays the chosen groups' fields over a
 * target record, while applied() does this for chosen layers of a project or throws
 * UserFacingError. The merge tests mostly compare whole records, so a field that gets lost and a
 * field that leaks in from another group both fail. The last test follows the choice of groups and
 * layers that a paste request starts with.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "Platform/Foundation/Errors.hpp"
#include "Store/PhotoAdjustmentClipboard.hpp"
#include "Store/StoreHarness.hpp"

namespace kavri::test {
namespace {

// Every field away from its neutral value, and every value one a correction node may carry.
Adjustments distinctAdjustments() {
    Adjustments a;
    a.exposure = 1.5;
    a.contrast = 1.3;
    a.saturation = 1.2;
    a.temperature = 5200;
    a.tint = 10;
    a.highlights = 0.8;
    a.shadows = 0.2;
    a.sharpness = 0.5;
    a.noiseReduction = 0.3;
    a.noiseReductionSettings = NoiseReductionSettings{true, 0.5, 0.4, 0.6};
    a.skinSmoothing = 0.4;
    PhotoFaceAdjustmentValues face;
    face.smoothing = 0.3;
    a.portraitSettings = face;
    a.eyeEnhancement = 0.2;
    a.jawSlimming = 0.1;
    a.bloom = 0.3;
    a.vignette = 0.5;
    a.look = "warm";
    a.lutPath = "/luts/look.cube";
    AdvancedColorSettings advanced;
    advanced.curvesEnabled = false;
    a.advancedColor = advanced;
    // The three components differ because two groups share this record: detail takes the first two
    // and color the third. Equal numbers would hide a swap between them.
    a.localDetail = LocalDetailSettings{0.1, 0.2, 0.3};
    return a;
}

TEST(PhotoAdjustmentGroup, NamesItsSixGroupsInOrderWithTheirLabels) {
    std::vector<std::pair<std::string, std::string>> shown;
    // Pairs are collected in the order the function returns them, so the one comparison below
    // fixes the order as well as the keys and labels.
    for (PhotoAdjustmentGroup g : allPhotoAdjustmentGroups())
        shown.emplace_back(std::string(toString(g)), std::string(label(g)));
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{{"tone", "노출 · 톤"},
                                                                        {"whiteBalance", "화이트밸런스"},
                                                                        {"color", "색상 · 곡선"},
                                                                        {"detail", "선명도 · 노이즈"},
                                                                        {"portrait", "인물"},
                                                                        {"look", "필름 · LUT · 비네트"}}));
    // A key outside the six gives nullopt instead of falling back to some group.
    EXPECT_EQ(fromString<PhotoAdjustmentGroup>("curves"), std::nullopt);
}

TEST(PhotoAdjustmentClipboard, EachGroupCarriesExactlyItsFields) {
    const Adjustments from = distinctAdjustments();
    const PhotoAdjustmentClipboard clipboard{"A", from};
    // A group and the fields it must carry. The function copies just those fields into a default
    // record, so a field it does not mention must still be at its default after the merge.
    struct Case {
        PhotoAdjustmentGroup group;
        std::function<void(Adjustments&)> expect;
    };
    const Case cases[] = {
        {PhotoAdjustmentGroup::tone,
         [&](Adjustments& e) {
             e.exposure = from.exposure;
             e.contrast = from.contrast;
             e.highlights = from.highlights;
             e.shadows = from.shadows;
         }},
        {PhotoAdjustmentGroup::whiteBalance,
         [&](Adjustments& e) {
             e.temperature = from.temperature;
             e.tint = from.tint;
         }},
        {PhotoAdjustmentGroup::color,
         [&](Adjustments& e) {
             e.saturation = from.saturation;
             e.advancedColor = from.advancedColor;
             e.ownColor = from.ownColor;
             // Color owns only the third component. The first two come from the target, which has
             // no localDetail here, so they read as 0.
             e.localDetail = LocalDetailSettings{0, 0, 0.3};
         }},
        {PhotoAdjustmentGroup::detail,
         [&](Adjustments& e) {
             e.sharpness = from.sharpness;
             e.noiseReduction = from.noiseReduction;
             e.noiseReductionSettings = from.noiseReductionSettings;
             // The mirror case: detail brings 0.1 and 0.2, and the third component stays at the
             // target's 0.
             e.localDetail = LocalDetailSettings{0.1, 0.2, 0};
         }},
        {PhotoAdjustmentGroup::portrait,
         [&](Adjustments& e) {
             e.skinSmoothing = from.skinSmoothing;
             e.portraitSettings = from.portraitSettings;
             e.eyeEnhancement = from.eyeEnhancement;
             e.jawSlimming = from.jawSlimming;
         }},
        {PhotoAdjustmentGroup::look,
         [&](Adjustments& e) {
             e.look = from.look;
             e.lutPath = from.lutPath;
             e.bloom = from.bloom;
             e.vignette = from.vignette;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.group)));
        Adjustments expected;
        c.expect(expected);
        // Merging into a default record leaves the group's own fields as the only possible
        // difference. A new adjustment field has to be added to the group's case above, or this
        // comparison fails.
        EXPECT_EQ(clipboard.merged(Adjustments{}, {c.group}), expected);
    }
}

TEST(PhotoAdjustmentClipboard, LocalDetailIsSharedBetweenColourAndDetail) {
    Adjustments target;
    target.localDetail = LocalDetailSettings{0.7, 0.8, 0.4};
    Adjustments source;  // no localDetail: its components read as 0
    const PhotoAdjustmentClipboard bare{"A", source};
    // Neither side has a localDetail, yet the result is a present record of zeros, not an absent
    // one. Pasting a single sharing group always has to build the record from two halves.
    EXPECT_EQ(bare.merged(Adjustments{}, {PhotoAdjustmentGroup::color}).localDetail, (LocalDetailSettings{0, 0, 0}));
    // Zeros read from an absent source still overwrite: 0.7 and 0.8 become 0 and 0, while 0.4
    // belongs to color, which was not chosen.
    EXPECT_EQ(bare.merged(target, {PhotoAdjustmentGroup::detail}).localDetail, (LocalDetailSettings{0, 0, 0.4}))
        << "vibrance stays the target's";
    source.localDetail = LocalDetailSettings{0.1, 0.2, 0.3};
    const PhotoAdjustmentClipboard full{"A", source};
    EXPECT_EQ(full.merged(target, {PhotoAdjustmentGroup::detail}).localDetail, (LocalDetailSettings{0.1, 0.2, 0.4}));
    // With both sharing groups chosen, no component is left to the target, so its 0.4 gives way to
    // 0.3.
    EXPECT_EQ(full.merged(target, {PhotoAdjustmentGroup::color, PhotoAdjustmentGroup::detail}).localDetail,
              (LocalDetailSettings{0.1, 0.2, 0.3}));
    // A group that has no part in localDetail must leave the target's record as it was.
    EXPECT_EQ(bare.merged(target, {PhotoAdjustmentGroup::tone}).localDetail, target.localDetail);
    EXPECT_EQ(bare.merged(target, allPhotoAdjustmentGroups()), Adjustments{}) << "all six reproduce an absent localDetail";
}

TEST(PhotoAdjustmentClipboard, AllSixGroupsGiveTheClipboardsValuesExactly) {
    // The target starts with values far from the defaults while the source sets only exposure. The
    // paste must therefore also carry defaults across: exposure goes from 1.5 to -1, and contrast
    // 1.3 falls back to its default.
    Adjustments target = distinctAdjustments();
    Adjustments source;
    source.exposure = -1;
    const PhotoAdjustmentClipboard clipboard{"A", source};
    EXPECT_EQ(clipboard.merged(target, allPhotoAdjustmentGroups()), source);
}

TEST(PhotoAdjustmentClipboard, AppliedRefusesWhatIsNotAPhotoAndWhatTheRendererWouldRefuse) {
    testing::TemporaryFolder folder;
    StudioProject p = makePhotoProject();
    // A third layer whose asset is a video gives an id that exists in the project but is not a
    // photo.
    MediaAsset movie = makeAsset(MediaKind::video, 640, 360, "m.mov");
    p.assets.push_back(movie);
    p.layers.push_back(makeLayer(movie, "영상 레이어"));
    const Uuid a = p.layers[0].id, b = p.layers[1].id, onVideo = p.layers[2].id;

    Adjustments tooBright;
    tooBright.exposure = 20;
    Adjustments missingLUT;
    // The folder is fresh and nothing is written into it, so this path names no file.
    missingLUT.lutPath = (folder / "gone.cube").string();
    Adjustments badRecipe;
    badRecipe.ownColor = OwnColorRecipe{};
    struct Case {
        const char* why;
        Workspace workspace;
        Adjustments values;
        std::set<Uuid> ids;
        PhotoAdjustmentGroups groups;
        std::string message;
    };
    // The first three cases lack a workspace, group or layer to act on and share one message. The
    // next two mix a good id with a bad one: a single bad target refuses the whole paste. The last
    // three have valid targets but unusable values, each pasted with the group that carries the
    // value. The missing LUT case runs in the raw workspace and reaches the LUT check, so raw
    // counts as a photo workspace.
    const Case cases[] = {
        {"timeline workspace", Workspace::video, {}, {a}, {PhotoAdjustmentGroup::tone}, kPhotoAdjustmentNothingChosenMessage},
        {"no group", Workspace::image, {}, {a}, {}, kPhotoAdjustmentNothingChosenMessage},
        {"no photo", Workspace::image, {}, {}, {PhotoAdjustmentGroup::tone}, kPhotoAdjustmentNothingChosenMessage},
        {"unknown id", Workspace::image, {}, {a, Uuid::random()}, {PhotoAdjustmentGroup::tone}, kPhotoAdjustmentTargetsMessage},
        {"layer on video", Workspace::image, {}, {a, onVideo}, {PhotoAdjustmentGroup::tone}, kPhotoAdjustmentTargetsMessage},
        {"node limits", Workspace::image, tooBright, {a}, {PhotoAdjustmentGroup::tone}, "색보정 노드: 이름, 위치 또는 보정값이 올바르지 않습니다."},
        {"missing LUT", Workspace::raw, missingLUT, {a, b}, {PhotoAdjustmentGroup::look}, "LUT 파일을 읽을 수 없습니다."},
        {"invalid recipe", Workspace::image, badRecipe, {b}, {PhotoAdjustmentGroup::color}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case works on its own copy, so the workspace set for one does not carry over to the
        // next.
        StudioProject project = p;
        project.workspace = c.workspace;
        const PhotoAdjustmentClipboard clipboard{"A", c.values};
        try {
            clipboard.applied(project, c.ids, c.groups);
            ADD_FAILURE() << "applied";
        } catch (const UserFacingError& e) {
            // An empty message means that only the refusal counts, not its wording.
            if (!c.message.empty()) { EXPECT_EQ(std::string(e.what()), c.message); }
        }
    }
}

TEST(PhotoAdjustmentClipboard, AppliedChangesOnlyTheChosenLayersAdjustments) {
    StudioProject p = makePhotoProject();
    // Opacity on the layer that is not chosen must come through the paste unchanged.
    p.layers.mutableAt(0).opacity = 0.5;
    const PhotoAdjustmentClipboard clipboard{"A", distinctAdjustments()};
    StudioProject expected = p;
    // The clipboard holds values for all groups, but only the four tone fields may reach the
    // second layer. Comparing whole projects also covers the other layer and everything outside
    // the adjustments.
    expected.layers.mutableAt(1).adjustments.exposure = 1.5;
    Adjustments& e = expected.layers.mutableAt(1).adjustments;
    e.contrast = 1.3;
    e.highlights = 0.8;
    e.shadows = 0.2;
    EXPECT_EQ(clipboard.applied(p, {p.layers[1].id}, {PhotoAdjustmentGroup::tone}), expected);
}

TEST(PhotoAdjustmentPasteSelection, StartsWithEveryGroupAndTheOneLayerAndTogglesAllPhotos) {
    PhotoAdjustmentPasteRequest request;
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    request.targets = {{a, "A"}, {b, "B"}, {c, "C"}};
    request.initialTargetIDs = {b};
    PhotoAdjustmentPasteSelection selection(request);
    EXPECT_EQ(*selection.groups, allPhotoAdjustmentGroups());
    EXPECT_EQ(*selection.layerIDs, std::set<Uuid>{b});
    // One of three layers is chosen, so the toggle selects all; called again with all three
    // chosen, it clears the set.
    selection.toggleAllPhotos();
    EXPECT_EQ(*selection.layerIDs, (std::set<Uuid>{a, b, c}));
    selection.toggleAllPhotos();
    EXPECT_TRUE(selection.layerIDs->empty());
    // Layers and groups are switched one at a time: c joins the emptied set, and dropping look
    // leaves five of the six groups.
    selection.setLayer(c, true);
    selection.setGroup(PhotoAdjustmentGroup::look, false);
    EXPECT_EQ(*selection.layerIDs, std::set<Uuid>{c});
    EXPECT_EQ(selection.groups->size(), 5u);
}

}  // namespace
}  // namespace kavri::test
