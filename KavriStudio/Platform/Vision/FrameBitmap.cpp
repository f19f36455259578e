/*
 * Copies a frame row by row into a bitmap of the same size, changing only the order of the
 * channels.
 */
#include "Platform/Vision/FrameBitmap.hpp"

namespace kavri::vision {

imaging::Bitmap rgbaBitmapOfFrame(const av::PixelBuffer& frame) {
    imaging::Bitmap bitmap;
    bitmap.width = frame.width();
    bitmap.height = frame.height();
    bitmap.format = imaging::PixelFormat::rgba8;
    bitmap.colorSpace = imaging::ColorSpace::bt709;
    // Sized only after the width and format are set, as bytesPerRow() has just the bitmap's own
    // fields to go by.
    bitmap.data.resize(bitmap.bytesPerRow() * std::size_t(bitmap.height));
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* s = frame.row(0, y);
        std::uint8_t* d = bitmap.row(y);
        for (int x = 0; x < frame.width(); ++x, s += 4, d += 4) {
            // Red and blue trade places: bytes 10, 20, 30, 255 become 30, 20, 10, 255.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
    }
    return bitmap;
}

}  // namespace kavri::vision
