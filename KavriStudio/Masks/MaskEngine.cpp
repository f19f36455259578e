#include "Masks/MaskEngine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "Color/AdvancedColorEngine.hpp"
#include "Masks/MaskBrushFlow.hpp"
#include "Masks/MaskCoverageKernels.hpp"
#include "Masks/MaskShapes.hpp"
#include "Masks/PolygonCoverage.hpp"
#include "Masks/RangeMaskRenderer.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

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

// One segment of a brush path and the pixels it can reach: x0 ≤ x < x1, y0 ≤ y < y1.
struct Capsule {
    Point a, b;
    int x0, x1, y0, y1;
};

// The components of a mask drawn and combined in one pass per span, on one channel: the shapes,
// strokes and gradients are computed here, the other components (rasters, polygons, flowing
// strokes, mattes, ranges) are read from their pictures. Each step is what combining the
// component's own picture with the running coverage computes, in the same arithmetic.
class CoverageProgram {
public:
    struct Shape {
        bool ellipse;
        Point centre;
        double rx, ry, inner;
    };
    struct Stroke {
        std::vector<Capsule> capsules;
        double R, inner;
    };
    struct Gradient {
        Point p0;
        double dx, dy, length2;
        imaging::PixelRect keep;  // the pixels of the cropped gradient; 0 elsewhere
    };

    // Steps read at most this many pictures; a longer mask continues in a second program.
    static constexpr std::size_t kMaxPictures = imaging::kMaxColorKernelInputs - 1;

    explicit CoverageProgram(const imaging::Rect& extent) : extent_(extent) {}

    bool isFull() const { return pictures_.size() >= kMaxPictures; }
    // The running coverage so far, as a picture: what a following program starts from.
    void startFrom(const Image& running) { base_ = running; }
    void add(Shape s, bool inverted, double opacity, bool subtract) { push({Kind::shape, inverted, float(opacity), subtract, s, {}, {}, 0}); }
    void add(Stroke s, bool inverted, double opacity, bool subtract) {
        push({Kind::stroke, inverted, float(opacity), subtract, {}, std::move(s), {}, 0});
    }
    void add(Gradient g, bool inverted, double opacity, bool subtract) { push({Kind::gradient, inverted, float(opacity), subtract, {}, {}, g, 0}); }
    void add(const Image& picture, bool inverted, double opacity, bool subtract) {
        pictures_.push_back(picture);
        push({Kind::picture, inverted, float(opacity), subtract, {}, {}, {}, int(pictures_.size()) - 1});
    }

    // The coverage over the extent; inverted at the end when asked, then times density when given.
    Image image(bool invert, std::optional<float> density) const {
        std::vector<Image> inputs;
        if (base_) inputs.push_back(*base_);
        inputs.insert(inputs.end(), pictures_.begin(), pictures_.end());
        const int first = base_ ? 1 : 0;
        const bool hasBase = bool(base_);
        return imaging::applySpanKernel(
            [steps = std::make_shared<const std::vector<Step>>(steps_), first, hasBase, invert, density](Color* out, const Color* const* in, int x, int y, int n) {
                thread_local std::vector<float> buffers;
                if (buffers.size() < 2 * std::size_t(n)) buffers.resize(2 * std::size_t(n));
                float* running = buffers.data();
                if (hasBase) for (int i = 0; i < n; ++i) running[i] = in[0][i].r;
                else std::fill(running, running + n, 0.0f);
                run(*steps, in + first, invert, x, y, n, running, running + n);
                maskkernels::coverageRow(running, density.value_or(1.0f), n, &out[0].r);
            },
            std::move(inputs), extent_);
    }

