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

// A tiny 8-bit greyscale PNG (2 × 2) for mask rasters.
Bytes tinyGreyscalePng();

}  // namespace kavri
