/*
 * Covers edits of clip motion: keyframe curves, quick motions at the start and end of a clip,
 * playback of one phase, and the pages of the motion editor. MotionHarness opens a video project
 * and remembers the ids of its clips and keyframes. The tests then call the free functions on the
 * store and read the project, the undo count, the error text and the playhead. Requests that
 * cannot be carried out must leave the project as it was, and repeating a request must not add an
 * undo step.
 */
#include <gtest/gtest.h>

#include "Store/EditorTransport.hpp"
#include "Store/MotionEditing.hpp"
#include "Store/MotionEditorOpening.hpp"
#include "Store/StoreHarness.hpp"

namespace kavri::test {
namespace {

// The video project with two keyframes (0 s and 2 s) on its first clip.
struct MotionHarness : StoreHarness {
    // Ids are kept instead of pointers or references because edits replace the project, while the
    // ids stay the same.
    Uuid keyed, later, sound, firstKey, secondKey;
    MotionHarness() {
        StudioProject p = makeVideoProject();
        p.canvasWidth = 1920;
        p.canvasHeight = 1080;
        MotionKeyframe a, b;
        b.time = 2;
        b.x = 100;
        // Both keyframes are finished before they are copied into the clip, so firstKey and
        // secondKey below match the stored ones.
        p.clips.mutableAt(0).keyframes = {a, b};
        keyed = p.clips[0].id;
        later = p.clips[1].id;
        sound = p.clips[2].id;
        firstKey = a.id;
        secondKey = b.id;
        open(p);
        // Clears the history after opening, so that the undo counts in the tests start from 0.
        store->workspaceHistory = WorkspaceHistory{};
    }
    // The reference points into the store's current project, so call this again after an edit and
    // do not keep the result. An unknown id throws, which fails the test at once.
    const TimelineClip& clip(const Uuid& id) const {
        for (const TimelineClip& c : store->project->clips)
            if (c.id == id) return c;
        throw std::runtime_error("no clip");
    }
    std::optional<MotionTimingCurve> curveOfFirstKey() const {
        for (const MotionKeyframe& k : clip(keyed).keyframes)
            if (k.id == firstKey) return k.outgoingCurve;
        return std::nullopt;
    }
    // The two sizes match the canvas set in the constructor. Two calls with the same length
    // compare equal, which the tests use to check stored effects and to apply the same one twice.
    static QuickMotionEffect slide(double seconds) {
        return {MotionPresetKind::left, seconds, 0.25, 1920, 1080, true, curve(MotionCurvePreset::decelerate)};
    }
};

TEST(MotionEditing, SettingAKeyframeCurveIsOneUndoStepAndRefusesWhatItCannotDo) {
    const MotionTimingCurve smooth = curve(MotionCurvePreset::smooth);
    struct Case {
        const char* why;
        std::function<void(MotionHarness&)> arrange;
        MotionTimingCurve curve;
        // A function and not an id, because the ids exist only once the harness of that case has
        // been built.
        std::function<Uuid(MotionHarness&)> clip;
        bool changes;
    };
    const auto videoClip = [](MotionHarness& h) { return h.keyed; };
    const std::vector<Case> cases{
        {"a valid curve", [](MotionHarness&) {}, smooth, videoClip, true},
        {"an invalid curve", [](MotionHarness&) {}, {1.5, 0, 1, 1}, videoClip, false},
        {"while busy", [](MotionHarness& h) { h.store->isBusy = true; }, smooth, videoClip, false},
        {"in the image workspace",
         [](MotionHarness& h) {
             StudioProject p = *h.store->project;
             p.workspace = Workspace::image;
             h.store->project = p;
         },
         smooth, videoClip, false},
        {"an audio clip",
         [](MotionHarness& h) {
             StudioProject p = *h.store->project;
             // The sound clip gets the same keyframes, ids included. The refusal must then come
             // from the kind of clip and not from a missing keyframe.
             p.clips.mutableAt(2).keyframes = p.clips[0].keyframes;
             h.store->project = p;
         },
         smooth, [](MotionHarness& h) { return h.sound; }, false},
        {"a clip without that keyframe", [](MotionHarness&) {}, smooth, [](MotionHarness& h) { return h.later; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MotionHarness h;
        c.arrange(h);
        // Taken after the arrangement, so the comparison shows only what setMotionCurve did.
        const StudioProject before = *h.store->project;
        setMotionCurve(*h.store, c.curve, h.firstKey, c.clip(h));
        if (!c.changes) {
            EXPECT_EQ(*h.store->project, before);
            continue;
        }
        EXPECT_EQ(h.curveOfFirstKey(), c.curve);
        EXPECT_EQ(h.undoCount(Workspace::video), 1u);
        EXPECT_TRUE(*h.store->isDirty);
        setMotionCurve(*h.store, c.curve, h.firstKey, c.clip(h));
        EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "the same curve again records nothing";
    }
}

TEST(MotionEditing, ADragOfCurveStepsInsideOneGestureIsOneUndoStep) {
    MotionHarness h;
    h.store->beginEditing();
    // Three different curves are stored one after another, as a drag would do. The last one, with
    // y at 0.3, remains, and the three changes share one undo step.
    for (double y : {0.1, 0.2, 0.3}) setMotionCurve(*h.store, {0.4, y, 0.6, 1}, h.firstKey, h.keyed);
    h.store->endEditing();
    EXPECT_EQ(h.curveOfFirstKey(), (MotionTimingCurve{0.4, 0.3, 0.6, 1}));
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
}

TEST(MotionEditing, ApplyingQuickMotionsStoresRemovesAndReportsModelErrors) {
    MotionHarness h;
    // The comparison and the old error are set beforehand so that the test can see a successful
    // apply clear them both.
    h.store->quickMotionComparisonClipID = h.keyed;
    h.store->error = std::optional<std::string>("이전 오류");
    applyQuickMotion(*h.store, MotionHarness::slide(0.6), MotionPresetPhase::entrance, h.keyed);
    ASSERT_TRUE(h.clip(h.keyed).quickMotion.has_value());
    EXPECT_EQ(h.clip(h.keyed).quickMotion->entrance, MotionHarness::slide(0.6));
    EXPECT_EQ(*h.store->quickMotionComparisonClipID, std::nullopt) << "applying ends the comparison";
    EXPECT_EQ(*h.store->error, std::nullopt);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    applyQuickMotion(*h.store, MotionHarness::slide(0.6), MotionPresetPhase::entrance, h.keyed);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u) << "the same motion again records nothing";

    applyQuickMotion(*h.store, std::nullopt, MotionPresetPhase::entrance, h.keyed);
    EXPECT_FALSE(h.clip(h.keyed).quickMotion.has_value()) << "no phase left: no motion at all, not an empty one";

    // Silent refusals: an invalid effect, an audio clip, a missing clip.
    const StudioProject before = *h.store->project;
    QuickMotionEffect broken = MotionHarness::slide(0.6);
    broken.distance = 3;
    applyQuickMotion(*h.store, broken, MotionPresetPhase::entrance, h.keyed);
    applyQuickMotion(*h.store, MotionHarness::slide(0.6), MotionPresetPhase::entrance, h.sound);
    applyQuickMotion(*h.store, MotionHarness::slide(0.6), MotionPresetPhase::entrance, Uuid::random());
    EXPECT_EQ(*h.store->project, before);
    EXPECT_EQ(*h.store->error, std::nullopt);

    // A clip whose stored motion is broken reports the model's message and keeps its motion.
    StudioProject p = *h.store->project;
    ClipQuickMotion damaged;
    // The damage sits in the stored motion, while the new exit effect is valid. The error
    // therefore comes from checking the clip's motion as a whole after the effect is added.
    damaged.clockOffset = 1;
    p.clips.mutableAt(0).quickMotion = damaged;
    h.store->project = p;
    applyQuickMotion(*h.store, MotionHarness::slide(0.6), MotionPresetPhase::exit, h.keyed);
    EXPECT_EQ(*h.store->error, std::optional<std::string>("시작·끝 모션의 시간·거리·곡선 값을 확인하세요."));
    EXPECT_EQ(h.clip(h.keyed).quickMotion, damaged);
}

TEST(MotionEditing, PlayingAPhaseStartsShortlyBeforeItNeverBeforeTheClip) {
    struct Case {
        const char* why;
        MotionPresetPhase phase;
        double clipStart;
        double expected;
    };
    // The clip runs from 5 to 10 s, so its 1 s exit begins 4 s into it. Playback starts 0.15 s
    // earlier, at 3.85 s into the clip or 8.85 s on the timeline. The entrance begins at the
    // clip's own start, so the lead-in is cut off there and the playhead stays at 5.
    for (const Case& c : {Case{"entrance at the clip's start", MotionPresetPhase::entrance, 5, 5},
                          Case{"exit of a 5 s clip, 1 s long", MotionPresetPhase::exit, 5, 5 + 3.85}}) {
        SCOPED_TRACE(c.why);
        MotionHarness h;
        ClipQuickMotion motion;
        motion.entrance = MotionHarness::slide(1);
        motion.exit = MotionHarness::slide(1);
        StudioProject p = *h.store->project;
        p.clips.mutableAt(1).quickMotion = motion;
        h.store->project = p;
        playQuickMotion(*h.store, c.phase, h.later);
        EXPECT_NEAR(*h.store->playheadTime, c.expected, 1e-9);
        EXPECT_NE(*h.store->shuttleRate, 0) << "playback started";
        // Stops the playback before the harness of this case is destroyed.
        h.store->editorTransport().pause();
    }
    MotionHarness h;
    // This clip has keyframes but no quick motion, and keyframes alone do not make the call play
    // anything.
    playQuickMotion(*h.store, MotionPresetPhase::entrance, h.keyed);
    EXPECT_EQ(*h.store->playheadTime, 0) << "no quick motion: nothing plays";
    EXPECT_EQ(*h.store->shuttleRate, 0);
}

TEST(MotionEditing, OpeningTheMotionEditorAndChoosingEffectsPages) {
    MotionHarness h;
    // The sound clip is tried first, while the page still has its starting value, so an unwanted
    // page change would show.
    openMotionEditor(*h.store, h.sound, true);
    EXPECT_EQ(*h.store->selectedClip, std::optional<Uuid>(h.sound)) << "the clip is selected";
    EXPECT_EQ(*h.store->motionEditorPage, "프리셋") << "but a sound clip opens no page";

    openMotionEditor(*h.store, h.keyed, true);
    EXPECT_EQ(*h.store->motionEditorPage, "키프레임");
    EXPECT_EQ(*h.store->effectLibraryPage, "모션");
    EXPECT_EQ(*h.store->effectsPage, "모션");
    EXPECT_TRUE(h.store->isCreativePanelVisible(CreativePanelKind::effectLibrary));

    // Choosing the colour page opens the effects panel, whereas the motion page leads to the
    // effect library.
    h.store->selectEffectsPage("색상");
    EXPECT_EQ(*h.store->effectsPage, "색상");
    EXPECT_TRUE(h.store->isCreativePanelVisible(CreativePanelKind::effects));
    // The motion editor was left on the keyframe page above, so this also shows that choosing the
    // motion page returns it to the presets.
    h.store->selectEffectsPage("모션");
    EXPECT_EQ(*h.store->effectsPage, "모션") << "set again after the library opened";
    EXPECT_EQ(*h.store->motionEditorPage, "프리셋");

    StudioProject p = *h.store->project;
    p.workspace = Workspace::audio;
    h.store->project = p;
    // Set by hand to something other than the presets page, so that a call which wrongly went
    // through could be noticed.
    h.store->motionEditorPage = std::string("키프레임");
    openMotionEditor(*h.store, h.keyed, false);
    EXPECT_EQ(*h.store->motionEditorPage, "키프레임") << "the audio workspace edits no motion";
}

}  // namespace
}  // namespace kavri::test