    // Draws rows of the coverage's red channel (inverted at the end when asked) without a renderer:
    // for programs of drawn steps only, or none.
    using RowDrawer = std::function<void(int x, int y, int n, float* out)>;
    std::optional<RowDrawer> rowDrawer(bool invert) const {
        if (base_ || !pictures_.empty()) return std::nullopt;
        return [steps = std::make_shared<const std::vector<Step>>(steps_), invert](int x, int y, int n, float* out) {
            thread_local std::vector<float> shape;
            if (shape.size() < std::size_t(n)) shape.resize(std::size_t(n));
            std::fill(out, out + n, 0.0f);
            run(*steps, nullptr, invert, x, y, n, out, shape.data());
        };
    }

private:
    enum class Kind { shape, stroke, gradient, picture };
    struct Step {
        Kind kind;
        bool inverted;
        float opacity;
        bool subtract;
        Shape shape;
        Stroke stroke;
        Gradient gradient;
        int picture;
    };

    void push(Step s) { steps_.push_back(std::move(s)); }

    // The steps over running (the coverage before them, changed in place); a picture step reads
    // pictures[its index]; shape is room for one row.
    static void run(const std::vector<Step>& steps, const Color* const* pictures, bool invert, int x, int y, int n, float* running,
                    float* shape) {
        for (const Step& s : steps) {
            switch (s.kind) {
            case Kind::shape: drawShape(s.shape, x, y, n, shape); break;
            case Kind::stroke: drawStroke(s.stroke, x, y, n, shape); break;
            case Kind::gradient: drawGradient(s.gradient, x, y, n, shape); break;
            case Kind::picture: {
                const Color* p = pictures[s.picture];
                for (int i = 0; i < n; ++i) shape[i] = p[i].r;
                break;
            }
            }
            if (s.inverted) for (int i = 0; i < n; ++i) shape[i] = 1 - shape[i];
            maskkernels::combineRow(running, shape, n, s.opacity, s.subtract);
        }
        if (invert) for (int i = 0; i < n; ++i) running[i] = 1 - running[i];
    }

    // Beyond one radius along either axis the distance is at least 1 and the coverage exactly 0,
    // so only the pixels within the radii (and a margin of two) are computed.
    static void drawShape(const Shape& s, int x, int y, int n, float* out) {
        const double qy = (y + 0.5 - s.centre.y) / s.ry;
        const double left = std::floor(s.centre.x - s.rx - 0.5) - 2, right = std::ceil(s.centre.x + s.rx - 0.5) + 2;
        const int i0 = qy <= -1 || qy >= 1 ? n : int(std::clamp(left - x, 0.0, double(n)));
        const int i1 = std::max(i0, int(std::clamp(right + 1 - x, 0.0, double(n))));
        std::fill(out, out + i0, 0.0f);
        std::fill(out + i1, out + n, 0.0f);
        if (i1 > i0) maskkernels::shapeRow(s.ellipse, s.centre.x, s.centre.y, s.rx, s.ry, s.inner, x + i0, y, i1 - i0, out + i0);
    }

    static void drawStroke(const Stroke& s, int x, int y, int n, float* out) {
        std::fill(out, out + n, 0.0f);
        for (const Capsule& c : s.capsules) {
            if (y < c.y0 || y >= c.y1) continue;
            const int x0 = std::max(x, c.x0), x1 = std::min(x + n, c.x1);
            if (x1 <= x0) continue;
            const double abx = c.b.x - c.a.x, aby = c.b.y - c.a.y;
            const double length2 = std::max(abx * abx + aby * aby, 0.00001);
            maskkernels::capsuleRow(c.a.x, c.a.y, abx, aby, length2, s.R, s.inner, x0, y, x1 - x0, out + (x0 - x));
        }
    }

    static void drawGradient(const Gradient& g, int x, int y, int n, float* out) {
        const bool rowKept = y >= g.keep.y && y < g.keep.maxY() && g.length2 > 0;
        const int i0 = rowKept ? std::clamp(g.keep.x - x, 0, n) : n, i1 = rowKept ? std::clamp(g.keep.maxX() - x, i0, n) : n;
        std::fill(out, out + i0, 0.0f);
        std::fill(out + i1, out + n, 0.0f);
        if (i1 > i0) maskkernels::gradientRow(g.p0.x, g.p0.y, g.dx, g.dy, g.length2, x + i0, y, i1 - i0, out + i0);
    }

