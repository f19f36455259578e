/*
 * Pins the numbers and texts a timeline is drawn with, from ruler ticks and clip colours to spoken
 * descriptions and switch labels. The checked functions take plain values or a project and return
 * values, so no window is needed. The clip tests share one small project holding a linked pair,
 * and change it step by step.
 */
#include <gtest/gtest.h>

#include "Timeline/TimelineFixtures.hpp"
#include "Timeline/TimelineLaneLooks.hpp"

namespace kavri {
namespace {

using namespace TimelineLaneLooks;

// A clip's look as the lanes draw it: the selection's link found first.
ClipLook look(const StudioProject& project, const TimelineClip& clip, const std::optional<Uuid>& selectedClip) {
    return clipLook(project, clip, selectedClip, selectedLink(project, selectedClip));
}

TEST(TimelineRuler, ChoosesTheStepFromTheScaleAndTheSequenceLength) {
    struct Case {
        double pps, duration, step;
        const char* why;
    };
    // The step must cover both 70 points and a 200th of the duration, then goes up to a round
    // value. 70 / 50 is 1.4 s, so 2; 70 / 400 is 0.175 s, so 0.5; 3000 / 200 is 15 s, which
    // outweighs 1.4.
    for (const Case& c : {Case{50, 30, 2, "zoom 1: ticks at least 70 points apart"},
                          Case{400, 30, 0.5, "zoom 8: the smallest step"}, Case{50, 3000, 15, "at most 200 steps"},
                          Case{50, 0.5, 2, "a sequence under a second keeps the scale rule"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_DOUBLE_EQ(rulerStep(c.pps, c.duration), c.step);
    }
    EXPECT_NEAR(rulerStep(0.00005, 30), 1'400'000, 1e-3) << "beyond an hour the step is unrounded";
}

TEST(TimelineRuler, LabelsOnlyTheTicksAroundTheVisibleStretch) {
    // At 400 points per second the 0.5 s step is 200 points wide, so the ticks fall on 1000, 1200,
    // 1400 and 1600.
    std::vector<RulerTick> ticks = rulerTicks(400, 30, 1000, 1500);
    ASSERT_FALSE(ticks.empty());
    EXPECT_DOUBLE_EQ(ticks.front().x, 1000);
    EXPECT_EQ(ticks.front().label, "2.5s");
    EXPECT_DOUBLE_EQ(ticks.back().x, 1600) << "one past the right edge";

    std::vector<RulerTick> whole = rulerTicks(50, 30, 0, 50);
    ASSERT_EQ(whole.size(), 2u) << "a content narrower than a step still gets two ticks";
    EXPECT_EQ(whole[0].label, "0s");
    EXPECT_EQ(whole[1].label, "2s");
    EXPECT_EQ(rulerTicks(0.00005, 30, 0, 10)[1].label, "1400000s");
}

TEST(TimelineRuler, ContentIsOneLaneHighWhenEmpty) {
    // Both values fit 40 fixed points plus 48 per lane, with at least one lane: 40 + 48 = 88 and
    // 40 + 4 * 48 = 232.
    EXPECT_DOUBLE_EQ(contentHeight(0), 88);
    EXPECT_DOUBLE_EQ(contentHeight(4), 232);
}

// The tests index project.clips directly, so the declaration order matters: picture is clips[0],
// sound clips[1], other clips[2]. f must come first because the other initialisers call it.
struct LinkedPair {
    TimelineFixture f{30};
    Uuid video = f.asset(MediaKind::video, 30);
    Uuid link = Uuid::random();
    Uuid picture = f.clip(video, TimelineMediaRole::video, 0, 3.5, 2, 0, link);
    Uuid sound = f.clip(video, TimelineMediaRole::audio, 2, 3.5, 2, 0, link);
    Uuid other = f.clip(video, TimelineMediaRole::video, 1, 0, 2);
};

TEST(TimelineClipLook, LinkedClipsLookSelectedAndDisabledOnesStayFaint) {
    LinkedPair p;
    ClipLook sound = look(p.f.project, p.f.project.clips[1], p.picture);
    EXPECT_TRUE(sound.selected) << "linked to the selected clip";
    EXPECT_DOUBLE_EQ(sound.fill.opacity, 1);
    EXPECT_EQ(sound.fill, (Color{0.22, 0.51, 0.39, 1}));
    EXPECT_TRUE(sound.showsBorder);
    EXPECT_FALSE(look(p.f.project, p.f.project.clips[2], p.picture).selected) << "no link, not selected";
    EXPECT_DOUBLE_EQ(look(p.f.project, p.f.project.clips[2], p.picture).fill.opacity, 0.78);

    // Switches off audio track 2, where sound lies. Being selected keeps the border but does not
    // lift the fill above 0.28.
    p.f.project.trackStates = CowList<TimelineTrackState>{TimelineTrackState{TimelineMediaRole::audio, 2, false}};
    ClipLook muted = look(p.f.project, p.f.project.clips[1], p.sound);
    EXPECT_FALSE(muted.enabled);
    EXPECT_TRUE(muted.showsBorder) << "selected on a disabled track keeps its border";
    EXPECT_DOUBLE_EQ(muted.fill.opacity, 0.28);
    EXPECT_DOUBLE_EQ(muted.textOpacity, 0.6);

    p.f.edit(p.other).isEnabled = false;
    p.f.edit(p.other).labelColor = TimelineClipLabel::teal;
    ClipLook off = look(p.f.project, p.f.project.clips[2], std::nullopt);
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.fill, (Color{0.18, 0.43, 0.43, 0.28})) << "the label colour, faint";
}

TEST(TimelineClipLook, ScreenReadersHearTheLaneStartAndLabel) {
    LinkedPair p;
    EXPECT_EQ(clipAccessibilityValue(p.f.project, p.f.project.clips[0]), "V1, 3.50초 시작, 기본 라벨");
    // A copy is changed, so the project keeps its own clip and the text must follow the clip
    // passed in. Track 2 is spoken as A3 because lanes count from 1.
    TimelineClip sound = p.f.project.clips[1];
    sound.start = 12;
    sound.labelColor = TimelineClipLabel::teal;
    EXPECT_EQ(clipAccessibilityValue(p.f.project, sound), "A3, 12.00초 시작, 청록 라벨");
    sound.start = -1.25;
    EXPECT_EQ(clipAccessibilityValue(p.f.project, sound), "A3, -1.25초 시작, 청록 라벨");
}

TEST(TimelineClipLook, GripsShowOnlyForTheToolsThatDragEdges) {
    for (TimelineTool tool : kTimelineTools) {
        SCOPED_TRACE(std::string(toString(tool)));
        bool expected = tool == TimelineTool::selection || tool == TimelineTool::ripple || tool == TimelineTool::rolling;
        EXPECT_EQ(showsEdgeGrips(tool), expected);
    }
}

TEST(TimelineTrackSwitch, ReadsAsOutputForPictureAndAsMuteForSound) {
    struct Case {
        TimelineLane lane;
        bool enabled;
        TrackSwitchText text;
    };
    TimelineLane v1{TimelineMediaRole::video, 0};
    TimelineLane a1{TimelineMediaRole::audio, 0};
    // The help text names what a press would do, the value names the present state. For sound that
    // state is the mute, so an enabled lane reads off (꺼짐) and a disabled one on (켜짐).
    for (const Case& c : {Case{v1, true, {"V1 출력 끄기", "V1 영상 출력", "켜짐"}},
                          Case{v1, false, {"V1 출력 켜기", "V1 영상 출력", "꺼짐"}},
                          Case{a1, true, {"A1 음소거", "A1 음소거", "꺼짐"}},
                          Case{a1, false, {"A1 음소거 해제", "A1 음소거", "켜짐"}}}) {
        SCOPED_TRACE(c.text.help);
        TrackSwitchText text = trackSwitchText(c.lane, c.enabled);
        EXPECT_EQ(text.help, c.text.help);
        EXPECT_EQ(text.accessibilityLabel, c.text.accessibilityLabel);
        EXPECT_EQ(text.accessibilityValue, c.text.accessibilityValue);
    }
}

}  // namespace
}  // namespace kavri
