/*
 * Checks how the store edits a clip's sound settings: which clip an edit lands on, which edits are
 * written, and how many undo steps they leave. The harness opens one project with six clips, and
 * each test selects a clip, calls the store's setters and reads the project back. An edit made on
 * a picture goes through its link to the sound clip, so the assertions look at that clip and not
 * at the selected one. Undo steps are counted for the workspace that is open.
 */
#include <gtest/gtest.h>

#include <functional>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// A video-workspace project: a video with sound (linked picture and sound clips), a sound file, a
// photo, a video whose sound is unknown and an adjustment layer.
struct AudioHarness : StoreHarness {
    Uuid movieAsset, toneAsset, photoAsset, silentAsset;
    Uuid picture, linkedSound, tone, photo, unlinkedVideo, adjustment;

    AudioHarness() {
        StudioProject p;
        p.workspace = Workspace::video;
        p.frameRate = 30;
        p.schemaVersion = 1;
        // Returns the id that the asset was given when it was constructed; push_back stores a copy
        // with that same id, so clips can refer to it.
        const auto asset = [&](MediaKind kind, std::optional<bool> hasAudio) {
            MediaAsset a;
            a.name = "media";
            a.path = "/media/file";
            a.kind = kind;
            a.duration = 10;
            a.hasAudio = hasAudio;
            p.assets.push_back(a);
            return a.id;
        };
        movieAsset = asset(MediaKind::video, true);
        toneAsset = asset(MediaKind::audio, std::nullopt);
        photoAsset = asset(MediaKind::image, std::nullopt);
        silentAsset = asset(MediaKind::video, std::nullopt);
        // Picture and sound share this one id. It is what leads from the selected picture to the
        // clip that holds the sound settings.
        const Uuid link = Uuid::random();
        picture = clip(p, movieAsset, TimelineMediaRole::video, 0, link);
        linkedSound = clip(p, movieAsset, TimelineMediaRole::audio, 0, link);
        tone = clip(p, toneAsset, TimelineMediaRole::audio, 1);
        photo = clip(p, photoAsset, TimelineMediaRole::video, 1);
        unlinkedVideo = clip(p, silentAsset, TimelineMediaRole::video, 2);
        adjustment = clip(p, Uuid::random(), TimelineMediaRole::video, 3);
        // Clips are reached by the order of the calls above: picture 0, linkedSound 1, tone 2,
        // photo 3, unlinkedVideo 4, adjustment 5. A clip inserted earlier shifts this index and
        // the 4 used in the first test.
        p.clips.mutableAt(5).isAdjustmentLayer = true;
        open(p);
    }
    static Uuid clip(StudioProject& p, const Uuid& asset, TimelineMediaRole role, int track,
                     std::optional<Uuid> link = std::nullopt) {
        TimelineClip c;
        c.assetID = asset;
        c.mediaRole = role;
        c.track = track;
        c.duration = 4;
        c.linkID = link;
        c.name = "clip";
        p.clips.push_back(c);
        return c.id;
    }
    void select(const Uuid& id) {
        store->selectedClip = id;
        settle();
    }
    // A workspace without an entry in the history map counts as zero steps, so the tests can ask
    // before the first edit has been made.
    std::size_t undoSteps() const {
        auto it = store->workspaceHistory.undo.find(store->project->workspace);
        return it == store->workspaceHistory.undo.end() ? 0 : it->second.size();
    }
    // The reference points into the project that the store holds now, so the tests look the clip
    // up again after each edit. An unknown id throws and fails the test at once.
    const TimelineClip& clipOf(const Uuid& id) const {
        for (const TimelineClip& c : store->project->clips)
            if (c.id == id) return c;
        throw std::out_of_range("no clip");
    }
};

TEST(StudioStoreAudioEffects, FindsTheClipWhoseSoundThePanelsEdit) {
    AudioHarness h;
    struct Case {
        const char* why;
        Uuid selected;
        std::optional<Uuid> target;
    };
    for (const Case& c : {Case{"a linked picture edits its sound clip", h.picture, h.linkedSound},
                          Case{"the sound clip itself", h.linkedSound, h.linkedSound},
                          Case{"a sound file's clip", h.tone, h.tone},
                          Case{"a photo", h.photo, std::nullopt},
                          Case{"a video role without a link", h.unlinkedVideo, std::nullopt},
                          Case{"an adjustment layer", h.adjustment, std::nullopt}}) {
        SCOPED_TRACE(c.why);
        h.select(c.selected);
        const auto target = h.store->audioTargetClip();
        // Only the ids are compared; an empty optional on both sides means that the selection has
        // no sound to edit.
        EXPECT_EQ(target ? std::optional<Uuid>(target->id) : std::nullopt, c.target);
    }
    // A video clip without a role whose sound is not known yet counts as sound.
    StudioProject p = *h.store->project;
    // Index 4 is unlinkedVideo, whose asset was made with hasAudio unset. With the video role it
    // had no target above; without a role the same clip becomes its own target.
    p.clips.mutableAt(4).mediaRole.reset();
    h.open(p);
    h.select(h.unlinkedVideo);
    EXPECT_TRUE(h.store->audioTargetClip());
}