    imaging::Rect extent_;
    std::optional<Image> base_;
    std::vector<Image> pictures_;
    std::vector<Step> steps_;
};

// Fits a picture of any size onto the extent, stretched to cover it exactly. Its edge pixels
// repeat outwards first, so that sampling at the border does not fade the selection.
Image fitted(const Image& picture, double width, double height, const imaging::Rect& extent) {
    const imaging::Rect e = picture.extent();
    const AffineTransform t = AffineTransform::translation(-e.x, -e.y)
                                  .then(AffineTransform::scale(extent.width / width, extent.height / height))
                                  .then(AffineTransform::translation(extent.x, extent.y));
    return picture.clampedToExtent().transformed(t).cropped(extent);
}

// Blur radii up to this many pixels run at full size; larger ones on a picture shrunk by a whole
// factor (block averages) so that the radius there is about this size, then scaled back up. A
// feathered coverage is smooth, so this keeps its look while the cost stops growing with it.
constexpr double kFullSizeFeather = 8;

// Source rows drawn at once for the block averages: enough to keep the drawing's setup small,
// few enough that a band's coverage stays in the core's cache.
constexpr int kShrinkBandRows = 64;

// Block averages of n × n pixels of the coverage, its edge pixels repeated outwards beyond its
// extent. The coverage is drawn here band by band of block rows, on all cores, and only its red
// channel is kept: the full-size coverage never goes to memory.
Image shrunkCoverage(const Image& coverage, const std::optional<CoverageProgram::RowDrawer>& drawer, int n,
                     const imaging::PixelRect& small, int x0, int y0) {
    const imaging::PixelRect e = imaging::PixelRect::enclosing(coverage.extent());
    return imaging::applyGeneralKernel(
        [coverage, drawer, n, x0, y0, e](imaging::WorkingPixels& out, std::span<const imaging::WorkingPixels* const>) {
            const imaging::PixelRect& o = out.rect;
            const auto clampX = [e](int x) { return std::clamp(x, e.x, e.maxX() - 1); };
            const auto clampY = [e](int y) { return std::clamp(y, e.y, e.maxY() - 1); };
            // The source columns of the tile, clamped to e, and the x-th column of each block.
            const int cx0 = clampX(x0 + o.x * n), cx1 = clampX(x0 + o.maxX() * n - 1) + 1, w = cx1 - cx0;
            std::vector<int> columns(std::size_t(o.width) * std::size_t(n));
            for (int x = 0; x < n; ++x)
                for (int i = 0; i < o.width; ++i)
                    columns[std::size_t(x) * std::size_t(o.width) + std::size_t(i)] = clampX(x0 + (o.x + i) * n + x) - cx0;
            const int blockRows = std::max(1, kShrinkBandRows / n);
            const int bands = (o.height + blockRows - 1) / blockRows;
            const float area = 1.0f / float(n * n);
            tbb::parallel_for(0, bands, [&](int band) {
                const int j0 = o.y + band * blockRows, j1 = std::min(o.maxY(), j0 + blockRows);
                const int sy0 = clampY(y0 + j0 * n), sy1 = clampY(y0 + j1 * n - 1) + 1;
                // Kept per thread: a band runs to its end on its thread before that thread takes another.
                thread_local std::vector<float> kept;
                std::vector<float>& values = kept;  // this thread's, also where other threads draw into it
                values.resize(std::size_t(w) * std::size_t(sy1 - sy0));
                if (drawer) {
                    for (int y = sy0; y < sy1; ++y) (*drawer)(cx0, y, w, values.data() + std::size_t(y - sy0) * std::size_t(w));
                } else {
                    tbb::this_task_arena::isolate([&] {
                        imaging::renderSpans(coverage, {cx0, sy0, w, sy1 - sy0}, [&](int x, int y, int count, const Color* px) {
                            float* line = values.data() + std::size_t(y - sy0) * std::size_t(w) + std::size_t(x - cx0);
                            for (int i = 0; i < count; ++i) line[i] = px[i].r;
                        });
                    });
                }
                std::vector<const float*> rows(static_cast<std::size_t>(n));
                for (int j = j0; j < j1; ++j) {
                    for (int y = 0; y < n; ++y)
                        rows[std::size_t(y)] = values.data() + std::size_t(clampY(y0 + j * n + y) - sy0) * std::size_t(w);
                    maskkernels::blockAverageRow(rows.data(), columns.data(), n, o.width, area, &out.row(j)[0].r);
                }
            });
        },
        {}, small.rect(), [](int, const imaging::Rect& r) { return r; });
}

