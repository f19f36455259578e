#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/Imaging/Image.hpp"

namespace kavri::imaging {

// Colour spaces of working pixels, bitmaps and files. All use the D65 white point.
// "Extended" spaces keep values below 0 and above 1 (the transfer is mirrored at 0);
// the others are limited to 0...1 when pixels are written in them.
enum class ColorSpace : int {
    extendedLinearDisplayP3,  // the default working space
    extendedLinearBT2020,
    extendedLinearSRGB,
    sRGB,
    bt709,         // ITU-R BT.709 primaries and transfer
    displayP3,     // Display P3 primaries, sRGB transfer
    adobeRGB1998,  // gamma 563/256
    bt2100PQ,      // BT.2020 primaries, SMPTE ST 2084 transfer, linear 1.0 = 100 cd/m²
    bt2100HLG,     // BT.2020 primaries, HLG transfer, linear 1.0 = a signal of 0.5 (12 = peak)
};

enum class TransferFunction : int { linear, sRGB, bt709, gamma563_256, pq, hlg };

// Row-major 3 × 3 matrix acting on column vectors (r, g, b).
struct ColorMatrix3 {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool operator==(const ColorMatrix3&) const = default;
    ColorMatrix3 operator*(const ColorMatrix3& o) const;
    ColorMatrix3 inverted() const;
    std::array<double, 3> apply(std::array<double, 3> v) const;
};

struct Chromaticity {
    double x = 0;
    double y = 0;
};

TransferFunction transferFunction(ColorSpace space);
bool isExtended(ColorSpace space);
// Linear RGB → CIE XYZ (Y = 1 for white) of the space's primaries.
ColorMatrix3 rgbToXYZ(ColorSpace space);
// Linear RGB of `from` → linear RGB of `to`.
ColorMatrix3 conversionMatrix(ColorSpace from, ColorSpace to);
// The Y row of rgbToXYZ: the luminance weights of the space's linear values.
std::array<float, 3> luminanceWeights(ColorSpace space);

// Transfer functions, mirrored for negative values: encode maps linear light to signal.
float encodeTransfer(TransferFunction f, float linear);
float decodeTransfer(TransferFunction f, float encoded);

// Working-space image (linear `from`) → pixels holding the values of `to`: matrix, then the
// transfer of `to` on unpremultiplied colour, limited to 0...1 unless `to` is extended.
Image convertFromWorkingSpace(const Image& image, ColorSpace workingSpace, ColorSpace to);
// Pixels holding values of `from` → linear working space `to`.
Image convertToWorkingSpace(const Image& image, ColorSpace from, ColorSpace workingSpace);

// HDR → SDR tone mapping on unpremultiplied colour, by m = max(r, g, b): values up to the knee
// k = 0.75 stay; above it m' = k + (1 − k)·x / (1 + x·(s − 1)/s), x = (m − k)/(1 − k),
// s = (headroom − k)/(1 − k), so that m = headroom maps to 1 with a continuous slope; m' is
// limited to 1 and r, g, b are scaled by m'/m. Headroom is the peak in units of SDR white (> 1).
Image toneMapHDRToSDR(const Image& image, float headroom);
float toneMapValue(float m, float headroom);

// ICC profile (version 4, matrix and curves) describing the space, made with lcms2.
std::vector<std::uint8_t> iccProfileData(ColorSpace space);
// Converts straight (not premultiplied) RGBA float pixels described by an ICC profile into the
// linear working space, made once and applied from many threads at once (lcms2 without a cache).
class ICCConversion {
public:
    // Null when the profile cannot be used (not RGB, or damaged).
    static std::shared_ptr<const ICCConversion> make(std::span<const std::uint8_t> profile, ColorSpace workingSpace);
    ~ICCConversion();
    ICCConversion(const ICCConversion&) = delete;
    ICCConversion& operator=(const ICCConversion&) = delete;
    // Straight RGBA float pixels, in place.
    void apply(float* rgba, size_t pixelCount) const;

    // Matrix-shaper profiles (curves, then a matrix) convert the same way through the curves and
    // toWorking(), so that callers can tabulate the curves.
    bool isMatrixShaper() const { return matrixShaper_; }
    // Encoded value of a channel (0 red, 1 green, 2 blue) → linear value of the profile.
    float linearize(int channel, float encoded) const;
    // Linear values of the profile → linear working space.
    const ColorMatrix3& toWorking() const { return toWorking_; }

private:
    explicit ICCConversion(void* transform) : transform_(transform) {}
    void* transform_;
    bool matrixShaper_ = false;
    std::array<void*, 3> curves_{};  // the profile's tone curves, owned
    ColorMatrix3 toWorking_;
};

}  // namespace kavri::imaging
