/*
 * Renders a reduced copy of a picture as 8-bit sRGB and counts its red, green and blue values,
 * skipping fully clear pixels.
 */
#include "ImageEngine/PhotoHistogramEngine.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

PhotoHistogramSnapshot PhotoHistogramEngine::histogram(const imaging::Image& image) const {
    const imaging::Rect r = image.extent();
    if (r.isInfinite() || !std::isfinite(r.width) || !std::isfinite(r.height) || !(r.width > 0) || !(r.height > 0))
        throw PhotoAnalysisError(PhotoAnalysisError::Case::invalidImage);
    const double f = std::min(kMaxSide / std::max(r.width, r.height), 1.0);
    // Rounding down could leave a thin picture with no rows: 1000 × 3 scales to 256 × 0.768, so
    // the height is raised to 1.
    const int W = std::max(int(std::floor(r.width * f)), 1), H = std::max(int(std::floor(r.height * f)), 1);
    imaging::Image sampled = image.transformed(AffineTransform::translation(-r.x, -r.y).then(AffineTransform::scale(f, f)));
    imaging::Bitmap bitmap = context_.render(sampled, {0, 0, double(W), double(H)}, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    if (bitmap.width != W || bitmap.height != H) throw PhotoAnalysisError(PhotoAnalysisError::Case::invalidImage);
    PhotoHistogramSnapshot s{std::vector<std::uint32_t>(256), std::vector<std::uint32_t>(256), std::vector<std::uint32_t>(256), 0, W, H};
    for (std::size_t i = 0; i + 3 < bitmap.data.size(); i += 4) {
        const unsigned a = bitmap.data[i + 3];
        if (a == 0) continue;
        // Unpremultiplies with rounding to nearest, a / 2 being the half step: c = 64 at a = 128
        // gives (64 + 16320) / 128 = 128. The cap keeps the index inside the 256 bins if a colour
        // exceeds its alpha.
        auto bin = [&](unsigned c) { return std::min((a / 2 + c * 255) / a, 255u); };
        ++s.red[bin(bitmap.data[i])];
        ++s.green[bin(bitmap.data[i + 1])];
        ++s.blue[bin(bitmap.data[i + 2])];
        ++s.sampledPixelCount;
    }
    return s;
}

}  // namespace kavri
