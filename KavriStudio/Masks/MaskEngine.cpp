#include "Masks/MaskEngine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <tbb/parallel_for.h>

#include "Color/AdvancedColorEngine.hpp"
#include "Masks/MaskBrushFlow.hpp"
#include "Masks/MaskShapes.hpp"
#include "Masks/PolygonCoverage.hpp"
#include "Masks/RangeMaskRenderer.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"

namespace kavri {

namespace {

using imaging::Color;
using imaging::Image;

bool isEnabled(const MaskComponent& c) { return c.isEnabled.value_or(true); }

double clampTo(double value, double low, double high) { return std::min(std::max(value, low), high); }

// Exact text of a number (hexadecimal floating point), so that keys differ whenever values do.
void putNumber(std::string& key, double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%a,", value);
    key += buffer;
}

void putFlag(std::string& key, const std::optional<bool>& flag) { key += !flag ? "-," : (*flag ? "1," : "0,"); }

// Coverage of an ellipse (radial) or a rectangle around centre, ramping from hardness × radii out
// to the radii.
Image shapeCoverage(bool ellipse, Point centre, double rx, double ry, double hardness, const imaging::Rect& extent) {
    const double inner = std::min(hardness, 0.9999);
    return imaging::applySpanKernel(
        [=](Color* out, const Color* const*, int x, int y, int n) {
            const double qy = (y + 0.5 - centre.y) / ry;
            for (int i = 0; i < n; ++i) {
                const double qx = (x + i + 0.5 - centre.x) / rx;
                const double d = ellipse ? std::sqrt(qx * qx + qy * qy) : std::max(std::abs(qx), std::abs(qy));
                out[i] = coverageColor(float(1 - smoothstep(inner, 1, d)));
            }
        },
        {}, extent);
}

// One segment of a brush path and the pixels it can reach: x0 ≤ x < x1, y0 ≤ y < y1.
struct Capsule {
    Point a, b;
    int x0, x1, y0, y1;
};

// The brush stroke without flow: the per-pixel maximum of capsules of radius R around each
// segment of the path (the first one a dot at the first point). Each capsule is drawn over the
// pixels it can reach only, row by row with the rest of the mask.
Image brushCoverage(const std::vector<Point>& path, double R, double hardness, const imaging::Rect& extent) {
    std::vector<Capsule> capsules;
    capsules.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const Point a = path[i == 0 ? 0 : i - 1], b = path[i];
        capsules.push_back({a, b, int(std::floor(std::min(a.x, b.x) - R)), int(std::ceil(std::max(a.x, b.x) + R)),
                            int(std::floor(std::min(a.y, b.y) - R)), int(std::ceil(std::max(a.y, b.y) + R))});
    }
    const double inner = R * std::min(hardness, 0.9999);
    return imaging::applySpanKernel(
        [capsules = std::move(capsules), R, inner](Color* out, const Color* const*, int x, int y, int n) {
            std::fill(out, out + n, coverageColor(0));
            for (const Capsule& c : capsules) {
                if (y < c.y0 || y >= c.y1) continue;
                const int x0 = std::max(x, c.x0), x1 = std::min(x + n, c.x1);
                const double abx = c.b.x - c.a.x, aby = c.b.y - c.a.y;
                const double length2 = std::max(abx * abx + aby * aby, 0.00001);
                const double py = y + 0.5;
                for (int px = x0; px < x1; ++px) {
                    const double fx = px + 0.5;
                    const double t = std::clamp(((fx - c.a.x) * abx + (py - c.a.y) * aby) / length2, 0.0, 1.0);
                    const double d = std::hypot(fx - (c.a.x + t * abx), py - (c.a.y + t * aby));
                    const float v = float(1 - smoothstep(inner, R, d));
                    Color& pixel = out[px - x];
                    if (v > pixel.r) pixel = coverageColor(v);
                }
            }
        },
        {}, extent);
}

// Fits a picture of any size onto the extent, stretched to cover it exactly. Its edge pixels
// repeat outwards first, so that sampling at the border does not fade the selection.
Image fitted(const Image& picture, double width, double height, const imaging::Rect& extent) {
    const imaging::Rect e = picture.extent();
    const AffineTransform t = AffineTransform::translation(-e.x, -e.y)
                                  .then(AffineTransform::scale(extent.width / width, extent.height / height))
                                  .then(AffineTransform::translation(extent.x, extent.y));
    return picture.clampedToExtent().transformed(t).cropped(extent);
}

// The combination of one component's coverage with the running coverage: its opacity, then
// union or subtraction.
Image combined(const Image& running, const Image& shape, double opacity, bool subtract, const imaging::Rect& extent) {
    const float o = float(opacity);
    return imaging::mapPixels2(running, shape, [o, subtract](Color base, Color s) {
        const float sv = std::clamp(s.r * o, 0.0f, 1.0f);
        const float b = std::clamp(base.r, 0.0f, 1.0f);
        return coverageColor(subtract ? b * (1 - sv) : b + sv * (1 - b));
    }, extent);
}

// 1 − v on the coverage channels (alpha stays 1).
Image inverted(const Image& coverage, const imaging::Rect& extent) {
    return imaging::mapPixels(coverage, [](Color c) { return coverageColor(1 - c.r); }, extent);
}

// Blur radii up to this many pixels run at full size; larger ones on a picture shrunk by a whole
// factor (block averages) so that the radius there is about this size, then scaled back up. A
// feathered coverage is smooth, so this keeps its look while the cost stops growing with it.
constexpr double kFullSizeFeather = 8;

// Block averages of n × n pixels of the coverage, its edge pixels repeated outwards beyond e. The
// few output tiles are split by rows, so that all cores read the full-size coverage.
Image shrunkCoverage(const Image& coverage, int n, const imaging::PixelRect& small, int x0, int y0) {
    const imaging::PixelRect e = imaging::PixelRect::enclosing(coverage.extent());
    const auto clampX = [e](int x) { return std::clamp(x, e.x, e.maxX() - 1); };
    const auto clampY = [e](int y) { return std::clamp(y, e.y, e.maxY() - 1); };
    return imaging::applyGeneralKernel(
        [n, x0, y0, clampX, clampY](imaging::WorkingPixels& out, std::span<const imaging::WorkingPixels* const> in) {
            const imaging::WorkingPixels& src = *in[0];
            const float area = 1.0f / float(n * n);
            const imaging::PixelRect& o = out.rect;
            // Source columns of each output column, relative to the source buffer.
            std::vector<int> columns(std::size_t(o.width) * std::size_t(n));
            bool inside = true;
            for (int i = 0; i < o.width; ++i)
                for (int x = 0; x < n; ++x) {
                    const int sx = clampX(x0 + (o.x + i) * n + x);
                    inside = inside && sx >= src.rect.x && sx < src.rect.maxX();
                    columns[std::size_t(i) * std::size_t(n) + std::size_t(x)] = sx - src.rect.x;
                }
            tbb::parallel_for(o.y, o.maxY(), [&](int j) {
                imaging::Color* row = out.row(j);
                for (int i = 0; i < o.width; ++i) {
                    const int* cols = columns.data() + std::size_t(i) * std::size_t(n);
                    float sum = 0;
                    for (int y = 0; y < n; ++y) {
                        const int sy = clampY(y0 + j * n + y);
                        if (inside && sy >= src.rect.y && sy < src.rect.maxY()) {
                            const imaging::Color* line = src.row(sy);
                            for (int x = 0; x < n; ++x) sum += line[cols[x]].r;
                        } else {
                            for (int x = 0; x < n; ++x) sum += src.at(clampX(x0 + (o.x + i) * n + x), sy).r;
                        }
                    }
                    row[i] = coverageColor(sum * area);
                }
            });
        },
        {coverage}, small.rect(), [n, x0, y0, e](int, const imaging::Rect& r) {
            // The pixels the blocks read once clamped to e.
            const imaging::Rect blocks{x0 + r.x * n, y0 + r.y * n, r.width * n, r.height * n};
            const double ax = std::clamp(blocks.x, double(e.x), double(e.maxX() - 1));
            const double bx = std::clamp(blocks.maxX(), double(e.x + 1), double(e.maxX()));
            const double ay = std::clamp(blocks.y, double(e.y), double(e.maxY() - 1));
            const double by = std::clamp(blocks.maxY(), double(e.y + 1), double(e.maxY()));
            return imaging::Rect::fromEdges(ax, ay, bx, by);
        });
}

// The Gaussian feather of radius r over the extent, edge pixels repeated outwards.
Image feathered(const Image& coverage, double r, const imaging::Rect& extent) {
    const int n = int(std::floor(r / kFullSizeFeather));
    if (n < 2) return imaging::gaussianBlur(coverage.clampedToExtent(), float(r)).cropped(extent);
    const imaging::PixelRect whole = imaging::PixelRect::covering(extent);
    const imaging::PixelRect small{0, 0, (whole.width + n - 1) / n, (whole.height + n - 1) / n};
    const Image blurred =
        imaging::gaussianBlur(shrunkCoverage(coverage, n, small, whole.x, whole.y).clampedToExtent(), float(r / n));
    const AffineTransform up = AffineTransform::scale(n, n).then(AffineTransform::translation(whole.x, whole.y));
    return blurred.cropped(small.rect()).clampedToExtent().transformed(up).cropped(extent);
}

}  // namespace

