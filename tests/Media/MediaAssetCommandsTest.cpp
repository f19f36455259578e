/*
 * Checks two questions about a project's assets: the order they take when one is moved among the
 * visible ones, and whether anything in the project still uses a given asset. The assets are made
 * in memory with invented paths, so no media file is needed. Both commands are asked by id, while
 * the names serve to make the results readable.
 */
#include <gtest/gtest.h>

#include "Media/MediaAssetCommands.hpp"

namespace kavri {
namespace {

// The id is left as MediaAsset sets it. The tests rely on it being different for each asset,
// because ids are what they look up and move.
MediaAsset assetNamed(const char* name, MediaKind kind = MediaKind::image) {
    MediaAsset asset;
    asset.name = name;
    asset.path = std::string("/media/") + name;
    asset.kind = kind;
    return asset;
}

// Joins the names without a separator, so one-letter names spell the stored order, as in AxByC.
std::string namesOf(const CowList<MediaAsset>& assets) {
    std::string names;
    for (const MediaAsset& a : assets) names += a.name;
    return names;
}

TEST(ReorderedAssets, MovesAmongTheVisibleAssetsAndKeepsTheHiddenOnesInTheirSlots) {
    // Stored A x B y C; the user sees A, B, C (x and y are in another folder).
    const CowList<MediaAsset> assets{assetNamed("A"), assetNamed("x"), assetNamed("B"), assetNamed("y"), assetNamed("C")};
    const Uuid a = assets[0].id, x = assets[1].id, b = assets[2].id, c = assets[4].id;
    const std::vector<Uuid> visible{a, b, c};
    struct Case { Uuid moving; Uuid target; bool after; std::vector<Uuid> order; const char* expected; const char* why; };
    // Only the visible slots 0, 2 and 4 are refilled. Moving C before A turns A, B, C into C, A,
    // B, and with x and y still in slots 1 and 3 the result is CxAyB.
    for (const Case& cs : {
             Case{c, a, false, visible, "CxAyB", "last before first"},
             Case{a, c, true, visible, "BxCyA", "first after last"},
             Case{b, a, false, visible, "BxAyC", "second up swaps the two"},
             Case{a, b, true, {a, a, Uuid::random(), b, c, b}, "BxAyC", "repeated and unknown ids are ignored"},
             Case{a, a, true, visible, "AxByC", "onto itself"},
             Case{x, a, false, visible, "AxByC", "a hidden asset does not move"},
             Case{a, x, false, visible, "AxByC", "nor is it a target"},
             Case{b, a, true, visible, "AxByC", "already there"},
         }) {
        SCOPED_TRACE(cs.why);
        // In the case with repeats, the first occurrence counts: a, a, unknown, b, c, b reduces to
        // a, b, c, and moving a after b gives B, A, C.
        EXPECT_EQ(namesOf(reorderedAssets(assets, cs.moving, cs.target, cs.after, cs.order)), cs.expected);
    }
}

TEST(MediaAssetInUse, CountsLayersClipsMulticamAnglesAndCarouselPages) {
    StudioProject project;
    const MediaAsset free = assetNamed("free"), layered = assetNamed("layer"), clipped = assetNamed("clip", MediaKind::video),
                     angle = assetNamed("angle", MediaKind::video), page = assetNamed("page");
    project.assets = CowList<MediaAsset>{free, layered, clipped, angle, page};
    ImageLayer layer;
    layer.assetID = layered.id;
    project.layers.push_back(layer);
    TimelineClip clip;
    clip.assetID = clipped.id;
    clip.multicam = MulticamClipReference{};
    // This angle repeats the clip's own asset and the next one names another, so the second is
    // found only if the angles themselves are searched.
    clip.multicam->angles.push_back(MulticamReferenceAngle{.assetID = clipped.id});
    clip.multicam->angles.push_back(MulticamReferenceAngle{.assetID = angle.id});
    project.clips.push_back(clip);
    // No page is added before pages[0] is written, so a new CarouselDocument has to start with at
    // least one page.
    project.carousel = CarouselDocument{};
    project.carousel->pages[0].photoAssetIDs = {page.id};

    struct Case { Uuid id; bool inUse; const char* why; };
    for (const Case& c : {Case{free.id, false, "nothing uses it"}, Case{layered.id, true, "a layer"},
                          Case{clipped.id, true, "a clip"}, Case{angle.id, true, "an angle of a multicam clip"},
                          Case{page.id, true, "a carousel page"}, Case{Uuid::random(), false, "no such asset"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(isMediaAssetInUse(project, c.id), c.inUse);
    }
}

}  // namespace
}  // namespace kavri