// Where pixel centres of the full-size picture fall between those of the shrunk one: the first of
// the two pixels to mix (clamped to the shrunk picture, as its edge pixels repeat outwards), the
// second, and the weight of the second. inverse and offset map a full-size coordinate onto the
// shrunk picture, as the inverse of the scaling does.
struct Between {
    int first, second;
    float weight;
};
Between between(int p, double inverse, double offset, int size) {
    const double u = inverse * (p + 0.5) + offset - 0.5;
    const double fu = std::floor(u);
    const int i = int(fu);
    return {std::clamp(i, 0, size - 1), std::clamp(i + 1, 0, size - 1), float(u - fu)};
}

// The blurred block averages (over small, whose pixels start at (0, 0)) scaled back up by n onto
// the extent, bilinear with their edge pixels repeated outwards, times density. Only the red
// channel is read; the weights of a tile's columns are found once.
Image upsampled(const Image& blurred, int n, const imaging::PixelRect& small, int wx, int wy, float density,
                const imaging::Rect& extent) {
    const AffineTransform inv =
        AffineTransform::scale(n, n).then(AffineTransform::translation(wx, wy)).inverted();
    const double ix = inv.a, ox = inv.tx, iy = inv.d, oy = inv.ty;
    return imaging::applyGeneralKernel(
        [ix, ox, iy, oy, small, density](imaging::WorkingPixels& out, std::span<const imaging::WorkingPixels* const> in) {
            const imaging::WorkingPixels& src = *in[0];
            const imaging::PixelRect& o = out.rect;
            std::vector<Between> columns(std::size_t(o.width));
            for (int i = 0; i < o.width; ++i) {
                Between b = between(o.x + i, ix, ox, small.width);
                b.first -= src.rect.x;
                b.second -= src.rect.x;
                columns[std::size_t(i)] = b;
            }
            // Each shrunk row the tile reads, mixed across once for all the output rows that use it.
            const int j0 = between(o.y, iy, oy, small.height).first, j1 = between(o.maxY() - 1, iy, oy, small.height).second;
            std::vector<float> across(std::size_t(j1 - j0 + 1) * std::size_t(o.width));
            for (int j = j0; j <= j1; ++j) {
                const imaging::Color* line = src.row(j);
                float* mixed = across.data() + std::size_t(j - j0) * std::size_t(o.width);
                for (int i = 0; i < o.width; ++i) {
                    const Between& c = columns[std::size_t(i)];
                    mixed[i] = line[c.first].r * (1 - c.weight) + line[c.second].r * c.weight;
                }
            }
            for (int y = o.y; y < o.maxY(); ++y) {
                const Between r = between(y, iy, oy, small.height);
                const float* upper = across.data() + std::size_t(r.first - j0) * std::size_t(o.width);
                const float* lower = across.data() + std::size_t(r.second - j0) * std::size_t(o.width);
                maskkernels::mixedCoverageRow(upper, lower, r.weight, density, o.width, &out.row(y)[0].r);
            }
        },
        {blurred.cropped(small.rect())}, extent, [ix, ox, iy, oy, small](int, const imaging::Rect& r) {
            const imaging::PixelRect p = imaging::PixelRect::enclosing(r);
            const int i0 = between(p.x, ix, ox, small.width).first, i1 = between(p.maxX() - 1, ix, ox, small.width).second;
            const int j0 = between(p.y, iy, oy, small.height).first, j1 = between(p.maxY() - 1, iy, oy, small.height).second;
            return imaging::Rect::fromEdges(i0, j0, i1 + 1, j1 + 1);
        });
}