MaskEngine::MaskEngine(imaging::ColorSpace workingSpace, LocalDetailRenderer localDetail)
    : workingSpace_(workingSpace), localDetail_(std::move(localDetail)) {}

bool MaskEngine::isRenderableExtent(const imaging::Rect& e) {
    if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.width) || !std::isfinite(e.height)) return false;
    return !e.isInfinite() && e.width > 0 && e.height > 0;
}

std::optional<std::string> MaskEngine::cacheKey(const LayerMask& m, const imaging::Rect& extent) {
    std::string key;
    key.reserve(64 + m.components.size() * 96);
    for (const MaskComponent& c : m.components) {
        key += "[";
        key += toString(c.tool);
        key += ',';
        key += toString(c.operation);
        key += ",(";
        for (const NormalizedPoint& p : c.points) {
            putNumber(key, p.x);
            putNumber(key, p.y);
        }
        key += "),";
        putNumber(key, c.radius);
        putNumber(key, c.hardness);
        putNumber(key, c.opacity);
        if (c.flow) putNumber(key, *c.flow);
        else key += "-,";
        key += c.raster ? c.raster->sha256() : std::string("-");
        key += ',';
        putFlag(key, c.inverted);
        putFlag(key, c.isEnabled);
        key += "]";
    }
    putFlag(key, m.inverted);
    putNumber(key, m.feather);
    putNumber(key, m.density);
    putNumber(key, extent.x);
    putNumber(key, extent.y);
    putNumber(key, extent.width);
    putNumber(key, extent.height);
    return key;
}

