/*
 * Checks how captions are judged for legibility and how their style is repaired.
 * CaptionReadabilityReport::evaluate lists the issues of one clip on a 1920 by 1080 frame and
 * summary puts them into text, while fittedStyle returns a corrected style and fittedClips applies
 * that to a selection. Clips come from captionClip, whose defaults raise no issue at a readable
 * size, so a case changes just the property it is about. Refusals are compared by message through
 * studioErrorText.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Timeline/CaptionReadability.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri {
namespace {

using Issue = CaptionReadabilityIssue;
using testing::studioErrorText;
namespace R = CaptionReadability;

// The three second default is well above the 0.8 s limit, so the display time raises an issue only
// when a case passes a shorter one.
TimelineClip captionClip(const std::string& text, double size, double duration = 3) {
    TimelineClip clip;
    clip.name = Text(text);
    clip.duration = duration;
    CaptionStyle style;
    style.text = Text(text);
    style.size = size;
    clip.caption = style;
    return clip;
}

MotionKeyframe key(double time, double scale) {
    MotionKeyframe k;
    k.time = time;
    k.scale = scale;
    return k;
}

TEST(CaptionReadability, ReportsEachProblemOnceInItsOrder) {
    struct Case {
        const char* why;
        // A factory rather than a stored clip, so cases that need keyframes, masks or effects can
        // build them in place.
        std::function<TimelineClip()> clip;
        std::vector<Issue> issues;
    };
    const Case cases[] = {
        {"size 24 shown 0.8 s is readable", [] { return captionClip("읽기 좋은 자막", 24, 0.8); }, {}},
        {"two lines", [] { return captionClip("위 줄\n아래 줄", 40); }, {Issue::multipleLines}},
        {"small type", [] { return captionClip("작은 글자", 18); }, {Issue::smallType}},
        {"moved far right", [] {
             TimelineClip c = captionClip("밖으로", 40);
             c.x = 2000;
             return c;
         }, {Issue::boundary}},
        {"half scale in a keyframe halves the size",
         [] {
             // The smallest scale over the keyframes counts: 30 at scale 0.5 is shown as 15, under
             // the minimum of 24, although the style's own size would pass.
             TimelineClip c = captionClip("작아지는 자막", 30);
             c.keyframes = {key(0, 1), key(1, 0.5)};
             return c;
         },
         {Issue::smallType}},
        {"a mask, even a disabled one", [] {
             TimelineClip c = captionClip("가려진 자막", 40);
             c.masks = std::vector<LayerMask>{LayerMask{}};
             return c;
         }, {Issue::placementReview}},
        {"a disabled effect is no reason", [] {
             TimelineClip c = captionClip("효과 꺼짐", 40);
             EditorEffect off(EffectKind::invert);
             off.isEnabled = false;
             c.effects = std::vector<EditorEffect>{off};
             return c;
         }, {}},
        {"small and short", [] { return captionClip("짧고 작은", 18, 0.5); }, {Issue::smallType, Issue::shortDuration}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CaptionReadabilityReport report = CaptionReadabilityReport::evaluate(c.clip(), 1920, 1080);
        // The vectors are compared element by element, so the order of the issues matters as well
        // as their presence.
        EXPECT_EQ(report.issues, c.issues);
    }
    // With two issues the summary joins their texts with a slash in the same order as the issue
    // list; without issues it is empty.
    const auto report = CaptionReadabilityReport::evaluate(captionClip("짧고 작은", 18, 0.5), 1920, 1080);
    EXPECT_EQ(report.summary(), "글자 크기 18.0 · 최소 24 / 표시 0.50초 · 0.8초 미만");
    EXPECT_EQ(CaptionReadabilityReport::evaluate(captionClip("좋음", 40), 1920, 1080).summary(), "");
}

TEST(CaptionReadability, JudgesTheDisplayTimeAsItIsShownInHundredths) {
    struct Case {
        const char* why;
        double duration;
        std::string summary;
    };
    // The duration is rounded to hundredths before it is compared with 0.8. In doubles 2.9 - 2.1
    // falls just below 0.8, yet it rounds to 0.80 and passes. 0.795 also rounds up to 0.80, while
    // 0.7949 becomes 0.79 and is reported, and 23/30 becomes 0.77.
    const Case cases[] = {
        {"a cue from 2.1 s to 2.9 s", 2.9 - 2.1, ""},
        {"exactly 0.8 s", 0.8, ""},
        {"shown as 0.80", 0.795, ""},
        {"shown as 0.79", 0.7949, "표시 0.79초 · 0.8초 미만"},
        {"a frame short at 30 fps", 23.0 / 30, "표시 0.77초 · 0.8초 미만"},
        {"a cue from 10.1 s to 10.9 s", 10.9 - 10.1, ""},
        {"just over", 0.81, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto report = CaptionReadabilityReport::evaluate(captionClip("짧은 자막", 40, c.duration), 1920, 1080);
        // The flag and the text must agree, otherwise a caption could be reported as too short
        // while showing 0.80.
        EXPECT_EQ(report.has(Issue::shortDuration), !c.summary.empty());
        EXPECT_EQ(report.summary(), c.summary);
    }
}

TEST(CaptionReadability, RefusesClipsItCannotMeasure) {
    struct Case {
        const char* why;
        std::function<void(TimelineClip&)> edit;
        const char* message;
    };
    // A zero length, a zero scale in one keyframe, a title or a missing caption makes evaluate
    // throw instead of returning a report. The title still carries a caption style, so the title
    // flag alone is enough to refuse it.
    const Case cases[] = {
        {"no length", [](TimelineClip& c) { c.duration = 0; }, "자막 길이를 확인하세요."},
        {"a keyframe of scale 0", [](TimelineClip& c) { c.keyframes = {key(0, 1), key(1, 0)}; }, "자막 위치·배율을 확인하세요."},
        {"a title", [](TimelineClip& c) { c.isTitle = true; }, "자막을 선택하세요."},
        {"no caption", [](TimelineClip& c) { c.caption.reset(); }, "자막을 선택하세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TimelineClip clip = captionClip("자막", 40);
        // The clip is valid until this edit, so the message can only come from the one property
        // changed.
        c.edit(clip);
        EXPECT_EQ(studioErrorText([&] { CaptionReadabilityReport::evaluate(clip, 1920, 1080); }), c.message);
    }
}

TEST(CaptionReadability, FitsTheSizeToTheSmallestScaleAndOnlyMovesWhatMustMove) {
    TimelineClip shrinking = captionClip("작아지는 자막", 30);
    shrinking.keyframes = {key(0, 1), key(1, 0.5)};
    // The fitted size is the minimum divided by the smallest scale: 24 / 0.5 = 48, which is still
    // 24 points at the keyframe with scale 0.5.
    EXPECT_DOUBLE_EQ(R::fittedStyle(shrinking, 1920, 1080).size, 48);

    const CaptionStyle large = R::fittedStyle(captionClip("큰 자막", 60), 1920, 1080);
    EXPECT_EQ(large.size, 60) << "the fit never makes type smaller";
    EXPECT_FALSE(large.positionX) << "nothing moved, so no position is written";

    TimelineClip low = captionClip("바닥 자막", 40);
    // A bottom of 0 puts the caption at the frame's edge, which forces the fit to move it and
    // therefore to write a position.
    low.caption->bottom = 0;
    const CaptionStyle lifted = R::fittedStyle(low, 1920, 1080);
    ASSERT_TRUE(lifted.positionX);
    // Only the height needed correcting, so the horizontal position written with it stays at the
    // centre, 0.5.
    EXPECT_NEAR(*lifted.positionX, 0.5, 1e-9);
    EXPECT_GT(lifted.bottom, 0) << "the resolved height is written";
    // Putting the fitted style back into the clip and evaluating again shows that fit and report
    // share the same limits; a difference would leave a fitted caption still flagged.
    TimelineClip fitted = low;
    fitted.caption = lifted;
    EXPECT_TRUE(CaptionReadabilityReport::evaluate(fitted, 1920, 1080).issues.empty());

    TimelineClip shortClip = captionClip("짧은 자막", 40, 0.5);
    EXPECT_NO_THROW(R::fittedStyle(shortClip, 1920, 1080)) << "display time is reported, never fitted";

    struct Case {
        const char* why;
        TimelineClip clip;
        const char* message;
    };
    // Scale 0.1 would need 24 / 0.1 = 240 points, which the fit refuses, asking for the scale to
    // be changed instead.
    TimelineClip tiny = captionClip("아주 작아지는", 30);
    tiny.keyframes = {key(0, 1), key(1, 0.1)};
    TimelineClip masked = captionClip("가려진", 40);
    masked.masks = std::vector<LayerMask>{LayerMask{}};
    const Case cases[] = {
        {"two lines", captionClip("위\n아래", 40), "여러 줄 자막은 문장을 나눠 주세요."},
        {"a mask", masked, "움직임·효과가 있는 자막은 직접 확인하세요."},
        {"240 points needed", tiny, "글자 크기를 확보하려면 자막 배율을 조정하세요."},
        {"too wide for one line", captionClip(std::string(120, 'W'), 40), "한 줄에 맞지 않습니다. 문장을 나눠 주세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(studioErrorText([&] { R::fittedStyle(c.clip, 1920, 1080); }), c.message);
    }
}

TEST(CaptionReadability, FitsChosenClipsAllOrNothing) {
    StudioProject project;
    TimelineClip small = captionClip("작은 자막", 18);
    TimelineClip fine = captionClip("괜찮은 자막", 40);
    TimelineClip title = captionClip("제목", 18);
    title.isTitle = true;
    // 120 wide letters at size 40 cannot fit on one line, so this clip makes a fit fail.
    TimelineClip wide = captionClip(std::string(120, 'W'), 40);
    project.clips = {small, fine, title, wide};

    // Only changed clips are returned: the 18 point caption comes back at 24, and the 40 point one
    // is missing from the result because it needs nothing.
    const auto fitted = R::fittedClips(project, {small.id, fine.id});
    ASSERT_EQ(fitted.size(), 1u) << "an already readable caption is left out";
    EXPECT_EQ(fitted[0].id, small.id);
    EXPECT_DOUBLE_EQ(fitted[0].caption->size, 24);

    std::set<Uuid> many;
    // None of these random ids is in the project, yet the expected message is the one for an empty
    // selection and not the one for a deleted clip, so the number of ids is checked before they
    // are looked up.
    for (int i = 0; i < 501; ++i) many.insert(Uuid::random());
    // The last three selections also contain the small caption, which could be fitted alone. One
    // bad member still makes the whole call throw, so the caller never gets a partial result.
    const struct {
        const char* why;
        std::set<Uuid> ids;
        const char* message;
    } cases[] = {
        {"none", {}, "맞출 자막을 선택하세요."},
        {"501", many, "맞출 자막을 선택하세요."},
        {"a deleted clip", {small.id, Uuid::random()}, kCaptionSelectionChangedMessage},
        {"a title", {small.id, title.id}, kCaptionSelectionChangedMessage},
        {"one clip cannot be fitted", {small.id, wide.id}, "한 줄에 맞지 않습니다. 문장을 나눠 주세요."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(studioErrorText([&] { R::fittedClips(project, c.ids); }), c.message);
    }
}

}  // namespace
}  // namespace kavri
