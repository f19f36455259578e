#pragma once

#include <optional>

#include "Model/StudioProject.hpp"
#include "Platform/AV/MediaTime.hpp"

namespace kavri::videoengine {

// What an export asks of the timeline render: the output size in whole pixels, the colour mode
// (absent: the project's), the frame rate (0: the project's) and whether only sound is written.
struct VideoExportTarget {
    int width = 0;
    int height = 0;
    std::optional<VideoColorMode> colorMode;
    double frameRate = 0;
    bool soundOnly = false;
    friend bool operator==(const VideoExportTarget&, const VideoExportTarget&) = default;
};

// The project adapted to an export: canvas at the output size with every pixel-valued position
// rescaled to it, the output colour mode, and the exact output frame duration (NTSC rates as
// 1001 fractions). Equal inputs give equal plans, so a preview can tell when it is stale.
struct VideoExportRenderPlan {
    StudioProject project;
    av::MediaTime frameDuration;
    VideoColorMode colorMode = VideoColorMode::rec709;

    // Validates the project, then adapts a copy. Throws StudioError (the project's, the motion's,
    // or kExportSizeMessage for an output size that is not positive).
    static VideoExportRenderPlan make(const StudioProject& project, const VideoExportTarget& target);

    friend bool operator==(const VideoExportRenderPlan&, const VideoExportRenderPlan&) = default;
};

inline constexpr const char* kExportSizeMessage = "내보내기 크기가 올바르지 않습니다.";

// One frame at `frameRate` frames per second: 23.976, 29.97 and 59.94 (within 0.001) as exact
// 1001 fractions, any other rate as 1/rate at the preferred timescale.
av::MediaTime exportFrameDuration(double frameRate);

}  // namespace kavri::videoengine
