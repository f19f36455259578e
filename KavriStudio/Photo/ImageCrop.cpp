/*
 * Pulls a loose rectangle into the unit square as a crop, and maps a crop to whole pixels of a
 * picture. Both sides share one minimum size, so a clamped rectangle passes the geometric checks
 * of isValid, which pixelRect runs before it computes anything. The aspect ratio never shapes the
 * rectangle, but a ratio that is not positive and finite makes the whole crop invalid.
 */
#include "Photo/ImageCrop.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kavri {

namespace {

constexpr double kMinSide = 0.001;
// Admits rounding at the right and bottom edges.
constexpr double kEdgeTolerance = 1.000001;

// NaN is caught first because std::min and std::max would hand it through: comparisons with it are
// false. Infinity becomes 1.
double clampSide(double side) {
    if (std::isnan(side)) return kMinSide;
    return std::min(std::max(side, kMinSide), 1.0);
}

// Needs the side already clamped, since it keeps the size and moves the origin: 0.9 with a side of
// 0.3 becomes 0.7.
double clampOrigin(double origin, double side) {
    double o = std::isnan(origin) ? 0.0 : std::max(origin, 0.0);
    return std::min(o, 1.0 - side);
}

}  // namespace

ImageCrop ImageCrop::clamped(Rect rect, std::optional<double> aspectRatio) {
    // A negative size is made positive by moving the origin to the other edge.
    if (rect.width < 0) {
        rect.x += rect.width;
        rect.width = -rect.width;
    }
    if (rect.height < 0) {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    ImageCrop crop;
    crop.width = clampSide(rect.width);
    crop.height = clampSide(rect.height);
    crop.x = clampOrigin(rect.x, crop.width);
    crop.y = clampOrigin(rect.y, crop.height);
    crop.aspectRatio = aspectRatio;
    return crop;
}

bool ImageCrop::isValid() const {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) return false;
    if (x < 0 || y < 0) return false;
    if (width < kMinSide || height < kMinSide) return false;
    if (x + width > kEdgeTolerance || y + height > kEdgeTolerance) return false;
    return !aspectRatio || (std::isfinite(*aspectRatio) && *aspectRatio > 0);
}

Rect ImageCrop::pixelRect(double w, double h) const {
    if (!isValid() || !std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1) return {};
    // std::round rounds halves away from zero.
    double px = std::min(std::max(std::round(w * x), 0.0), w - 1);
    // Flips y to a bottom-left origin: in 1000 pixels, y 0.1 and height 0.3 start at 1000 × 0.6 =
    // 600.
    double py = std::min(std::max(std::round(h * (1 - y - height)), 0.0), h - 1);
    // The room left after the rounded origin limits the size: 101 pixels with x 0.5 and width 0.5
    // round to 51 and 51, so the width becomes 50.
    double pw = std::min(std::max(std::round(w * width), 1.0), w - px);
    double ph = std::min(std::max(std::round(h * height), 1.0), h - py);
    return {px, py, pw, ph};
}

std::string photoCropRatioTitle(const std::optional<ImageCrop>& crop) {
    if (!crop || !crop->aspectRatio) return "자유 비율";
    const double ratio = *crop->aspectRatio;
    for (std::string_view preset : kPhotoCropRatioPresets) {
        const std::size_t colon = preset.find(':');
        const double a = std::stod(std::string(preset.substr(0, colon)));
        const double b = std::stod(std::string(preset.substr(colon + 1)));
        // The margin lets a rounded ratio find its preset: 0.666667 matches 2:3.
        if (std::fabs(ratio - a / b) < 0.000001) return std::string(preset);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f:1", ratio);
    return text;
}

void to_json(Json& j, const ImageCrop& v) {
    j = Json::object();
    json::put(j, "x", v.x);
    json::put(j, "y", v.y);
    json::put(j, "width", v.width);
    json::put(j, "height", v.height);
    json::put(j, "aspectRatio", v.aspectRatio);
}

void from_json(const Json& j, ImageCrop& v) {
    json::requireObject(j);
    v.x = json::required<double>(j, "x");
    v.y = json::required<double>(j, "y");
    v.width = json::required<double>(j, "width");
    v.height = json::required<double>(j, "height");
    v.aspectRatio = json::optional<double>(j, "aspectRatio");
}

}  // namespace kavri
