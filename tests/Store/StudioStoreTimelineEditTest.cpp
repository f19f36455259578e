#include <gtest/gtest.h>

#include <random>

#include "Model/ProjectValidation.hpp"
#include "StoreHarness.hpp"
#include "Timeline/ClipEdits.hpp"
#include "Timeline/LinkedClips.hpp"
#include "Timeline/TimelineGaps.hpp"
#include "Timeline/TimelineRippleTrim.hpp"

namespace kavri::test {
namespace {

// A valid video project of random clips: linked picture/sound pairs and loose clips on up to
// four tracks per role, each track's clips in time order with whole-frame gaps.
StudioProject randomProject(std::mt19937& rng) {
    StudioProject p;
    p.workspace = Workspace::video;
    const int rates[] = {24, 25, 30};
    p.frameRate = rates[rng() % 3];
    const double frame = 1.0 / p.frameRate;
    MediaAsset video = makeAsset(MediaKind::video);
    video.duration = 40;
    MediaAsset sound = makeAsset(MediaKind::audio);
    sound.duration = 40;
    MediaAsset photo = makeAsset(MediaKind::image);
    p.assets = {video, sound, photo};
    const auto frames = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng) * frame; };
    for (int track = 0; track < 4; ++track) {
        double videoAt = frames(0, 30);
        double soundAt = videoAt;
        for (int i = 0; i < 4; ++i) {
            const double duration = frames(5, 90);
            const int kind = static_cast<int>(rng() % 3);
            TimelineClip picture = makeClip(kind == 2 ? photo : video, videoAt, duration);
            picture.track = track;
            picture.mediaRole = TimelineMediaRole::video;
            picture.sourceIn = kind == 2 ? 0 : frames(0, 300);
            if (kind == 0) {  // a linked pair at the same time on the sound track
                soundAt = std::max(soundAt, videoAt);
                picture.start = soundAt;
                TimelineClip audio = picture;
                audio.id = Uuid::random();
                audio.mediaRole = TimelineMediaRole::audio;
                picture.linkID = audio.linkID = Uuid::random();
                p.clips.push_back(audio);
                soundAt += duration + frames(0, 20);
            } else if (rng() % 2) {
                TimelineClip music = makeClip(sound, soundAt, frames(5, 90));
                music.track = track;
                music.mediaRole = TimelineMediaRole::audio;
                music.sourceIn = frames(0, 300);
                p.clips.push_back(music);
                soundAt += music.duration + frames(0, 20);
            }
            p.clips.push_back(picture);
            videoAt = picture.start + duration + frames(0, 20);
        }
    }
    validate(p);
    validateLinkedSourceRanges(p, p.clips);
    return p;
}

StudioProject unstamped(StudioProject p) {
    p.modified = Date(0);
    return p;
}

TEST(StudioStoreTimelineEdit, RandomEditsKeepTheProjectValidAndUndoRestoresIt) {
    std::mt19937 rng(20261217);
    const TimelineEditOperation operations[] = {
        TimelineEditOperation::trim(TimelineClipEdge::start),   TimelineEditOperation::trim(TimelineClipEdge::end),
        TimelineEditOperation::ripple(TimelineClipEdge::start), TimelineEditOperation::ripple(TimelineClipEdge::end),
        TimelineEditOperation::roll(TimelineClipEdge::start),   TimelineEditOperation::roll(TimelineClipEdge::end),
        TimelineEditOperation::slip(),                          TimelineEditOperation::slide(),
    };
    int changes = 0;
    for (int round = 0; round < 12; ++round) {
        StoreHarness h;
        h.open(randomProject(rng));
        StudioStore& s = *h.store;
        for (int step = 0; step < 25; ++step) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " step " << step);
            const StudioProject before = *s.project;
            const Uuid clip = before.clips[rng() % before.clips.size()].id;
            const TimelineEditOperation op = operations[rng() % std::size(operations)];
            const auto policy = rng() % 2 ? TimelineEditTimingPolicy::frames : TimelineEditTimingPolicy::independentAudioSeconds;
            const double offset = std::uniform_real_distribution<double>(-3, 3)(rng);
            s.error = std::nullopt;
            const bool applied = s.applyTimelineEdit(clip, op, policy, offset);
            if (!applied) {
                EXPECT_TRUE(s.error->has_value());
                EXPECT_EQ(*s.project, before);
                continue;
            }
            ASSERT_NO_THROW(validate(*s.project));
            ASSERT_NO_THROW(validateLinkedSourceRanges(*s.project, s.project->clips));
            if (*s.project == before) continue;
            ++changes;
            const StudioProject after = *s.project;
            s.applyUndoRedo(false);
            EXPECT_EQ(unstamped(*s.project), unstamped(before));
            s.applyUndoRedo(true);
            EXPECT_EQ(unstamped(*s.project), unstamped(after));
        }
    }
    EXPECT_GT(changes, 50) << "the sequence must exercise real edits";
}

