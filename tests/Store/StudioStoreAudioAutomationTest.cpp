/*
 * Tests volume automation on an audio timeline: manual gain points, the ducking curve, and the two
 * controllers that analyse sound on a worker and write the result back to the store. Edits are
 * checked by the undo steps they leave, including none when nothing really changed. The controller
 * tests replace the analysis with a function that blocks on a shared gate, so a test can change
 * the project, the selection or the clock while a request is running. Opening the gate lets the
 * worker answer, and its result reaches the controller only when the test runs the main queue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>

#include "Store/AudioAutomationController.hpp"
#include "Store/AudioAutomationEdits.hpp"
#include "Store/AudioLoudnessController.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// An audio-workspace project: a music clip (selected) and two dialogue clips.
struct AutomationHarness : StoreHarness {
    Uuid music, voiceA, voiceB;

    AutomationHarness() {
        StudioProject p;
        p.workspace = Workspace::audio;
        p.schemaVersion = 1;
        MediaAsset song = makeAsset(MediaKind::audio, 0, 0, "song.wav");
        MediaAsset talk = makeAsset(MediaKind::audio, 0, 0, "talk.wav");
        song.duration = talk.duration = 60;
        p.assets = {song, talk};
        TimelineClip m = makeClip(song, 2, 8, "music");
        // Both dialogue clips go on track 1, apart from the music, and serve as the speech that
        // ducking listens to.
        TimelineClip a = makeClip(talk, 3, 2, "A");
        a.track = 1;
        TimelineClip b = makeClip(talk, 0, 1, "B");
        b.track = 1;
        music = m.id;
        voiceA = a.id;
        voiceB = b.id;
        p.clips = {m, a, b};
        // The project has to be open before a clip in it can be selected. Settling afterwards lets
        // pending work finish before a test starts counting undo steps.
        open(p);
        store->selectedClip = music;
        settle();
    }
    // The reference points into the store's current project, so the tests look the clip up again
    // after an edit instead of holding on to it. An unknown id throws, which fails the test at
    // once.
    const TimelineClip& clip(const Uuid& id) const {
        for (const TimelineClip& c : store->project->clips)
            if (c.id == id) return c;
        throw std::out_of_range("no clip");
    }
    // Returns a copy, and an empty list both for a clip without automation and for one without
    // points. Tests that need to tell these apart look at the clip directly.
    std::vector<AudioGainPoint> manual() const {
        const auto& a = clip(music).audioAutomation;
        return a ? a->manual : std::vector<AudioGainPoint>{};
    }
    std::size_t undoSteps() const { return undoCount(Workspace::audio); }
    // Replaces the whole curve through the normal edit path, with a fresh id for each point. This
    // can record an undo step, so tests read their starting count after calling it.
    void setManual(std::vector<std::pair<double, double>> points) {
        editManualVolumePoints(*store, music, [&](ClipAudioAutomation& a) {
            a.manual.clear();
            for (auto [t, g] : points) a.manual.push_back({Uuid::random(), t, g});
        });
    }
};

TEST(StudioStoreAudioAutomation, AddingAPointKeepsTheCurveAndFindsAnExistingOne) {
    AutomationHarness h;
    h.setManual({{2, 1.0}, {6, 0.5}});
    const std::size_t steps = h.undoSteps();

    struct Case {
        const char* why;
        double time;
        double expectedTime;
        double expectedGain;
    };
    // The cases build on one curve. Time 4 lies halfway between 2 and 6, so its gain is halfway
    // between 1.0 and 0.5, which is 0.75. Times outside the 8 second clip are clamped to its ends
    // and take the nearest point's gain, leaving points at 0, 2, 4, 6 and 8.
    for (const Case& c : {Case{"between two points: interpolated gain", 4, 4, 0.75},
                          Case{"before the clip: at 0 with the first gain", -3, 0, 1.0},
                          Case{"after the clip: at its end with the last gain", 50, 8, 0.5}}) {
        const std::optional<Uuid> id = addManualVolumePoint(*h.store, h.music, c.time);
        ASSERT_TRUE(id) << c.why;
        const auto points = h.manual();
        // Looked up by id, because a new point is sorted in by time and its index differs from
        // case to case.
        const auto it = std::find_if(points.begin(), points.end(), [&](const AudioGainPoint& p) { return p.id == *id; });
        ASSERT_NE(it, points.end()) << c.why;
        EXPECT_DOUBLE_EQ(it->time, c.expectedTime) << c.why;
        EXPECT_DOUBLE_EQ(it->gain, c.expectedGain) << c.why;
        EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                                   [](const AudioGainPoint& a, const AudioGainPoint& b) { return a.time < b.time; }));
    }
    EXPECT_EQ(h.undoSteps(), steps + 3) << "each added point is one undo step";

    // Index 1, because the case before the clip has put a point at 0 in front of it.
    const Uuid existing = h.manual()[1].id;  // the point at 2 s
    // A time only 5e-8 s away counts as the same point, so the existing id comes back and no
    // near-duplicate is added.
    EXPECT_EQ(addManualVolumePoint(*h.store, h.music, 2 + 5e-8), existing);
    EXPECT_EQ(h.undoSteps(), steps + 3) << "finding a point records nothing";
    EXPECT_FALSE(addManualVolumePoint(*h.store, h.music, std::nan("")));
    EXPECT_FALSE(addManualVolumePoint(*h.store, h.voiceA, 1)) << "only the audio target takes points";
}

TEST(StudioStoreAudioAutomation, EditsRecordOnlyRealChanges) {
    AutomationHarness h;
    const std::size_t start = h.undoSteps();
    setAudioAutomationEnabled(*h.store, h.music, true);
    EXPECT_FALSE(h.clip(h.music).audioAutomation) << "switching on a clip without automation creates none";
    resetManualVolumeCurve(*h.store, h.music);
    EXPECT_EQ(h.undoSteps(), start);

    // A clip without automation has nowhere to store "off", so switching off must create a record,
    // with no points in it. Switching on needs none, which is why the call above left the clip
    // alone.
    setAudioAutomationEnabled(*h.store, h.music, false);
    ASSERT_TRUE(h.clip(h.music).audioAutomation);
    EXPECT_FALSE(h.clip(h.music).audioAutomation->isEnabled);
    EXPECT_TRUE(h.clip(h.music).audioAutomation->manual.empty());
    EXPECT_EQ(h.undoSteps(), start + 1);

    // The edit function does run, but it leaves the automation equal to what it was, and that is
    // what keeps the undo history unchanged.
    editManualVolumePoints(*h.store, h.music, [](ClipAudioAutomation& a) { removeManualPoint(a, Uuid::random()); });
    EXPECT_EQ(h.undoSteps(), start + 1) << "removing a missing point records nothing";

    h.store->applyUndoRedo(false);
    EXPECT_FALSE(h.clip(h.music).audioAutomation) << "the switch was one undo step";
}

TEST(StudioStoreAudioAutomation, RefusesBadPointsAndStillRemovesAnIllFittingDuckingCurve) {
    AutomationHarness h;
    // A ducking curve that reaches past the clip (as after an outside trim).
    StudioProject p = *h.store->project;
    for (std::size_t i = 0; i < p.clips.size(); ++i)
        if (p.clips[i].id == h.music) {
            ClipAudioAutomation a;
            AudioDuckingCurve curve;
            // The second point lies at 20 s, far past the end of the 8 s clip, so the automation
            // as a whole is invalid.
            curve.points = {{Uuid::random(), 0, 1}, {Uuid::random(), 20, 0.5}};
            curve.sourceClipIDs = {h.voiceA};
            a.ducking = curve;
            p.clips.mutableAt(i).audioAutomation = a;
        }
    // Assigning the project directly goes around the edit functions, which would have refused this
    // curve.
    h.store->project = p;
    h.settle();

    // The new point would be fine by itself. It is refused because the ducking curve next to it
    // does not fit, and no manual point may be left behind.
    addManualVolumePoint(*h.store, h.music, 1);
    EXPECT_EQ(*h.store->error, std::optional<std::string>(kVolumeKeyframeMessage)) << "other edits validate the whole automation";
    EXPECT_TRUE(h.manual().empty());

    // Cleared so that the next check can only see an error raised by the removal. Removing the
    // curve has to work on an invalid automation, as it is the way back to a valid one.
    h.store->error = std::nullopt;
    removeDuckingCurve(*h.store, h.music);
    EXPECT_FALSE(h.store->error->has_value());
    EXPECT_FALSE(h.clip(h.music).audioAutomation->ducking);
}

TEST(StudioStoreAudioAutomation, AWholePointDragIsOneUndoStep) {
    AutomationHarness h;
    h.setManual({{1, 1.0}, {5, 1.0}});
    const std::size_t steps = h.undoSteps();
    const Uuid id = h.manual()[0].id;
    // The begin and end calls bracket the three moves into one undo step. Without them each move
    // that changes the point could be recorded separately.
    h.store->beginEditing();
    // The last target, 9, lies beyond both the neighbour at 5 and the end of the clip. The point
    // stops one spacing before 5, so the order of the points is kept. Undo then returns to 1, the
    // time before the drag, not to an intermediate 2.0.
    for (double t : {1.5, 2.0, 9.0})
        editManualVolumePoints(*h.store, h.music, [&](ClipAudioAutomation& a) { moveManualPoint(a, id, t, 2, 8); });
    h.store->endEditing();
    EXPECT_EQ(h.undoSteps(), steps + 1);
    EXPECT_DOUBLE_EQ(h.manual()[0].time, 5 - kManualPointSpacing) << "a drag stops short of the next point";
    h.store->applyUndoRedo(false);
    EXPECT_DOUBLE_EQ(h.manual()[0].time, 1);
}

// ---- the analysis controllers, with stand-in analyses that wait for the test ----

// What a stand-in analysis shares with its test; held by the worker too, so a worker that outlives
// its test touches nothing freed.
struct StandIn {
    // A promise can be fulfilled only once, so each harness opens its gate a single time. It must
    // stay declared before the future below, which is initialised from it.
    std::promise<void> open;
    // Shared, because two workers can wait on it at once when a newer request replaces a running
    // one.
    std::shared_future<void> opened = open.get_future().share();
    // The worker reads this and failWith only after the gate opens, so a test may replace them up
    // to that moment.
    std::function<AudioLoudnessMeasurement()> loudness;
    std::optional<std::string> failWith;
};

AudioLoudnessMeasurement measurementAt(double lufs, double peakDBFS) {
    // Inverts the loudness formula, LUFS = -0.691 + 10 log10(energy): -30 LUFS becomes 10^-2.9309,
    // about 0.00117. With equal energy in all entries their mean is that same value, so the
    // measured loudness comes out as asked. The peak is converted from decibels to a linear
    // amplitude, -10 dBFS being about 0.316.
    const double energy = std::pow(10.0, (lufs + 0.691) / 10);
    return {96000, std::vector<double>(17, energy), std::pow(10.0, peakDBFS / 20)};
}

struct ControllerHarness : AutomationHarness {
    std::shared_ptr<StandIn> standIn = std::make_shared<StandIn>();
    // Lets the stand-in answer and runs the main queue until `done` holds.
    void release(const std::function<bool()>& done) {
        standIn->open.set_value();
        // Runs what is queued, checks again, and only then waits. Without the inner check it could
        // wait for work that never comes once the controller has finished. The bound on rounds
        // keeps a controller that never finishes from hanging the test.
        for (int round = 0; round < 1000 && !done(); ++round) {
            queue->runUntilIdle();
            if (done()) break;
            ASSERT_TRUE(queue->waitForWork()) << "the analysis never answered";
        }
    }
};

struct LoudnessHarness : ControllerHarness {
    // Belongs to the derived harness, so it is destroyed before the store in the base, which it
    // was built with.
    std::unique_ptr<AudioLoudnessController> controller;
    LoudnessHarness() {
        standIn->loudness = [] { return measurementAt(-30, -10); };
        // The function captures the shared pointer by value and not the harness, since the worker
        // may still be running after the harness is gone.
        controller = std::make_unique<AudioLoudnessController>(
            *store, [s = standIn](const StudioProject&, const Uuid&, const std::function<void(double)>& progress,
                                  const dispatch::CancellationToken&) {
                // Reported before the wait, so a test can see 0.5 while the analysis is still held
                // at the gate.
                progress(0.5);
                s->opened.wait();
                return s->loudness();
            });
    }
    void finish() {
        release([this] { return !*controller->isAnalyzing; });
    }
};

TEST(AudioLoudnessController, WritesTheMatchedVolumeAsOneUndoStepAndKeepsTheResult) {
    LoudnessHarness h;
    const std::size_t steps = h.undoSteps();
    h.controller->analyzeLoudness({-23, -1});
    EXPECT_TRUE(*h.controller->isAnalyzing);
    h.finish();
    EXPECT_DOUBLE_EQ(*h.controller->progress, 1.0);
    ASSERT_TRUE(*h.controller->result);
    // From -30 to -23 LUFS takes 7 dB, a factor of about 2.24. The peak rises from -10 to -3 dBFS,
    // still under the -1 ceiling, so no limit is reported.
    EXPECT_NEAR(h.clip(h.music).volume, std::pow(10.0, 7.0 / 20), 1e-6);
    EXPECT_EQ(h.undoSteps(), steps + 1);
    EXPECT_FALSE((*h.controller->result)->limit);

    h.store->selectedClip = h.music;  // the same clip again clears the result
    EXPECT_FALSE(*h.controller->result);
}

TEST(AudioLoudnessController, EndsSilentlyOnForeignChangesAndDropsTheLateResult) {
    struct Case {
        const char* why;
        std::function<void(LoudnessHarness&)> during;
    };
    // Each change happens while the worker is blocked, and the controller must stop at once,
    // before the queue runs again.
    for (const Case& c : {Case{"a project edit", [](LoudnessHarness& h) { setAudioAutomationEnabled(*h.store, h.music, false); }},
                          Case{"another clip selected", [](LoudnessHarness& h) { h.store->selectedClip = h.voiceA; }},
                          Case{"the home screen", [](LoudnessHarness& h) { h.store->showingHome = true; }},
                          Case{"the store busy", [](LoudnessHarness& h) { h.store->isBusy = true; }}}) {
        LoudnessHarness h;
        h.controller->analyzeLoudness({-23, -1});
        h.runPosts(1);  // the progress report
        EXPECT_DOUBLE_EQ(*h.controller->progress, 0.5) << c.why;
        c.during(h);
        EXPECT_FALSE(*h.controller->isAnalyzing) << c.why;
        EXPECT_DOUBLE_EQ(*h.controller->progress, 0) << c.why;
        // Read after the change, so the comparison at the end covers only what the late result
        // might do.
        const double volume = h.clip(h.music).volume;
        // The condition holds from the start, so this only opens the gate and runs nothing from
        // the queue.
        h.release([] { return true; });
        // The dropped analysis still hands its end back; nothing of it may show.
        ASSERT_TRUE(h.queue->waitForWork()) << c.why;
        h.queue->runUntilIdle();
        EXPECT_FALSE(*h.controller->error) << c.why;
        EXPECT_DOUBLE_EQ(h.clip(h.music).volume, volume) << c.why;
    }
}

TEST(AudioLoudnessController, ANewerRequestReplacesTheRunningOne) {
    LoudnessHarness h;
    const std::size_t steps = h.undoSteps();
    h.controller->analyzeLoudness({-23, -1});
    // The first analysis is still blocked here, and one opening of the gate wakes both workers.
    // The first one's answer must be dropped whichever arrives earlier.
    h.controller->analyzeLoudness({-18, -1});
    h.finish();
    EXPECT_EQ(h.undoSteps(), steps + 1) << "only the second analysis wrote";
    // Going from -30 to -18 LUFS would take 12 dB, but a peak of -10 dBFS has only 9 dB of room
    // below the -1 ceiling. The gain stops at 9 dB, a factor of about 2.82, and the result names
    // the sample peak as the limit.
    EXPECT_NEAR(h.clip(h.music).volume, std::pow(10.0, 9.0 / 20), 1e-6) << "held by the ceiling";
    ASSERT_TRUE(*h.controller->result);
    EXPECT_EQ((*h.controller->result)->limit, AudioLoudnessMatch::Limit::samplePeak);
}

TEST(AudioLoudnessController, RefusesBadTargetsMutedClipsAndReportsTimeOutsAndFailures) {
    {
        LoudnessHarness h;
        h.controller->analyzeLoudness({-8, -1});
        EXPECT_EQ(*h.controller->error, std::optional<std::string>(kLoudnessTargetMessage));
        StudioProject p = *h.store->project;
        // Clip 0 is the music. At volume 0 the request is refused before any analysis starts, with
        // a message of its own.
        p.clips.mutableAt(0).volume = 0;
        h.store->project = p;
        h.controller->analyzeLoudness({-23, -1});
        EXPECT_EQ(*h.controller->error, std::optional<std::string>(kLoudnessMutedMessage));
        EXPECT_FALSE(*h.controller->isAnalyzing);
    }
    {
        LoudnessHarness h;
        h.controller->analyzeLoudness({-23, -1});
        // Moves the queue's clock to the limit, so the time-out is tested without really waiting.
        h.queue->advance(AudioLoudnessController::kTimeLimit);
        EXPECT_FALSE(*h.controller->isAnalyzing);
        EXPECT_EQ(*h.controller->error, std::optional<std::string>(kAnalysisTimeoutMessage));
        // The worker is still blocked and shares ownership of the gate, so it would wait for good
        // if nobody opened it.
        h.standIn->open.set_value();
    }
    LoudnessHarness h;
    // Zero energy in every entry stands for silence, for which no gain can reach the target. The
    // controller reports this and leaves the volume at 1.
    h.standIn->loudness = [] { return AudioLoudnessMeasurement{96000, std::vector<double>(17, 0.0), 0}; };
    h.controller->analyzeLoudness({-23, -1});
    h.finish();
    EXPECT_EQ(*h.controller->error, std::optional<std::string>(kLoudnessSilentMessage));
    EXPECT_DOUBLE_EQ(h.clip(h.music).volume, 1);
}

struct DuckingHarness : ControllerHarness {
    std::unique_ptr<AudioAutomationController> controller;
    DuckingHarness() {
        controller = std::make_unique<AudioAutomationController>(
            *store, [s = standIn](const StudioProject&, const Uuid&, const std::set<Uuid>& dialogue,
                                  const DialogueDuckingSettings& settings, const std::function<void(double)>&,
                                  const dispatch::CancellationToken&) {
                s->opened.wait();
                // Thrown on the worker, so the failure test also covers carrying the message over
                // to the controller's error.
                if (s->failWith) throw StudioError(*s->failWith);
                videoengine::DialogueDuckingAnalyzer::Result r;
                // The points run from 0 to 8, the length of the music clip, so the curve passes
                // the check made when it is written.
                r.curve.points = {{Uuid::random(), 0, 1}, {Uuid::random(), 4, 0.25}, {Uuid::random(), 8, 1}};
                r.curve.settings = settings;
                // Returns the dialogue clips it was asked about, which lets a test confirm that
                // the request's selection reached the analysis.
                r.curve.sourceClipIDs.assign(dialogue.begin(), dialogue.end());
                r.curve.recipeFingerprint = std::string(64, 'a');
                r.curve.sourceFingerprint = std::string(64, 'b');
                return r;
            });
    }
    void finish() {
        release([this] { return !*controller->isAnalyzing; });
    }
};

TEST(AudioAutomationController, WritesTheCurveSwitchingAutomationOnAndKeepingManualPoints) {
    DuckingHarness h;
    h.setManual({{1, 2.0}});
    // Automation is switched off beforehand to show that a new curve switches it on again. Curve
    // and switch together must make one undo step, with the manual point kept.
    setAudioAutomationEnabled(*h.store, h.music, false);
    const std::size_t steps = h.undoSteps();
    h.controller->analyzeDucking(h.music, {h.voiceA}, {});
    EXPECT_TRUE(*h.controller->isAnalyzing);
    h.finish();
    const auto& automation = h.clip(h.music).audioAutomation;
    ASSERT_TRUE(automation && automation->ducking);
    EXPECT_TRUE(automation->isEnabled);
    EXPECT_EQ(automation->manual.size(), 1u);
    EXPECT_EQ(automation->ducking->sourceClipIDs, std::vector<Uuid>{h.voiceA});
    EXPECT_EQ(h.undoSteps(), steps + 1);
    EXPECT_DOUBLE_EQ(*h.controller->progress, 1.0);

    h.store->showingHome = true;
    EXPECT_DOUBLE_EQ(*h.controller->progress, 0) << "the home screen resets the finished progress";
}

TEST(AudioAutomationController, DropsStaleResultsAndReportsFailuresAndTimeOuts) {
    {
        DuckingHarness h;
        h.controller->analyzeDucking(h.voiceA, {h.voiceB}, {});
        EXPECT_FALSE(*h.controller->isAnalyzing) << "only the audio target can be analysed";
        h.controller->analyzeDucking(h.music, {h.voiceA}, {});
        // Selecting another clip cancels the request, and going back to the music does not revive
        // it. When the answer arrives the selection looks right again, so the controller must
        // remember the cancellation and not merely compare the selected clip.
        h.store->selectedClip = h.voiceB;
        EXPECT_FALSE(*h.controller->isAnalyzing);
        h.store->selectedClip = h.music;
        h.release([] { return true; });
        ASSERT_TRUE(h.queue->waitForWork()) << "the cancelled analysis hands its end back";
        h.queue->runUntilIdle();
        EXPECT_FALSE(h.clip(h.music).audioAutomation) << "a cancelled request writes nothing";
    }
    {
        DuckingHarness h;
        h.standIn->failWith = std::string(videoengine::kDuckingNoSpeechMessage);
        h.controller->analyzeDucking(h.music, {h.voiceA}, {});
        h.finish();
        EXPECT_EQ(*h.controller->error, std::optional<std::string>(videoengine::kDuckingNoSpeechMessage));
    }
    DuckingHarness h;
    h.controller->analyzeDucking(h.music, {h.voiceA}, {});
    h.queue->advance(AudioAutomationController::kTimeLimit);
    EXPECT_EQ(*h.controller->error, std::optional<std::string>(kAnalysisTimeoutMessage));
    EXPECT_FALSE(*h.controller->isAnalyzing);
    // Opened only after the time-out has been checked, to let the blocked worker end. The clip
    // must still have no automation.
    h.standIn->open.set_value();
    EXPECT_FALSE(h.clip(h.music).audioAutomation);
}

}  // namespace
}  // namespace kavri::test