std::optional<Image> MaskEngine::rasterImage(const MaskRaster& raster) const {
    if (auto kept = rasterCache_.get(raster.sha256())) return *kept;
    const Bytes& png = raster.pngData();
    auto decoded = imaging::decodeGreyscalePng(png.data.data(), png.data.size(), MaskRaster::kMaxSide);
    if (!decoded) return std::nullopt;
    imaging::WorkingPixels pixels(imaging::PixelRect{0, 0, decoded->width, decoded->height});
    for (std::size_t i = 0; i < decoded->pixels.size(); ++i) pixels.pixels[i] = coverageColor(decoded->pixels[i] / 255.0f);
    Image image = Image::fromPixels(std::move(pixels));
    rasterCache_.insert(raster.sha256(), image, std::size_t(raster.width()) * std::size_t(raster.height()));
    return image;
}

std::optional<Image> MaskEngine::componentImage(const MaskComponent& c, const imaging::Rect& extent) const {
    if (c.raster) {
        auto picture = rasterImage(*c.raster);
        if (!picture) return std::nullopt;
        return fitted(*picture, c.raster->width(), c.raster->height(), extent);
    }
    if (c.points.empty()) return std::nullopt;
    const NormalizedPoint& first = c.points.front();
    const NormalizedPoint& last = c.points.back();
    const double dx = (last.x - first.x) * extent.width, dy = (last.y - first.y) * extent.height;
    switch (c.tool) {
    case MaskTool::radial:
    case MaskTool::rectangle: {
        const double rx = std::abs(dx), ry = std::abs(dy);
        if (rx <= 0.25 || ry <= 0.25) return std::nullopt;
        return shapeCoverage(c.tool == MaskTool::radial, maskPixel(first, extent), rx, ry, c.hardness, extent);
    }
    case MaskTool::polygon: return polygonCoverageImage(c, extent);
    case MaskTool::brush: {
        if (c.flow) return MaskBrushFlow::coverageImage(c, extent);
        const double R = std::max(c.radius * std::min(extent.width, extent.height), 0.25);
        std::vector<Point> path;
        path.reserve(c.points.size());
        for (const NormalizedPoint& p : c.points) path.push_back(maskPixel(p, extent));
        return brushCoverage(path, R, c.hardness, extent);
    }
    case MaskTool::linear: {
        if (std::hypot(dx, dy) <= 0.25) return std::nullopt;
        return Image::linearGradient(maskPixel(first, extent), coverageColor(0), maskPixel(last, extent), coverageColor(1))
            .cropped(extent);
    }
    }
    return std::nullopt;
}

