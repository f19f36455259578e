/*
 * Checks how the content of a project determines the lowest schema version it needs, and how that
 * need is applied to a version already stored. The first test builds projects from small reusable
 * changes and compares requiredSchemaVersion with a table. The second runs raiseSchemaVersion
 * twice on one project, where the stored version is first below the need and then above it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Model/SchemaVersion.hpp"

namespace kavri {
namespace {

TimelineClip clipOf(const Uuid& asset) {
    TimelineClip clip;
    clip.assetID = asset;
    clip.duration = 1;
    return clip;
}

OwnColorRecipe someRecipe() {
    // Zeros are enough, since the recipe only has to be present. The sizes come from the type's
    // own constants, so the recipe keeps its full shape if they change.
    OwnColorRecipe recipe;
    recipe.controls = std::vector<float>(OwnColorRecipe::kControlCount, 0.0f);
    recipe.curves = std::vector<std::vector<float>>(OwnColorRecipe::kCurveCount,
                                                    std::vector<float>(OwnColorRecipe::kCurveLength, 0.0f));
    return recipe;
}

TEST(SchemaVersion, TheHighestContentThatNeedsAVersionWins) {
    const auto withCarousel = [](StudioProject& p) { p.carousel = CarouselDocument{}; };
    const auto withCulling = [](StudioProject& p) {
        MediaAsset photo;
        photo.culling = PhotoCullingMetadata{};
        p.assets.push_back(photo);
    };
    const auto withAudioEffects = [](bool voice) {
        // The inner lambda copies voice because it runs after the outer call has returned, when a
        // reference to the parameter would dangle.
        return [voice](StudioProject& p) {
            TimelineClip clip = clipOf(Uuid::random());
            clip.audioEffects = ClipAudioSettings{};
            if (voice) clip.audioEffects->voiceEnhancement = VoiceEnhancementSettings{};
            p.clips.push_back(clip);
        };
    };
    const auto withLayerRecipe = [](StudioProject& p) {
        ImageLayer layer;
        layer.adjustments.ownColor = someRecipe();
        p.layers.push_back(layer);
    };
    const auto withClipRecipe = [](StudioProject& p) {
        TimelineClip clip = clipOf(Uuid::random());
        clip.adjustments.ownColor = someRecipe();
        p.clips.push_back(clip);
    };
    using Change = std::function<void(StudioProject&)>;
    struct Case {
        std::vector<Change> changes;
        int version;
        const char* why;
    };
    // The result is the maximum of the needs, not their sum or the last one found. In the final
    // case the first clip needs 4 and the second needs 3, so a scan that kept the latest match
    // would wrongly give 3.
    const Case cases[] = {
        {{}, 1, "a new project"},
        {{withCulling}, 2, "photo culling alone"},
        {{withCarousel}, 2, "a carousel"},
        {{withAudioEffects(false)}, 1, "audio effects without voice enhancement"},
        {{withAudioEffects(false), withCarousel}, 2, "audio effects and a carousel"},
        {{withAudioEffects(true)}, 3, "voice enhancement"},
        {{withAudioEffects(true), withCulling}, 3, "voice enhancement outranks culling"},
        {{withLayerRecipe, withCarousel}, 4, "a layer recipe outranks a carousel"},
        {{withClipRecipe, withAudioEffects(true)}, 4, "a clip recipe outranks voice enhancement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        StudioProject project;
        for (const Change& change : c.changes) change(project);
        EXPECT_EQ(requiredSchemaVersion(project), c.version);
    }
}

TEST(SchemaVersion, RaisingNeverLowersTheVersion) {
    StudioProject project;
    project.schemaVersion = 1;
    project.carousel = CarouselDocument{};
    raiseSchemaVersion(project);
    EXPECT_EQ(project.schemaVersion, 2);

    // Read at version 3, its voice-enhanced clip deleted: it stays at 3.
    project.schemaVersion = 3;
    // The carousel is still set and asks only for 2, so the stored 3 wins.
    raiseSchemaVersion(project);
    EXPECT_EQ(project.schemaVersion, 3);
}

}  // namespace
}  // namespace kavri
