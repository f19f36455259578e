/*
 * Checks two audio analyses: the loudness of a clip, and the gain curve that lowers music under
 * dialogue. The fixtures write WAV tones of known amplitude into a temporary folder and wrap them
 * in assets, clips and a project, so expected numbers follow from the tone and the clip times.
 * Region detection, curve building and the loudness read loop are also run on hand-made input.
 * Refusals are mostly compared by message, which failureOf extracts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/AudioLoudnessAnalysis.hpp"
#include "VideoEngine/DialogueDuckingAnalyzer.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::videoengine {
namespace {

using Region = DialogueDuckingAnalyzer::Region;

// Runs f, drops its result and returns the message of a StudioError. An exception of an unrelated
// type passes through and fails the test, so it cannot be mistaken for a refusal.
template <class F>
std::string failureOf(F&& f) {
    try {
        f();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "no failure";
}

// A stereo WAV whose both channels carry `amplitude(t)` × a 1 kHz sine.
std::filesystem::path writeSound(const std::filesystem::path& path, double seconds, double amplitude(double)) {
    av::AudioFileWriter writer(path.string(), av::AudioFileFormat{.type = av::AudioFileType::wav});
    // Rounding avoids losing a frame to floating-point error; 3 s gives 144,000 frames.
    const auto frames = static_cast<std::int64_t>(std::llround(seconds * 48000));
    // Samples are interleaved, left then right, so frame i sits at 2i and 2i + 1.
    std::vector<float> samples(static_cast<std::size_t>(2 * frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 48000;
        // At 48 kHz a 1 kHz sine takes 48 frames per cycle, so frame 12 falls on the crest. The
        // largest sample therefore equals the amplitude, which the peak check relies on.
        const auto v = static_cast<float>(amplitude(t) * std::sin(2 * M_PI * 1000 * t));
        samples[static_cast<std::size_t>(2 * i)] = samples[static_cast<std::size_t>(2 * i + 1)] = v;
    }
    writer.write(samples.data(), frames);
    // The file is closed before its path is handed out, so that readers find it complete.
    writer.close();
    return path;
}

// The duration is taken on trust from the caller and not read from the file, so it has to match
// the seconds given to writeSound.
MediaAsset soundAsset(const std::filesystem::path& path, double duration) {
    MediaAsset a;
    a.name = path.filename().string();
    a.path = path.string();
    a.kind = MediaKind::audio;
    a.hasAudio = true;
    a.duration = duration;
    return a;
}

TimelineClip soundClip(const MediaAsset& asset, double start, double duration, std::int64_t track, std::string name) {
    TimelineClip c;
    c.assetID = asset.id;
    c.name = std::move(name);
    c.start = start;
    c.duration = duration;
    c.track = track;
    c.mediaRole = TimelineMediaRole::audio;
    return c;
}

// ---- loudness ----

struct LoudnessFixture {
    // Must stay the first member: the asset's initialiser writes into this folder, and members are
    // initialised in declaration order. It is also destroyed last.
    testing::TemporaryFolder folder;
    MediaAsset asset = soundAsset(writeSound(folder / "tone.wav", 3, [](double) { return 0.5; }), 3);
    StudioProject project;
    LoudnessFixture() {
        project.workspace = Workspace::audio;
        project.assets = {asset};
        // Starting at 4 s, not 0, lets a test see that the analysis moves the clip. The clip plays
        // 2 s of the 3 s tone.
        project.clips = {soundClip(asset, 4, 2, 1, "tone")};
    }
    Uuid clip() const { return project.clips[0].id; }
};

TEST(AudioLoudnessAnalysis, AnalysesOnlyAnAudibleClipOfFittingLength) {
    struct Case {
        const char* why;
        std::function<void(StudioProject&)> edit;
        bool accepted;
    };
    // The shortest accepted clip is 0.4 s, inclusive. The upper limit concerns the source that is
    // read and not the clip's length: 1,200 s at rate 8 covers 9,600 s of source.
    const Case cases[] = {
        {"a plain sound clip", [](StudioProject&) {}, true},
        {"exactly 0.4 s", [](StudioProject& p) { p.clips.mutableAt(0).duration = 0.4; }, true},
        {"0.39 s", [](StudioProject& p) { p.clips.mutableAt(0).duration = 0.39; }, false},
        {"silenced", [](StudioProject& p) { p.clips.mutableAt(0).volume = 0; }, false},
        {"switched off", [](StudioProject& p) { p.clips.mutableAt(0).isEnabled = false; }, false},
        {"on a switched-off track",
         [](StudioProject& p) { p.trackStates = CowList<TimelineTrackState>{{TimelineMediaRole::audio, 1, false}}; }, false},
        {"an adjustment layer", [](StudioProject& p) { p.clips.mutableAt(0).isAdjustmentLayer = true; }, false},
        {"a movie known to be silent",
         [](StudioProject& p) {
             p.assets.mutableAt(0).kind = MediaKind::video;
             p.assets.mutableAt(0).hasAudio = false;
             p.clips.mutableAt(0).mediaRole.reset();
         },
         false},
        {"20 minutes at rate 8 spans too much source",
         [](StudioProject& p) {
             p.clips.mutableAt(0).duration = 1200;
             p.clips.mutableAt(0).playbackRate = 8;
         },
         false},
    };
    for (const Case& c : cases) {
        // The edits change the project, so each case starts from a new fixture.
        LoudnessFixture f;
        c.edit(f.project);
        // All the refusals share one message, so the case text is what tells a failing row apart.
        const std::string failure = failureOf([&] { loudnessAnalysisProject(f.project, f.clip()); });
        if (c.accepted) { EXPECT_EQ(failure, "no failure") << c.why; }
        else EXPECT_EQ(failure, kLoudnessClipMessage) << c.why;
    }
    LoudnessFixture f;
    // The clip is on audio track 1, so of these two states only the second belongs to it.
    f.project.trackStates = CowList<TimelineTrackState>{{TimelineMediaRole::audio, 0, false}, {TimelineMediaRole::audio, 1, true}};
    const StudioProject analysis = loudnessAnalysisProject(f.project, f.clip());
    ASSERT_EQ(analysis.clips.size(), 1u);
    // The clip sat at 4 s in the project and is moved to the start of the analysis.
    EXPECT_EQ(analysis.clips[0].start, 0);
    EXPECT_EQ(analysis.workspace, Workspace::audio);
    ASSERT_TRUE(analysis.trackStates);
    EXPECT_EQ(analysis.trackStates->size(), 1u) << "only the clip's own track state is kept";
}

TEST(AudioLoudnessAnalysis, MeasuresTheClipAsTheEditPlaysIt) {
    LoudnessFixture f;
    std::vector<double> reported;
    const auto measure = [&] {
        // Measuring happens more than once in this test, so old progress values are dropped first.
        reported.clear();
        return measureClipLoudness(f.project, f.clip(), [&](double p) { reported.push_back(p); }, {}, nullptr);
    };
    const AudioLoudnessMeasurement m = measure();
    // The count follows the clip and not the file: 2 s × 48,000 = 96,000 frames, although the tone
    // lasts 3 s.
    EXPECT_EQ(m.frames, 96000);
    // A sine of amplitude 0.5 has a mean square of 0.125 in each channel. The two add up to 0.25,
    // and 10·log10(0.25) is −6.02.
    EXPECT_NEAR(*m.integratedLoudness(1), -6.02, 0.1) << "a half-scale sine in both channels";
    EXPECT_NEAR(m.samplePeak, 0.5, 1e-3);
    ASSERT_FALSE(reported.empty());
    // Progress starts at 0.1, never goes backwards and ends at exactly 1.
    EXPECT_DOUBLE_EQ(reported.front(), 0.1);
    EXPECT_DOUBLE_EQ(reported.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));

    f.project.clips.mutableAt(0).volume = 0.5;
    // Halving the amplitude quarters the energy, which lowers the result by another 6.02 dB.
    EXPECT_NEAR(*measure().integratedLoudness(1), -12.04, 0.1) << "the clip's volume is heard";

    // Nothing in the project changes here; the missing file alone must cause the refusal.
    std::filesystem::remove(f.asset.path);
    EXPECT_EQ(failureOf(measure), kLoudnessSourceMissingMessage);
}

TEST(AudioLoudnessAnalysis, TheReadLoopChecksLengthSamplesTimeAndCancellation) {
    // Stands in for the decoder: for n frames it returns 2n samples, one per channel, each 0.1.
    const auto zeros = [](std::int64_t n) { return std::vector<float>(static_cast<std::size_t>(2 * n), 0.1f); };
    // At 48 kHz the accepted span runs from 19,200 frames (0.4 s) to 86,400,000 frames (30
    // minutes). These two calls lie one frame outside either end.
    EXPECT_EQ(failureOf([&] { measureLoudness(zeros, 19199, {}, {}); }), kLoudnessSpanMessage);
    EXPECT_EQ(failureOf([&] { measureLoudness(zeros, 86400001, {}, {}); }), kLoudnessSpanMessage);
    // This reader returns n samples where 2n are due, so a short read is reported and not measured
    // as if it were complete.
    EXPECT_EQ(failureOf([&] { measureLoudness([](std::int64_t n) { return std::vector<float>(static_cast<std::size_t>(n)); }, 19200, {}, {}); }),
              kLoudnessSampleCountMessage);
    // The clock is passed in and moves on by 60 with each read, so the time limit is reached
    // without waiting.
    double now = 0;
    EXPECT_EQ(failureOf([&] {
                  measureLoudness([&](std::int64_t n) { now += 60; return zeros(n); }, 48000, {}, {}, [&] { return now; });
              }),
              kLoudnessTimeoutMessage);
    dispatch::CancellationSource source;
    source.cancel();
    // Cancellation has its own exception type, which keeps it apart from the failures reported by
    // message.
    EXPECT_THROW(measureLoudness(zeros, 48000, {}, source.token()), dispatch::Cancelled);
    // The shortest accepted span holds exactly one block of 0.4 s.
    EXPECT_EQ(measureLoudness(zeros, 19200, {}, {}).blockEnergies.size(), 1u);
}

TEST(AudioLoudnessAnalysis, TheSourceIdentityFollowsTheFile) {
    testing::TemporaryFolder folder;
    const auto file = folder.write("a.wav", "abc");
    const std::string first = audioSourceIdentity(file);
    EXPECT_EQ(audioSourceIdentity(file), first);
    // Setting the time explicitly, 5 s ahead, makes the change visible even where file times are
    // coarse. The content stays the same, so the time alone must alter the identity.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    EXPECT_NE(audioSourceIdentity(file), first) << "a new modification time";
    folder.write("empty.wav", "");
    EXPECT_EQ(failureOf([&] { audioSourceIdentity(folder / "empty.wav"); }), kLoudnessSourceMissingMessage);
    // A directory exists as a path but is no sound file, so it gets the same refusal as an empty
    // file.
    EXPECT_EQ(failureOf([&] { audioSourceIdentity(folder.path()); }), kLoudnessSourceMissingMessage);
}

// ---- dialogue ducking ----

TEST(DialogueDucking, FindsSpeechRegionsOfAtLeastThreeWindows) {
    // Two thresholds 6 dB apart: about 0.0178 opens a region and about 0.0089 keeps it open. The
    // low level, half the second, lies below both.
    const double open = std::pow(10.0, -35.0 / 20), close = std::pow(10.0, -41.0 / 20), low = close / 2;
    struct Case {
        const char* why;
        std::vector<double> levels;
        std::vector<Region> expected;
    };
    // Each level covers a window of 0.02 s. In the third case the region opens at window 1 (0.02
    // s), survives two windows at the close level and ends at window 4 (0.08 s). The last loud
    // window stands alone and is dropped, since a region needs at least three.
    const Case cases[] = {
        {"two loud windows are too short", {open, open, low}, {}},
        {"three make a region", {open, open, open, low}, {{0, 0.06}}},
        {"the close level keeps it open", {low, open, close, close, low, open}, {{0.02, 0.08}}},
        {"still open at the end", {low, open, open, open, open}, {{0.02, 0.1}}},
        {"the close level alone opens nothing", {close, close, close, close}, {}},
    };
    for (const Case& c : cases) {
        const auto regions = DialogueDuckingAnalyzer::detectRegions(c.levels, 0, -35);
        ASSERT_EQ(regions.size(), c.expected.size()) << c.why;
        for (std::size_t i = 0; i < regions.size(); ++i) {
            EXPECT_NEAR(regions[i].start, c.expected[i].start, 1e-12) << c.why;
            EXPECT_NEAR(regions[i].end, c.expected[i].end, 1e-12) << c.why;
        }
    }
    // The second argument is the time of the first window, and it shifts the regions found.
    EXPECT_NEAR(DialogueDuckingAnalyzer::detectRegions({1, 1, 1}, 5, -35).at(0).start, 5, 1e-12);
}

// Rounds to six decimals so that whole curves can be compared with ==. Expected gains must be
// rounded in the same way, as g is.
std::vector<std::pair<double, double>> pairs(const std::vector<AudioGainPoint>& points) {
    std::vector<std::pair<double, double>> out;
    for (const AudioGainPoint& p : points) out.emplace_back(std::round(p.time * 1e6) / 1e6, std::round(p.gain * 1e6) / 1e6);
    return out;
}

TEST(DialogueDucking, BuildsRampsAroundSpeechCutToTheClip) {
    DialogueDuckingSettings s;  // attack 0.12, hold 0.18, release 0.45, lookahead 0.05, −12 dB
    // −12 dB as a linear gain: 10^(−12/20) is about 0.251189.
    const double g = std::round(std::pow(10.0, -0.6) * 1e6) / 1e6;
    using P = std::vector<std::pair<double, double>>;
    struct Case {
        const char* why;
        std::vector<Region> regions;
        double clipStart, clipDuration;
        P expected;
    };
    // Times in a curve count from the clip's start. For speech from 12 to 13 s in a clip at 10 s,
    // full reduction is reached 0.05 s early at 1.95, after a ramp from 1.83. It holds until 3.18
    // and is released by 3.63. In the merge case the second ramp would start at 13.33 s, before
    // the first release ends at 13.63 s, so the gain stays low between them.
    const Case cases[] = {
        {"no speech", {}, 10, 5, P{{0, 1}, {5, 1}}},
        {"speech inside the clip", {{12, 13}}, 10, 5, P{{0, 1}, {1.83, 1}, {1.95, g}, {3.18, g}, {3.63, 1}, {5, 1}}},
        {"two close regions merge, given out of order", {{13.5, 14}, {12, 13}}, 10, 6,
         P{{0, 1}, {1.83, 1}, {1.95, g}, {4.18, g}, {4.63, 1}, {6, 1}}},
        {"a duck under way at the clip's start lowers its first point", {{9, 10.1}}, 10, 5,
         P{{0, g}, {0.28, g}, {0.73, 1}, {5, 1}}},
        {"a duck outlasting the clip ends it low", {{14, 16}}, 10, 5, P{{0, 1}, {3.83, 1}, {3.95, g}, {5, g}}},
        {"far from the clip", {{30, 31}}, 10, 5, P{{0, 1}, {5, 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(pairs(DialogueDuckingAnalyzer::buildCurve(c.regions, s, c.clipStart, c.clipDuration)), c.expected) << c.why;
    DialogueDuckingSettings bad = s;
    // A zero attack is refused even when there is no speech to build a ramp for.
    bad.attack = 0;
    EXPECT_EQ(failureOf([&] { DialogueDuckingAnalyzer::buildCurve({}, bad, 0, 5); }), kDuckingSettingsMessage);
}

struct DuckingFixture {
    // Declared first because the two assets below write their files into it while being
    // initialised.
    testing::TemporaryFolder folder;
    // Dialogue: silence, speech from 1 s to 2 s, silence, 3 s in all. Music: a quiet steady tone.
    MediaAsset talk = soundAsset(writeSound(folder / "talk.wav", 3, [](double t) { return t >= 1 && t < 2 ? 0.5 : 0.0; }), 3);
    MediaAsset song = soundAsset(writeSound(folder / "song.wav", 6, [](double) { return 0.1; }), 6);
    StudioProject project;
    Uuid music, voice;
    DuckingFixture() {
        project.workspace = Workspace::audio;
        project.assets = {song, talk};
        const TimelineClip m = soundClip(song, 0, 6, 0, "music");
        // The clip starts at 2 s and its file speaks from 1 s to 2 s, which puts the speech at 3 s
        // to 4 s on the timeline.
        const TimelineClip v = soundClip(talk, 2, 3, 1, "voice");
        music = m.id;
        voice = v.id;
        // The order matters: tests below reach the dialogue as clip 1.
        project.clips = {m, v};
    }
    // The reference points into project.clips, so look the clip up again after editing the
    // project. An unknown id throws.
    const TimelineClip& clip(const Uuid& id) const {
        for (const TimelineClip& c : project.clips)
            if (c.id == id) return c;
        throw std::out_of_range("no clip");
    }
};

TEST(DialogueDucking, TheRecipeChangesWithWhatTheCurveWasMadeFrom) {
    struct Case {
        const char* why;
        std::function<void(DuckingFixture&)> edit;
        bool changes;
    };
    // Turns an edit of one clip into an edit of the fixture, finding the clip by id. The returned
    // lambda outlives this call, so it captures the flag and the edit by value.
    const auto clipEdit = [](bool music, std::function<void(TimelineClip&)> e) {
        return [music, e](DuckingFixture& f) {
            for (std::size_t i = 0; i < f.project.clips.size(); ++i)
                if (f.project.clips[i].id == (music ? f.music : f.voice)) e(f.project.clips.mutableAt(i));
        };
    };
    // Changes to the dialogue, to the music's timing or to track states alter the recipe, even a
    // state for track 3, which holds no clip. The music's own volume does not. Neither does a
    // curve stored in the music, or saving a result would at once make it out of date.
    const Case cases[] = {
        {"moving the dialogue", clipEdit(false, [](TimelineClip& c) { c.start += 1; }), true},
        {"the dialogue's volume", clipEdit(false, [](TimelineClip& c) { c.volume = 0.5; }), true},
        {"trimming the music", clipEdit(true, [](TimelineClip& c) { c.duration = 5; }), true},
        {"the music's speed", clipEdit(true, [](TimelineClip& c) { c.playbackRate = 2; }), true},
        {"a track state", [](DuckingFixture& f) { f.project.trackStates = CowList<TimelineTrackState>{{TimelineMediaRole::audio, 3, false}}; }, true},
        {"deleting the dialogue", [](DuckingFixture& f) { f.project.clips = {f.clip(f.music)}; }, true},
        {"the music's volume", clipEdit(true, [](TimelineClip& c) { c.volume = 0.2; }), false},
        {"a curve written into the music", clipEdit(true, [](TimelineClip& c) { c.audioAutomation = ClipAudioAutomation{}; }), false},
    };
    for (const Case& c : cases) {
        DuckingFixture f;
        const std::string before = DialogueDuckingAnalyzer::recipeFingerprint(f.project, f.clip(f.music), {f.voice}, {});
        EXPECT_EQ(before.size(), 64u);
        EXPECT_EQ(before.find_first_not_of("0123456789abcdef"), std::string::npos);
        c.edit(f);
        // The dialogue set still names the voice after the case that deletes it, so an id without
        // a clip must be accepted here.
        const std::string after = DialogueDuckingAnalyzer::recipeFingerprint(f.project, f.clip(f.music), {f.voice}, {});
        EXPECT_EQ(after != before, c.changes) << c.why;
    }
    DuckingFixture f;
    DialogueDuckingSettings other;
    // The settings are part of the recipe too; the default hold is 0.18.
    other.hold = 0.5;
    EXPECT_NE(DialogueDuckingAnalyzer::recipeFingerprint(f.project, f.clip(f.music), {f.voice}, {}),
              DialogueDuckingAnalyzer::recipeFingerprint(f.project, f.clip(f.music), {f.voice}, other));

    const std::string sources = DialogueDuckingAnalyzer::sourceFingerprint(f.project, f.clip(f.music), {f.voice});
    // The source fingerprint follows the files: the project is untouched, and only the
    // modification time moves.
    std::filesystem::last_write_time(f.talk.path, std::filesystem::last_write_time(f.talk.path) + std::chrono::seconds(5));
    EXPECT_NE(DialogueDuckingAnalyzer::sourceFingerprint(f.project, f.clip(f.music), {f.voice}), sources);
    std::filesystem::remove(f.talk.path);
    // A directory now stands where the file was, so checking that the path exists would not be
    // enough. The file has to be removed first to free the name.
    std::filesystem::create_directory(f.talk.path);
    EXPECT_EQ(failureOf([&] { DialogueDuckingAnalyzer::sourceFingerprint(f.project, f.clip(f.music), {f.voice}); }),
              kDuckingSourceMissingMessage);
}

TEST(DialogueDucking, AnalysesTheDialogueUnderTheMusic) {
    DuckingFixture f;
    std::vector<double> reported;
    const auto result = DialogueDuckingAnalyzer::analyze(f.project, f.music, {f.voice}, {},
                                                         [&](double p) { reported.push_back(p); }, {}, nullptr);
    EXPECT_EQ(result.activeRegions, 1);
    // Speech from 3 s to 4 s on the timeline: full level before 2.83 s, ducked from 2.95 s to 4.18 s.
    const auto& points = result.curve.points;
    // The music starts at 0, so curve times equal timeline times. The three probes lie before the
    // ramp, inside the duck and after the release, which ends at 4.63 s.
    EXPECT_NEAR(AudioGainPoint::interpolatedGain(points, 2.5), 1, 1e-9);
    EXPECT_NEAR(AudioGainPoint::interpolatedGain(points, 3.5), std::pow(10.0, -0.6), 1e-6);
    EXPECT_NEAR(AudioGainPoint::interpolatedGain(points, 5.5), 1, 1e-9);
    EXPECT_EQ(result.curve.sourceClipIDs, std::vector<Uuid>{f.voice});
    EXPECT_EQ(result.curve.recipeFingerprint,
              DialogueDuckingAnalyzer::recipeFingerprint(f.project, f.clip(f.music), {f.voice}, {}));
    EXPECT_DOUBLE_EQ(reported.front(), 0.1);
    EXPECT_DOUBLE_EQ(reported.back(), 1.0);

    // The curve is stored in a copy, so the project itself stays as it was when analysed.
    TimelineClip written = f.clip(f.music);
    written.audioAutomation = ClipAudioAutomation{true, {}, result.curve};
    EXPECT_FALSE(DialogueDuckingAnalyzer::isStale(f.project, written));
    // Clip 1 is the dialogue, moved from 2 s to 1 s.
    f.project.clips.mutableAt(1).start = 1;
    EXPECT_TRUE(DialogueDuckingAnalyzer::isStale(f.project, written)) << "the dialogue moved";
}

TEST(DialogueDucking, RefusesRequestsItCannotAnswer) {
    struct Case {
        const char* why;
        std::function<void(DuckingFixture&, std::set<Uuid>&)> edit;
        const char* message;
    };
    // The messages separate three situations: a request that makes no sense, dialogue that is
    // disabled or does not overlap the music, and dialogue without audible speech. A volume of 0
    // falls in the last group, while a disabled clip falls in the second.
    const Case cases[] = {
        {"no dialogue", [](DuckingFixture&, std::set<Uuid>& d) { d.clear(); }, kDuckingRequestMessage},
        {"the music as its own dialogue", [](DuckingFixture& f, std::set<Uuid>& d) { d.insert(f.music); }, kDuckingRequestMessage},
        {"an unknown clip", [](DuckingFixture&, std::set<Uuid>& d) { d.insert(Uuid::random()); }, kDuckingRequestMessage},
        {"dialogue switched off", [](DuckingFixture& f, std::set<Uuid>&) { f.project.clips.mutableAt(1).isEnabled = false; },
         kDuckingNoDialogueMessage},
        {"dialogue far from the music", [](DuckingFixture& f, std::set<Uuid>&) { f.project.clips.mutableAt(1).start = 20; },
         kDuckingNoDialogueMessage},
        {"silent dialogue", [](DuckingFixture& f, std::set<Uuid>&) { f.project.clips.mutableAt(1).volume = 0; },
         kDuckingNoSpeechMessage},
    };
    for (const Case& c : cases) {
        DuckingFixture f;
        // The set starts out valid, so the rows that insert an id show that one bad id spoils the
        // whole request.
        std::set<Uuid> dialogue{f.voice};
        c.edit(f, dialogue);
        EXPECT_EQ(failureOf([&] { DialogueDuckingAnalyzer::analyze(f.project, f.music, dialogue, {}, {}, {}, nullptr); }),
                  c.message)
            << c.why;
    }
}

}  // namespace
}  // namespace kavri::videoengine
