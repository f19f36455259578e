#pragma once

#include <array>

#include "Platform/Imaging/Image.hpp"

namespace kavri::imaging {

// Projective map taking the corners of the image's extent (top left, top right, bottom right,
// bottom left) to the four points; pixels sample the input bilinearly at H⁻¹(p). The extent is
// the bounding box of the points.
Image perspectiveTransform(const Image& image, Point topLeft, Point topRight, Point bottomRight, Point bottomLeft);
// The 3 × 3 homography (row-major, h[8] = 1) taking the four `from` points to the four `to` points.
std::array<double, 9> homography(const std::array<Point, 4>& from, const std::array<Point, 4>& to);

// Lanczos-3 resampling by sx = scale·aspectRatio and sy = scale. The extent (x, y, w, h) becomes
// (round(x·sx), round(y·sy), max(1, round(w·sx)), max(1, round(h·sy))); output pixel i (from the
// left edge) samples the input at x + (i + 0.5)·w/W, with the kernel widened by 1/s when shrinking
// so that it averages; edge pixels repeat outside the extent. Weights are normalised.
Image lanczosScaleTransform(const Image& image, float scale, float aspectRatio = 1);
// The Lanczos-3 kernel sinc(x)·sinc(x/3) for |x| < 3.
double lanczos3(double x);
// Normalised Lanczos-3 weights of one output coordinate: the first input index and its taps.
struct LanczosTaps {
    int first = 0;
    std::vector<float> w;
};
// Taps of outCount output coordinates from outStart (relative to the output origin), the input
// starting at inStart, with step input pixels per output pixel (widened by step when shrinking).
std::vector<LanczosTaps> lanczosTaps(int outStart, int outCount, int inStart, double step);

// Squares of side `scale` (at least 1) on a grid through `center`; every pixel takes the
// bilinear sample of the input at the centre of its square.
Image pixellate(const Image& image, Point center, float scale);

// A 1 × 1 image at the top-left pixel of the pixels whose centres lie in `rect`, holding their
// mean premultiplied colour (pixels outside the input's extent count as transparent).
Image areaAverage(const Image& image, const Rect& rect);

}  // namespace kavri::imaging
