/*
 * Tests copying a clip's attributes and pasting them by group.
 * TimelineClipAttributesClipboard::capture takes a snapshot from the source and its linked
 * partner, and applying returns a changed copy of the target, scaling times to its length,
 * ignoring groups it cannot take and throwing where colour cannot be carried over. The effect
 * clock functions are tested separately, by media kind. Fixture edits have to come before capture,
 * since the snapshot holds the values of that moment.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Timeline/ClipAttributesClipboard.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

MotionKeyframe keyAt(double t) {
    MotionKeyframe k;
    k.time = t;
    return k;
}

TEST(ClipAttributesClipboard, FitsKeyframesAndFadesToTheTargetsLength) {
    struct Case {
        double targetDuration;
        std::vector<double> keyTimes;
        double fadeIn;
    };
    // Times scale by target length over source length. The source lasts 4 s with keys at 0, 2 and
    // 4 and a fade of 1 s, so an 8 s target doubles them to 0, 4, 8 and 2, and a 1 s target gives
    // 0, 0.5, 1 and 0.25.
    for (const Case& c : {Case{8, {0, 4, 8}, 2}, Case{1, {0, 0.5, 1}, 0.25}, Case{0.2, {0, 0.1, 0.2}, 0.05}}) {
        SCOPED_TRACE(c.targetDuration);
        TimelineFixture f;
        const Uuid media = f.asset(MediaKind::video, 60);
        const Uuid source = f.clip(media, TimelineMediaRole::video, 0, 0, 4);
        const Uuid target = f.clip(media, TimelineMediaRole::video, 1, 0, c.targetDuration);
        f.edit(source).keyframes = {keyAt(0), keyAt(2), keyAt(4)};
        f.edit(source).fadeIn = 1;
        f.edit(source).x = 12;
        const auto copied = TimelineClipAttributesClipboard::capture(source, f.project);
        ASSERT_TRUE(copied);
        const TimelineClip pasted =
            copied->applying(*findClip(f.project.clips, target), {TimelineAttributeGroup::motion}, f.project);
        ASSERT_EQ(pasted.keyframes.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(pasted.keyframes[i].time, c.keyTimes[i], 1e-12);
            // Pasted keyframes need ids of their own; with the source's ids, two clips would hold
            // keyframes that cannot be told apart by id.
            EXPECT_NE(pasted.keyframes[i].id, findClip(f.project.clips, source)->keyframes[i].id);
        }
        EXPECT_NEAR(pasted.fadeIn, c.fadeIn, 1e-12);
        // Only times are scaled. A position such as x is copied unchanged, whatever the target's
        // length.
        EXPECT_EQ(pasted.x, 12);
        EXPECT_EQ(pasted.start, findClip(f.project.clips, target)->start);
    }
}

TEST(ClipAttributesClipboard, GroupsGoOnlyWhereTheTargetCanTakeThem) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid silent = f.asset(MediaKind::video, 60);
    // Index 1 is the second asset added, the one named silent. Its clip loses its role below, so
    // only the missing sound in the file can make it refuse the audio group.
    f.project.assets.mutableAt(1).hasAudio = false;
    const Uuid link = Uuid::random();
    const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 0, 4, 0, link);
    const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, 0, 4, 0, link);
    const Uuid combined = f.clip(media, TimelineMediaRole::video, 1, 0, 4);
    // Without a media role one clip stands for both picture and sound, which is why it can take
    // the audio group where a clip with the video role cannot.
    f.edit(combined).mediaRole.reset();
    const Uuid quiet = f.clip(silent, TimelineMediaRole::video, 2, 0, 4);
    f.edit(quiet).mediaRole.reset();
    // The two halves get different settings, exposure on the picture and volume on the sound, so
    // the checks below show which half each captured value came from.
    f.edit(picture).adjustments.exposure = 1;
    f.edit(sound).volume = 0.5;

    // Copying the sound half captures the picture partner's look too.
    const auto copied = TimelineClipAttributesClipboard::capture(sound, f.project);
    ASSERT_TRUE(copied && copied->visual && copied->audio);
    EXPECT_EQ(copied->visual->adjustments.exposure, 1);
    EXPECT_EQ(copied->audio->volume, 0.5);
    EXPECT_EQ(copied->availableGroups().size(), 4u);

    struct Case {
        const char* name;
        Uuid clip;
        TimelineAttributeGroup group;
        bool takes;
    };
    const Case cases[] = {
        {"picture takes colour", picture, TimelineAttributeGroup::color, true},
        {"picture takes no sound", picture, TimelineAttributeGroup::audio, false},
        {"sound takes sound", sound, TimelineAttributeGroup::audio, true},
        {"sound takes no motion", sound, TimelineAttributeGroup::motion, false},
        {"combined clip takes sound", combined, TimelineAttributeGroup::audio, true},
        {"silent file takes no sound", quiet, TimelineAttributeGroup::audio, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(supportsAttributeGroup(c.group, *findClip(f.project.clips, c.clip), f.project), c.takes);
    }
    // The whole clip is compared, so an unsupported group must leave no trace and must not throw
    // either.
    const TimelineClip ignored = copied->applying(*findClip(f.project.clips, sound), {TimelineAttributeGroup::color}, f.project);
    EXPECT_EQ(ignored, *findClip(f.project.clips, sound)) << "a group the clip cannot take is ignored";
}

TEST(ClipAttributesClipboard, ColourRefusesMaskedNodesAndRawDevelopmentOntoOtherKinds) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid source = f.clip(media, TimelineMediaRole::video, 0, 0, 4);
    const Uuid target = f.clip(media, TimelineMediaRole::video, 1, 0, 4);
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(Adjustments{}, false);
    f.edit(source).colorGraph = graph;
    auto copied = TimelineClipAttributesClipboard::capture(source, f.project);
    const TimelineClip pasted = copied->applying(*findClip(f.project.clips, target), {TimelineAttributeGroup::color}, f.project);
    ASSERT_TRUE(pasted.colorGraph);
    ASSERT_EQ(pasted.colorGraph->nodes.size(), graph.nodes.size());
    // The nodes get fresh ids on paste, so the references between them have to be renewed too. An
    // outputID still holding the source's id would point at no node in the pasted graph.
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) EXPECT_NE(pasted.colorGraph->nodes[i].id, graph.nodes[i].id);
    const auto& nodes = pasted.colorGraph->nodes;
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [&](const auto& n) { return n.id == pasted.colorGraph->outputID; }))
        << "the output follows its node";

    VideoColorGraph raw = VideoColorGraph::startingFromClipCorrection(Adjustments{}, true);
    // The snapshot is altered directly to stand for a raw source, which avoids building a raw
    // clip. The target's media is a video, so its kind no longer matches the copied graph.
    copied->visual->graph = raw;
    copied->visual->rawSource = true;
    const TimelineClip& video = *findClip(f.project.clips, target);
    EXPECT_EQ(refusal([&] { copied->applying(video, {TimelineAttributeGroup::color}, f.project); }),
              kRawDevelopmentPasteMessage);
    // The raw check belongs to the colour group alone; the same snapshot still pastes its effects.
    EXPECT_EQ(refusal([&] { copied->applying(video, {TimelineAttributeGroup::effects}, f.project); }), "");

    TimelineClip masked = video;
    masked.colorGraph = graph;
    // Masks are put on the target's correction nodes, not on the copied ones, so the refusal below
    // depends on what the paste would overwrite.
    for (auto& node : masked.colorGraph->nodes)
        if (node.kind == VideoColorNodeKind::correction) node.mask = LayerMask{};
    // Even with no graph in the snapshot, pasting colour onto a target with masked nodes is
    // refused, while motion, which leaves the colour nodes alone, goes through.
    copied->visual->graph.reset();
    EXPECT_EQ(refusal([&] { copied->applying(masked, {TimelineAttributeGroup::color}, f.project); }), kMaskedNodePasteMessage);
    EXPECT_EQ(refusal([&] { copied->applying(masked, {TimelineAttributeGroup::motion}, f.project); }), "");
}

TEST(ClipAttributesClipboard, EffectClocksOfMoviesFollowTheSourceAndOfEverythingElseTheMaskOffset) {
    struct Case {
        const char* why;
        std::optional<MediaKind> kind;  // absent: the clip's media is missing
        double sourceIn;
        std::optional<double> maskTimeOffset, multicamOffset, playbackRate;
        double clockStart, clockRate;
    };
    // A movie starts at sourceIn plus its multicam offset, so 3 + 1.5 = 4.5, and runs at its
    // playback rate, or 1 if none is stored. Other kinds start at sourceIn plus the mask offset
    // and run at 1: the sound gives 2 + 1 = 3 despite its rate of 3. Missing media follows this
    // second rule and ignores the multicam offset of 4, giving 1 + 2 = 3.
    const Case cases[] = {
        {"multicam cut", MediaKind::video, 3, 7, 1.5, std::nullopt, 4.5, 1},
        {"movie ignores its mask offset", MediaKind::video, 3, 2, std::nullopt, 2, 3, 2},
        {"movie without a stored rate", MediaKind::video, 1, std::nullopt, std::nullopt, std::nullopt, 1, 1},
        {"photo", MediaKind::image, 0, 2, std::nullopt, 2, 2, 1},
        {"raw photo", MediaKind::raw, 1, 0.5, std::nullopt, std::nullopt, 1.5, 1},
        {"sound", MediaKind::audio, 2, 1, std::nullopt, 3, 3, 1},
        {"missing media", std::nullopt, 1, 2, 4, 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TimelineFixture f;
        // A random id matches no asset in the project, which is how the missing media case is
        // made.
        const Uuid media = c.kind ? f.asset(*c.kind, 60) : Uuid::random();
        const Uuid id = f.clip(media, TimelineMediaRole::video, 0, 0, 4, c.sourceIn);
        TimelineClip& clip = f.edit(id);
        clip.maskTimeOffset = c.maskTimeOffset;
        clip.playbackRate = c.playbackRate;
        if (c.multicamOffset) {
            clip.multicam = MulticamClipReference{};
            clip.multicam->effectTimeOffset = *c.multicamOffset;
        }
        EXPECT_EQ(effectClockStart(clip, f.project), c.clockStart);
        EXPECT_EQ(effectPlaybackRate(clip, f.project), c.clockRate);
    }
}

}  // namespace
}  // namespace kavri
