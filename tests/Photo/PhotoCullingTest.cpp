/*
 * Runs the culling operations over small in-memory asset lists. Queries leave the list alone:
 * filtering returns the matching assets in stored order, and pair grouping returns ids. Changes go
 * through one call that finds the photo, optionally adds its pair, checks the targets and then
 * writes through a callback. It reports whether anything changed and throws a StudioError when it
 * refuses.
 */
#include <gtest/gtest.h>

#include "Photo/PhotoCulling.hpp"
#include "Platform/Foundation/Text.hpp"

namespace kavri {
namespace {

using Rating = PhotoCullingKeyCommand::Rating;

// The fields of a media asset that culling reads.
struct Asset {
    // A newly built asset gets its own random id; equality includes it, so comparing whole lists
    // also notices a replaced asset.
    Uuid id = Uuid::random();
    Text name;
    Text path;
    std::optional<Text> originalPath;
    MediaKind kind = MediaKind::image;
    std::optional<MediaAssetPurpose> purpose;
    std::optional<PhotoCullingMetadata> culling;
    friend bool operator==(const Asset&, const Asset&) = default;
};

Asset asset(const char* name, const char* path, MediaKind kind, std::optional<PhotoCullingMetadata> culling = {}) {
    Asset a;
    a.name = Text(name);
    a.path = Text(path);
    a.kind = kind;
    a.culling = culling;
    return a;
}

std::vector<Text> names(const std::vector<Asset>& assets) {
    std::vector<Text> out;
    for (const auto& a : assets) out.push_back(a.name);
    return out;
}

// The list is read directly, and the callback gives the asset at an index as the place to write,
// so the caller keeps ownership of its storage.
bool apply(std::vector<Asset>& assets, PhotoCullingChange change, const Uuid& id, bool synchronise) {
    return applyCulling(assets, change, id, synchronise, [&](std::size_t i) -> Asset& { return assets[i]; });
}

TEST(PhotoCulling, PhotosKeepStoredOrderAndOnlyCullablePhotos) {
    std::vector<Asset> assets = {
        asset("clip", "/m/clip.mov", MediaKind::video),
        asset("b.png", "/m/b.png", MediaKind::image, PhotoCullingMetadata{5, PhotoCullingFlag::pick}),
        asset("song", "/m/song.wav", MediaKind::audio),
        asset("a.cr3", "/m/a.cr3", MediaKind::raw, PhotoCullingMetadata{2, PhotoCullingFlag::reject}),
        asset("c.jpg", "/m/c.jpg", MediaKind::image),
    };
    Asset caption = asset("caption", "/m/caption.png", MediaKind::image);
    caption.purpose = MediaAssetPurpose::captionRender;
    assets.push_back(caption);

    EXPECT_EQ(names(cullingPhotos(assets, PhotoCullingFilter::all, 0, "")),
              (std::vector<Text>{Text("b.png"), Text("a.cr3"), Text("c.jpg")}));
    // The minimum rating is inclusive, and c.jpg without data counts as 0. Nothing is sorted, so
    // b.png stays ahead of a.cr3.
    EXPECT_EQ(names(cullingPhotos(assets, PhotoCullingFilter::all, 2, "")),
              (std::vector<Text>{Text("b.png"), Text("a.cr3")}));
    EXPECT_EQ(names(cullingPhotos(assets, PhotoCullingFilter::undecided, 0, "")), (std::vector<Text>{Text("c.jpg")}));
    EXPECT_EQ(names(cullingPhotos(assets, PhotoCullingFilter::rejected, 0, "")), (std::vector<Text>{Text("a.cr3")}));
    EXPECT_TRUE(cullingPhotos(assets, PhotoCullingFilter::all, 6, "").empty());
    // A negative minimum is not taken as no minimum: it gives an empty list although every rating
    // is above -1.
    EXPECT_TRUE(cullingPhotos(assets, PhotoCullingFilter::all, -1, "").empty());
}

TEST(PhotoCulling, SearchIsTrimmedAndIgnoresCase) {
    const std::vector<Asset> assets = {asset("ABC", "/p/1.jpg", MediaKind::image),
                                       asset("xab", "/p/2.jpg", MediaKind::image),
                                       asset("a_b", "/p/3.jpg", MediaKind::image)};
    EXPECT_EQ(names(cullingPhotos(assets, PhotoCullingFilter::all, 0, "  ab\n")),
              (std::vector<Text>{Text("ABC"), Text("xab")}));
    // A search of spaces trims to an empty one, which matches all assets.
    EXPECT_EQ(cullingPhotos(assets, PhotoCullingFilter::all, 0, "   ").size(), 3u);
    EXPECT_TRUE(containsIgnoringCase("ÄRGER", "är"));
    EXPECT_EQ(trimmedWhitespace("\u3000 한강\n"), "한강");
}

TEST(PhotoCulling, PairGroupsJoinARawFileWithItsJpegs) {
    std::vector<Asset> assets = {
        asset("raw", "/d/IMG_1.CR3", MediaKind::raw),    asset("jpg", "/d/IMG_1.JPG", MediaKind::image),
        asset("jpeg", "/d/IMG_1.jpeg", MediaKind::image), asset("lower", "/d/img_1.jpg", MediaKind::image),
        asset("png", "/d/IMG_1.png", MediaKind::image),   asset("other", "/e/IMG_1.jpg", MediaKind::image),
        asset("twinA", "/f/X.jpg", MediaKind::image),     asset("twinB", "/f/X.jpeg", MediaKind::image),
        asset("clip", "/d/IMG_1.mov", MediaKind::video),
    };
    // The list is captured by reference and indexed at each call, so id(0) still works after
    // push_back has moved the assets.
    const auto id = [&](std::size_t i) { return assets[i].id; };
    EXPECT_EQ(cullingPairGroup(assets, id(0)), (std::unordered_set<Uuid>{id(0), id(1), id(2)}));
    EXPECT_EQ(cullingPairGroup(assets, id(1)), (std::unordered_set<Uuid>{id(0), id(1), id(2)}));
    EXPECT_EQ(cullingPairGroup(assets, id(3)), (std::unordered_set<Uuid>{id(3)})) << "case-sensitive name";
    EXPECT_EQ(cullingPairGroup(assets, id(4)), (std::unordered_set<Uuid>{id(4)})) << "a PNG pairs with nothing";
    EXPECT_EQ(cullingPairGroup(assets, id(5)), (std::unordered_set<Uuid>{id(5)})) << "other folder";
    EXPECT_EQ(cullingPairGroup(assets, id(6)), (std::unordered_set<Uuid>{id(6)})) << "two JPEGs without a RAW";
    // An asset that cannot be culled has no group, not even itself; a photo without a partner has
    // a group of one.
    EXPECT_TRUE(cullingPairGroup(assets, id(8)).empty());
    EXPECT_TRUE(cullingPairGroup(assets, Uuid::random()).empty());

    Asset copy = asset("copy", "/library/abc.jpg", MediaKind::image);
    // Its managed path lies in another folder under another name, so the original path is its only
    // link to the pair.
    copy.originalPath = Text("/d/IMG_1.jpg");
    assets.push_back(copy);
    EXPECT_TRUE(cullingPairGroup(assets, id(0)).contains(copy.id)) << "pairs by the original path";
}

TEST(PhotoCulling, ApplyingARatingSynchronisesPairsAndKeepsFlags) {
    std::vector<Asset> assets = {asset("raw", "/d/A.dng", MediaKind::raw, PhotoCullingMetadata{0, PhotoCullingFlag::pick}),
                                 asset("jpg", "/d/A.jpg", MediaKind::image, PhotoCullingMetadata{1, PhotoCullingFlag::reject})};
    // Synchronising copies the new rating to both files and leaves their differing flags: 0 and 1
    // both become 3, pick and reject stay.
    EXPECT_TRUE(apply(assets, Rating{3}, assets[0].id, true));
    EXPECT_EQ(assets[0].culling, (PhotoCullingMetadata{3, PhotoCullingFlag::pick}));
    EXPECT_EQ(assets[1].culling, (PhotoCullingMetadata{3, PhotoCullingFlag::reject}));
    EXPECT_FALSE(apply(assets, Rating{3}, assets[0].id, true)) << "nothing changes the second time";

    // The two edits are needed in turn: after the first the rating 3 still keeps the record, and
    // the second empties it. Without synchronising the RAW file keeps its own values.
    EXPECT_TRUE(apply(assets, PhotoCullingFlag::undecided, assets[1].id, false));
    EXPECT_TRUE(apply(assets, Rating{0}, assets[1].id, false));
    EXPECT_FALSE(assets[1].culling) << "rating 0 and undecided remove the field";
    EXPECT_EQ(assets[0].culling, (PhotoCullingMetadata{3, PhotoCullingFlag::pick}));
}

TEST(PhotoCulling, RefusedChangesLeaveTheAssetsAlone) {
    std::vector<Asset> assets = {asset("raw", "/d/A.dng", MediaKind::raw),
                                 asset("jpg", "/d/A.jpg", MediaKind::image, PhotoCullingMetadata{9, PhotoCullingFlag::pick}),
                                 asset("clip", "/d/A.mov", MediaKind::video)};
    const auto before = assets;
    auto message = [&](PhotoCullingChange change, const Uuid& id, bool synchronise) -> std::string {
        // Only a StudioError is turned into text; another exception would end the test as a
        // failure.
        try {
            apply(assets, change, id, synchronise);
        } catch (const StudioError& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message(Rating{7}, assets[0].id, false), "별점은 0~5 사이로 설정해 주세요.");
    EXPECT_EQ(message(Rating{2}, assets[2].id, false), "선택한 사진을 찾을 수 없습니다.");
    EXPECT_EQ(message(Rating{2}, Uuid::random(), false), "선택한 사진을 찾을 수 없습니다.");
    // Synchronising brings in the JPEG, so its rating of 9 blocks even a flag change. The RAW file
    // is not altered first: the targets are checked before the writing starts.
    EXPECT_EQ(message(PhotoCullingFlag::pick, assets[0].id, true), "사진 셀렉의 별점이 올바르지 않습니다.");
    EXPECT_EQ(assets, before);
    // This call succeeds and changes the RAW file, so it has to follow the comparison with the
    // earlier list.
    EXPECT_EQ(message(PhotoCullingFlag::reject, assets[0].id, false), "") << "the damaged partner is not a target";
}

}  // namespace
}  // namespace kavri