TEST(StudioStoreAudioEffects, EditsWriteOnlyRealChangesAsOneUndoStepEach) {
    AudioHarness h;
    h.select(h.picture);
    StudioStore& s = *h.store;

    // These three values equal the defaults of a clip without settings, so the optional must stay
    // empty and the history must not grow.
    s.setAudioEffectsEnabled(true);
    s.setAudioReverbPreset(AudioReverbPreset::room);
    s.setAudioEffectsValue(0, &ClipAudioSettings::lowGain);
    EXPECT_FALSE(h.clipOf(h.linkedSound).audioEffects) << "defaults write nothing";
    EXPECT_EQ(h.undoSteps(), 0u);

    // The first call creates the settings on the sound clip and adds a step. The second finds 3
    // already there and adds none.
    s.setAudioEffectsValue(3, &ClipAudioSettings::lowGain);
    s.setAudioEffectsValue(3, &ClipAudioSettings::lowGain);
    ASSERT_TRUE(h.clipOf(h.linkedSound).audioEffects);
    EXPECT_EQ(h.clipOf(h.linkedSound).audioEffects->lowGain, 3);
    EXPECT_FALSE(h.clipOf(h.picture).audioEffects) << "only the linked sound clip changes";
    EXPECT_EQ(h.undoSteps(), 1u) << "the same value twice is one step";

    // An out-of-range value is refused with a message: highGain keeps its 0, and the step count
    // checked further down shows that no step was added.
    s.setAudioEffectsValue(18.5, &ClipAudioSettings::highGain);
    EXPECT_EQ(*s.error, std::optional<std::string>(kAudioEffectValuesMessage));
    EXPECT_EQ(h.clipOf(h.linkedSound).audioEffects->highGain, 0);

    s.setVoiceEnhancementEnabled(true);
    const auto voice = h.clipOf(h.linkedSound).audioEffects->voiceEnhancement;
    ASSERT_TRUE(voice);
    EXPECT_EQ(*voice, (VoiceEnhancementSettings{true, 0.75, 0.25, 0.35, true}));
    // The project was opened with version 1, so using voice enhancement has to raise the version
    // it is saved under.
    EXPECT_GE(s.project->schemaVersion, 3);
    // Switching off flips the first flag and keeps the amounts, so the object stays in place and
    // switching on again can find them.
    s.setVoiceEnhancementEnabled(false);
    EXPECT_EQ(*h.clipOf(h.linkedSound).audioEffects->voiceEnhancement, (VoiceEnhancementSettings{false, 0.75, 0.25, 0.35, true}));
    // The lambda dereferences voiceEnhancement, which exists here because switching it off did not
    // remove it. The amount of 1.2 is refused just as 18.5 was.
    s.updateAudioEffects([](ClipAudioSettings& a) { a.voiceEnhancement->amount = 1.2; });
    EXPECT_EQ(*s.error, std::optional<std::string>(kVoiceEnhancementValuesMessage));
    // Three edits counted: lowGain to 3, voice enhancement on, voice enhancement off. The two
    // refused values add nothing.
    EXPECT_EQ(h.undoSteps(), 3u);

    s.resetAudioEffects();
    EXPECT_FALSE(h.clipOf(h.linkedSound).audioEffects);
    EXPECT_EQ(h.undoSteps(), 4u);
    s.resetAudioEffects();
    EXPECT_EQ(h.undoSteps(), 4u) << "nothing to remove";

    // After the reset the clip has no settings, yet switching off must create them, because off
    // differs from the default. Switching on at the start of this test wrote nothing for the same
    // reason.
    s.setAudioEffectsEnabled(false);
    EXPECT_EQ(h.clipOf(h.linkedSound).audioEffects, ([] {
                  ClipAudioSettings off;
                  off.isEnabled = false;
                  return std::optional<ClipAudioSettings>(off);
              }()));
}

TEST(StudioStoreAudioEffects, DoesNothingWhileBusyOrWithoutATargetAndGroupsAGesture) {
    AudioHarness h;
    StudioStore& s = *h.store;
    h.select(h.photo);
    s.setAudioEffectsValue(3, &ClipAudioSettings::lowGain);
    h.select(h.tone);
    s.isBusy = true;
    s.setAudioEffectsValue(3, &ClipAudioSettings::lowGain);
    // While the store is busy the edit is dropped without a message, even for a value as large as
    // 100.
    s.setAudioEffectsValue(100, &ClipAudioSettings::lowGain);
    EXPECT_FALSE(h.clipOf(h.tone).audioEffects);
    EXPECT_FALSE(*s.error);
    s.isBusy = false;

    s.beginEditing();
    // The values run from 0.5 to 10 in halves. Each is written at once, but between beginEditing
    // and endEditing they share a single undo step.
    for (int i = 1; i <= 20; ++i) s.setAudioEffectsValue(i * 0.5, &ClipAudioSettings::midGain);
    s.endEditing();
    EXPECT_EQ(h.clipOf(h.tone).audioEffects->midGain, 10);
    EXPECT_EQ(h.undoSteps(), 1u) << "a drag of twenty values is one step";
}

}  // namespace
}  // namespace kavri::test
