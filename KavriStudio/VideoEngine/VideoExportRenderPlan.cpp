/*
 * Builds the export's own copy of a project: validated first, then given the output colour mode,
 * the output canvas size and an exact frame duration. The caller's project stays untouched, since
 * the scaling helpers work on the plan's copy.
 */
#include "VideoEngine/VideoExportRenderPlan.hpp"

#include <cmath>

#include "Model/ProjectValidation.hpp"

namespace kavri::videoengine {
namespace {

void scaleKeyframes(std::vector<MotionKeyframe>& keyframes, double fx, double fy) {
    for (MotionKeyframe& k : keyframes) {
        k.x *= fx;
        k.y *= fy;
    }
}

// Tracking records the placement it was made for; scaling it with the clip keeps it matching
// the clip, so the export still follows the tracked motion.
void scaleTracking(LayerTracking& tracking, double fx, double fy) {
    tracking.source.x *= fx;
    tracking.source.y *= fy;
    scaleKeyframes(tracking.source.keyframes, fx, fy);
    if (tracking.projection) {
        tracking.projection->canvasWidth *= fx;
        tracking.projection->canvasHeight *= fy;
    }
}

void scaleCanvas(StudioProject& project, int width, int height) {
    // Both factors are taken before the canvas size is overwritten, as they would come out as 1
    // afterwards. A 1920 × 1080 canvas exported at 1280 × 720 gives 2/3 for both; a different
    // aspect ratio gives unequal factors, so x and y are scaled apart.
    const double fx = static_cast<double>(width) / project.canvasWidth;
    const double fy = static_cast<double>(height) / project.canvasHeight;
    project.canvasWidth = width;
    project.canvasHeight = height;
    for (std::size_t i = 0; i < project.clips.size(); ++i) {
        TimelineClip& clip = project.clips.mutableAt(i);
        clip.x *= fx;
        clip.y *= fy;
        if (clip.quickMotion) clip.quickMotion = clip.quickMotion->scaledToOutput(fx, fy);
        scaleKeyframes(clip.keyframes, fx, fy);
        if (clip.layerTracking) scaleTracking(*clip.layerTracking, fx, fy);
    }
}

}  // namespace

av::MediaTime exportFrameDuration(double frameRate) {
    const auto near = [frameRate](double rate) { return std::abs(frameRate - rate) < 0.001; };
    if (near(23.976)) return av::MediaTime(1001, 24000);
    if (near(29.97)) return av::MediaTime(1001, 30000);
    if (near(59.94)) return av::MediaTime(1001, 60000);
    // At 25 frames per second this is 0.04 s.
    return av::MediaTime::fromSeconds(1 / frameRate);
}

VideoExportRenderPlan VideoExportRenderPlan::make(const StudioProject& project, const VideoExportTarget& target) {
    kavri::validate(project);
    // A sound-only export skips both this check and the scaling below, so its width and height may
    // stay 0.
    if (!target.soundOnly && (target.width <= 0 || target.height <= 0)) throw StudioError(kExportSizeMessage);
    // A mode set on the target wins over the project's effective one, and is written back into the
    // copy's settings so that plan and project agree.
    const VideoColorMode mode = target.colorMode.value_or(effectiveColorSettings(project.colorSettings).videoColorMode);

    VideoExportRenderPlan plan{project, {}, mode};
    plan.project.colorSettings = ProjectColorSettings{
        mode, project.colorSettings ? project.colorSettings->imagePreviewProfile : ImagePreviewProfile::displayP3};
    if (!target.soundOnly) scaleCanvas(plan.project, target.width, target.height);
    plan.frameDuration = exportFrameDuration(target.frameRate != 0 ? target.frameRate : project.frameRate);
    return plan;
}

}  // namespace kavri::videoengine
