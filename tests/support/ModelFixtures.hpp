#pragma once

#include <string>

#include "Model/StudioProject.hpp"

namespace kavri {

// A project that holds every record of the model at least once, with every optional field
// present somewhere and nested records of the other areas filled in: the fixture of the
// coding round trips.
StudioProject makeRichProject();

// The smallest document that decodes as a project: the eleven required keys, empty lists.
std::string minimalProjectJson();

// A video-workspace project with one 60 s video asset and three 5 s clips "C0".."C2" end to end
// on video track 0.
StudioProject makeThreeClipProject();

// A video-workspace project of one full-frame 1920 × 1080 clip at 0…10 s of the asset
// "/media/v.mov" (a path that does not exist).
StudioProject makeOneClipProject();

// A tiny 8-bit greyscale PNG (2 × 2) for mask rasters.
Bytes tinyGreyscalePng();

}  // namespace kavri
