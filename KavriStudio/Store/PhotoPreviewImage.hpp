#pragma once

#include "Platform/Imaging/Bitmap.hpp"

namespace kavri {

// The photo the canvas shows: 8-bit RGBA in the project's preview colour space.
struct PhotoPreviewImage {
    imaging::Bitmap bitmap;
};

}  // namespace kavri
