#include <gtest/gtest.h>

#include <functional>

#include "Effects/EffectLibraryPreferences.hpp"
#include "Effects/EffectRecipe.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// A video-workspace project with a picture clip, a sound clip and an adjustment layer.
struct EffectsHarness : StoreHarness {
    Uuid movie, tone;
    Uuid picture, sound, adjustment;

    EffectsHarness() {
        StudioProject p;
        p.workspace = Workspace::video;
        p.frameRate = 30;
        MediaAsset video;
        video.name = "movie.mov";
        video.path = "/media/movie.mov";
        video.kind = MediaKind::video;
        video.duration = 10;
        MediaAsset audio = video;
        audio.id = Uuid::random();
        audio.name = "tone.wav";
        audio.path = "/media/tone.wav";
        audio.kind = MediaKind::audio;
        movie = video.id;
        tone = audio.id;
        p.assets = {video, audio};
        picture = clip(p, movie, TimelineMediaRole::video, 0);
        sound = clip(p, tone, TimelineMediaRole::audio, 0);
        adjustment = clip(p, Uuid::random(), TimelineMediaRole::video, 1);
        p.clips.mutableAt(2).isAdjustmentLayer = true;
        open(p);
    }
    static Uuid clip(StudioProject& p, const Uuid& asset, TimelineMediaRole role, int track) {
        TimelineClip c;
        c.assetID = asset;
        c.mediaRole = role;
        c.track = track;
        c.duration = 4;
        p.clips.push_back(c);
        return c.id;
    }
    EffectDragPayload payload(EffectKind kind, std::optional<std::string> recipe = std::nullopt) const {
        return {store->project->id, store->session, kind, std::move(recipe)};
    }
    std::size_t undoSteps() const {
        auto it = store->workspaceHistory.undo.find(store->project->workspace);
        return it == store->workspaceHistory.undo.end() ? 0 : it->second.size();
    }
    const TimelineClip& clipNamed(const Uuid& id) const {
        for (const TimelineClip& c : store->project->clips)
            if (c.id == id) return c;
        throw std::out_of_range("no clip");
    }
};

