#pragma once

#include <optional>

namespace kavri {

// How the selected photo layer's pixels relate to the photo canvas, for the actual-pixels view
// and its preview resolution. Sizes are in pixels.
struct CanvasPixelReference {
    struct Size {
        double width = 0;
        double height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    static constexpr double kMaximumSide = 16384;
    static constexpr double kMaximumArea = 67108864;  // 8192 × 8192

    Size source;                       // what the canvas shows of the layer's picture (cut by its crop)
    Size canvas;                       // the photo canvas
    std::optional<Size> decodedSource;  // the whole picture before the crop

    friend bool operator==(const CanvasPixelReference&, const CanvasPixelReference&) = default;

    // The factor that fits the source into the canvas: min(canvas ÷ source) over both sides.
    double fitScale() const;
    // Within the limits: every side positive and finite, source and decoded sides at most 16384,
    // the decoded area and the canvas measured in source pixels at most 67,108,864 pixels.
    bool isValid() const;
    // The long edge of a preview that shows the canvas at the source's own resolution; none when it
    // is not positive and finite or above 16384.
    std::optional<int> sourcePixelDimension() const;
    // The zoom at which one source pixel covers one screen pixel, for a canvas picture `viewWidth`
    // points wide at zoom 1 on a screen of `backingScale` pixels per point; none unless valid.
    std::optional<double> actualPixelsZoom(double viewWidth, double backingScale) const;
};

}  // namespace kavri
