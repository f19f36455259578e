#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Model/StudioProject.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri {
namespace {

MediaAsset makeAsset(MediaKind kind, const char* name) {
    MediaAsset asset;
    asset.name = name;
    asset.path = std::string("/media/") + name;
    asset.kind = kind;
    asset.width = kind == MediaKind::audio ? 0 : 1920;
    asset.height = kind == MediaKind::audio ? 0 : 1080;
    asset.duration = 10;
    return asset;
}

TimelineClip makeClip(const Uuid& assetID, double start, double duration) {
    TimelineClip clip;
    clip.assetID = assetID;
    clip.name = "clip";
    clip.start = start;
    clip.duration = duration;
    return clip;
}

TEST(StudioProject, AProjectMadeWithoutArgumentsHoldsTheDefaults) {
    Date before = Date::now();
    StudioProject project;
    Date after = Date::now();

    EXPECT_EQ(project.schemaVersion, 1);
    EXPECT_NE(project.id, Uuid());
    EXPECT_EQ(project.name, "새 프로젝트");
    EXPECT_EQ(project.workspace, Workspace::image);
    EXPECT_TRUE(project.assets.empty());
    EXPECT_TRUE(project.layers.empty());
    EXPECT_TRUE(project.clips.empty());
    EXPECT_EQ(project.canvasWidth, 1920);
    EXPECT_EQ(project.canvasHeight, 1080);
    EXPECT_EQ(project.frameRate, 30);
    EXPECT_FALSE(project.colorSettings);
    EXPECT_FALSE(project.mediaBins);
    EXPECT_FALSE(project.trackStates);
    EXPECT_FALSE(project.imageCanvas);
    EXPECT_FALSE(project.carousel);
    EXPECT_GE(project.modified, before);
    EXPECT_LE(project.modified, after);

    StudioProject other;
    EXPECT_NE(other.id, project.id) << "every project gets its own identifier";
    EXPECT_NE(other, project);
    other.id = project.id;
    other.modified = project.modified;
    EXPECT_EQ(other, project) << "identity and the moment made are the only differences";
    other.modified = project.modified.addingSeconds(0.001);
    EXPECT_NE(other, project);
}

TEST(StudioProject, NewLayersAndClipsHoldNeutralAdjustments) {
    Adjustments neutral;
    EXPECT_EQ(neutral.exposure, 0);
    EXPECT_EQ(neutral.contrast, 1);
    EXPECT_EQ(neutral.saturation, 1);
    EXPECT_EQ(neutral.temperature, 6500);
    EXPECT_EQ(neutral.tint, 0);
    EXPECT_EQ(neutral.highlights, 1);
    EXPECT_EQ(neutral.shadows, 0);
    EXPECT_EQ(neutral.look, "none");
    EXPECT_FALSE(neutral.lutPath);
    EXPECT_FALSE(neutral.advancedColor);
    EXPECT_EQ(ImageLayer{}.adjustments, neutral);
    EXPECT_EQ(TimelineClip{}.adjustments, neutral);
    EXPECT_NE(TimelineClip{}.id, TimelineClip{}.id);
}

TEST(StudioProject, AnAbsentOptionalDiffersFromThePresentValueItStandsFor) {
    TimelineClip clip = makeClip(Uuid::random(), 0, 1);
    struct Case { const char* field; void (*set)(TimelineClip&); };
    for (const Case& c : {
             Case{"isEnabled", [](TimelineClip& x) { x.isEnabled = true; }},
             Case{"playbackRate", [](TimelineClip& x) { x.playbackRate = 1.0; }},
             Case{"preservesAudioPitch", [](TimelineClip& x) { x.preservesAudioPitch = true; }},
             Case{"isTitle", [](TimelineClip& x) { x.isTitle = false; }},
             Case{"isAdjustmentLayer", [](TimelineClip& x) { x.isAdjustmentLayer = false; }},
             Case{"maskTimeOffset", [](TimelineClip& x) { x.maskTimeOffset = 0.0; }},
         }) {
        SCOPED_TRACE(c.field);
        TimelineClip changed = clip;
        c.set(changed);
        EXPECT_NE(changed, clip);
    }
    ImageLayer layer;
    ImageLayer full = layer;
    full.liquifyAmount = 1.0;
    EXPECT_NE(full, layer);

    StudioProject project;
    StudioProject withDefaults = project;
    withDefaults.colorSettings = ProjectColorSettings{};
    EXPECT_NE(withDefaults, project);
    EXPECT_EQ(effectiveColorSettings(withDefaults.colorSettings), effectiveColorSettings(project.colorSettings));
    withDefaults = project;
    withDefaults.trackStates.emplace();
    EXPECT_NE(withDefaults, project) << "an empty list is not an absent one";
}

TEST(StudioProject, EqualityFollowsListOrderTextEquivalenceAndNumbers) {
    TimelineClip clip = makeClip(Uuid::random(), 0, 2);
    MotionKeyframe first;
    first.time = 0;
    MotionKeyframe second;
    second.time = 1;
    clip.keyframes = {first, second};
    TimelineClip reordered = clip;
    reordered.keyframes = {second, first};
    EXPECT_NE(reordered, clip);

    TimelineClip composed = clip;
    composed.name = "caf\xC3\xA9";    // é as one code point
    TimelineClip decomposed = clip;
    decomposed.name = "cafe\xCC\x81";  // e + combining acute
    EXPECT_EQ(composed, decomposed);

    TimelineClip negativeZero = clip;
    negativeZero.x = -0.0;
    EXPECT_EQ(negativeZero, clip);

    TimelineClip nan = clip;
    nan.opacity = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(nan == nan) << "a record holding NaN is not equal to itself";

    MediaAsset asset = makeAsset(MediaKind::video, "a.mov");
    MediaAsset otherBookmark = asset;
    asset.bookmark = Bytes(std::string_view("abc"));
    otherBookmark.bookmark = Bytes(std::string_view("abd"));
    EXPECT_NE(asset, otherBookmark);
}

TEST(StudioProject, CopyingAndChangingOneClipSharesEveryOtherElement) {
    StudioProject project;
    MediaAsset asset = makeAsset(MediaKind::video, "a.mov");
    project.assets.push_back(asset);
    for (int i = 0; i < 50; ++i) project.clips.push_back(makeClip(asset.id, i, 1));
    project.layers.push_back(ImageLayer{});

    StudioProject copy = project;
    copy.clips.mutableAt(10).opacity = 0.5;

    EXPECT_EQ(project.clips[10].opacity, 1) << "the original does not change";
    EXPECT_NE(copy, project);
    EXPECT_NE(&copy.clips[10], &project.clips[10]);
    for (std::size_t i = 0; i < project.clips.size(); ++i) {
        if (i == 10) continue;
        EXPECT_EQ(&copy.clips[i], &project.clips[i]) << "clip " << i;
    }
    EXPECT_EQ(&copy.assets[0], &project.assets[0]);
    EXPECT_EQ(&copy.layers[0], &project.layers[0]);

    copy.clips.mutableAt(10).opacity = 1;
    EXPECT_EQ(copy, project) << "changing it back makes the copies equal again";
}

const std::uint8_t* rasterBytes(const CowList<LayerMask>& masks) {
    for (const LayerMask& mask : masks)
        for (const MaskComponent& c : mask.components)
            if (c.raster) return c.raster->pngData().data.data();
    return nullptr;
}

// An undo snapshot of a one-field edit must not copy strokes, masks or raster bytes.
TEST(StudioProject, EditingOneFieldOfALayerOrClipSharesItsStrokesMasksAndRasters) {
    const StudioProject project = makeRichProject();
    StudioProject edited = project;
    std::size_t layerIndex = 0;
    while (!project.layers[layerIndex].masks) ++layerIndex;
    edited.layers.mutableAt(layerIndex).adjustments.exposure += 0.5;
    const ImageLayer& before = project.layers[layerIndex];
    const ImageLayer& after = edited.layers[layerIndex];
    ASSERT_NE(&before, &after) << "the edited layer is a copy";
    ASSERT_FALSE(before.strokes.empty());
    ASSERT_TRUE(before.retouchStrokes && after.retouchStrokes && after.masks);
    EXPECT_EQ(&after.strokes[0], &before.strokes[0]);
    EXPECT_EQ(&(*after.retouchStrokes)[0], &(*before.retouchStrokes)[0]);
    EXPECT_EQ(&(*after.masks)[0], &(*before.masks)[0]);
    ASSERT_NE(rasterBytes(*before.masks), nullptr);
    EXPECT_EQ(rasterBytes(*after.masks), rasterBytes(*before.masks));

    std::size_t clipIndex = 0;
    while (!project.clips[clipIndex].masks) ++clipIndex;
    edited.clips.mutableAt(clipIndex).opacity = 0.25;
    EXPECT_EQ(&(*edited.clips[clipIndex].masks)[0], &(*project.clips[clipIndex].masks)[0]);

    // Writing one stroke copies that stroke only; the layer is still compared by value.
    ImageLayer stroked = before;
    stroked.strokes.mutableAt(0).strength = 0.25;
    EXPECT_NE(stroked, before);
    EXPECT_EQ(before.strokes[0].strength, 0.5) << "the original keeps its stroke";
    EXPECT_EQ(&stroked.strokes[1], &before.strokes[1]);
    stroked.strokes.mutableAt(0).strength = 0.5;
    EXPECT_EQ(stroked, before);
    EXPECT_EQ(json::decode<ImageLayer>(json::encode(before)), before) << "separate storage, equal values";
}

TEST(StudioProject, AssetLookupReturnsTheFirstMatchOrNone) {
    StudioProject project;
    MediaAsset a = makeAsset(MediaKind::video, "a.mov");
    MediaAsset duplicate = makeAsset(MediaKind::audio, "b.wav");
    duplicate.id = a.id;
    project.assets = {a, duplicate};
    ASSERT_NE(project.asset(a.id), nullptr);
    EXPECT_EQ(project.asset(a.id)->name, "a.mov");
    EXPECT_EQ(project.asset(Uuid::random()), nullptr);
}

TEST(StudioProject, TimelineDurationIsTheLatestClipEndOfAnyClip) {
    StudioProject project;
    EXPECT_EQ(project.timelineDuration(), 0);

    MediaAsset sound = makeAsset(MediaKind::audio, "s.wav");
    project.assets.push_back(sound);
    TimelineClip clip = makeClip(sound.id, 2.5, 4);
    clip.track = 3;
    clip.isEnabled = false;
    project.clips.push_back(clip);
    project.trackStates = CowList<TimelineTrackState>{{TimelineMediaRole::audio, 3, false}};
    EXPECT_EQ(project.timelineDuration(), 6.5) << "a disabled audio clip on a disabled track still counts";

    TimelineClip title = makeClip(Uuid::random(), 1, 1);
    title.isTitle = true;
    project.clips.push_back(title);
    TimelineClip adjustment = makeClip(Uuid::random(), 6, 0.75);
    adjustment.isAdjustmentLayer = true;
    project.clips.push_back(adjustment);
    EXPECT_EQ(project.timelineDuration(), 6.75);
}

TEST(StudioProject, TracksPlayUnlessTheirFirstStateSaysOtherwise) {
    StudioProject project;
    for (int index : {0, 3, 15})
        for (auto role : {TimelineMediaRole::video, TimelineMediaRole::audio})
            EXPECT_TRUE(project.isTrackEnabled(role, index)) << "no states: every track plays";

    project.trackStates = CowList<TimelineTrackState>{
        {TimelineMediaRole::audio, 3, false},
        {TimelineMediaRole::video, 1, true},
        {TimelineMediaRole::audio, 3, true},  // a later entry for the same track is not read
    };
    EXPECT_FALSE(project.isTrackEnabled(TimelineMediaRole::audio, 3));
    EXPECT_TRUE(project.isTrackEnabled(TimelineMediaRole::video, 3));
    EXPECT_TRUE(project.isTrackEnabled(TimelineMediaRole::video, 1));
    EXPECT_TRUE(project.isTrackEnabled(TimelineMediaRole::audio, 2));
}

TEST(StudioProject, MediaRoleComesFromTheClipThenTheAssetElseVideo) {
    StudioProject project;
    MediaAsset movie = makeAsset(MediaKind::video, "m.mov");
    MediaAsset sound = makeAsset(MediaKind::audio, "s.wav");
    MediaAsset photo = makeAsset(MediaKind::raw, "p.dng");
    project.assets = {movie, sound, photo};

    struct Case { const char* why; Uuid assetID; std::optional<TimelineMediaRole> own; TimelineMediaRole expected; };
    for (const Case& c : {
             Case{"video asset", movie.id, std::nullopt, TimelineMediaRole::video},
             Case{"audio asset", sound.id, std::nullopt, TimelineMediaRole::audio},
             Case{"raw asset", photo.id, std::nullopt, TimelineMediaRole::video},
             Case{"missing asset", Uuid::random(), std::nullopt, TimelineMediaRole::video},
             Case{"own audio role over a video asset", movie.id, TimelineMediaRole::audio, TimelineMediaRole::audio},
             Case{"own video role over an audio asset", sound.id, TimelineMediaRole::video, TimelineMediaRole::video},
         }) {
        SCOPED_TRACE(c.why);
        TimelineClip clip = makeClip(c.assetID, 0, 1);
        clip.mediaRole = c.own;
        EXPECT_EQ(project.mediaRole(clip), c.expected);
    }
}

TEST(StudioProject, PhotoAdjustmentTargetsAreThePictureLayersOfImportedMediaInLayerOrder) {
    struct Case {
        const char* name;
        MediaKind kind;
        std::optional<MediaAssetPurpose> purpose;
        bool text;
        bool assetInProject;
        bool photo;
    };
    const Case cases[] = {
        {"image", MediaKind::image, std::nullopt, false, true, true},
        {"raw media", MediaKind::raw, MediaAssetPurpose::media, false, true, true},
        {"video", MediaKind::video, std::nullopt, false, true, false},
        {"audio", MediaKind::audio, std::nullopt, false, true, false},
        {"caption render", MediaKind::image, MediaAssetPurpose::captionRender, false, true, false},
        {"text render", MediaKind::image, MediaAssetPurpose::textRender, false, true, false},
        {"text recipe", MediaKind::image, std::nullopt, true, true, false},
        {"missing asset", MediaKind::image, std::nullopt, false, false, false},
    };
    StudioProject project;
    std::vector<Uuid> expected;
    for (const Case& c : cases) {
        MediaAsset asset = makeAsset(c.kind, c.name);
        asset.purpose = c.purpose;
        if (c.assetInProject) project.assets.push_back(asset);
        ImageLayer layer;
        layer.name = c.name;
        layer.assetID = asset.id;
        if (c.text) layer.textRecipe = CaptionStyle{};
        project.layers.push_back(layer);
        if (c.photo) expected.push_back(layer.id);
    }
    std::vector<Uuid> found;
    for (const ImageLayer* layer : project.photoAdjustmentTargets()) found.push_back(layer->id);
    EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace kavri
