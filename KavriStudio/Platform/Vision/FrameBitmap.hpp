#pragma once

#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Imaging/Bitmap.hpp"

namespace kavri::vision {

// A decoded BGRA video frame as a straight-order RGBA bitmap (Rec. 709), for analysing a frame
// or writing it as a picture.
imaging::Bitmap rgbaBitmapOfFrame(const av::PixelBuffer& frame);

}  // namespace kavri::vision