TEST(StudioStoreTimelineEdit, AnEditIsOneUndoStepWithItsPlayheadAndRefusalsGoToTheError) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    h.open(p);
    StudioStore& s = *h.store;
    const TimelineClip first = s.project->clips[0];
    s.playheadTime = first.start + first.duration + 100;
    ASSERT_TRUE(s.applyTimelineEdit(first.id, TimelineEditOperation::trim(TimelineClipEdge::end),
                                    TimelineEditTimingPolicy::frames, -1.0 / s.project->frameRate));
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    EXPECT_LE(*s.playheadTime, s.project->timelineDuration());

    const StudioProject before = *s.project;
    EXPECT_FALSE(s.applyTimelineEdit(first.id, TimelineEditOperation::roll(TimelineClipEdge::start),
                                     TimelineEditTimingPolicy::frames, 1));
    EXPECT_EQ(*s.error, std::optional<std::string>(kRollNeedsTouchingMessage));
    EXPECT_EQ(*s.project, before);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    s.error = std::nullopt;
    EXPECT_FALSE(s.applyTimelineEdit(Uuid::random(), TimelineEditOperation::slip(), TimelineEditTimingPolicy::frames, 1));
    s.isBusy = true;
    EXPECT_FALSE(s.applyTimelineEdit(first.id, TimelineEditOperation::trim(TimelineClipEdge::end),
                                     TimelineEditTimingPolicy::frames, -1));
    EXPECT_FALSE(s.error->has_value()) << "a gone clip or a busy store is silent";
    EXPECT_EQ(*s.project, before);
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

TEST(StudioStoreTimelineEdit, SplitAndDeleteCommitOneStepEachWithTheLinkGroup) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    const Uuid link = Uuid::random();
    p.clips.mutableAt(0).linkID = link;
    p.clips.mutableAt(2).linkID = link;
    h.open(p);
    StudioStore& s = *h.store;
    const std::size_t count = s.project->clips.size();
    const TimelineClip first = s.project->clips[0];

    EXPECT_FALSE(s.splitClip(first.id, first.start));
    EXPECT_EQ(*s.error, std::optional<std::string>(kSplitInsideFrameMessage));
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);

    s.isBusy = true;
    s.deleteClip(first.id);
    EXPECT_EQ(s.project->clips.size(), count);
    s.isBusy = false;

    const std::vector<double> startsBefore = [&] {
        std::vector<double> v;
        for (const TimelineClip& c : s.project->clips) v.push_back(c.start);
        return v;
    }();
    s.deleteClip(first.id);
    EXPECT_EQ(s.project->clips.size(), count - 2);
    EXPECT_EQ(s.project->clips[0].start, startsBefore[1]) << "no ripple";
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    EXPECT_EQ(h.count("pause"), 1);
    s.deleteClip(Uuid::random());
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    const TimelineClip other = s.project->clips[0];
    ASSERT_TRUE(s.splitClip(other.id, other.start + other.duration / 2));
    EXPECT_EQ(s.project->clips.size(), count - 1);
    EXPECT_EQ(**s.selectedClip, s.project->clips[1].id);
    EXPECT_EQ(h.undoCount(Workspace::video), 2u);
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

TEST(StudioStoreTimelineEdit, AGapIsSelectedDeletedOnceAndGoesStaleWithAnyChange) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.clips = {};
    const MediaAsset video = p.assets[0];
    for (double start : {0.0, 5.0}) {
        TimelineClip clip = makeClip(video, start, 2);
        clip.mediaRole = TimelineMediaRole::video;
        p.clips.push_back(clip);
    }
    h.open(p);
    StudioStore& s = *h.store;
    const TimelineTrackKey v1{TimelineMediaRole::video, 0};

    EXPECT_FALSE(s.selectTimelineGap(v1, 1));
    ASSERT_TRUE(s.selectTimelineGap(v1, 3));
    EXPECT_EQ(s.currentTimelineGap()->end, 5);
    s.playheadTime = 6;
    s.deleteTimelineSelection();
    EXPECT_EQ(s.project->clips[1].start, 2);
    EXPECT_EQ(*s.playheadTime, 2);
    EXPECT_EQ(*s.status, "빈 구간 삭제");
    EXPECT_FALSE(s.selectedTimelineGap->has_value());
    EXPECT_FALSE(s.selectedClip->has_value());
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    // Any change of the project leaves a selection stale.
    TimelineClip third = makeClip(video, 10, 1);
    third.mediaRole = TimelineMediaRole::video;
    StudioProject more = *s.project;
    more.clips.push_back(third);
    s.applyDocumentEdit(more);
    ASSERT_TRUE(s.selectTimelineGap(v1, 6));
    StudioProject nudged = *s.project;
    nudged.clips.mutableAt(0).opacity = 0.5;
    const std::optional<TimelineGapSelection> stale = *s.selectedTimelineGap;
    s.applyDocumentEdit(nudged);
    EXPECT_FALSE(s.currentTimelineGap());
    s.selectedTimelineGap = stale;
    s.deleteSelectedTimelineGap();
    EXPECT_EQ(*s.error, std::optional<std::string>(kGapChangedMessage));
    EXPECT_EQ(s.project->clips[2].start, 10);
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

TEST(StudioStoreTimelineEdit, RippleTrimReportsItsStretchOrThatThereIsNone) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.frameRate = 24;
    p.clips = {};
    const MediaAsset video = p.assets[0];
    for (int track : {0, 1}) {
        TimelineClip clip = makeClip(video, 0, 4);
        clip.mediaRole = TimelineMediaRole::video;
        clip.track = track;
        p.clips.push_back(clip);
    }
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = std::nullopt;
    s.rippleTrim(TimelineRippleDirection::previous, 0);
    EXPECT_EQ(*s.status, kRippleTrimNothingStatus);
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);

    s.rippleTrim(TimelineRippleDirection::previous, 0.5);
    EXPECT_EQ(*s.status, "트랙 2 기준 · 12프레임 리플 트림 · 모든 트랙 동기화");
    EXPECT_EQ(s.project->clips[0].duration, 3.5);
    EXPECT_EQ(*s.playheadTime, 0);
    EXPECT_EQ(**s.selectedClip, s.project->clips[1].id);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    s.isBusy = true;
    s.rippleTrim(TimelineRippleDirection::next, 1);
    EXPECT_EQ(s.project->clips[0].duration, 3.5);
}

}  // namespace
}  // namespace kavri::test
