#pragma once

#include <cstdint>

namespace kavri::av {

enum class ColorPrimaries : std::uint8_t { unspecified, bt709, bt2020, displayP3, smpte170m, bt470bg };
enum class TransferFunction : std::uint8_t { unspecified, bt709, hlg, pq, srgb, linear, smpte170m };
enum class YCbCrMatrix : std::uint8_t { unspecified, bt709, bt2020, smpte170m, bt470bg };
enum class ColorRange : std::uint8_t { unspecified, video, full };

// The colour description a track or a picture carries.
struct ColorTags {
    ColorPrimaries primaries = ColorPrimaries::unspecified;
    TransferFunction transfer = TransferFunction::unspecified;
    YCbCrMatrix matrix = YCbCrMatrix::unspecified;
    ColorRange range = ColorRange::unspecified;

    // The three signals a movie is written in.
    static constexpr ColorTags rec709() {
        return {ColorPrimaries::bt709, TransferFunction::bt709, YCbCrMatrix::bt709, ColorRange::video};
    }
    static constexpr ColorTags hlg() {
        return {ColorPrimaries::bt2020, TransferFunction::hlg, YCbCrMatrix::bt2020, ColorRange::video};
    }
    static constexpr ColorTags pq() {
        return {ColorPrimaries::bt2020, TransferFunction::pq, YCbCrMatrix::bt2020, ColorRange::video};
    }

    friend bool operator==(const ColorTags&, const ColorTags&) = default;
};

// The matrix a track's pictures are shown with: its own, else BT.709 for pictures of more than
// 576 lines and BT.601 (SMPTE 170M) for standard-definition ones.
constexpr YCbCrMatrix shownMatrix(YCbCrMatrix tagged, int height) {
    if (tagged != YCbCrMatrix::unspecified) return tagged;
    return height > 576 ? YCbCrMatrix::bt709 : YCbCrMatrix::smpte170m;
}

}  // namespace kavri::av