Image MaskEngine::maskImage(const LayerMask& mask, const std::optional<Image>& source, std::optional<double> time,
                            const AutomaticMattes& mattes, const imaging::Rect& extent) const {
    if (!isRenderableExtent(extent)) return Image::constant(coverageColor(0)).cropped(extent);
    const LayerMask m = mask.evaluated(time);
    if (!mask.isValid()) return blackCoverage(extent);

    bool cacheable = true;
    for (const MaskComponent& c : m.components) {
        if (!isEnabled(c)) continue;
        if (c.hasRangeMask()) {
            if (!source) return blackCoverage(extent);
            cacheable = false;
        }
        if (c.automaticVideo) {
            if (!mattes.contains(c.id)) return blackCoverage(extent);
            cacheable = false;
        }
    }
    std::optional<std::string> key;
    if (cacheable) {
        key = cacheKey(m, extent);
        if (key)
            if (auto kept = cache_.get(*key)) return *kept;
    }

    Image running = blackCoverage(extent);
    for (const MaskComponent& c : m.components) {
        if (!isEnabled(c)) continue;
        std::optional<Image> shape;
        if (c.automaticVideo) {
            const Image& matte = mattes.at(c.id);
            const imaging::Rect e = matte.extent();
            if (isRenderableExtent(e)) shape = fitted(matte, e.width, e.height, extent);
        } else if (c.hasRangeMask()) {
            shape = RangeMaskRenderer::image(c, *source, extent, workingSpace_);
        } else if (c.raster || !c.points.empty()) {
            shape = componentImage(c, extent);
        }
        if (!shape) continue;
        if (c.inverted.value_or(false)) *shape = inverted(*shape, extent);
        running = combined(running, *shape, c.opacity, c.operation == MaskOperation::subtract, extent);
    }
    if (m.inverted) running = inverted(running, extent);
    const double r = m.feather * std::min(extent.width, extent.height);
    if (r > 0) running = feathered(running, r, extent);
    const float density = float(m.density);
    running = imaging::mapPixels(running, [density](Color c) { return coverageColor(c.r * density); }, extent);
    if (key) cache_.insert(*key, running);
    return running;
}

