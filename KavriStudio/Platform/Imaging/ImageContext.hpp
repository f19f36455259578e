#pragma once

#include <cstdint>

#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri::imaging {

// Renders images into bitmaps and wraps bitmaps as images. Images made through one context
// hold linear values of its working space (extended linear Display P3 unless told otherwise).
class ImageContext {
public:
    explicit ImageContext(ColorSpace workingSpace = ColorSpace::extendedLinearDisplayP3);

    ColorSpace workingColorSpace() const { return workingSpace_; }

    // Renders the pixels whose centres lie in rect; row 0 of the bitmap is the rect's top row.
    // Colour is unpremultiplied, converted by matrix, encoded with the target's transfer,
    // limited to 0...1 unless the space is extended, then premultiplied again when asked.
    Bitmap render(const Image& image, const Rect& rect, PixelFormat format, ColorSpace colorSpace,
                  bool premultiplied = true) const;
    // The same, written over `reused`: the bytes of a bitmap nobody reads any more (a preview's
    // frame before last). They are kept when they hold room enough and not twice as much, so that a
    // frame like the one before takes no fresh memory, which the system clears page by page and
    // the bitmap would clear again; otherwise they are let go and fresh memory is taken.
    Bitmap render(const Image& image, const Rect& rect, PixelFormat format, ColorSpace colorSpace, bool premultiplied,
                  std::vector<std::uint8_t> reused) const;

    // The bitmap as a working-space image with its top-left pixel at origin.
    Image image(const Bitmap& bitmap, Point origin = {}) const;

private:
    void renderSRGBBytes(const Image& image, const PixelRect& rect, ColorSpace colorSpace, bool premultiplied, Bitmap& bitmap) const;
    ColorSpace workingSpace_;
};

namespace detail {

// The 8-bit sRGB-curve encode of one span as render() runs it (k: the row-major working → target
// matrix; limit: colour limited to 0…1; premultiply: bytes premultiplied), from premultiplied
// pixels or from straight planes. Four bytes a pixel into out.
void encodeSRGBBytes(const Color* pixels, int count, const float k[9], bool limit, bool premultiply, std::uint8_t* out);
void encodeSRGBBytes(const PlanarSpan& planes, const float k[9], bool limit, bool premultiply, std::uint8_t* out);
// The same with every pixel through the curve (opaque pixels' codes are otherwise read off a table of
// the curve's steps where the processor has the vectors for it): the reference for those tables.
void encodeSRGBBytesByCurve(const Color* pixels, int count, const float k[9], bool limit, bool premultiply, std::uint8_t* out);
void encodeSRGBBytesByCurve(const PlanarSpan& planes, const float k[9], bool limit, bool premultiply, std::uint8_t* out);
// Whether that table of steps is in use for the form (planes or pixels) and choices.
bool hasSRGBCodeSteps(bool planar, bool limit, bool premultiply);

}  // namespace detail

}  // namespace kavri::imaging