// The Gaussian feather of radius r over the extent, edge pixels repeated outwards, times density.
// A coverage of drawn steps only is drawn straight into the block averages' rows by drawer.
Image feathered(const Image& coverage, const std::optional<CoverageProgram::RowDrawer>& drawer, double r, float density,
                const imaging::Rect& extent) {
    const int n = int(std::floor(r / kFullSizeFeather));
    if (n < 2) {
        const Image blurred = imaging::gaussianBlur(coverage.clampedToExtent(), float(r)).cropped(extent);
        return imaging::mapPixels(blurred, [density](Color c) { return coverageColor(c.r * density); }, extent);
    }
    const imaging::PixelRect whole = imaging::PixelRect::covering(extent);
    const imaging::PixelRect small{0, 0, (whole.width + n - 1) / n, (whole.height + n - 1) / n};
    const Image blurred =
        imaging::gaussianBlur(shrunkCoverage(coverage, drawer, n, small, whole.x, whole.y).clampedToExtent(), float(r / n));
    return upsampled(blurred, n, small, whole.x, whole.y, density, extent);
}

// Adds the step of a shape, a stroke without flow or a gradient component (added); shapes too
// small to draw add nothing (tooSmall); other components are drawn from their pictures (elsewhere). The brush stroke is the per-pixel maximum of capsules of radius R around each
// segment of the path (the first one a dot at the first point), each drawn over the pixels it
// can reach only.
enum class Drawing { added, tooSmall, elsewhere };

Drawing addDrawing(CoverageProgram& program, const MaskComponent& c, const imaging::Rect& extent, bool inverted, double opacity,
                   bool subtract) {
    if (c.raster) return Drawing::elsewhere;
    if (c.points.empty()) return Drawing::tooSmall;
    const NormalizedPoint& first = c.points.front();
    const NormalizedPoint& last = c.points.back();
    const double dx = (last.x - first.x) * extent.width, dy = (last.y - first.y) * extent.height;
    switch (c.tool) {
    case MaskTool::radial:
    case MaskTool::rectangle: {
        const double rx = std::abs(dx), ry = std::abs(dy);
        if (rx <= 0.25 || ry <= 0.25) return Drawing::tooSmall;
        program.add(CoverageProgram::Shape{c.tool == MaskTool::radial, maskPixel(first, extent), rx, ry, std::min(c.hardness, 0.9999)},
                    inverted, opacity, subtract);
        return Drawing::added;
    }
    case MaskTool::brush: {
        if (c.flow) return Drawing::elsewhere;
        const double R = std::max(c.radius * std::min(extent.width, extent.height), 0.25);
        CoverageProgram::Stroke stroke{{}, R, R * std::min(c.hardness, 0.9999)};
        stroke.capsules.reserve(c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const Point a = maskPixel(c.points[i == 0 ? 0 : i - 1], extent), b = maskPixel(c.points[i], extent);
            stroke.capsules.push_back({a, b, int(std::floor(std::min(a.x, b.x) - R)), int(std::ceil(std::max(a.x, b.x) + R)),
                                       int(std::floor(std::min(a.y, b.y) - R)), int(std::ceil(std::max(a.y, b.y) + R))});
        }
        program.add(std::move(stroke), inverted, opacity, subtract);
        return Drawing::added;
    }
    case MaskTool::linear: {
        if (std::hypot(dx, dy) <= 0.25) return Drawing::tooSmall;
        // From black at the first point to white at the last, held beyond both, cropped to the extent.
        const Point p0 = maskPixel(first, extent), p1 = maskPixel(last, extent);
        const double gx = p1.x - p0.x, gy = p1.y - p0.y;
        program.add(CoverageProgram::Gradient{p0, gx, gy, gx * gx + gy * gy, imaging::PixelRect::covering(extent)}, inverted, opacity,
                    subtract);
        return Drawing::added;
    }
    case MaskTool::polygon: return Drawing::elsewhere;
    }
    return Drawing::elsewhere;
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
    CoverageProgram program(extent);
    switch (addDrawing(program, c, extent, false, 1, false)) {
    case Drawing::added: return program.image(false, std::nullopt);
    case Drawing::tooSmall: return std::nullopt;
    case Drawing::elsewhere: break;
    }
    if (c.tool == MaskTool::polygon) return polygonCoverageImage(c, extent);
    if (c.tool == MaskTool::brush && c.flow) return MaskBrushFlow::coverageImage(c, extent);
    return std::nullopt;
}