Image MaskEngine::overlayImage(const LayerMask& mask, const std::optional<Image>& source, const imaging::Rect& extent) const {
    const Color tint = imaging::premultiplied(Color{1, 0.15f, 0.12f, 0.45f});
    const Image coverage = maskImage(mask, source, std::nullopt, {}, extent);
    return blendThroughMask(Image::constant(tint).cropped(extent), Image::constant({}).cropped(extent), coverage);
}

Image MaskEngine::blendThroughMask(const Image& foreground, const Image& background, const Image& mask) {
    const imaging::Rect e = background.extent();
    return imaging::applySpanKernel(
        [](Color* out, const Color* const* in, int, int, int n) {
            const Color* f = in[0];
            const Color* b = in[1];
            const Color* m = in[2];
            for (int i = 0; i < n; ++i) {
                const float w = std::clamp(m[i].r, 0.0f, 1.0f);
                out[i] = f[i] * w + b[i] * (1 - w);
            }
        },
        {foreground, background, mask}, e);
}

Image MaskEngine::adjustedImage(const Image& image, const MaskAdjustments& a) const {
    const imaging::Rect e = image.extent();
    Image picture = image;
    if (a.exposure != 0) picture = imaging::exposureAdjust(picture, float(clampTo(a.exposure, -8, 8)));
    if (a.contrast != 1 || a.saturation != 1)
        picture = imaging::colorControls(picture, float(clampTo(a.saturation, 0, 3)), 0, float(clampTo(a.contrast, 0, 4)));
    if (a.warmth != 0 || a.tint != 0) {
        const double w = clampTo(a.warmth, -100, 100), t = clampTo(a.tint, -100, 100);
        picture = imaging::temperatureAndTint(picture, imaging::WhiteBalance{float(6500 + 30 * w), float(t)},
                                              imaging::WhiteBalance{6500, 0});
    }
    if (a.highlights != 1 || a.shadows != 0)
        picture = imaging::highlightShadowAdjust(picture, float(clampTo(a.highlights, 0, 1)), float(clampTo(a.shadows, -1, 1)));
    if (a.sharpness > 0)
        picture = imaging::unsharpMask(picture.clampedToExtent(), 1.5f, float(std::min(a.sharpness, 2.0))).cropped(e);
    if (localDetail_ && a.localDetail)
        picture = localDetail_(picture, a.localDetail->texture, a.localDetail->clarity, a.localDetail->vibrance);
    picture = AdvancedColorEngine::apply(a.advancedColor, picture, workingSpace_);
    return picture.cropped(e);
}

Image MaskEngine::applyMasks(const Image& image, const std::vector<LayerMask>& masks, std::optional<double> time,
                             const AutomaticMattes& mattes) const {
    const imaging::Rect e = image.extent();
    if (!isRenderableExtent(e)) return image;
    Image current = image;
    static const MaskAdjustments kNeutral;
    for (const LayerMask& mask : masks) {
        if (!mask.isEnabled || !mask.isValid()) continue;
        if (mask.effect == MaskEffect::adjustments && mask.adjustments == kNeutral) continue;
        const Image coverage = maskImage(mask, image, time, mattes, e);
        if (mask.effect == MaskEffect::visibility) {
            const float rest = float(1 - mask.density);
            const Image visible = imaging::mapPixels(coverage, [rest](Color c) { return coverageColor(c.r + rest); }, e);
            current = blendThroughMask(current, Image::constant({}).cropped(e), visible);
        } else {
            current = blendThroughMask(adjustedImage(current, mask.adjustments), current, coverage);
        }
    }
    return current.cropped(e);
}

}  // namespace kavri
