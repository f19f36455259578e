/*
 * Builds small folder trees in memory and checks two operations on them: mediaBinPath, which turns
 * a folder id into readable text, and removeMediaBin, which takes one folder out of a project and
 * re-homes what it held. Folders know only their parent, through parentID, so a path is found by
 * walking upward and then reads top down. The first two removals run on copies of one project, so
 * the first cannot disturb the second.
 */
#include <gtest/gtest.h>

#include "Media/MediaBinTree.hpp"

namespace kavri {
namespace {

MediaBin binOf(const char* name, std::optional<Uuid> parent = std::nullopt) {
    MediaBin bin;
    bin.name = name;
    bin.parentID = parent;
    return bin;
}

MediaAsset assetIn(std::optional<Uuid> bin) {
    MediaAsset asset;
    asset.name = "a.mov";
    asset.path = "/media/a.mov";
    asset.binID = bin;
    return asset;
}

TEST(MediaBinTree, PathsReadFromTheTopDownAndStopAtMissingOrRepeatedFolders) {
    StudioProject project;
    const MediaBin a = binOf("A");
    const MediaBin b = binOf("B", a.id);
    // The random parent id belongs to no folder in the list, so the walk upward has to end at
    // Orphan itself.
    const MediaBin orphan = binOf("Orphan", Uuid::random());
    MediaBin loopX = binOf("X");
    const MediaBin loopY = binOf("Y", loopX.id);
    // The loop can only be closed once loopY exists, since loopY needs loopX's id first. From X
    // the walk goes X, Y, X; the second X ends it and leaves "Y / X".
    loopX.parentID = loopY.id;
    MediaBin duplicate = binOf("Later");
    // Two folders now share an id, which makes the lookup order visible: a.id has to give "A" and
    // not "Later".
    duplicate.id = a.id;
    project.mediaBins = CowList<MediaBin>{a, b, orphan, loopX, loopY, duplicate};

    struct Case { std::optional<Uuid> id; std::string expected; const char* why; };
    for (const Case& c : {
             Case{b.id, "A / B", "nested folder"},
             Case{a.id, "A", "top-level folder; the first folder with an id wins"},
             Case{std::nullopt, "미디어", "no folder"},
             Case{Uuid::random(), "미디어", "a folder that does not exist"},
             Case{orphan.id, "Orphan", "a missing parent ends the path"},
             Case{loopX.id, "Y / X", "a loop stops at the repeated folder"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(mediaBinPath(project, c.id), c.expected);
    }
    EXPECT_EQ(mediaBinPath(StudioProject{}, a.id), "미디어") << "no folder list";
}

TEST(MediaBinTree, ReleasingAFolderMovesItsContentUpOneLevel) {
    const MediaBin a = binOf("A");
    const MediaBin b = binOf("B", a.id);
    const MediaBin c = binOf("C", b.id);
    StudioProject project;
    project.mediaBins = CowList<MediaBin>{a, b, c};
    project.assets = CowList<MediaAsset>{assetIn(a.id), assetIn(b.id), assetIn(std::nullopt)};

    StudioProject releasedB = project;
    removeMediaBin(releasedB, b.id);
    ASSERT_TRUE(releasedB.mediaBins);
    ASSERT_EQ(releasedB.mediaBins->size(), 2u);
    EXPECT_EQ((*releasedB.mediaBins)[0], a);
    // C sat in B and B sat in A, so removing B hands C, and B's asset, the id of A.
    EXPECT_EQ((*releasedB.mediaBins)[1].parentID, a.id) << "the subfolder moves into the parent";
    EXPECT_EQ(releasedB.assets[1].binID, a.id);
    EXPECT_EQ(releasedB.assets[0].binID, a.id) << "other assets stay";
    EXPECT_EQ(releasedB.assets[2].binID, std::nullopt);

    StudioProject releasedA = project;
    removeMediaBin(releasedA, a.id);
    EXPECT_EQ(releasedA.assets[0].binID, std::nullopt) << "to the top level";
    // Index 0 is B here, because A has left the list. A had no parent, so B becomes a top-level
    // folder.
    EXPECT_EQ((*releasedA.mediaBins)[0].parentID, std::nullopt);
    EXPECT_EQ(releasedA.mediaBins->size(), 2u);

    StudioProject last;
    last.mediaBins = CowList<MediaBin>{a};
    removeMediaBin(last, a.id);
    ASSERT_TRUE(last.mediaBins) << "the list stays present when it empties";
    EXPECT_TRUE(last.mediaBins->empty());
}

TEST(MediaBinTree, ReleasingWithoutAFolderListStillClearsTheAssetsAndAddsNoList) {
    const Uuid gone = Uuid::random();
    StudioProject project;
    project.assets = CowList<MediaAsset>{assetIn(gone)};
    removeMediaBin(project, gone);
    EXPECT_EQ(project.assets[0].binID, std::nullopt);
    EXPECT_FALSE(project.mediaBins);
}

}  // namespace
}  // namespace kavri
