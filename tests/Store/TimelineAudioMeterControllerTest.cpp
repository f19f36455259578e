/*
 * Drives the timeline audio meter with a fake player and a hand-moved clock, and checks lane
 * choice, levels and resets. A tick moves the time on and calls update(), which picks a lane and
 * selects that clip's track on the player's meter source. hear() then feeds samples to the
 * selected track, and the next tick turns them into the displayed level. Tests therefore go tick,
 * hear, tick: before the first tick no track is selected and the samples would be dropped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StoreHarness.hpp"
#include "Store/TimelineAudioMeterController.hpp"

namespace kavri::test {
namespace {

using videoengine::TimelineAudioMeterSource;
using videoengine::TimelineAudioMeterTrack;

// The program monitor's player as the meter reads it.
struct MeterPlayer : TransportPlayer {
    double time = 1;
    double playingRate = 1;
    bool muted = false;
    double outputVolume = 1;
    std::shared_ptr<TimelineAudioMeterSource> source;

    std::uint64_t currentItem() const override { return 1; }
    double currentTime() const override { return time; }
    double rate() const override { return playingRate; }
    bool canPlay(double) const override { return true; }
    void play(double r) override { playingRate = r; }
    void pause() override { playingRate = 0; }
    void seek(double seconds, std::function<void(bool)> completion) override {
        time = seconds;
        // Completes at once, within the call, so no test has to wait for a seek.
        if (completion) completion(true);
    }
    // Keeps no observer and calls none, so the meter moves only when a test calls update().
    Token addPeriodicTimeObserver(double, std::function<void(double)>) override { return 1; }
    void removeTimeObserver(Token) override {}
    bool isMuted() const override { return muted; }
    double volume() const override { return outputVolume; }
    std::shared_ptr<TimelineAudioMeterSource> audioMeterSource() const override { return source; }
};

TimelineClip soundClip(const char* name, int lane, TimelineMediaRole role = TimelineMediaRole::audio) {
    TimelineClip c;
    c.name = name;
    c.track = lane;
    c.start = 0;
    c.duration = 10;
    c.mediaRole = role;
    return c;
}

// Sound clips on lanes 0, 1 and 2 (the last linked to a picture clip); the player plays at 1 s.
struct MeterHarness : StoreHarness {
    std::shared_ptr<MeterPlayer> fake = std::make_shared<MeterPlayer>();
    double now = 100;
    TimelineAudioMeterController meter{[this] { return now; }};
    TimelineClip a = soundClip("A", 0), b = soundClip("B", 1), c = soundClip("C", 2);
    TimelineClip picture = soundClip("V", 0, TimelineMediaRole::video);

    MeterHarness() {
        // The fake goes in before makeStore() so that the store is built around it.
        player = fake;
        makeStore();
        // C and the picture clip share one link id. It is set before the clips are copied into the
        // project, since later changes to these members would not reach the store.
        const Uuid link = Uuid::random();
        c.linkID = link;
        picture.linkID = link;
        StudioProject project;
        project.workspace = Workspace::video;
        project.clips = {a, b, c, picture};
        open(project);
        fake->source = makeSource();
    }
    // Builds one entry per sound clip: track ids 11, 12 and 13 for lanes 0, 1 and 2. The picture
    // clip has no entry. Each call gives a new source with no track selected, which is how a test
    // imitates a change of player item.
    std::shared_ptr<TimelineAudioMeterSource> makeSource(std::vector<av::AudioMixInputParameters> faders = {}) {
        return std::make_shared<TimelineAudioMeterSource>(
            std::vector<TimelineAudioMeterTrack>{{11, a.id, 0, Text("A"), 0, 10}, {12, b.id, 1, Text("B"), 0, 10},
                                                 {13, c.id, 2, Text("C"), 0, 10}},
            std::move(faders));
    }
    // The selected track's tap hears a constant level around the playhead.
    void hear(float value) {
        if (!fake->source) return;
        // Both channels carry the same constant, so the result does not depend on how they are
        // laid out in the buffer.
        const std::vector<float> samples(2 * 960, value);
        const auto track = fake->source->selectedTrack();
        // The 960 frames are centred on the playhead: at 1 s they start at 48000 - 480 = 47520 and
        // end at 48480, which is 10 ms to either side.
        if (track) fake->source->tapProcess(*track, samples.data(), 960, std::llround(fake->time * 48000) - 480, false);
    }
    void tick(std::optional<int> lane = std::nullopt, double advance = 1.0 / 30) {
        // Clock and playhead move by the same amount before the update, as in steady playback.
        // While paused only the clock moves.
        now += advance;
        fake->time += fake->playingRate > 0 ? advance : 0;
        meter.update(*store, lane);
    }
};

TEST(TimelineAudioMeterController, ScalesTheLevelsByTheClipVolumeAndThePlayerVolume) {
    struct Case { float fader; double playerVolume; double left; };
    // Samples of 0.5 give 20 · log10(0.5) = -6.0206 dB. A fader of 0.5 makes that 0.25, or
    // -12.0412 dB, and a player volume of 0.5 on top makes it 0.125, or -18.0618 dB.
    for (const Case& k : {Case{1, 1, -6.0206}, Case{0.5, 1, -12.0412}, Case{0.5, 0.5, -18.0618}}) {
        SCOPED_TRACE(k.left);
        MeterHarness h;
        av::AudioMixInputParameters fader(11);
        fader.setVolume(k.fader, av::MediaTime::zero());
        // Replaced before the first tick, so the meter has not yet seen the harness's own source.
        h.fake->source = h.makeSource({fader});
        h.fake->outputVolume = k.playerVolume;
        h.tick();
        EXPECT_EQ(*h.meter.lanes, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(*h.meter.lane, 0) << "no selection: the first clip playing at the playhead";
        EXPECT_EQ(*h.meter.clipName, "A");
        EXPECT_EQ(h.fake->source->selectedTrack(), 11);
        h.hear(0.5f);
        h.tick();
        EXPECT_NEAR(h.meter.display->left, k.left, 1e-3);
        EXPECT_NEAR(h.meter.display->leftHold, k.left, 1e-3);
    }
}

TEST(TimelineAudioMeterController, ShowsTheIdleStateWhileNothingAudiblePlays) {
    struct Case { const char* why; std::function<void(MeterHarness&)> silence; };
    const Case cases[] = {
        {"paused", [](MeterHarness& h) { h.fake->playingRate = 0; }},
        {"muted", [](MeterHarness& h) { h.fake->muted = true; }},
        {"player volume 0", [](MeterHarness& h) { h.fake->outputVolume = 0; }},
        {"the lane's track disabled",
         [](MeterHarness& h) {
             StudioProject p = *h.store->project;
             // Disables audio lane 0, the lane being metered when nothing is selected.
             p.trackStates = CowList<TimelineTrackState>{{TimelineMediaRole::audio, 0, false}};
             h.store->project = p;
         }},
        {"no meter source", [](MeterHarness& h) { h.fake->source = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MeterHarness h;
        h.tick();
        h.hear(1.0f);
        h.tick();
        // The meter must first show a clipped level; otherwise reaching idle afterwards would
        // prove nothing.
        ASSERT_TRUE(h.meter.display->leftClipped);
        c.silence(h);
        h.tick();
        // Full-level samples are offered again after the silencing, so idle has to hold even with
        // sound arriving. With no source, hear() returns without doing anything.
        h.hear(1.0f);
        h.tick();
        EXPECT_EQ(*h.meter.display, AudioMeterDisplay::idle());
    }
}

TEST(TimelineAudioMeterController, RestartsWhenThePlayheadJumps) {
    struct Case { double jump; bool restarts; };
    // The two jumps bracket the limit: 0.2 s ahead of the clock is still accepted as playback, 0.3
    // s is not.
    for (const Case& c : {Case{0.3, true}, Case{0.2, false}}) {
        SCOPED_TRACE(c.jump);
        MeterHarness h;
        h.tick();
        h.hear(0.5f);
        h.tick();
        ASSERT_GT(h.fake->source->windowCount(), 0);
        // Only the playhead moves and update() is called directly, because tick() would move the
        // clock too and change the difference under test.
        h.fake->time += c.jump;
        h.hear(0.5f);
        h.meter.update(*h.store, std::nullopt);
        // The samples were heard after the jump but before the update, so a restart discards them
        // as well and leaves no window and no hold value.
        EXPECT_EQ(h.fake->source->windowCount() == 0, c.restarts);
        EXPECT_EQ(h.meter.display->leftHold == kMeterFloorDecibels, c.restarts);
    }
}

TEST(TimelineAudioMeterController, FollowsTheSelectionOrThePickedLane) {
    struct Case {
        const char* why;
        std::optional<int> picked;
        std::function<std::optional<Uuid>(const MeterHarness&)> selection;
        int lane;
        const char* clip;
    };
    const Case cases[] = {
        {"a picture clip meters its linked sound", std::nullopt, [](const MeterHarness& h) { return h.picture.id; }, 2, "C"},
        {"a sound clip meters itself", std::nullopt, [](const MeterHarness& h) { return h.b.id; }, 1, "B"},
        {"a picked lane wins over the selection", 0, [](const MeterHarness& h) { return h.b.id; }, 0, "A"},
        {"a picked lane without clips follows the selection", 3, [](const MeterHarness& h) { return h.c.id; }, 2, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MeterHarness h;
        // selectClip() takes a plain id, and every selection in the table yields one, so the
        // dereference always has a value.
        h.store->selectClip(*c.selection(h));
        h.tick(c.picked);
        EXPECT_EQ(*h.meter.lane, c.lane);
        EXPECT_EQ(*h.meter.clipName, c.clip);
    }
    // With an empty project the lookup finds no clip and answers with an empty optional.
    EXPECT_EQ(TimelineAudioMeterController::linkedAudioClipID(Uuid::random(), StudioProject{}), std::nullopt);
}

TEST(TimelineAudioMeterController, ResetsForANewSourceAndOnRequest) {
    MeterHarness h;
    h.tick();
    h.hear(1.0f);
    h.tick();
    ASSERT_TRUE(h.meter.display->leftClipped);
    h.meter.resetPeaks();
    EXPECT_EQ(*h.meter.display, AudioMeterDisplay::idle());
    EXPECT_EQ(h.fake->source->selectedTrack(), 11) << "clearing the peaks keeps the measuring";

    // Holding on to the old source keeps it alive after the player lets go of it, so its track
    // selection can still be read.
    const auto old = h.fake->source;
    h.fake->source = h.makeSource();
    h.tick();
    EXPECT_EQ(old->selectedTrack(), std::nullopt) << "the previous item's source stops measuring";
    EXPECT_EQ(h.fake->source->selectedTrack(), 11);

    // Unlike resetPeaks(), this also deselects the track, which ends the measuring until an update
    // selects one again.
    h.meter.reset();
    EXPECT_EQ(h.fake->source->selectedTrack(), std::nullopt);
    EXPECT_EQ(*h.meter.display, AudioMeterDisplay::idle());
    EXPECT_EQ(*h.meter.lanes, (std::vector<int>{0, 1, 2})) << "lanes stay";
}

}  // namespace
}  // namespace kavri::test
