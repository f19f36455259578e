/*
 * Follows the media library's list from project to screen order: libraryAssets decides which
 * assets belong in the library, filteredAssets narrows them by folder, search text and kind, and
 * sortAssetsByName orders the result. The first two keep the project's order, so expected names
 * are listed in the order the assets were added. Assets are compared by name for readable
 * failures, with ids used where equal-looking names have to be told apart.
 */
#include <gtest/gtest.h>

#include "Media/MediaLibraryListing.hpp"

namespace kavri {
namespace {

// Without a folder the asset sits at the top level, and without a purpose it counts as ordinary
// media.
MediaAsset assetOf(const char* name, MediaKind kind, std::optional<Uuid> bin = std::nullopt,
                   std::optional<MediaAssetPurpose> purpose = std::nullopt) {
    MediaAsset asset;
    asset.name = name;
    asset.path = std::string("/media/") + name;
    asset.kind = kind;
    asset.binID = bin;
    asset.purpose = purpose;
    return asset;
}

std::vector<std::string> namesOf(const std::vector<MediaAsset>& assets) {
    std::vector<std::string> names;
    for (const MediaAsset& a : assets) names.push_back(a.name);
    return names;
}

using Names = std::vector<std::string>;

TEST(MediaLibraryFilter, HasFiveCasesWithTheirRawValuesAndTitles) {
    struct Case { MediaLibraryFilter filter; const char* raw; const char* title; };
    for (const Case& c : {Case{MediaLibraryFilter::all, "all", "모두"},
                          Case{MediaLibraryFilter::photos, "photos", "사진 · RAW"},
                          Case{MediaLibraryFilter::video, "video", "영상"},
                          Case{MediaLibraryFilter::audio, "audio", "음원"},
                          Case{MediaLibraryFilter::offline, "offline", "오프라인"}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(toString(c.filter), c.raw);
        EXPECT_EQ(fromString<MediaLibraryFilter>(c.raw), c.filter);
        EXPECT_EQ(title(c.filter), c.title);
    }
    // Parsing is exact: a capital letter is refused, and "raw" is no value of its own because RAW
    // files come under photos.
    EXPECT_EQ(fromString<MediaLibraryFilter>("All"), std::nullopt);
    EXPECT_EQ(fromString<MediaLibraryFilter>("raw"), std::nullopt);
}

// Rendered caption and text pictures are by-products, hidden unless something uses them as a plain
// picture. Each rendered asset here has exactly one user, so its presence in the result depends on
// that user alone.
TEST(MediaLibraryListing, RenderedPicturesJoinTheLibraryOnlyWhilePlainLayersOrClipsUseThem) {
    StudioProject project;
    const MediaAsset media = assetOf("media", MediaKind::video);
    const MediaAsset captionByText = assetOf("caption-by-text-layer", MediaKind::image, std::nullopt, MediaAssetPurpose::captionRender);
    const MediaAsset textByLayer = assetOf("text-by-plain-layer", MediaKind::image, std::nullopt, MediaAssetPurpose::textRender);
    const MediaAsset captionClip = assetOf("caption-by-caption-clip", MediaKind::image, std::nullopt, MediaAssetPurpose::captionRender);
    const MediaAsset adjustment = assetOf("by-adjustment", MediaKind::image, std::nullopt, MediaAssetPurpose::textRender);
    const MediaAsset byClip = assetOf("by-plain-clip", MediaKind::image, std::nullopt, MediaAssetPurpose::captionRender);
    const MediaAsset explicitMedia = assetOf("explicit-media", MediaKind::audio, std::nullopt, MediaAssetPurpose::media);
    project.assets = CowList<MediaAsset>{media, captionByText, textByLayer, captionClip, adjustment, byClip, explicitMedia};

    ImageLayer textLayer;
    textLayer.assetID = captionByText.id;
    // Having a recipe makes this a text layer, so its picture stays hidden. The plain layer below
    // has none, and its picture is listed even though its purpose is textRender.
    textLayer.textRecipe = CaptionStyle{};
    ImageLayer plainLayer;
    plainLayer.assetID = textByLayer.id;
    TimelineClip caption;
    caption.assetID = captionClip.id;
    // A clip that carries a caption style counts as a caption, so using the asset does not bring
    // it into the library.
    caption.caption = CaptionStyle{};
    TimelineClip adjustmentClip;
    adjustmentClip.assetID = adjustment.id;
    adjustmentClip.isAdjustmentLayer = true;
    TimelineClip plainClip;
    plainClip.assetID = byClip.id;
    // Neither a caption nor an adjustment, this is the one clip that makes its rendered picture
    // count as media.
    plainClip.isAdjustmentLayer = false;
    project.layers = CowList<ImageLayer>{textLayer, plainLayer};
    project.clips = CowList<TimelineClip>{caption, adjustmentClip, plainClip};

    // The unused "media" and "explicit-media" assets are listed too: a missing purpose and the
    // media purpose both need no user.
    EXPECT_EQ(namesOf(libraryAssets(project)), (Names{"media", "text-by-plain-layer", "by-plain-clip", "explicit-media"}));
}

TEST(MediaLibraryListing, FiltersByFolderSearchAndKind) {
    MediaBin shoot;
    shoot.name = "Shoot";
    MediaBin day2;
    day2.name = "Day2";
    day2.parentID = shoot.id;
    // No folder in the project has this id, so an asset can point at it the way it would after its
    // folder was lost.
    const Uuid missingFolder = Uuid::random();
    StudioProject project;
    project.mediaBins = CowList<MediaBin>{shoot, day2};
    const MediaAsset top = assetOf("Top.mov", MediaKind::video);
    const MediaAsset photo = assetOf("Beach.jpg", MediaKind::image, shoot.id);
    const MediaAsset raw = assetOf("Beach.dng", MediaKind::raw, day2.id);
    const MediaAsset sound = assetOf("Voice.wav", MediaKind::audio, day2.id);
    const MediaAsset stray = assetOf("Stray.mov", MediaKind::video, missingFolder);
    project.assets = CowList<MediaAsset>{top, photo, raw, sound, stray};
    // The filter is told which assets are offline through this set of ids. One lies in a subfolder
    // and one in the missing folder, so finding both proves the folder is ignored.
    const std::unordered_set<Uuid> offline{raw.id, stray.id};

    struct Case { std::optional<Uuid> bin; const char* search; MediaLibraryFilter filter; Names expected; const char* why; };
    // An empty or blank search respects the chosen folder, except under the offline filter. Any
    // other search ignores the folder and looks in names and folder paths without regard to case.
    // "shoot" finds Beach.jpg through "Shoot" and Voice.wav through "Shoot / Day2". "  day2 / " is
    // trimmed to "day2 /", which no path contains because nothing follows Day2. Assets outside a
    // known folder have the path "미디어", so that text finds Top.mov and Stray.mov. The kind filter
    // still applies to what a search finds.
    for (const Case& c : {
             Case{std::nullopt, "", MediaLibraryFilter::all, Names{"Top.mov"}, "top level only"},
             Case{std::nullopt, " \n\t ", MediaLibraryFilter::all, Names{"Top.mov"}, "a blank search is no search"},
             Case{shoot.id, "", MediaLibraryFilter::all, Names{"Beach.jpg"}, "a folder lists only its own assets"},
             Case{day2.id, "", MediaLibraryFilter::photos, Names{"Beach.dng"}, "photos include RAW"},
             Case{day2.id, "", MediaLibraryFilter::audio, Names{"Voice.wav"}, "audio"},
             Case{missingFolder, "", MediaLibraryFilter::all, Names{"Stray.mov"}, "the missing folder's own id"},
             Case{std::nullopt, "", MediaLibraryFilter::offline, Names{"Beach.dng", "Stray.mov"}, "offline spans folders"},
             Case{std::nullopt, "beach", MediaLibraryFilter::all, Names{"Beach.jpg", "Beach.dng"}, "search by name, any folder"},
             Case{day2.id, "shoot", MediaLibraryFilter::all, Names{"Beach.jpg", "Beach.dng", "Voice.wav"}, "a folder name matches its subfolders"},
             Case{shoot.id, "미디어", MediaLibraryFilter::all, Names{"Top.mov", "Stray.mov"}, "top-level path, and a missing folder reads as top level"},
             Case{std::nullopt, "  day2 / ", MediaLibraryFilter::all, Names{}, "trimmed text must still match a path"},
             Case{std::nullopt, "shoot / day2", MediaLibraryFilter::audio, Names{"Voice.wav"}, "full path then kind"},
             Case{std::nullopt, "mov", MediaLibraryFilter::video, Names{"Top.mov", "Stray.mov"}, "video"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(namesOf(filteredAssets(project, c.bin, c.search, c.filter, offline)), c.expected);
    }
}

TEST(MediaLibraryListing, SortsNamesByValueOfDigitsAndKeepsEqualNamesInProjectOrder) {
    // The two names differ only in case, so they tie when sorted, and their kinds and ids keep
    // them distinct assets.
    MediaAsset firstSame = assetOf("Same", MediaKind::video);
    MediaAsset secondSame = assetOf("same", MediaKind::audio);
    std::vector<MediaAsset> assets{assetOf("Clip 10", MediaKind::video), firstSame, assetOf("Clip 2", MediaKind::video),
                                   secondSame, assetOf("clip 1", MediaKind::image)};
    sortAssetsByName(assets);
    // "clip 1" comes before "Clip 2" only if case is ignored, and "Clip 2" before "Clip 10" only
    // if digits are compared as a number.
    EXPECT_EQ(namesOf(assets), (Names{"clip 1", "Clip 2", "Clip 10", "Same", "same"}));
    // The ids confirm that the tied assets kept their places, which needs a stable sort.
    EXPECT_EQ(assets[3].id, firstSame.id);
    EXPECT_EQ(assets[4].id, secondSame.id);
}

}  // namespace
}  // namespace kavri
