/*
 * Builds export plans from a project whose first clip is placed off centre and has a keyframe,
 * then checks what is scaled to the output canvas and what is kept. A plan carries its own
 * adjusted copy of the project together with the colour mode and frame duration of the output.
 * Further tests add tracking, frame rates and invalid input to the same project.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/VideoExportRenderPlan.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri::videoengine {
namespace {

StudioProject placedClipProject() {
    StudioProject p = makeThreeClipProject();
    TimelineClip& clip = p.clips.mutableAt(0);
    clip.x = 300;
    clip.y = -150;
    clip.scale = 1.5;
    MotionKeyframe k;
    k.time = 1;
    k.x = 600;
    k.y = 90;
    clip.keyframes = {k};
    return p;
}

TEST(VideoExportRenderPlan, RescalesPositionsToTheOutputCanvas) {
    const StudioProject project = placedClipProject();
    const VideoExportRenderPlan plan = VideoExportRenderPlan::make(project, {.width = 1280, .height = 720, .colorMode = {}});
    EXPECT_EQ(plan.project.canvasWidth, 1280);
    EXPECT_EQ(plan.project.canvasHeight, 720);
    const TimelineClip& clip = plan.project.clips[0];
    // The canvas shrinks from 1920 × 1080 to 1280 × 720, a factor of 2/3: 300 becomes 200, -150
    // becomes -100, and the keyframe goes from 600, 90 to 400, 60. The clip's scale is a ratio and
    // stays at 1.5.
    EXPECT_DOUBLE_EQ(clip.x, 200);
    EXPECT_DOUBLE_EQ(clip.y, -100);
    EXPECT_DOUBLE_EQ(clip.keyframes[0].x, 400);
    EXPECT_DOUBLE_EQ(clip.keyframes[0].y, 60);
    EXPECT_EQ(clip.scale, 1.5);
    EXPECT_EQ(project.clips[0].x, 300);  // the edited project is untouched

    // A sound-only target has no picture size, so 0 × 0 is accepted and the project keeps its
    // canvas and positions.
    const VideoExportRenderPlan sound = VideoExportRenderPlan::make(project, VideoExportTarget{.width = 0, .height = 0, .colorMode = {}, .frameRate = 0, .soundOnly = true});
    EXPECT_EQ(sound.project.canvasWidth, 1920);
    EXPECT_EQ(sound.project.clips[0].x, 300);
}

TEST(VideoExportRenderPlan, ScalesTrackingWithItsClipSoItStillMatches) {
    StudioProject project = placedClipProject();
    TimelineClip& clip = project.clips.mutableAt(0);
    LayerTracking tracking;
    // The tracking source repeats the clip's placement, and matchesClip compares the two, so the
    // values copied here must equal those of the clip.
    tracking.source.clipID = clip.id;
    tracking.source.assetID = clip.assetID;
    tracking.source.duration = clip.duration;
    tracking.source.x = clip.x;
    tracking.source.y = clip.y;
    tracking.source.scale = clip.scale;
    tracking.source.keyframes = clip.keyframes;
    tracking.anchor = NormalizedPoint{0.5, 0.5};
    tracking.samples = {LayerTrackingSample{0, {NormalizedPoint{0.5, 0.5}}, 1, 1},
                        LayerTrackingSample{1, {NormalizedPoint{0.6, 0.5}}, 1, 2}};
    tracking.projection = LayerTrackingProjection{};
    tracking.projection->sourceWidth = tracking.projection->canvasWidth = 1920;
    tracking.projection->sourceHeight = tracking.projection->canvasHeight = 1080;
    // Checks the set-up: unless the two match before scaling, a match afterwards would prove
    // nothing about it.
    ASSERT_TRUE(tracking.source.matchesClip(clip));
    clip.layerTracking = tracking;

    const VideoExportRenderPlan plan = VideoExportRenderPlan::make(project, {.width = 960, .height = 540, .colorMode = {}});
    const TimelineClip& scaled = plan.project.clips[0];
    // Halving the canvas halves the clip's x from 300 to 150. The copy inside the tracking has to
    // change by the same factor, or the match is lost.
    EXPECT_TRUE(scaled.layerTracking->source.matchesClip(scaled));
    EXPECT_EQ(scaled.layerTracking->projection->canvasWidth, 960);
    EXPECT_EQ(scaled.layerTracking->projection->sourceWidth, 1920);  // the source picture keeps its size
}

TEST(VideoExportRenderPlan, TakesTheOutputColourModeAndAnExactFrameDuration) {
    StudioProject project = placedClipProject();
    project.frameRate = 25;
    const VideoExportRenderPlan plain = VideoExportRenderPlan::make(project, {.width = 1920, .height = 1080, .colorMode = {}});
    EXPECT_EQ(plain.colorMode, VideoColorMode::rec709);
    EXPECT_EQ(plain.project.colorSettings, (ProjectColorSettings{VideoColorMode::rec709, ImagePreviewProfile::displayP3}));
    // One frame at 25 fps is 60000 / 25 = 2400 ticks of 1/60000 s, with no rounding.
    EXPECT_EQ(plain.frameDuration, av::MediaTime(2400, 60000));

    const VideoExportTarget hdr{.width = 1920, .height = 1080, .colorMode = VideoColorMode::pq};
    EXPECT_EQ(VideoExportRenderPlan::make(project, hdr).colorMode, VideoColorMode::pq);
    EXPECT_EQ(VideoExportRenderPlan::make(project, {.width = 1920, .height = 1080, .colorMode = {}}), plain);
    EXPECT_NE(VideoExportRenderPlan::make(project, hdr), plain);

    struct Case {
        double rate;
        av::MediaTime expected;
    };
    // A rate close to an NTSC one takes its exact fraction. 30000 / 1001 is about 29.97003, so
    // 29.9705 is off by less than 0.0005 and still gives 1001/30000, while 29.975 below is off by
    // about 0.005 and does not.
    for (const Case& c : {Case{23.976, {1001, 24000}}, Case{29.97, {1001, 30000}}, Case{29.9705, {1001, 30000}},
                          Case{59.94, {1001, 60000}}, Case{30, {2000, 60000}}}) {
        SCOPED_TRACE(c.rate);
        const av::MediaTime d = exportFrameDuration(c.rate);
        EXPECT_EQ(d, c.expected);
        // The timescale is compared as well, to pin the form of the fraction and not only its
        // length: 1001/30000 and 2002/60000 last equally long.
        EXPECT_EQ(d.timescale, c.expected.timescale);
    }
    EXPECT_EQ(exportFrameDuration(29.975).timescale, av::MediaTime::kPreferredTimescale);  // not the NTSC fraction
}

TEST(VideoExportRenderPlan, RefusesAnInvalidProjectOrOutputSize) {
    StudioProject broken = placedClipProject();
    broken.canvasWidth = 0;
    EXPECT_THROW(VideoExportRenderPlan::make(broken, {.width = 1280, .height = 720, .colorMode = {}}), StudioError);
    try {
        // The reverse of the case above: the project is valid and only the output width is wrong,
        // so the size message is expected.
        VideoExportRenderPlan::make(placedClipProject(), {.width = 0, .height = 720, .colorMode = {}});
        ADD_FAILURE() << "accepted";
    } catch (const StudioError& e) {
        EXPECT_EQ(e.message(), kExportSizeMessage);
    }
}

}  // namespace
}  // namespace kavri::videoengine
