#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "Platform/Imaging/Rect.hpp"

namespace kavri::imaging {

// One working pixel: RGBA float, colour premultiplied by alpha, in the context's working
// space (extended linear Display P3 unless the context says otherwise); values may leave 0...1.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

inline Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
inline Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
inline Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
// Transparent pixels give black (branch-free so that per-pixel loops vectorise).
inline Color unpremultiplied(Color c) {
    float safe = c.a > 1e-30f ? c.a : 1e-30f;
    float inverse = 1.0f / safe;  // divide unconditionally, then select
    float k = c.a > 0 ? inverse : 0.0f;
    return {c.r * k, c.g * k, c.b * k, c.a};
}
inline Color premultiplied(Color c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

// Working pixels: premultiplied float colour in the working space over a pixel rectangle (a video
// frame is an av::PixelBuffer instead); reads outside the rectangle are transparent.
struct WorkingPixels {
    PixelRect rect;
    std::vector<Color> pixels;

    WorkingPixels() = default;
    explicit WorkingPixels(PixelRect r) : rect(r), pixels(size_t(r.area())) {}

    Color* row(int y) { return pixels.data() + size_t(y - rect.y) * rect.width; }
    const Color* row(int y) const { return pixels.data() + size_t(y - rect.y) * rect.width; }
    Color at(int x, int y) const {
        if (x < rect.x || y < rect.y || x >= rect.maxX() || y >= rect.maxY()) return {};
        return pixels[size_t(y - rect.y) * rect.width + (x - rect.x)];
    }
    // Bilinear sample at a point in image coordinates (pixel centres at half-integers).
    Color sample(double x, double y) const;
    // Reads count pixels of row y starting at x (transparent outside).
    void readSpan(int x, int y, int count, Color* out) const;
};

// The graph node behind an image; only the Imaging module sees inside it.
struct ImageNode;

// The span function of a per-pixel kernel: writes count pixels of row y from x, given the
// same span of each input (inputs may alias out for the first input).
using SpanFunction = std::function<void(Color* out, const Color* const* inputs, int x, int y, int count)>;
// The rectangle of input `index` a node needs to produce `rect`.
using RoiFunction = std::function<Rect(int index, const Rect& rect)>;
// Computes the pixels of out.rect from the inputs, each evaluated at least over its ROI.
using GeneralFunction = std::function<void(WorkingPixels& out, std::span<const WorkingPixels* const> inputs)>;

// Unpremultiplied colour of a span, one plane per channel, so that per-pixel steps vectorise
// across pixels.
struct PlanarSpan {
    float* r;
    float* g;
    float* b;
    float* a;
    int count;
    int x = 0, y = 0;  // where the span starts in the picture
};
// Working pixels as four planes (premultiplied r, g, b, and alpha) over a pixel rectangle, rows
// rect.width apart.
struct PlanarPixels {
    PixelRect rect;
    std::vector<float> r, g, b, a;

    // Made to cover `to`, the values left as they were (they must all be written). Planes reused for
    // rectangles of several sizes only ever grow: a vector grown back after shrinking would clear
    // what it regains.
    void fit(const PixelRect& to) {
        rect = to;
        const size_t count = size_t(std::max(to.area(), 0LL));
        for (auto* plane : {&r, &g, &b, &a})
            if (plane->size() < count) plane->resize(count);
    }
    size_t offset(int x, int y) const { return size_t(y - rect.y) * size_t(rect.width) + size_t(x - rect.x); }
    // count pixels of row y from x, which must lie inside rect.
    PlanarSpan span(int x, int y, int count) {
        const size_t at = offset(x, y);
        return PlanarSpan{r.data() + at, g.data() + at, b.data() + at, a.data() + at, count, x, y};
    }
};

// A step on unpremultiplied colour (alpha may change); consecutive steps share one
// unpremultiply and one premultiply.
using StraightSpanFunction = std::function<void(const PlanarSpan& span)>;

enum class Sampling : int { bilinear, nearest };

// An image: a cheap handle to an immutable node of an evaluation graph. Nothing is computed
// until a renderer asks for a rectangle; outside its extent an image is transparent.
class Image {
public:
    Image();
    // Made and read by the Imaging module, whose internal header defines the node.
    explicit Image(std::shared_ptr<const ImageNode> node) : node_(std::move(node)) {}

    // Copies premultiplied working-space pixels; the extent is the buffer's rectangle.
    static Image fromPixels(WorkingPixels pixels);
    static Image fromPixels(std::shared_ptr<const WorkingPixels> pixels);
    static Image constant(Color color);
    static Image empty();
    // Colour c0 at p0 blending linearly to c1 at p1 along p0→p1, held beyond both ends.
    static Image linearGradient(Point p0, Color c0, Point p1, Color c1);

    Rect extent() const;
    bool isEmpty() const { return extent().isEmpty(); }
    const std::shared_ptr<const ImageNode>& node() const { return node_; }

    // Pixel (x, y) of the result samples this image at t⁻¹(x, y) (bilinear); the extent is
    // the bounding box of the transformed extent.
    Image transformed(const AffineTransform& t, Sampling sampling = Sampling::bilinear) const;
    Image translated(double dx, double dy) const { return transformed(AffineTransform::translation(dx, dy)); }
    // Keeps the pixels whose centres lie in r; everything else becomes transparent.
    Image cropped(const Rect& r) const;
    // Infinite image: every pixel takes the nearest pixel of this image's extent.
    Image clampedToExtent() const;
    // Source over: this image over the background (premultiplied: c = s + b·(1 − αs)).
    Image composited(const Image& background) const;

private:
    std::shared_ptr<const ImageNode> node_;
};

// Custom kernels, written as C++ callables. Renders call them from many threads at once (one
// tile or span each), so they must not change shared state.
//
// Colour kernel: f(const Color* inputs, Point centre) → Color for each pixel, from the same pixel
// of every input. The extent is given by the caller (the union of the inputs is usual). More than
// kMaxColorKernelInputs inputs throw std::invalid_argument.
inline constexpr std::size_t kMaxColorKernelInputs = 16;
using ColorKernelFunction = std::function<Color(const Color* inputs, Point centre)>;
Image applyColorKernel(const ColorKernelFunction& f, std::vector<Image> inputs, const Rect& extent);
// Warp kernel: f(destination centre) → the point of the input to sample; roi(rect) → the input
// rectangle that rect needs.
Image applyWarpKernel(const std::function<Point(Point)>& f, const Image& input, const Rect& extent,
                      std::function<Rect(const Rect&)> roi, Sampling sampling = Sampling::bilinear);
// General kernel: f(out, inputs) computes out.rect; roi(index, rect) names what each input needs.
// out comes cleared (transparent), unless the kernel says it writes every pixel of out.rect: then
// out may hold an earlier tile's pixels when f starts.
Image applyGeneralKernel(GeneralFunction f, std::vector<Image> inputs, const Rect& extent, RoiFunction roi,
                         bool writesEveryPixel = false);

// A general kernel on planes: f(out, input) computes every pixel of out.rect (all four planes) from
// input, which holds the input's pixels over at least roi(0, out.rect) clipped to the input's extent.
// A chain of straight steps before it hands over its planes premultiplied, never interleaved into
// pixels, and straight steps after it read its planes, dividing only where alpha is not 1;
// everything else sees its pixels as those of any general kernel.
using PlanarGeneralFunction = std::function<void(PlanarPixels& out, const PlanarPixels& input)>;
Image applyPlanarGeneralKernel(PlanarGeneralFunction f, const Image& input, const Rect& extent, RoiFunction roi);

// Per-pixel kernel over spans of its inputs, run in one loop per tile with the per-pixel kernels
// around it.
Image applySpanKernel(SpanFunction span, std::vector<Image> inputs, const Rect& extent);

// Fast per-pixel maps, inlined into their span loop.
template <class F>
Image mapPixels(const Image& input, F f, Rect extent) {
    return applySpanKernel([f](Color* out, const Color* const* in, int, int, int n) {
        const Color* a = in[0];
        for (int i = 0; i < n; ++i) out[i] = f(a[i]);
    }, {input}, extent);
}
template <class F>
Image mapPixels(const Image& input, F f) { return mapPixels(input, std::move(f), input.extent()); }

// Appends a step on unpremultiplied colour; a chain of such steps runs as one node.
Image applyStraightSpan(const Image& input, StraightSpanFunction step);
// Whether a step appended to this image joins a chain of such steps (instead of starting one, with
// its own conversion to planes and back).
bool endsInStraightSteps(const Image& image);

namespace detail {

template <class F>
[[gnu::always_inline]] inline void mapPlanes(const F& f, const PlanarSpan& s) {
    float* __restrict r = s.r;
    float* __restrict g = s.g;
    float* __restrict b = s.b;
    float* __restrict a = s.a;
    const int n = s.count;
    for (int i = 0; i < n; ++i) {
        Color o = f(Color{r[i], g[i], b[i], a[i]});
        r[i] = o.r; g[i] = o.g; b[i] = o.b; a[i] = o.a;
    }
}

// Whether the processor and the system give 256-bit vectors (checked once).
bool hasWideVectors();
// Whether they also give fused multiply-adds on them (checked once).
bool hasFusedWideVectors();

#if defined(__x86_64__) && defined(__GNUC__)
// The same loop over 256-bit vectors. That target has no fused multiply-add, so it computes
// bit for bit what the baseline loop computes.
template <class F>
[[gnu::target("avx2")]] void mapPlanes256(const F& f, const PlanarSpan& s) { mapPlanes(f, s); }
#endif

}  // namespace detail

// f(unpremultiplied colour) → unpremultiplied colour; transparent pixels reach f as (0, 0, 0, 0).
template <class F>
Image mapStraightPixels(const Image& input, F f) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasWideVectors())
        return applyStraightSpan(input, [f](const PlanarSpan& s) { detail::mapPlanes256(f, s); });
#endif
    return applyStraightSpan(input, [f](const PlanarSpan& s) { detail::mapPlanes(f, s); });
}

template <class F>
Image mapPixels2(const Image& a, const Image& b, F f, Rect extent) {
    return applySpanKernel([f](Color* out, const Color* const* in, int, int, int n) {
        const Color* p = in[0];
        const Color* q = in[1];
        for (int i = 0; i < n; ++i) out[i] = f(p[i], q[i]);
    }, {a, b}, extent);
}

}  // namespace kavri::imaging
