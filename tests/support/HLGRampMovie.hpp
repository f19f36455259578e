#pragma once
// A smooth HDR gradient written by the ffmpeg command line, as the media asset a project holds.

#include <string>

#include "Model/MediaAsset.hpp"
#include "Model/StudioProject.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/ProgramOutput.hpp"

namespace kavri::testing {

// A horizontal ramp over every limited-range 10-bit luma code (64…940, neutral chroma) of
// `width` × `height` pixels and `seconds` at 30 fps, tagged BT.2020 HLG and stored losslessly
// (FFV1 in Matroska); its video asset. An empty path when ffmpeg could not write it.
inline MediaAsset writeHLGRampMovie(const TempFolder& folder, const std::string& name, int width, int height,
                                    double seconds) {
    MediaAsset ramp;
    ramp.name = name;
    ramp.kind = MediaKind::video;
    ramp.width = width;
    ramp.height = height;
    ramp.duration = seconds;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const ProgramOutput made = runProgram(
        {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
         "nullsrc=s=" + size + ":d=" + std::to_string(seconds) + ":r=30,format=yuv420p10le,geq=lum='64+X*876/" +
             std::to_string(width - 1) + "':cb=512:cr=512",
         "-c:v", "ffv1", "-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc", "-color_range",
         "tv", folder.file(name)});
    if (made.status == 0) ramp.path = folder.file(name);
    return ramp;
}

// A video project whose canvas is the ramp's size and whose one clip plays the whole ramp.
inline StudioProject hlgRampProject(const MediaAsset& ramp) {
    StudioProject project;
    project.workspace = Workspace::video;
    project.canvasWidth = ramp.width;
    project.canvasHeight = ramp.height;
    project.assets = {ramp};
    project.clips = {timelineClip(ramp.id, 0, 0, ramp.duration)};
    return project;
}

}  // namespace kavri::testing