TEST(StudioStoreEffects, ChecksADropInTheOrderOfItsRules) {
    struct Case {
        const char* why;
        std::function<void(EffectsHarness&, EffectDragPayload&, Uuid&)> change;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"a plain effect on a picture clip", [](auto&, auto&, auto&) {}, true},
        {"an adjustment layer takes effects", [](EffectsHarness& h, auto&, Uuid& c) { c = h.adjustment; }, true},
        {"a recipe of the payload's kind", [](auto&, EffectDragPayload& p, auto&) {
             p.kind = EffectKind::neonLine;
             p.recipeID = "neonBlue";
         }, true},
        {"the motion workspace", [](EffectsHarness& h, auto&, auto&) {
             StudioProject p = *h.store->project;
             p.workspace = Workspace::motion;
             h.store->project = p;
         }, true},
        {"while busy", [](EffectsHarness& h, auto&, auto&) { h.store->isBusy = true; }, false},
        {"a recipe of another kind", [](auto&, EffectDragPayload& p, auto&) {
             p.kind = EffectKind::bloom;
             p.recipeID = "neonBlue";
         }, false},
        {"an unknown recipe", [](auto&, EffectDragPayload& p, auto&) { p.recipeID = "sparkles"; }, false},
        {"a kind the workspace does not offer", [](EffectsHarness& h, EffectDragPayload& p, auto&) {
             StudioProject project = *h.store->project;
             project.workspace = Workspace::audio;
             h.store->project = project;
             p.kind = EffectKind::zoomTransition;
         }, false},
        {"the audio workspace", [](EffectsHarness& h, auto&, auto&) {
             StudioProject p = *h.store->project;
             p.workspace = Workspace::audio;
             h.store->project = p;
         }, false},
        {"another project", [](auto&, EffectDragPayload& p, auto&) { p.projectID = Uuid::random(); }, false},
        {"another document session", [](auto&, EffectDragPayload& p, auto&) { p.documentSessionID = Uuid::random(); }, false},
        {"a clip that is not there", [](auto&, auto&, Uuid& c) { c = Uuid::random(); }, false},
        {"a sound clip", [](EffectsHarness& h, auto&, Uuid& c) { c = h.sound; }, false},
        {"a clip whose file left the project", [](EffectsHarness& h, auto&, auto&) {
             StudioProject p = *h.store->project;
             p.clips.mutableAt(0).assetID = Uuid::random();
             h.store->project = p;
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EffectsHarness h;
        EffectDragPayload payload = h.payload(EffectKind::gaussianBlur);
        Uuid target = h.picture;
        c.change(h, payload, target);
        EXPECT_EQ(h.store->canDropEffect(payload, target), c.accepted);
        const StudioProject before = *h.store->project;
        EXPECT_EQ(h.store->dropEffect(payload, target), c.accepted);
        EXPECT_EQ(*h.store->project == before, !c.accepted) << "only an accepted drop changes the project";
        EXPECT_EQ(h.undoSteps(), c.accepted ? 1u : 0u);
    }
}

TEST(StudioStoreEffects, ADropSelectsTheClipAndAddsTheEffectAsOneUndoStep) {
    EffectsHarness h;
    h.store->selectedClip = h.sound;
    h.store->navigationCategory = EditorNavigationCategory::media;
    ASSERT_TRUE(h.store->dropEffect(h.payload(EffectKind::sharpen), h.picture));
    EXPECT_EQ(*h.store->selectedClip, std::optional<Uuid>(h.picture));
    EXPECT_EQ(*h.store->selectedAsset, std::optional<Uuid>(h.movie));
    EXPECT_EQ(*h.store->navigationCategory, EditorNavigationCategory::effects);
    const TimelineClip& clip = h.clipNamed(h.picture);
    ASSERT_TRUE(clip.effects.has_value());
    ASSERT_EQ(clip.effects->size(), 1u);
    EXPECT_EQ((*clip.effects)[0].kind, EffectKind::sharpen);
    EXPECT_EQ(*h.store->selectedEffectControlID, std::optional<Uuid>((*clip.effects)[0].id));
    EXPECT_EQ(*h.store->status, "언샵 선명화 효과 추가");
    EXPECT_EQ(EffectLibraryPreferences::load(h.defaults).recentIDs, std::vector<std::string>{"kind:sharpen"});
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_TRUE(*h.store->isDirty);

    h.store->applyUndoRedo(false);
    EXPECT_FALSE(h.clipNamed(h.picture).effects.has_value()) << "one undo takes the drop back";
}

TEST(StudioStoreEffects, ARecipeDropAddsItsPresetAndNamesIt) {
    EffectsHarness h;
    ASSERT_TRUE(h.store->dropEffect(h.payload(EffectKind::neonLine, "pinkLaser"), h.adjustment));
    const TimelineClip& clip = h.clipNamed(h.adjustment);
    ASSERT_EQ(clip.effects->size(), 1u);
    const EditorEffect& added = (*clip.effects)[0];
    EXPECT_EQ(added.kind, EffectKind::neonLine);
    EXPECT_DOUBLE_EQ(added.value(EffectParameterID::neonHue), 320);
    EXPECT_DOUBLE_EQ(added.value(EffectParameterID::neonIntensity), 3.0);
    EXPECT_EQ(*h.store->status, "핑크 레이저 적용");
    EXPECT_EQ(EffectLibraryPreferences::load(h.defaults).recentIDs, std::vector<std::string>{"recipe:pinkLaser"});

    ASSERT_TRUE(h.store->dropEffect(h.payload(EffectKind::zoomTransition), h.picture));
    const EditorEffect& zoom = (*h.clipNamed(h.picture).effects)[0];
    ASSERT_TRUE(zoom.zoomTransition.has_value());
    EXPECT_DOUBLE_EQ(zoom.zoomTransition->clockSpan, 4) << "a zoom spans the dropped-on clip";
    EXPECT_EQ(h.undoSteps(), 2u);
}

TEST(StudioStoreEffects, AnAdditionTheListRefusesKeepsTheClipSelected) {
    EffectsHarness h;
    // Two effects with one identifier make an invalid list: the addition is refused.
    StudioProject p = *h.store->project;
    EditorEffect kept(EffectKind::sepia);
    CowList<EditorEffect> broken{kept, kept};
    for (std::size_t i = 0; i < p.clips.size(); ++i)
        if (p.clips[i].id == h.picture) p.clips.mutableAt(i).effects = broken;
    h.store->project = p;
    EXPECT_FALSE(h.store->dropEffect(h.payload(EffectKind::sharpen), h.picture));
    EXPECT_EQ(*h.store->selectedClip, std::optional<Uuid>(h.picture));
    EXPECT_EQ(h.undoSteps(), 0u);
    EXPECT_EQ(h.clipNamed(h.picture).effects->size(), 2u);
}

}  // namespace
}  // namespace kavri::test