Image MaskEngine::maskImage(const LayerMask& mask, const std::optional<Image>& source, std::optional<double> time,
                            const AutomaticMattes& mattes, const imaging::Rect& extent) const {
    if (!isRenderableExtent(extent)) return Image::constant(coverageColor(0)).cropped(extent);
    const LayerMask m = mask.evaluated(time);
    if (!mask.isValid()) return blackCoverage(extent);

    bool cacheable = true;
    bool anyDrawn = false, anyWithoutMatte = false;
    for (const MaskComponent& c : m.components) {
        if (!isEnabled(c)) continue;
        if (c.hasRangeMask()) {
            if (!source) return blackCoverage(extent);
            cacheable = false;
        }
        if (c.automaticVideo) {
            cacheable = false;
            if (!mattes.contains(c.id)) {
                anyWithoutMatte = true;
                continue;
            }
        }
        anyDrawn = true;
    }
    // Nothing but automatic components without their mattes: the mask shows nothing, inverted or not.
    if (anyWithoutMatte && !anyDrawn) return blackCoverage(extent);
    std::optional<std::string> key;
    if (cacheable) {
        key = cacheKey(m, extent);
        if (key)
            if (auto kept = cache_.get(*key)) return *kept;
    }

    CoverageProgram program(extent);
    for (const MaskComponent& c : m.components) {
        if (!isEnabled(c)) continue;
        const bool invertedShape = c.inverted.value_or(false), subtract = c.operation == MaskOperation::subtract;
        std::optional<Image> shape;
        if (c.automaticVideo) {
            // Without its matte (no model to make it) the component selects nothing; the rest still draw.
            const auto matte = mattes.find(c.id);
            if (matte == mattes.end()) continue;
            const imaging::Rect e = matte->second.extent();
            if (isRenderableExtent(e)) shape = fitted(matte->second, e.width, e.height, extent);
        } else if (c.hasRangeMask()) {
            shape = RangeMaskRenderer::image(c, *source, extent, workingSpace_);
        } else if (c.raster || !c.points.empty()) {
            if (addDrawing(program, c, extent, invertedShape, c.opacity, subtract) != Drawing::elsewhere) continue;
            shape = componentImage(c, extent);
        }
        if (!shape) continue;
        if (program.isFull()) {
            const Image part = program.image(false, std::nullopt);
            program = CoverageProgram(extent);
            program.startFrom(part);
        }
        program.add(*shape, invertedShape, c.opacity, subtract);
    }
    const double r = m.feather * std::min(extent.width, extent.height);
    const float density = float(m.density);
    Image running = r > 0 ? feathered(program.image(m.inverted, std::nullopt), program.rowDrawer(m.inverted), r, density, extent)
                          : program.image(m.inverted, density);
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
        // The mask first: when its pixels lie ready (a feathered mask), they are read where they are.
        [](Color* out, const Color* const* in, int, int, int n) {
            maskkernels::blendRow(&in[1][0].r, &in[2][0].r, &in[0][0].r, n, &out[0].r);
        },
        {mask, foreground, background}, e);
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
