#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "Color/AdvancedColorSettings.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// Renders AdvancedColorSettings onto working-space pictures. Mixer, curves, grading and point
// colours work on extended sRGB values (sRGB primaries and transfer, mirrored below 0 and open
// above 1); the perceptual stage works in OKLab over extended linear sRGB. Every stage is a
// per-pixel step, so one render runs them as one pass over each tile.
//
// Nothing here fails toward its caller: absent, invalid or neutral settings give back the very
// input image. Safe to call from many rendering threads at once; the only shared state is the
// curve table cache, which locks.
struct AdvancedColorEngine {
    AdvancedColorEngine() = delete;

    // A monotone cubic curve through points of strictly increasing x, prepared once.
    class PreparedCurve {
    public:
        // At least 2 points with strictly increasing x (every valid curve list qualifies).
        explicit PreparedCurve(std::vector<CurvePoint> points);
        // The curve at x; beyond the end points it continues along the end tangents.
        double value(double x) const;

        const std::vector<CurvePoint>& points() const { return points_; }
        const std::vector<double>& widths() const { return widths_; }      // x[k+1] − x[k]
        const std::vector<double>& tangents() const { return tangents_; }  // slope at each point

    private:
        std::vector<CurvePoint> points_;
        std::vector<double> widths_;
        std::vector<double> tangents_;
    };

    // The four curves sampled at 1024 evenly spaced inputs 0…1: master first, then each channel
    // curve on the master's value; entries are red, green, blue, 1 and are not clamped.
    struct CurveTable {
        static constexpr int kSize = 1024;
        std::array<std::array<float, 4>, kSize> entries{};
    };
    static constexpr std::size_t kCurveTableCacheCount = 32;

    // The settings rendered onto `image` (linear values of `workingSpace`), over its extent.
    static imaging::Image apply(const std::optional<AdvancedColorSettings>& settings, const imaging::Image& image,
                                imaging::ColorSpace workingSpace = imaging::ColorSpace::extendedLinearDisplayP3);
    // Grey mask over the image's extent whose value is the point's selection weight of each
    // pixel (opaque); black over the extent when the point is invalid.
    static imaging::Image selectionMask(const PointColorAdjustment& point, const imaging::Image& image,
                                        imaging::ColorSpace workingSpace = imaging::ColorSpace::extendedLinearDisplayP3);

    // One evaluation of a point list at x without keeping the preparation; x itself when the list
    // has fewer than 2 points or its x values do not strictly increase.
    static double curveValue(const std::vector<CurvePoint>& points, double x);
    // The table of valid curves, shared by every render of the same curves (cached by content).
    static std::shared_ptr<const CurveTable> curveTable(const ColorCurves& curves);
    static std::size_t cachedCurveTableCount();
};

}  // namespace kavri
