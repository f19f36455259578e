/*
 * Exercises a store's effect commands: drops from a library, edits of an effect list, copy and
 * paste, parameter values, corner pins, key settings, time ranges and the effects page.
 * EffectsHarness opens a small video project, and ListHarness builds on it by selecting the
 * picture clip and giving it three effects. The table tests take a snapshot of the project or its
 * clips, run a command and compare, and several also count undo steps. Setup that is not itself
 * under test is done by assigning a whole project to the store, which adds no undo step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Effects/EffectLibraryPreferences.hpp"
#include "Effects/EffectRecipe.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// A video-workspace project with a picture clip, a sound clip and an adjustment layer.
struct EffectsHarness : StoreHarness {
    // The project is handed to the store, so tests find its assets and clips again through these
    // identifiers.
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
        // The copy takes over the duration but also the identifier, so a fresh one must be set
        // below. Without it both assets would share one identifier and a clip could not say which
        // of them it uses.
        MediaAsset audio = video;
        audio.id = Uuid::random();
        audio.name = "tone.wav";
        audio.path = "/media/tone.wav";
        audio.kind = MediaKind::audio;
        movie = video.id;
        tone = audio.id;
        p.assets = {video, audio};
        // The order of these three calls fixes the list positions: picture 0, sound 1, adjustment
        // layer 2. The mutableAt(2) below and the tests that write to mutableAt(0) depend on it.
        picture = clip(p, movie, TimelineMediaRole::video, 0);
        sound = clip(p, tone, TimelineMediaRole::audio, 0);
        // The random asset identifier matches no asset in the project. An adjustment layer is
        // still a valid drop target without one, whereas a picture clip in the same state is
        // refused.
        adjustment = clip(p, Uuid::random(), TimelineMediaRole::video, 1);
        p.clips.mutableAt(2).isAdjustmentLayer = true;
        open(p);
    }
    // Appends a clip to the project and returns its identifier, which the stored copy shares. The
    // duration of 4 is a number later tests build on: a zoom dropped on such a clip spans 4.
    static Uuid clip(StudioProject& p, const Uuid& asset, TimelineMediaRole role, int track) {
        TimelineClip c;
        c.assetID = asset;
        c.mediaRole = role;
        c.track = track;
        c.duration = 4;
        p.clips.push_back(c);
        return c.id;
    }
    // Takes the project and session identifiers from the store at the time of the call, so an
    // untouched payload matches the open document. Rows that test a mismatch overwrite one of the
    // two afterwards.
    EffectDragPayload payload(EffectKind kind, std::optional<std::string> recipe = std::nullopt) const {
        return {store->project->id, store->session, kind, std::move(recipe)};
    }
    // Counts the steps of the workspace that is current at the time of the call, since history is
    // kept per workspace. A workspace without an entry counts as 0 steps.
    std::size_t undoSteps() const {
        auto it = store->workspaceHistory.undo.find(store->project->workspace);
        return it == store->workspaceHistory.undo.end() ? 0 : it->second.size();
    }
    // The reference points into the project the store holds now, so look the clip up again after a
    // command or an undo instead of keeping it. An unknown identifier throws, which ends the test
    // as a failure.
    const TimelineClip& clipNamed(const Uuid& id) const {
        for (const TimelineClip& c : store->project->clips)
            if (c.id == id) return c;
        throw std::out_of_range("no clip");
    }
};

// Each row starts from the same acceptable drop, a blur on the picture clip, and its function then
// varies the store, the payload or the target through the references it gets. The first row varies
// nothing and so proves the starting point.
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
             // The recipe and the kind have to agree: neonBlue passes with neonLine here and is
             // refused further down, where the payload says bloom.
             p.kind = EffectKind::neonLine;
             p.recipeID = "neonBlue";
         }, true},
        {"the motion workspace", [](EffectsHarness& h, auto&, auto&) {
             // The project is copied, changed and assigned back whole, which leaves the undo
             // history empty for the count at the end.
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
             // Index 0 is the picture clip, the default target. The clip stays in the timeline and
             // just its link to an asset breaks, which separates this row from the one with an
             // unknown clip.
             p.clips.mutableAt(0).assetID = Uuid::random();
             h.store->project = p;
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new harness for each row keeps a busy flag or a changed workspace from reaching the
        // next one.
        EffectsHarness h;
        EffectDragPayload payload = h.payload(EffectKind::gaussianBlur);
        Uuid target = h.picture;
        c.change(h, payload, target);
        // The query and the drop must give the same answer, so a drop the query allows cannot then
        // fail, and the other way round.
        EXPECT_EQ(h.store->canDropEffect(payload, target), c.accepted);
        // Taken after the row's own change, so the comparison below sees what the drop did and not
        // how the row prepared it.
        const StudioProject before = *h.store->project;
        EXPECT_EQ(h.store->dropEffect(payload, target), c.accepted);
        EXPECT_EQ(*h.store->project == before, !c.accepted) << "only an accepted drop changes the project";
        // The count uses the current workspace, so for the motion row the one step is expected in
        // the motion history.
        EXPECT_EQ(h.undoSteps(), c.accepted ? 1u : 0u);
    }
}

TEST(StudioStoreEffects, ADropSelectsTheClipAndAddsTheEffectAsOneUndoStep) {
    EffectsHarness h;
    // Selection and category start somewhere else on purpose: the drop has to move both, and the
    // checks could not pass on leftover values.
    h.store->selectedClip = h.sound;
    h.store->navigationCategory = EditorNavigationCategory::media;
    ASSERT_TRUE(h.store->dropEffect(h.payload(EffectKind::sharpen), h.picture));
    // One star reads the store's field. The value of this field is itself an optional, hence the
    // comparison with an optional rather than with a bare identifier.
    EXPECT_EQ(*h.store->selectedClip, std::optional<Uuid>(h.picture));
    EXPECT_EQ(*h.store->selectedAsset, std::optional<Uuid>(h.movie));
    EXPECT_EQ(*h.store->navigationCategory, EditorNavigationCategory::effects);
    const TimelineClip& clip = h.clipNamed(h.picture);
    ASSERT_TRUE(clip.effects.has_value());
    ASSERT_EQ(clip.effects->size(), 1u);
    EXPECT_EQ((*clip.effects)[0].kind, EffectKind::sharpen);
    EXPECT_EQ(*h.store->selectedEffectControlID, std::optional<Uuid>((*clip.effects)[0].id));
    EXPECT_EQ(*h.store->status, "언샵 선명화 효과 추가");
    // The recent list is loaded back from the harness's defaults, so this checks what was stored.
    // A plain effect is recorded with the prefix "kind:", a recipe with "recipe:".
    EXPECT_EQ(EffectLibraryPreferences::load(h.defaults).recentIDs, std::vector<std::string>{"kind:sharpen"});
    EXPECT_EQ(h.undoSteps(), 1u);
    EXPECT_TRUE(*h.store->isDirty);

    h.store->applyUndoRedo(false);
    // Undo brings back the state before the drop, in which the clip had no list at all, and not an
    // empty list.
    EXPECT_FALSE(h.clipNamed(h.picture).effects.has_value()) << "one undo takes the drop back";
}

TEST(StudioStoreEffects, ARecipeDropAddsItsPresetAndNamesIt) {
    EffectsHarness h;
    ASSERT_TRUE(h.store->dropEffect(h.payload(EffectKind::neonLine, "pinkLaser"), h.adjustment));
    const TimelineClip& clip = h.clipNamed(h.adjustment);
    ASSERT_EQ(clip.effects->size(), 1u);
    const EditorEffect& added = (*clip.effects)[0];
    EXPECT_EQ(added.kind, EffectKind::neonLine);
    // These two values come from the recipe: the payload carries just the kind and the recipe's
    // identifier. The status line and the recent entry name the recipe as well, not the neon kind.
    EXPECT_DOUBLE_EQ(added.value(EffectParameterID::neonHue), 320);
    EXPECT_DOUBLE_EQ(added.value(EffectParameterID::neonIntensity), 3.0);
    EXPECT_EQ(*h.store->status, "핑크 레이저 적용");
    EXPECT_EQ(EffectLibraryPreferences::load(h.defaults).recentIDs, std::vector<std::string>{"recipe:pinkLaser"});

    ASSERT_TRUE(h.store->dropEffect(h.payload(EffectKind::zoomTransition), h.picture));
    // The clip is looked up afresh because the second drop changed the project. Its duration is 4,
    // so the zoom's span must be 4 too.
    const EditorEffect& zoom = (*h.clipNamed(h.picture).effects)[0];
    ASSERT_TRUE(zoom.zoomTransition.has_value());
    EXPECT_DOUBLE_EQ(zoom.zoomTransition->clockSpan, 4) << "a zoom spans the dropped-on clip";
    EXPECT_EQ(h.undoSteps(), 2u);
}

// A refused addition does not roll back the selecting part of the drop: the call returns false and
// leaves no undo step, yet the picture clip ends up selected.
TEST(StudioStoreEffects, AnAdditionTheListRefusesKeepsTheClipSelected) {
    EffectsHarness h;
    // Two effects with one identifier make an invalid list: the addition is refused.
    StudioProject p = *h.store->project;
    EditorEffect kept(EffectKind::sepia);
    // Both entries are copies of one effect and therefore carry the same identifier.
    CowList<EditorEffect> broken{kept, kept};
    for (std::size_t i = 0; i < p.clips.size(); ++i)
        if (p.clips[i].id == h.picture) p.clips.mutableAt(i).effects = broken;
    h.store->project = p;
    EXPECT_FALSE(h.store->dropEffect(h.payload(EffectKind::sharpen), h.picture));
    EXPECT_EQ(*h.store->selectedClip, std::optional<Uuid>(h.picture));
    EXPECT_EQ(h.undoSteps(), 0u);
    // Still the two entries put in above: the refusal neither appends the sharpen effect nor
    // repairs the list.
    EXPECT_EQ(h.clipNamed(h.picture).effects->size(), 2u);
}

// The picture clip selected with a blur, a sepia and a vignette on it.
struct ListHarness : EffectsHarness {
    // They sit at positions 0, 1 and 2 of the list. An effect that a test adds afterwards is read
    // at position 3.
    Uuid blur, sepia, vignette;
    ListHarness() {
        // This must come before the additions, because addEffect works on the selected clip and
        // returns nothing when the selection cannot take effects. The stars below rely on a result
        // being there.
        store->selectedClip = picture;
        blur = *store->addEffect(EffectKind::gaussianBlur);
        sepia = *store->addEffect(EffectKind::sepia);
        vignette = *store->addEffect(EffectKind::vignette);
        // The three additions left undo steps behind. Clearing them lets tests count from 0.
        store->workspaceHistory = WorkspaceHistory{};
    }
    // Reads the list of whatever is selected now, so its result follows the selection and is not
    // tied to the picture clip.
    std::vector<Uuid> order() const {
        std::vector<Uuid> ids;
        for (const EditorEffect& e : store->targetEffects()) ids.push_back(e.id);
        return ids;
    }
};

TEST(StudioStoreEffects, ListCommandsChangeTheTargetAsOneUndoStepEach) {
    struct Case {
        const char* why;
        std::function<void(ListHarness&)> command;
        std::function<void(ListHarness&)> check;
    };
    const std::vector<Case> cases{
        {"remove", [](ListHarness& h) { h.store->removeEffect(h.sepia); },
         [](ListHarness& h) { EXPECT_EQ(h.order(), (std::vector<Uuid>{h.blur, h.vignette})); }},
        {"move earlier", [](ListHarness& h) { h.store->moveEffect(h.sepia, -1); },
         [](ListHarness& h) { EXPECT_EQ(h.order(), (std::vector<Uuid>{h.sepia, h.blur, h.vignette})); }},
        {"move later", [](ListHarness& h) { h.store->moveEffect(h.blur, +1); },
         [](ListHarness& h) { EXPECT_EQ(h.order(), (std::vector<Uuid>{h.sepia, h.blur, h.vignette})); }},
        {"switch on", [](ListHarness& h) { h.store->setEffectEnabled(h.blur, true); },
         [](ListHarness& h) { EXPECT_TRUE(h.store->targetEffects()[0].isEnabled); }},
        {"duplicate", [](ListHarness& h) {
             // The copy's identifier is known just inside this function, so the order is checked
             // here and the row's own check stays empty. A failed ASSERT leaves this function
             // alone, and the loop goes on.
             std::optional<Uuid> copy = h.store->duplicateEffect(h.blur);
             ASSERT_TRUE(copy);
             EXPECT_EQ(h.order(), (std::vector<Uuid>{h.blur, *copy, h.sepia, h.vignette})) << "right after the original";
         }, [](ListHarness&) {}},
        {"set a parameter", [](ListHarness& h) { h.store->setEffectParameter(EffectParameterID::radius, h.blur, 20); },
         [](ListHarness& h) { EXPECT_DOUBLE_EQ(h.store->targetEffects()[0].value(EffectParameterID::radius), 20); }},
        {"reset", [](ListHarness& h) { h.store->resetEffect(h.blur); }, [](ListHarness& h) {
             // The blur had its radius set to 12 and was switched off before the command. A reset
             // brings the radius back to that of a newly made blur but keeps the identifier and
             // the off state.
             const EditorEffect reset = h.store->targetEffects()[0];
             EXPECT_EQ(reset.id, h.blur);
             EXPECT_FALSE(reset.isEnabled) << "the enabled flag stays";
             EXPECT_EQ(reset.value(EffectParameterID::radius), EditorEffect(EffectKind::gaussianBlur).value(EffectParameterID::radius));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ListHarness h;
        // A changed and switched-off blur, so that a reset has something to do.
        h.store->setEffectParameter(EffectParameterID::radius, h.blur, 12);
        // The row that switches the blur on needs this too, since enabling an enabled effect would
        // add no step.
        h.store->setEffectEnabled(h.blur, false);
        // The two preparations above are undoable themselves. With the history cleared here, the
        // single step counted below can come from the row's command alone.
        h.store->workspaceHistory = WorkspaceHistory{};
        // Taken after the preparation, so the undo must lead back to a switched-off blur with
        // radius 12 and not to a fresh one.
        const CowList<TimelineClip> before = h.store->project->clips;
        c.command(h);
        c.check(h);
        EXPECT_EQ(h.undoSteps(), 1u);
        h.store->applyUndoRedo(false);
        EXPECT_EQ(h.store->project->clips, before) << "one undo takes it back";
    }
}

// The counterpart of the list commands above: a command without effect must leave the project
// equal and add no undo step, or the user would undo and see nothing happen.
TEST(StudioStoreEffects, RefusedCommandsChangeNothing) {
    struct Case {
        const char* why;
        std::function<void(ListHarness&)> command;
    };
    const std::vector<Case> cases{
        {"the first moved earlier", [](ListHarness& h) { h.store->moveEffect(h.blur, -1); }},
        {"the last moved later", [](ListHarness& h) { h.store->moveEffect(h.vignette, +1); }},
        {"an unknown effect removed", [](ListHarness& h) { h.store->removeEffect(Uuid::random()); }},
        {"an unknown effect duplicated", [](ListHarness& h) { EXPECT_FALSE(h.store->duplicateEffect(Uuid::random())); }},
        {"enabled again", [](ListHarness& h) { h.store->setEffectEnabled(h.blur, true); }},
        {"a reset of a fresh effect", [](ListHarness& h) { h.store->resetEffect(h.sepia); }},
        {"a value that is not finite", [](ListHarness& h) {
             // Neither value may be stored. Infinity is refused outright and not clamped to the
             // upper bound, which is what happens to a finite value that is too large.
             h.store->setEffectParameter(EffectParameterID::radius, h.blur, std::nan(""));
             h.store->setEffectParameter(EffectParameterID::radius, h.blur, HUGE_VAL);
         }},
        {"a parameter the kind lacks", [](ListHarness& h) { h.store->setEffectParameter(EffectParameterID::neonHue, h.blur, 10); }},
        {"the same value", [](ListHarness& h) {
             h.store->setEffectParameter(EffectParameterID::radius, h.blur, h.store->targetEffects()[0].value(EffectParameterID::radius));
         }},
        {"while busy", [](ListHarness& h) {
             h.store->isBusy = true;
             h.store->removeEffect(h.blur);
             EXPECT_FALSE(h.store->duplicateEffect(h.blur));
         }},
        {"a sound clip selected", [](ListHarness& h) {
             // The selection is not part of the compared project, so the row may change it and
             // still expect an equal project. With a sound clip selected there is no target, and
             // addEffect returns nothing.
             h.store->selectedClip = h.sound;
             EXPECT_FALSE(h.store->canEditEffects());
             EXPECT_FALSE(h.store->addEffect(EffectKind::sharpen));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ListHarness h;
        const StudioProject before = *h.store->project;
        c.command(h);
        EXPECT_EQ(*h.store->project, before);
        EXPECT_EQ(h.undoSteps(), 0u);
    }
}

TEST(StudioStoreEffects, ParameterValuesAreClampedAndADragIsOneStep) {
    ListHarness h;
    const EffectParameter& radius = parameters(EffectKind::gaussianBlur)[0];
    // The bounds used below come from the first parameter in the kind's list, so the test stops
    // here if that is no longer the radius.
    ASSERT_EQ(radius.id, EffectParameterID::radius);
    // The command clamps and does not refuse: 1000 above the upper bound is stored as the upper
    // bound, and this counts as the first undo step.
    h.store->setEffectParameter(EffectParameterID::radius, h.blur, radius.range.upperBound + 1000);
    EXPECT_DOUBLE_EQ(h.store->targetEffects()[0].value(EffectParameterID::radius), radius.range.upperBound);
    h.store->setEffectParameter(EffectParameterID::radius, h.blur, radius.range.upperBound);
    EXPECT_EQ(h.undoSteps(), 1u) << "the same value again commits nothing";

    // Between beginEditing and finishSliderEditing the three changes share one step, so the count
    // goes from 1 to 2 and not to 4. The undo then skips the values 2 and 1 and returns to the
    // upper bound held before the gesture.
    h.store->beginEditing();
    for (double v : {1.0, 2.0, 3.0}) h.store->setEffectParameter(EffectParameterID::radius, h.blur, v);
    h.store->finishSliderEditing();
    EXPECT_EQ(h.undoSteps(), 2u) << "the whole gesture is one step";
    EXPECT_DOUBLE_EQ(h.store->targetEffects()[0].value(EffectParameterID::radius), 3);
    h.store->applyUndoRedo(false);
    EXPECT_DOUBLE_EQ(h.store->targetEffects()[0].value(EffectParameterID::radius), radius.range.upperBound);
}

TEST(StudioStoreEffects, CopyAndPasteMakeANewEffectWithoutItsTimeRange) {
    ListHarness h;
    // The range lies inside the clip, whose duration is 4. Without a range on the source, the
    // check on the pasted effect would prove nothing.
    h.store->setEffectTimeRange(h.sepia, EffectTimeRange{1, 2});
    ASSERT_TRUE(h.store->targetEffects()[1].timeRange);
    h.store->copyEffect(h.sepia);
    ASSERT_TRUE(h.store->effectClipboard->has_value());
    // The clipboard belongs to the store and not to a clip, so it survives this change of
    // selection.
    h.store->selectedClip = h.adjustment;
    std::optional<Uuid> pasted = h.store->pasteEffect();
    ASSERT_TRUE(pasted);
    const std::vector<EditorEffect> list = h.store->targetEffects();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, *pasted);
    EXPECT_NE(*pasted, h.sepia);
    EXPECT_EQ(list[0].kind, EffectKind::sepia);
    EXPECT_FALSE(list[0].timeRange) << "a paste applies to the whole clip";

    h.store->selectedClip = h.picture;
    std::optional<Uuid> duplicate = h.store->duplicateEffect(h.sepia);
    ASSERT_TRUE(duplicate);
    // The copy follows its original: blur 0, sepia 1, copy 2, vignette 3.
    EXPECT_TRUE(h.store->targetEffects()[2].timeRange) << "a duplicate keeps its time range";
}

TEST(StudioStoreEffects, AZoomIsPastedOnlyWhereTheWorkspaceOffersItAndFitsTheNewClip) {
    ListHarness h;
    // Made on the picture clip, so the copied settings belong to a clip of duration 4.
    const Uuid zoom = *h.store->addEffect(EffectKind::zoomTransition);
    h.store->copyEffect(zoom);
    // The adjustment layer is twice as long as the picture clip.
    StudioProject p = *h.store->project;
    for (std::size_t i = 0; i < p.clips.size(); ++i)
        if (p.clips[i].id == h.adjustment) p.clips.mutableAt(i).duration = 8;
    h.store->project = p;
    h.store->selectedClip = h.adjustment;
    ASSERT_TRUE(h.store->pasteEffect());
    const ZoomTransitionSettings fitted = *h.store->targetEffects()[0].zoomTransition;
    EXPECT_DOUBLE_EQ(fitted.clockSpan, 8);
    // The target is 8 / 4 = 2 times as long, so an entrance of 0.4 on the picture clip becomes 0.8
    // here.
    EXPECT_DOUBLE_EQ(fitted.entranceDuration, 0.8) << "the durations scale with the clip";

    StudioStore& s = *h.store;
    StudioProject photo = *s.project;
    photo.workspace = Workspace::image;
    // The image workspace edits the selected layer instead of a clip, so it needs a layer whose
    // asset is in the project.
    ImageLayer layer;
    layer.assetID = h.movie;
    photo.layers = {layer};
    s.project = photo;
    s.selectedLayer = layer.id;
    // Rules out the other reason for a refusal: the layer can take effects, so the paste below
    // fails because of the kind of effect.
    ASSERT_TRUE(s.canEditEffects());
    EXPECT_FALSE(s.pasteEffect()) << "no zoom in the image workspace";
    EXPECT_TRUE(s.targetEffects().empty());
}

TEST(StudioStoreEffects, CornerPinsMustBeConvexInTheirOrder) {
    ListHarness h;
    const Uuid pin = *h.store->addEffect(EffectKind::cornerPin);
    auto corners = [](NormalizedPoint a, NormalizedPoint b, NormalizedPoint c, NormalizedPoint d) {
        return CornerPinSettings{a, b, c, d};
    };
    struct Case { const char* why; CornerPinSettings corners; bool accepted; };
    // The cross products of neighbouring edges must all be positive. The inset square starts with
    // edges (0.8, -0.1) and (0.1, 1), giving 0.81, and the opposite winding gives -1 at its first
    // turn. The self-crossing points give -1, -1 and then 1. The last row is convex with the right
    // winding, so the coordinate alone gets it refused.
    for (const Case& c : {Case{"inset square", corners({0.1, 0.1}, {0.9, 0}, {1, 1}, {0, 0.9}), true},
                          Case{"the other winding", corners({0, 0}, {0, 1}, {1, 1}, {1, 0}), false},
                          Case{"self-crossing", corners({0, 0}, {1, 1}, {1, 0}, {0, 1}), false},
                          Case{"a coordinate of 2.5", corners({0, 0}, {2.5, 0}, {1, 1}, {0, 1}), false}}) {
        SCOPED_TRACE(c.why);
        // Taken per row, because the first row stores its corners and the refused rows after it
        // must leave exactly those in place.
        const StudioProject before = *h.store->project;
        h.store->setCornerPin(pin, c.corners);
        EXPECT_EQ(*h.store->project != before, c.accepted);
        if (c.accepted) { EXPECT_EQ(*h.store->targetEffects()[3].cornerPin, c.corners); }
    }
}

TEST(StudioStoreEffects, ChromaKeyDefaultsAreStoredOnceAndTimeRangesAreChecked) {
    ListHarness h;
    const Uuid key = *h.store->addEffect(EffectKind::chromaKey);
    h.store->workspaceHistory = WorkspaceHistory{};
    // An absent argument leaves that setting as it is. Two such calls in a row therefore change
    // nothing and add no undo step.
    h.store->updateChromaKey(key, std::nullopt, std::nullopt);
    h.store->updateChromaKey(key, std::nullopt, std::nullopt);
    EXPECT_EQ(h.undoSteps(), 0u) << "a new key effect already holds the defaults";
    h.store->updateChromaKey(key, RGBColor{0, 0, 1}, true);
    EXPECT_EQ(h.store->targetEffects()[3].chromaKey->color, (RGBColor{0, 0, 1}));
    EXPECT_TRUE(h.store->targetEffects()[3].chromaKey->showsMatte);

    struct Case { const char* why; std::optional<EffectTimeRange> range; bool accepted; };
    // The order matters: clearing comes before the row that sets a range, because it changes
    // nothing just as long as the blur has none.
    for (const Case& c : {Case{"start equals end", EffectTimeRange{1, 1}, false},
                          Case{"past the end", EffectTimeRange{0, 1000001}, false},
                          Case{"negative start", EffectTimeRange{-1, 2}, false},
                          Case{"clearing an absent range", std::nullopt, false},
                          Case{"a range", EffectTimeRange{0.5, 2}, true}}) {
        SCOPED_TRACE(c.why);
        const StudioProject before = *h.store->project;
        h.store->setEffectTimeRange(h.blur, c.range);
        EXPECT_EQ(*h.store->project != before, c.accepted);
    }
}

TEST(StudioStoreEffects, TheTargetNameFollowsTheWorkspace) {
    ListHarness h;
    StudioProject p = *h.store->project;
    // Index 0 is the picture clip, which ListHarness has selected, so its name is the one
    // reported.
    p.clips.mutableAt(0).name = "인터뷰";
    h.store->project = p;
    EXPECT_EQ(h.store->effectTargetName(), std::optional<std::string>("인터뷰"));
    // Without a selected clip the result is absent rather than an empty name.
    h.store->selectedClip = std::nullopt;
    EXPECT_EQ(h.store->effectTargetName(), std::nullopt);
}

TEST(StudioStoreEffects, TheEffectsPageOpensTheLibraryOnlyWhereVideoIsEdited) {
    ListHarness h;
    // Starts on another page, so the switch to the preset page below is visible.
    h.store->motionEditorPage = std::string("키프레임");
    h.store->selectEffectsPage("모션");
    EXPECT_EQ(*h.store->motionEditorPage, "프리셋");
    EXPECT_EQ(*h.store->effectLibraryPage, "모션");
    EXPECT_TRUE(h.store->isCreativePanelVisible(CreativePanelKind::effectLibrary));

    StudioProject p = *h.store->project;
    p.workspace = Workspace::image;
    h.store->project = p;
    // This value differs from the page requested next, so a library page that followed along would
    // be noticed.
    h.store->effectLibraryPage = std::string("효과");
    h.store->selectEffectsPage("컨트롤");
    EXPECT_EQ(*h.store->effectsPage, "컨트롤");
    EXPECT_EQ(*h.store->effectLibraryPage, "효과") << "the photo workspaces only switch the page";
}

}  // namespace
}  // namespace kavri::test
