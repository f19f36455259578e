#pragma once

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The shape of a photo selection; also the stored shape of a retouch selection.
enum class PhotoSelectionTool { rectangle, ellipse, polygon };
KAVRI_ENUM(PhotoSelectionTool, {PhotoSelectionTool::rectangle, "rectangle"}, {PhotoSelectionTool::ellipse, "ellipse"},
           {PhotoSelectionTool::polygon, "polygon"})

}  // namespace kavri
