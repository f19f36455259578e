/*
 * Builds images as graphs of nodes that describe work rather than do it: each factory or operator
 * fills an ImageNode with an extent, its inputs and closures that later compute spans of pixels,
 * sampling positions or the input region a result needs. Pixels are premultiplied, while straight
 * colour steps work on separate unpremultiplied channel planes. Steps applied one after another
 * are merged into a single node, so that the conversions at either end are paid for once. The
 * widest vector code is chosen at run time from what the processor reports, with narrower loops
 * finishing what is left of a span. A thread-local address range, set by a scope object, decides
 * whether a chain's results are streamed past the caches.
 */
#include "Platform/Imaging/Image.hpp"

#include "Platform/Imaging/ImageNode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kavri::imaging {

namespace {
// Pixels of a part of a span that a chain of straight steps runs at once: 4 KiB of planes.
constexpr int kStraightPart = 256;

using straightops::Lanes;
using straightops::Rgba;
using straightops::StraightOp;
}  // namespace

// Bilinear sampling with pixel centres at half positions, hence the shift by 0.5. For x = 3.25, u
// is 2.75, i is 2 and tx is 0.75, so pixel 2 gets a quarter of the weight and pixel 3 three
// quarters.
Color WorkingPixels::sample(double x, double y) const {
    double u = x - 0.5, v = y - 0.5;
    // Rounding must go down, not towards zero: x = 0.2 gives u = -0.3, which floors to -1 with tx
    // = 0.7. A plain cast would give 0 and a negative weight.
    double fu = std::floor(u), fv = std::floor(v);
    int i = int(fu), j = int(fv);
    float tx = float(u - fu), ty = float(v - fv);
    Color c00, c10, c01, c11;
    // The right and lower neighbours must be inside as well, because this branch reads them
    // through raw pointers. Positions at or beyond an edge go through at() instead.
    if (i >= rect.x && j >= rect.y && i + 1 < rect.maxX() && j + 1 < rect.maxY()) {
        // All four inside: read them straight from the two rows.
        const Color* top = row(j) + (i - rect.x);
        // Rows lie one after another with no padding, so the row below is exactly rect.width
        // pixels further on.
        const Color* bottom = top + rect.width;
        c00 = top[0];
        c10 = top[1];
        c01 = bottom[0];
        c11 = bottom[1];
    } else {
        c00 = at(i, j);
        c10 = at(i + 1, j);
        c01 = at(i, j + 1);
        c11 = at(i + 1, j + 1);
    }
    Color top = c00 * (1 - tx) + c10 * tx;
    Color bottom = c01 * (1 - tx) + c11 * tx;
    return top * (1 - ty) + bottom * ty;
}

// Copies the part of the span that lies inside the rectangle and fills the rest with Color{}. With
// pixels from x = 0 to 10, a read of 5 from x = -2 gives x0 = 0 and x1 = 3: two filled, three
// copied, and nothing left to fill at the end.
void WorkingPixels::readSpan(int x, int y, int count, Color* out) const {
    // Spans that miss the rectangle must leave here. Past this point row(y) has to exist, and x1
    // must not be below x0 or the copy size would wrap round to a huge number.
    if (y < rect.y || y >= rect.maxY() || x + count <= rect.x || x >= rect.maxX()) {
        std::fill(out, out + count, Color{});
        return;
    }
    int x0 = std::max(x, rect.x), x1 = std::min(x + count, rect.maxX());
    std::fill(out, out + (x0 - x), Color{});
    std::memcpy(out + (x0 - x), row(y) + (x0 - rect.x), size_t(x1 - x0) * sizeof(Color));
    std::fill(out + (x1 - x), out + count, Color{});
}

namespace detail {

// The processor is asked once, in a static that C++ initialises a single time even when threads
// race for it. __builtin_cpu_init comes first because a call from another static's initialiser may
// run before the runtime has filled in the feature data.
bool hasWideVectors() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool kWide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return kWide;
#else
    return false;
#endif
}

// A stricter test than the one above, since AVX2 and FMA are separate features. The 256-bit
// functions in this file are compiled for avx2 alone, so hasWideVectors is enough to choose them.
bool hasFusedWideVectors() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool kFused = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return kFused;
#else
    return false;
#endif
}

}  // namespace detail

namespace {

// Returns a node that can still be changed: callers fill in the fields their kind needs and then
// hand it to an Image.
std::shared_ptr<ImageNode> makeNode(ImageNode::Kind kind, Rect extent, std::vector<Image> inputs) {
    auto n = std::make_shared<ImageNode>();
    n->kind = kind;
    n->extent = extent;
    n->inputs = std::move(inputs);
    return n;
}

// A point node without inputs: its span function has no input pixels to read and works from the
// position and its own captures.
Image generator(Rect extent, SpanFunction span) {
    auto n = makeNode(ImageNode::Kind::point, extent, {});
    n->span = std::move(span);
    return Image(std::move(n));
}

}  // namespace

// A default image shares the node of the empty one, so node_ is set and extent() can read through
// it without a test.
Image::Image() : node_(Image::empty().node_) {}

// One node serves every empty image; it is made on the first call and kept until the program ends.
Image Image::empty() {
    static const std::shared_ptr<const ImageNode> kEmpty = [] {
        auto n = makeNode(ImageNode::Kind::source, Rect{}, {});
        // A source node carries a buffer even when it has no pixels, so this one gets a buffer of
        // its own rather than a null pointer.
        n->buffer = std::make_shared<WorkingPixels>();
        return std::shared_ptr<const ImageNode>(n);
    }();
    return Image(kEmpty);
}

Image Image::fromPixels(WorkingPixels pixels) { return fromPixels(std::make_shared<const WorkingPixels>(std::move(pixels))); }

// The pixels are shared, not copied, so pixels must not be null: its rectangle is read at once.
Image Image::fromPixels(std::shared_ptr<const WorkingPixels> pixels) {
    auto n = makeNode(ImageNode::Kind::source, pixels->rect.rect(), {});
    // An empty buffer may still have an origin; it is reduced to the plain empty rectangle. The
    // test has to come before the pointer is moved into the node.
    if (pixels->rect.isEmpty()) n->extent = Rect{};
    n->buffer = std::move(pixels);
    return Image(std::move(n));
}

// The extent is infinite, so a caller who wants a filled rectangle crops the result.
Image Image::constant(Color color) {
    return generator(Rect::infinite(), [color](Color* out, const Color* const*, int, int, int n) {
        std::fill(out, out + n, color);
    });
}

// Each pixel centre is projected on the line from p0 to p1, and t is the share of the way it has
// gone. From (0, 0) to (10, 0), pixel x = 4 has its centre at 4.5, so t = 45 / 100 = 0.45. Beyond
// the end points t is clamped, and the end colours continue without limit.
Image Image::linearGradient(Point p0, Color c0, Point p1, Color c1) {
    double dx = p1.x - p0.x, dy = p1.y - p0.y;
    double len2 = dx * dx + dy * dy;
    return generator(Rect::infinite(), [=](Color* out, const Color* const*, int x, int y, int n) {
        for (int i = 0; i < n; ++i) {
            double px = x + i + 0.5 - p0.x, py = y + 0.5 - p0.y;
            // When the two points coincide there is no direction to divide by, so t stays 0 and
            // every pixel gets c0.
            float t = len2 > 0 ? float(std::clamp((px * dx + py * dy) / len2, 0.0, 1.0)) : 0.0f;
            out[i] = c0 * (1 - t) + c1 * t;
        }
    });
}

Rect Image::extent() const { return node_->extent; }

// Works backwards: for each output pixel centre the inverse transform tells where in the input to
// sample, so the output has no holes whatever the scale.
Image Image::transformed(const AffineTransform& t, Sampling sampling) const {
    if (t == AffineTransform{}) return *this;
    // A transform this close to singular squeezes the image to almost no area, and its inverse
    // would be useless. Scaling both axes by 1e-7 has a determinant of 1e-14 and gives the empty
    // image.
    if (std::abs(t.determinant()) < 1e-12) return empty();
    AffineTransform inv = t.inverted();
    Rect ext = extent().isInfinite() ? Rect::infinite() : extent().transformed(t);
    auto n = makeNode(ImageNode::Kind::warp, ext, {*this});
    n->sampling = sampling;
    n->warp = [inv](int x, int y, int count, Point* pts) {
        for (int i = 0; i < count; ++i) pts[i] = inv.apply(Point{x + i + 0.5, y + 0.5});
    };
    // Without b and c the input x depends on the output x alone and y on y alone; mirrored scales
    // qualify too. The finite tests are needed because a NaN determinant compares false above and
    // so gets this far.
    n->axisAligned = inv.b == 0 && inv.c == 0 && std::isfinite(inv.a) && std::isfinite(inv.d) && std::isfinite(inv.tx) &&
                     std::isfinite(inv.ty);
    n->inverse = inv;
    // The margin of one pixel on each side covers the neighbours that interpolation reads: a
    // sample at x = 3.0 blends pixels 2 and 3, although the point itself lies on the edge of pixel
    // 3.
    n->roi = [inv](int, const Rect& r) { return r.transformed(inv).insetBy(-1, -1); };
    return Image(std::move(n));
}

// The crop is first widened or snapped to whole pixels by PixelRect::covering, and that
// whole-pixel rectangle is what the node stores. The extent is its intersection with the input's
// extent, so cropping never enlarges an image.
Image Image::cropped(const Rect& r) const {
    // An infinite rectangle removes nothing and cannot be expressed in integer pixels, so it has
    // to be caught before the conversion.
    if (r.isInfinite()) return *this;
    PixelRect keep = PixelRect::covering(r);
    Rect ext = extent().intersection(keep.rect());
    if (ext.isEmpty()) return empty();
    auto n = makeNode(ImageNode::Kind::crop, ext, {*this});
    n->cropRect = keep.rect();
    return Image(std::move(n));
}

// Repeats the edge pixels outwards without end, by a warp that pulls every position back to the
// nearest pixel centre of the input.
Image Image::clampedToExtent() const {
    // An infinite image has no edge to repeat, and an empty one has no pixel to repeat.
    if (extent().isInfinite() || isEmpty()) return *this;
    PixelRect e = PixelRect::enclosing(extent());
    auto n = makeNode(ImageNode::Kind::warp, Rect::infinite(), {*this});
    // Each warped position is exactly a pixel centre, so nearest sampling picks that pixel and
    // there is nothing to interpolate.
    n->sampling = Sampling::nearest;
    // The limits are the centres of the outermost pixels. For an extent from 0 to 4 they are 0.5
    // and 3.5, so output pixel -3, with its centre at -2.5, reads pixel 0.
    double x0 = e.x + 0.5, x1 = e.maxX() - 0.5, y0 = e.y + 0.5, y1 = e.maxY() - 0.5;
    n->warp = [=](int x, int y, int count, Point* pts) {
        double py = std::clamp(y + 0.5, y0, y1);
        for (int i = 0; i < count; ++i) pts[i] = {std::clamp(x + i + 0.5, x0, x1), py};
    };
    // The low and high edges are clamped to limits one pixel apart, so the region asked for is at
    // least one pixel wide even if r lies wholly outside. With an extent from 0 to 4, a request
    // for 10 to 20 becomes 3 to 4, the last column.
    n->roi = [e](int, const Rect& r) {
        double ax = std::clamp(r.x, double(e.x), double(e.maxX() - 1));
        double bx = std::clamp(r.maxX(), double(e.x + 1), double(e.maxX()));
        double ay = std::clamp(r.y, double(e.y), double(e.maxY() - 1));
        double by = std::clamp(r.maxY(), double(e.y + 1), double(e.maxY()));
        return Rect::fromEdges(ax, ay, bx, by);
    };
    return Image(std::move(n));
}

namespace {

// Source over, c = s + b·(1 − αs), one pixel per 128-bit vector (two per 256-bit one): the same
// operations on every channel as the per-pixel formula.
void sourceOverSpan(Color* out, const Color* source, const Color* background, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f);
    // One pixel fills one vector, so with SSE2 this loop leaves nothing over and the scalar loop
    // below runs only in builds without it.
    for (; i < n; ++i) {
        const __m128 s = _mm_loadu_ps(&source[i].r);
        // The shuffle copies lane 3, the alpha, to all four lanes. This relies on Color being four
        // adjacent floats in the order r, g, b, a.
        const __m128 keep = _mm_sub_ps(one, _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3)));
        // Half-covered red (0.5, 0, 0, 0.5) over opaque white keeps half of the white and gives
        // (1, 0.5, 0.5, 1).
        _mm_storeu_ps(&out[i].r, _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(&background[i].r), keep)));
    }
#endif
    for (; i < n; ++i) out[i] = source[i] + background[i] * (1 - source[i].a);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Two pixels per vector. The shuffle stays within each 128-bit half, so each pixel is weighted by
// its own alpha; the last pixel of an odd count goes to the narrow version.
[[gnu::target("avx2")]] void sourceOverSpan256(Color* out, const Color* source, const Color* background, int n) {
    const __m256 one = _mm256_set1_ps(1.0f);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256 s = _mm256_loadu_ps(&source[i].r);
        const __m256 keep = _mm256_sub_ps(one, _mm256_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm256_storeu_ps(&out[i].r, _mm256_add_ps(s, _mm256_mul_ps(_mm256_loadu_ps(&background[i].r), keep)));
    }
    sourceOverSpan(out + i, source + i, background + i, n - i);
}
#endif

}  // namespace

// The input order is fixed by the formula: in[0] is this image and in[1] the background. The union
// of the extents is needed because a pixel that only one of them covers still shows.
Image Image::composited(const Image& background) const {
    // The output span may be the source's (inputs may alias out for the first input): each pixel
    // is read before it is written.
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasWideVectors())
        return applySpanKernel([](Color* out, const Color* const* in, int, int, int n) { sourceOverSpan256(out, in[0], in[1], n); },
                               {*this, background}, extent().unionWith(background.extent()));
#endif
    return applySpanKernel([](Color* out, const Color* const* in, int, int, int n) { sourceOverSpan(out, in[0], in[1], n); },
                           {*this, background}, extent().unionWith(background.extent()));
}

namespace {

// Premultiplied pixels → unpremultiplied planes, four pixels at a time where SSE is there.
void toPlanarStraight(const Color* src, const PlanarSpan& p) {
    int i = 0;
#if defined(__SSE2__)
    // The division runs on all lanes, transparent ones included, so max(a, tiny) keeps its divisor
    // above zero and the comparison mask then turns those lanes into 0.
    const __m128 tiny = _mm_set1_ps(1e-30f), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (; i + 4 <= p.count; i += 4) {
        __m128 r = _mm_loadu_ps(&src[i].r), g = _mm_loadu_ps(&src[i + 1].r);
        __m128 b = _mm_loadu_ps(&src[i + 2].r), a = _mm_loadu_ps(&src[i + 3].r);
        // Before this line each register holds one whole pixel; after it, each holds one channel
        // of four pixels, which is what the variable names refer to.
        _MM_TRANSPOSE4_PS(r, g, b, a);
        // Alpha 0.5 gives k = 2, so a premultiplied red of 0.25 becomes 0.5.
        __m128 k = _mm_and_ps(_mm_cmpgt_ps(a, zero), _mm_div_ps(one, _mm_max_ps(a, tiny)));
        _mm_storeu_ps(p.r + i, _mm_mul_ps(r, k));
        _mm_storeu_ps(p.g + i, _mm_mul_ps(g, k));
        _mm_storeu_ps(p.b + i, _mm_mul_ps(b, k));
        _mm_storeu_ps(p.a + i, a);
    }
#endif
    for (; i < p.count; ++i) {
        Color u = unpremultiplied(src[i]);
        p.r[i] = u.r; p.g[i] = u.g; p.b[i] = u.b; p.a[i] = u.a;
    }
}

// The way back from toPlanarStraight. A pixel whose alpha is 0 is multiplied to black, so any
// colour its planes held is lost here.
void fromPlanarStraight(const PlanarSpan& p, Color* out) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= p.count; i += 4) {
        __m128 a = _mm_loadu_ps(p.a + i);
        __m128 r = _mm_mul_ps(_mm_loadu_ps(p.r + i), a), g = _mm_mul_ps(_mm_loadu_ps(p.g + i), a);
        __m128 b = _mm_mul_ps(_mm_loadu_ps(p.b + i), a);
        // The transpose turns channels back into pixels: from here on r holds pixel i, g pixel i +
        // 1, b pixel i + 2 and a pixel i + 3.
        _MM_TRANSPOSE4_PS(r, g, b, a);
        _mm_storeu_ps(&out[i].r, r);
        _mm_storeu_ps(&out[i + 1].r, g);
        _mm_storeu_ps(&out[i + 2].r, b);
        _mm_storeu_ps(&out[i + 3].r, a);
    }
#endif
    for (; i < p.count; ++i) out[i] = Color{p.r[i] * p.a[i], p.g[i] * p.a[i], p.b[i] * p.a[i], p.a[i]};
}

#if defined(__x86_64__) && defined(__GNUC__)
// The 4 × 4 transpose within each 128-bit half: pixel i of a half becomes lane i of every plane.
[[gnu::target("avx2")]] inline void transposeHalves(__m256& v0, __m256& v1, __m256& v2, __m256& v3) {
    // Interleaving single floats gives t0 = v0[0], v1[0], v0[1], v1[1]; joining the low pairs of
    // t0 and t2 then gives v0[0], v1[0], v2[0], v3[0]. A transpose undoes itself, so the same
    // function serves from pixels to planes and back.
    __m256 t0 = _mm256_unpacklo_ps(v0, v1), t1 = _mm256_unpackhi_ps(v0, v1);
    __m256 t2 = _mm256_unpacklo_ps(v2, v3), t3 = _mm256_unpackhi_ps(v2, v3);
    v0 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t2)));
    v1 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t2)));
    v2 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t1), _mm256_castps_pd(t3)));
    v3 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t1), _mm256_castps_pd(t3)));
}

// Eight pixels' straight colour: premultiplied colour times 1 ÷ alpha (0 where alpha is 0), the same
// operations as the narrow loop, so the values are identical; where every alpha is 1 the colour is
// kept as it is, which is what that factor gives.
[[gnu::target("avx2")]] inline void unpremultiply8(__m256& r, __m256& g, __m256& b, __m256 a) {
    const __m256 tiny = _mm256_set1_ps(1e-30f), zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    // The mask has one bit per lane, so 0xFF means that all eight alphas equal 1. A NaN compares
    // false and takes the full calculation.
    if (_mm256_movemask_ps(_mm256_cmp_ps(a, one, _CMP_EQ_OQ)) == 0xFF) return;
    const __m256 k = _mm256_and_ps(_mm256_cmp_ps(a, zero, _CMP_GT_OQ), _mm256_div_ps(one, _mm256_max_ps(a, tiny)));
    r = _mm256_mul_ps(r, k);
    g = _mm256_mul_ps(g, k);
    b = _mm256_mul_ps(b, k);
}

// The same into planes from pixel i.
[[gnu::target("avx2")]] inline void storeStraight8(__m256 r, __m256 g, __m256 b, __m256 a, const PlanarSpan& t, int i) {
    unpremultiply8(r, g, b, a);
    _mm256_storeu_ps(t.r + i, r);
    _mm256_storeu_ps(t.g + i, g);
    _mm256_storeu_ps(t.b + i, b);
    _mm256_storeu_ps(t.a + i, a);
}

// Eight pixels' straight colour from src, kept in registers.
[[gnu::target("avx2")]] inline Rgba<Lanes> loadStraight8(const Color* src) {
    // Each load holds two neighbouring pixels: v0 is (0, 1), v1 (2, 3), v2 (4, 5) and v3 (6, 7).
    // Selector 0x20 joins the low halves of its two operands and 0x31 the high halves, so v0 and
    // v2 give (0, 4) and (1, 5).
    __m256 v0 = _mm256_loadu_ps(&src[0].r), v1 = _mm256_loadu_ps(&src[2].r);
    __m256 v2 = _mm256_loadu_ps(&src[4].r), v3 = _mm256_loadu_ps(&src[6].r);
    // Halves regrouped as pixels (0, 4), (1, 5), (2, 6), (3, 7), so that the planes come out in order.
    __m256 r = _mm256_permute2f128_ps(v0, v2, 0x20), g = _mm256_permute2f128_ps(v0, v2, 0x31);
    __m256 b = _mm256_permute2f128_ps(v1, v3, 0x20), a = _mm256_permute2f128_ps(v1, v3, 0x31);
    transposeHalves(r, g, b, a);
    unpremultiply8(r, g, b, a);
    return {Lanes(r), Lanes(g), Lanes(b), Lanes(a)};
}

// Eight pixels of straight colour premultiplied into out (times 1 changes nothing, so opaque ones are
// kept); Streaming: written past the caches, 16 bytes (one pixel) at a time.
template <bool Streaming>
[[gnu::target("avx2")]] inline void storePremultiplied8(const Rgba<Lanes>& u, Color* out) {
    __m256 r = __m256(u.r), g = __m256(u.g), b = __m256(u.b), a = __m256(u.a);
    if (_mm256_movemask_ps(_mm256_cmp_ps(a, _mm256_set1_ps(1.0f), _CMP_EQ_OQ)) != 0xFF) {
        r = _mm256_mul_ps(r, a);
        g = _mm256_mul_ps(g, a);
        b = _mm256_mul_ps(b, a);
    }
    transposeHalves(r, g, b, a);  // now pixels (0, 4), (1, 5), (2, 6), (3, 7)
    if constexpr (Streaming) {
        // Streaming stores need an address that is a multiple of 16 and fault on any other, so out
        // must be aligned to a whole pixel in this branch. The other branch takes any address.
        _mm_stream_ps(&out[0].r, _mm256_castps256_ps128(r));
        _mm_stream_ps(&out[1].r, _mm256_castps256_ps128(g));
        _mm_stream_ps(&out[2].r, _mm256_castps256_ps128(b));
        _mm_stream_ps(&out[3].r, _mm256_castps256_ps128(a));
        _mm_stream_ps(&out[4].r, _mm256_extractf128_ps(r, 1));
        _mm_stream_ps(&out[5].r, _mm256_extractf128_ps(g, 1));
        _mm_stream_ps(&out[6].r, _mm256_extractf128_ps(b, 1));
        _mm_stream_ps(&out[7].r, _mm256_extractf128_ps(a, 1));
    } else {
        // With pixels (0, 4) in r and (1, 5) in g, the low halves joined are pixels 0 and 1 and
        // the high halves pixels 4 and 5.
        _mm256_storeu_ps(&out[0].r, _mm256_permute2f128_ps(r, g, 0x20));
        _mm256_storeu_ps(&out[2].r, _mm256_permute2f128_ps(b, a, 0x20));
        _mm256_storeu_ps(&out[4].r, _mm256_permute2f128_ps(r, g, 0x31));
        _mm256_storeu_ps(&out[6].r, _mm256_permute2f128_ps(b, a, 0x31));
    }
}

// The planes already hold straight colour, so unlike loadStraight8 this needs no division by
// alpha.
[[gnu::target("avx2")]] inline Rgba<Lanes> loadPlanes8(const PlanarSpan& p, int i) {
    return {Lanes(_mm256_loadu_ps(p.r + i)), Lanes(_mm256_loadu_ps(p.g + i)), Lanes(_mm256_loadu_ps(p.b + i)), Lanes(_mm256_loadu_ps(p.a + i))};
}

[[gnu::target("avx2")]] inline void storePlanes8(const Rgba<Lanes>& u, const PlanarSpan& p, int i) {
    _mm256_storeu_ps(p.r + i, __m256(u.r));
    _mm256_storeu_ps(p.g + i, __m256(u.g));
    _mm256_storeu_ps(p.b + i, __m256(u.b));
    _mm256_storeu_ps(p.a + i, __m256(u.a));
}

// Eight pixels at a time; the same operations as the narrow loop, so the planes are identical.
[[gnu::target("avx2")]] void toPlanarStraight256(const Color* src, const PlanarSpan& p) {
    int i = 0;
    for (; i + 8 <= p.count; i += 8) storePlanes8(loadStraight8(src + i), p, i);
    // The span for the remaining pixels moves x forward together with the plane pointers, so that
    // x still names the pixel its first element holds.
    toPlanarStraight(src + i, PlanarSpan{p.r + i, p.g + i, p.b + i, p.a + i, p.count - i, p.x + i, p.y});
}

// Streaming applies to the full groups of eight; the last pixels, up to seven, are written with
// ordinary stores.
template <bool Streaming>
[[gnu::target("avx2")]] inline void fromPlanarStraight256Into(const PlanarSpan& p, Color* out) {
    int i = 0;
    for (; i + 8 <= p.count; i += 8) storePremultiplied8<Streaming>(loadPlanes8(p, i), out + i);
    fromPlanarStraight(PlanarSpan{p.r + i, p.g + i, p.b + i, p.a + i, p.count - i, p.x + i, p.y}, out + i);
}

[[gnu::target("avx2")]] void fromPlanarStraight256(const PlanarSpan& p, Color* out) { fromPlanarStraight256Into<false>(p, out); }
[[gnu::target("avx2")]] void fromPlanarStraight256Streaming(const PlanarSpan& p, Color* out) { fromPlanarStraight256Into<true>(p, out); }

// Groups of eight pixels through steps with known formulas in registers: from premultiplied pixels
// or from planes, to premultiplied pixels or to the planes. Each step runs on all the groups before
// the next one, so that their arithmetic overlaps.
template <bool FromPixels, bool ToPixels, bool Streaming, int Groups>
[[gnu::target("avx2")]] inline void runStraightOps8(const StraightOp* ops, int opCount, const Color* from, const PlanarSpan& planes, Color* to) {
    // Which of from, planes and to are used depends on the template flags: from is not read unless
    // FromPixels is set, and to is not written unless ToPixels is.
    Rgba<Lanes> u[Groups];
    for (int j = 0; j < Groups; ++j) {
        if constexpr (FromPixels) u[j] = loadStraight8(from + 8 * j);
        else u[j] = loadPlanes8(planes, 8 * j);
    }
    for (int k = 0; k < opCount; ++k) {
        const StraightOp& op = ops[k];
        switch (op.kind) {
// The macro brings its own break, which is why the cases below have none. The formula is pasted
// inside the loop, so the j in u[j] is the loop's own counter.
#define KAVRI_EACH_GROUP(formula) \
    _Pragma("GCC unroll 4") for (int j = 0; j < Groups; ++j) u[j] = formula; \
    break
        case StraightOp::Kind::exposure: KAVRI_EACH_GROUP(straightops::exposure(op.k, u[j]));
        case StraightOp::Kind::matrix3: KAVRI_EACH_GROUP(straightops::matrix3(op.k, u[j]));
        case StraightOp::Kind::colorMatrix: KAVRI_EACH_GROUP(straightops::colorMatrix(op.k, op.ownChannelRows, u[j]));
        case StraightOp::Kind::controls: KAVRI_EACH_GROUP(straightops::controls(op.k, u[j]));
        case StraightOp::Kind::highlightShadow: KAVRI_EACH_GROUP(straightops::highlightShadow(op.k, u[j]));
        case StraightOp::Kind::invert: KAVRI_EACH_GROUP(straightops::invert(u[j]));
        case StraightOp::Kind::premultiplyAndBack: KAVRI_EACH_GROUP(straightops::premultiplyAndBack(u[j]));
#undef KAVRI_EACH_GROUP
        // A step without a known formula cannot run in registers. stepRuns keeps such steps out of
        // fused runs, so this case merely completes the switch.
        case StraightOp::Kind::none: break;
        }
    }
    for (int j = 0; j < Groups; ++j) {
        if constexpr (ToPixels) storePremultiplied8<Streaming>(u[j], to + 8 * j);
        else storePlanes8(u[j], planes, 8 * j);
    }
}

// The same over p.count pixels, from in or p, to out or p. Each value is the one the conversions and
// the steps on planes give. A last group of fewer than eight runs on a copy.
template <bool FromPixels, bool ToPixels, bool Streaming>
[[gnu::target("avx2")]] void runStraightOps256(const StraightOp* ops, int opCount, const Color* in, const PlanarSpan& p, Color* out) {
    // A view of the same planes that starts at pixel i, with count and x adjusted to match.
    const auto at = [&p](int i) { return PlanarSpan{p.r + i, p.g + i, p.b + i, p.a + i, p.count - i, p.x + i, p.y}; };
    const int n = p.count;
    int i = 0;
    // 150 pixels, for example, run as two steps of 64, then two single groups of eight, and the
    // last six go through the copy below.
    constexpr int kGroups = 8, kStep = 8 * kGroups;
    for (; i + kStep <= n; i += kStep) {
        // The pixels 2 KiB ahead are asked for now: the processor's own prefetching stops at the end
        // of each 4 KiB page.
        if constexpr (FromPixels)
            if (i + 128 + kStep <= n)
                for (int line = 0; line < kStep / 4; ++line) _mm_prefetch(reinterpret_cast<const char*>(in + i + 128 + 4 * line), _MM_HINT_T0);
        runStraightOps8<FromPixels, ToPixels, Streaming, kGroups>(ops, opCount, in + i, at(i), out + i);
    }
    for (; i + 8 <= n; i += 8) runStraightOps8<FromPixels, ToPixels, Streaming, 1>(ops, opCount, in + i, at(i), out + i);
    if (i == n) return;
    const int rest = n - i;
    // The lanes beyond the remaining pixels need defined values, since the arithmetic runs on all
    // eight; their results are not copied back.
    Color pixels[8] = {}, results[8];
    float planes[4][8] = {};
    // The copy keeps the position of the first remaining pixel, although its planes are local
    // arrays.
    const PlanarSpan copy{planes[0], planes[1], planes[2], planes[3], 8, p.x + i, p.y};
    const auto copyPlanes = [bytes = sizeof(float) * size_t(rest)](const PlanarSpan& from, const PlanarSpan& to) {
        std::memcpy(to.r, from.r, bytes);
        std::memcpy(to.g, from.g, bytes);
        std::memcpy(to.b, from.b, bytes);
        std::memcpy(to.a, from.a, bytes);
    };
    if constexpr (FromPixels) std::memcpy(pixels, in + i, sizeof(Color) * size_t(rest));
    else copyPlanes(at(i), copy);
    // Streaming is off here whatever the template says: results is a local array without the
    // alignment those stores demand, and it is read again straight away.
    runStraightOps8<FromPixels, ToPixels, false, 1>(ops, opCount, pixels, copy, results);
    if constexpr (ToPixels) std::memcpy(out + i, results, sizeof(Color) * size_t(rest));
    else copyPlanes(copy, at(i));
}
#endif

// The conversions between pixels and planes for the widest vectors there are.
struct PlanarConversion {
    void (*toPlanar)(const Color*, const PlanarSpan&);
    void (*fromPlanar)(const PlanarSpan&, Color*);
    void (*fromPlanarPastCaches)(const PlanarSpan&, Color*);  // the same values, written past the caches
};

PlanarConversion planarConversion() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasWideVectors()) return {toPlanarStraight256, fromPlanarStraight256, fromPlanarStraight256Streaming};
#endif
    // The narrow conversion has no streaming form, so writing past the caches is a hint that may
    // be ignored without any change in the values.
    return {toPlanarStraight, fromPlanarStraight, fromPlanarStraight};
}

// Runs of steps with known formulas in registers (null where the processor lacks 256-bit vectors:
// every step then runs on planes). Named from what they read to what they write.
struct StraightOpRunners {
    using Run = void (*)(const straightops::StraightOp*, int, const Color*, const PlanarSpan&, Color*);
    // The pointers must be set all together or not at all, because appendStraightStep tests
    // pixelsToPixels alone to learn whether steps can be fused.
    Run pixelsToPixels = nullptr, pixelsToPixelsPastCaches = nullptr, pixelsToPlanes = nullptr, planesToPlanes = nullptr,
        planesToPixels = nullptr, planesToPixelsPastCaches = nullptr;
};

// The initialisers follow the order of the fields, and the template flags read: from pixels, to
// pixels, streaming. Reordering the fields without this list would pair a run with the wrong kind
// of memory.
StraightOpRunners straightOpRunners() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasWideVectors())
        return {runStraightOps256<true, true, false>,  runStraightOps256<true, true, true>,  runStraightOps256<true, false, false>,
                runStraightOps256<false, false, false>, runStraightOps256<false, true, false>, runStraightOps256<false, true, true>};
#endif
    return {};
}

// The pixels this thread's chains of straight steps write past the caches (see WritesPastCaches).
thread_local std::uintptr_t tPastCachesBegin = 0, tPastCachesEnd = 0;

}  // namespace

namespace {

// Whether a crop keeps every pixel its input has, as the crop that ends an adjustment chain does.
bool keepsAllOfItsInput(const ImageNode* crop) {
    // Compares in whole pixels. An input from 2 to 8 inside a crop from 0 to 10 meets it in 2 to
    // 8, all that is needed, so the answer is yes; a crop from 0 to 5 leaves 2 to 5 and the answer
    // is no.
    const Rect inner = crop->inputs[0].extent();
    // An infinite extent cannot be turned into integer pixels, and an empty one has nothing worth
    // looking through the crop for.
    if (inner.isEmpty() || inner.isInfinite()) return false;
    const PixelRect kept = PixelRect::covering(crop->cropRect), needed = PixelRect::enclosing(inner);
    return kept.intersection(needed) == needed;
}

// What premultiplying a span and unpremultiplying it again gives, operation for operation as the
// two conversions above do, so that straight steps on either side of a crop that keeps everything
// run in one pass with the pixels they had in two.
void premultiplyAndBack(const PlanarSpan& p) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 tiny = _mm_set1_ps(1e-30f), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (; i + 4 <= p.count; i += 4) {
        const __m128 a = _mm_loadu_ps(p.a + i);
        const __m128 k = _mm_and_ps(_mm_cmpgt_ps(a, zero), _mm_div_ps(one, _mm_max_ps(a, tiny)));
        // The two multiplications must not be folded into one or dropped: r · a · k can differ
        // from r in its last bits, and it is 0 where alpha is 0. The alpha plane is left alone.
        _mm_storeu_ps(p.r + i, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(p.r + i), a), k));
        _mm_storeu_ps(p.g + i, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(p.g + i), a), k));
        _mm_storeu_ps(p.b + i, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(p.b + i), a), k));
    }
#endif
    for (; i < p.count; ++i) {
        const Color u = unpremultiplied(Color{p.r[i] * p.a[i], p.g[i] * p.a[i], p.b[i] * p.a[i], p.a[i]});
        p.r[i] = u.r;
        p.g[i] = u.g;
        p.b[i] = u.b;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Works in place, and leaves up to seven last pixels to the narrow version.
[[gnu::target("avx2")]] void premultiplyAndBack256(const PlanarSpan& p) {
    const __m256 tiny = _mm256_set1_ps(1e-30f), zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    int i = 0;
    for (; i + 8 <= p.count; i += 8) {
        const __m256 a = _mm256_loadu_ps(p.a + i);
        const __m256 k = _mm256_and_ps(_mm256_cmp_ps(a, zero, _CMP_GT_OQ), _mm256_div_ps(one, _mm256_max_ps(a, tiny)));
        _mm256_storeu_ps(p.r + i, _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(p.r + i), a), k));
        _mm256_storeu_ps(p.g + i, _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(p.g + i), a), k));
        _mm256_storeu_ps(p.b + i, _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(p.b + i), a), k));
    }
    premultiplyAndBack(PlanarSpan{p.r + i, p.g + i, p.b + i, p.a + i, p.count - i, p.x + i, p.y});
}
#endif

// The planar form of the step, for the list of functions; the same step is also recorded as a
// StraightOp kind, so that it can take part in a run in registers.
StraightSpanFunction premultiplyAndBackStep() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasWideVectors()) return premultiplyAndBack256;
#endif
    return premultiplyAndBack;
}

// Conversions between planes, four pixels at a time where SSE is there; vectors whose every alpha is
// 1 are copied, which gives what the arithmetic gives. Each value as the conversions above compute it.
void unpremultiplyPlanesFrom(const PlanarSpan& f, const PlanarSpan& t, int i) {
#if defined(__SSE2__)
    const __m128 tiny = _mm_set1_ps(1e-30f), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    // i begins where the caller stopped, which lets the 256-bit version hand over its remainder. A
    // group is loaded in full before it is stored, so f and t may be the same planes.
    for (; i + 4 <= f.count; i += 4) {
        const __m128 a = _mm_loadu_ps(f.a + i);
        __m128 r = _mm_loadu_ps(f.r + i), g = _mm_loadu_ps(f.g + i), b = _mm_loadu_ps(f.b + i);
        if (_mm_movemask_ps(_mm_cmpeq_ps(a, one)) != 0xF) {
            const __m128 k = _mm_and_ps(_mm_cmpgt_ps(a, zero), _mm_div_ps(one, _mm_max_ps(a, tiny)));
            r = _mm_mul_ps(r, k);
            g = _mm_mul_ps(g, k);
            b = _mm_mul_ps(b, k);
        }
        _mm_storeu_ps(t.r + i, r);
        _mm_storeu_ps(t.g + i, g);
        _mm_storeu_ps(t.b + i, b);
        _mm_storeu_ps(t.a + i, a);
    }
#endif
    for (; i < f.count; ++i) {
        const Color u = unpremultiplied(Color{f.r[i], f.g[i], f.b[i], f.a[i]});
        t.r[i] = u.r;
        t.g[i] = u.g;
        t.b[i] = u.b;
        t.a[i] = u.a;
    }
}

void premultiplyPlanesFrom(const PlanarSpan& p, int i) {
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f);
    for (; i + 4 <= p.count; i += 4) {
        const __m128 a = _mm_loadu_ps(p.a + i);
        // Multiplying by 1 would give the same values back, so an opaque group needs neither the
        // arithmetic nor the writes.
        if (_mm_movemask_ps(_mm_cmpeq_ps(a, one)) == 0xF) continue;
        _mm_storeu_ps(p.r + i, _mm_mul_ps(_mm_loadu_ps(p.r + i), a));
        _mm_storeu_ps(p.g + i, _mm_mul_ps(_mm_loadu_ps(p.g + i), a));
        _mm_storeu_ps(p.b + i, _mm_mul_ps(_mm_loadu_ps(p.b + i), a));
    }
#endif
    for (; i < p.count; ++i) {
        // Alpha itself must stay as it is, since all three colour channels are scaled by it.
        p.r[i] *= p.a[i];
        p.g[i] *= p.a[i];
        p.b[i] *= p.a[i];
    }
}

// Changes the layout alone: the values stay premultiplied or straight, whichever they were.
// toPlanarStraight is the one that divides by alpha as well.
void pixelsToPlanesFrom(const Color* src, const PlanarSpan& p, int i) {
#if defined(__SSE2__)
    for (; i + 4 <= p.count; i += 4) {
        __m128 r = _mm_loadu_ps(&src[i].r), g = _mm_loadu_ps(&src[i + 1].r);
        __m128 b = _mm_loadu_ps(&src[i + 2].r), a = _mm_loadu_ps(&src[i + 3].r);
        _MM_TRANSPOSE4_PS(r, g, b, a);
        _mm_storeu_ps(p.r + i, r);
        _mm_storeu_ps(p.g + i, g);
        _mm_storeu_ps(p.b + i, b);
        _mm_storeu_ps(p.a + i, a);
    }
#endif
    for (; i < p.count; ++i) {
        p.r[i] = src[i].r;
        p.g[i] = src[i].g;
        p.b[i] = src[i].b;
        p.a[i] = src[i].a;
    }
}

// Likewise layout alone, with no multiplication by alpha, so the planes must already hold what the
// pixels are meant to hold.
void planesToPixelsFrom(const PlanarSpan& p, Color* out, int i) {
#if defined(__SSE2__)
    for (; i + 4 <= p.count; i += 4) {
        __m128 r = _mm_loadu_ps(p.r + i), g = _mm_loadu_ps(p.g + i), b = _mm_loadu_ps(p.b + i), a = _mm_loadu_ps(p.a + i);
        _MM_TRANSPOSE4_PS(r, g, b, a);
        _mm_storeu_ps(&out[i].r, r);
        _mm_storeu_ps(&out[i + 1].r, g);
        _mm_storeu_ps(&out[i + 2].r, b);
        _mm_storeu_ps(&out[i + 3].r, a);
    }
#endif
    for (; i < p.count; ++i) out[i] = Color{p.r[i], p.g[i], p.b[i], p.a[i]};
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void unpremultiplyPlanes256(const PlanarSpan& f, const PlanarSpan& t) {
    int i = 0;
    for (; i + 8 <= f.count; i += 8) {
        storeStraight8(_mm256_loadu_ps(f.r + i), _mm256_loadu_ps(f.g + i), _mm256_loadu_ps(f.b + i), _mm256_loadu_ps(f.a + i), t, i);
    }
    // Goes on from the first pixel that did not fill a group of eight.
    unpremultiplyPlanesFrom(f, t, i);
}

[[gnu::target("avx2")]] void premultiplyPlanes256(const PlanarSpan& p) {
    const __m256 one = _mm256_set1_ps(1.0f);
    int i = 0;
    for (; i + 8 <= p.count; i += 8) {
        const __m256 a = _mm256_loadu_ps(p.a + i);
        // The skip is per group: a single alpha other than 1 among the eight sends the whole group
        // through the multiplication, where the opaque pixels keep their values.
        if (_mm256_movemask_ps(_mm256_cmp_ps(a, one, _CMP_EQ_OQ)) == 0xFF) continue;
        _mm256_storeu_ps(p.r + i, _mm256_mul_ps(_mm256_loadu_ps(p.r + i), a));
        _mm256_storeu_ps(p.g + i, _mm256_mul_ps(_mm256_loadu_ps(p.g + i), a));
        _mm256_storeu_ps(p.b + i, _mm256_mul_ps(_mm256_loadu_ps(p.b + i), a));
    }
    premultiplyPlanesFrom(p, i);
}

[[gnu::target("avx2")]] void pixelsToPlanes256(const Color* src, const PlanarSpan& p) {
    int i = 0;
    for (; i + 8 <= p.count; i += 8) {
        __m256 v0 = _mm256_loadu_ps(&src[i].r), v1 = _mm256_loadu_ps(&src[i + 2].r);
        __m256 v2 = _mm256_loadu_ps(&src[i + 4].r), v3 = _mm256_loadu_ps(&src[i + 6].r);
        // The same regrouping as in loadStraight8, with pixels (0, 4), (1, 5), (2, 6) and (3, 7)
        // side by side, so that the transpose within halves leaves each plane in order.
        __m256 r = _mm256_permute2f128_ps(v0, v2, 0x20), g = _mm256_permute2f128_ps(v0, v2, 0x31);
        __m256 b = _mm256_permute2f128_ps(v1, v3, 0x20), a = _mm256_permute2f128_ps(v1, v3, 0x31);
        transposeHalves(r, g, b, a);
        _mm256_storeu_ps(p.r + i, r);
        _mm256_storeu_ps(p.g + i, g);
        _mm256_storeu_ps(p.b + i, b);
        _mm256_storeu_ps(p.a + i, a);
    }
    pixelsToPlanesFrom(src, p, i);
}

[[gnu::target("avx2")]] void planesToPixels256(const PlanarSpan& p, Color* out) {
    int i = 0;
    for (; i + 8 <= p.count; i += 8) {
        __m256 r = _mm256_loadu_ps(p.r + i), g = _mm256_loadu_ps(p.g + i), b = _mm256_loadu_ps(p.b + i), a = _mm256_loadu_ps(p.a + i);
        transposeHalves(r, g, b, a);
        // After the transpose the four registers hold pixels (0, 4), (1, 5), (2, 6) and (3, 7);
        // the selectors put them back into neighbouring pairs.
        _mm256_storeu_ps(&out[i].r, _mm256_permute2f128_ps(r, g, 0x20));
        _mm256_storeu_ps(&out[i + 2].r, _mm256_permute2f128_ps(b, a, 0x20));
        _mm256_storeu_ps(&out[i + 4].r, _mm256_permute2f128_ps(r, g, 0x31));
        _mm256_storeu_ps(&out[i + 6].r, _mm256_permute2f128_ps(b, a, 0x31));
    }
    planesToPixelsFrom(p, out, i);
}
#endif

}  // namespace

// The length is taken from the first argument alone, so the straight planes need room for at least
// premultiplied.count values.
void unpremultiplyPlanes(const PlanarSpan& premultiplied, const PlanarSpan& straight) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasWideVectors()) return unpremultiplyPlanes256(premultiplied, straight);
#endif
    unpremultiplyPlanesFrom(premultiplied, straight, 0);
}

// Overwrites the colour planes; a caller who still needs the straight values has to keep a copy.
void premultiplyPlanes(const PlanarSpan& planes) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasWideVectors()) return premultiplyPlanes256(planes);
#endif
    premultiplyPlanesFrom(planes, 0);
}

// Reads planes.count pixels, so the pixel array must hold at least that many.
void pixelsToPlanes(const Color* pixels, const PlanarSpan& planes) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasWideVectors()) return pixelsToPlanes256(pixels, planes);
#endif
    pixelsToPlanesFrom(pixels, planes, 0);
}

void planesToPixels(const PlanarSpan& planes, Color* pixels) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasWideVectors()) return planesToPixels256(planes, pixels);
#endif
    planesToPixelsFrom(planes, pixels, 0);
}

// Finds the node whose steps a further straight step can join, or returns null. It looks through
// one crop at most, and only if that crop removes nothing, since otherwise the joined steps would
// bring back pixels that were cut away. The pointer is borrowed and lives as long as the graph
// that owns it.
const ImageNode* straightChain(const ImageNode* in) {
    const ImageNode* chain = in->kind == ImageNode::Kind::crop && keepsAllOfItsInput(in) ? in->inputs[0].node().get() : in;
    return chain->kind == ImageNode::Kind::point && !chain->straightSteps.empty() ? chain : nullptr;
}

// The conversion is picked at the first call and kept in a static, so later calls go straight
// through the function pointer.
void toStraightPlanes(const Color* pixels, const PlanarSpan& planes) {
    static const PlanarConversion kConvert = planarConversion();
    kConvert.toPlanar(pixels, planes);
}

// Multiplies by alpha on the way, unlike planesToPixels, which stores the planes as they are.
void fromStraightPlanes(const PlanarSpan& planes, Color* pixels) {
    static const PlanarConversion kConvert = planarConversion();
    kConvert.fromPlanar(planes, pixels);
}

// Uses the same test as appendStraightStep, so it tells whether the next straight step would join
// this image's chain or start a new one.
bool endsInStraightSteps(const Image& image) { return straightChain(image.node().get()) != nullptr; }

namespace {

// Where the steps of a chain switch between runs of known formulas (kept in registers) and other
// steps (on planes): the chain's steps [begin, end), fused or not.
struct StepRun {
    int begin, end;
    bool fused;
};

// Splits a chain into runs in step order. With fusing on, steps of kinds exposure, invert, none,
// none, matrix3 give [0, 2) fused, [2, 3), [3, 4) and [4, 5) fused.
std::vector<StepRun> stepRuns(const std::vector<StraightOp>& ops, bool canFuse) {
    std::vector<StepRun> runs;
    for (int i = 0; i < int(ops.size()); ++i) {
        const bool fused = canFuse && ops[size_t(i)].kind != StraightOp::Kind::none;
        // Steps that are not fused get a run each even when they are neighbours, because the span
        // function calls just the step at begin for such a run.
        if (runs.empty() || runs.back().fused != fused || !fused) runs.push_back({i, i + 1, fused});
        else runs.back().end = i + 1;
    }
    return runs;
}

// Adds a step by building a new node, with a copy of the existing chain's steps and that chain's
// own source as input. The old node is left unchanged, so other images that share it keep their
// result.
Image appendStraightStep(const Image& input, StraightSpanFunction step, bool readsSpanStart, const StraightOp& op = {}) {
    const ImageNode* in = input.node().get();
    std::vector<StraightSpanFunction> steps;
    std::vector<StraightOp> ops;
    Image source = input;
    if (const ImageNode* chain = straightChain(in)) {
        // steps and ops run in parallel: entry k of both describes the same step, as function and
        // as formula. Whatever is added to one must be added to the other.
        steps = chain->straightSteps;
        ops = chain->straightOps;
        source = chain->inputs[0];
        // One step that counts from its span's start is enough to keep the whole chain from being
        // split, wherever in the chain it stands.
        readsSpanStart = readsSpanStart || chain->stepsReadTheirSpansStart;
        if (chain != in) {  // through a crop
            // The crop drops out of the new chain, and with it the conversion to premultiplied
            // pixels and back that it would have caused. This extra step repeats that rounding,
            // and the loss of colour at alpha 0.
            steps.push_back(premultiplyAndBackStep());
            ops.push_back(StraightOp{StraightOp::Kind::premultiplyAndBack});
        }
    }
    steps.push_back(std::move(step));
    ops.push_back(op);
    auto n = makeNode(ImageNode::Kind::point, input.extent(), {source});
    // Copied rather than moved, because the closure below captures both lists as well.
    n->straightSteps = steps;
    n->straightOps = ops;
    n->stepsReadTheirSpansStart = readsSpanStart;
    const StraightOpRunners runners = straightOpRunners();
    // At least one step has just been added, so there is at least one run and runs.front() exists.
    const std::vector<StepRun> runs = stepRuns(ops, runners.pixelsToPixels != nullptr);
    // Spans run in parts small enough that their planes stay in the first-level cache through every
    // step, each part converted once; steps that count positions from their span's start see it whole.
    // A chain of known formulas alone needs no planes: its span runs whole, in registers.
    const bool planesNeeded = runs.size() > 1 || !runs.front().fused;
    // With the largest int as the part, the minimum taken below is the whole count, and the loop
    // over parts runs once.
    const int part = readsSpanStart || !planesNeeded ? std::numeric_limits<int>::max() : kStraightPart;
    // The closure holds copies of the lists and function pointers, so it does not depend on the
    // node that holds it.
    n->span = [steps, ops, runs, part, planesNeeded, runners, convert = planarConversion()](
                  Color* out, const Color* const* inputs, int x, int y, int count) {
        // Planes a little more than a part apart, so that they do not alias each other 4 KiB apart.
        thread_local std::vector<float> planes;
        // A span of 600 pixels runs as parts of 256, 256 and 88, with planes 256 + 48 = 304 floats
        // apart.
        const int length = std::min(part, count);
        const size_t stride = planesNeeded ? size_t(length) + 48 : 0;
        // The buffer grows but does not shrink, and all the chains a thread runs share it. A step
        // must therefore not evaluate another chain on the same thread, which would overwrite the
        // planes or move them.
        if (planes.size() < stride * 4 + 48) planes.resize(stride * 4 + 48);
        float* base = planes.data() + 40;
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(out);
        // Only the start of the span is tested, so a span is expected to lie wholly inside or
        // outside the range. With begin and end both 0, as at the start, no address passes and
        // ordinary stores are used.
        const bool pastCaches = at >= tPastCachesBegin && at < tPastCachesEnd;
        const auto fromPlanar = pastCaches ? convert.fromPlanarPastCaches : convert.fromPlanar;
        const auto pixelsToPixels = pastCaches ? runners.pixelsToPixelsPastCaches : runners.pixelsToPixels;
        const auto planesToPixels = pastCaches ? runners.planesToPixelsPastCaches : runners.planesToPixels;
        for (int from = 0; from < count; from += length) {
            // x + from gives the steps the true position of each part, so a step that works from
            // p.x gets the same answer however the span is split.
            const PlanarSpan p{base, base + stride, base + 2 * stride, base + 3 * stride, std::min(length, count - from), x + from, y};
            const Color* source = inputs[0] + from;
            Color* target = out + from;
            // The first run reads pixels, the last one writes pixels, and the runs between hand
            // over through the planes. For a formula, a plain step and a formula, that is pixels
            // to planes, the step on the planes, then planes to pixels.
            for (size_t k = 0; k < runs.size(); ++k) {
                const StepRun& r = runs[k];
                const bool first = k == 0, last = k + 1 == runs.size();
                if (!r.fused) {
                    // A later run finds straight colour already in the planes, left there by the
                    // run before it, so converting again would overwrite the work done so far.
                    if (first) convert.toPlanar(source, p);
                    steps[size_t(r.begin)](p);
                    if (last) fromPlanar(p, target);
                    continue;
                }
                const auto run = first ? (last ? pixelsToPixels : runners.pixelsToPlanes) : (last ? planesToPixels : runners.planesToPlanes);
                run(ops.data() + r.begin, r.end - r.begin, source, p, target);
            }
        }
    };
    return Image(std::move(n));
}

}  // namespace

// The step may be called on parts of a span, so it has to take positions from the x of the
// PlanarSpan it is given and not count from where the span began.
Image applyStraightSpan(const Image& input, StraightSpanFunction step) { return appendStraightStep(input, std::move(step), false); }

// Saves the range in force before, so that these objects can be nested. The range belongs to the
// thread, so each object has to be destroyed on the thread that made it, the latest first. Chain
// output that starts inside the range needs the 16-byte alignment of streaming stores.
WritesPastCaches::WritesPastCaches(const Color* begin, const Color* end)
    : begin_(tPastCachesBegin), end_(tPastCachesEnd) {
    tPastCachesBegin = reinterpret_cast<std::uintptr_t>(begin);
    tPastCachesEnd = reinterpret_cast<std::uintptr_t>(end);
}

WritesPastCaches::~WritesPastCaches() {
#if defined(__SSE2__)
    // The pixels streamed while it was alive reach memory before any other thread reads them.
    if (tPastCachesBegin != tPastCachesEnd) _mm_sfence();
#endif
    // The old range comes back after the fence, because the test above has to see the range this
    // object set.
    tPastCachesBegin = begin_;
    tPastCachesEnd = end_;
}

// For steps whose result depends on where their span begins. The whole chain then runs unsplit,
// with planes as long as the span.
Image applyStraightSpanFromSpanStart(const Image& input, StraightSpanFunction step) {
    return appendStraightStep(input, std::move(step), true);
}

// step and op must compute the same thing: the formula runs in registers where 256-bit vectors are
// there, and step runs on planes where they are not.
Image applyStraightOp(const Image& input, StraightSpanFunction step, const StraightOp& op) {
    return appendStraightStep(input, std::move(step), false, op);
}

// The node declares that every pixel is written, so f has to fill its whole output, transparent
// parts included.
Image applyPlanarGeneralKernel(PlanarGeneralFunction f, const Image& input, const Rect& extent, RoiFunction roi) {
    auto n = makeNode(ImageNode::Kind::general, extent, {input});
    n->planarGeneral = std::move(f);
    n->roi = std::move(roi);
    n->writesEveryPixel = true;
    return Image(std::move(n));
}

// The span function finds its input pointers in the order of inputs, and inputs is moved into the
// node.
Image applySpanKernel(SpanFunction span, std::vector<Image> inputs, const Rect& extent) {
    auto n = makeNode(ImageNode::Kind::point, extent, std::move(inputs));
    n->span = std::move(span);
    return Image(std::move(n));
}

// Calls f once per pixel with one colour from each input and the position of the pixel centre, so
// pixel 3 is seen as 3.5.
Image applyColorKernel(const ColorKernelFunction& f, std::vector<Image> inputs, const Rect& extent) {
    // The limit is checked while the graph is built, because the span function collects its inputs
    // in an array of fixed size on the stack.
    if (inputs.size() > kMaxColorKernelInputs)
        throw std::invalid_argument("a colour kernel takes at most " + std::to_string(kMaxColorKernelInputs) + " inputs, not " +
                                    std::to_string(inputs.size()));
    auto n = makeNode(ImageNode::Kind::point, extent, std::move(inputs));
    // Counted from the node, as inputs has been moved from by now.
    size_t k = n->inputs.size();
    n->span = [f, k](Color* out, const Color* const* in, int x, int y, int count) {
        Color px[kMaxColorKernelInputs];
        for (int i = 0; i < count; ++i) {
            // All inputs of a pixel are gathered before out[i] is written, so out may be the same
            // memory as one of them.
            for (size_t j = 0; j < k; ++j) px[j] = in[j][i];
            out[i] = f(px, Point{x + i + 0.5, y + 0.5});
        }
    };
    return Image(std::move(n));
}

// f goes from output to input: it is given an output pixel centre and returns the point to sample.
// Unlike in transformed, no margin is added to roi, so the caller's function has to include the
// neighbours that the sampling reads.
Image applyWarpKernel(const std::function<Point(Point)>& f, const Image& input, const Rect& extent,
                      std::function<Rect(const Rect&)> roi, Sampling sampling) {
    auto n = makeNode(ImageNode::Kind::warp, extent, {input});
    n->sampling = sampling;
    n->warp = [f](int x, int y, int count, Point* pts) {
        for (int i = 0; i < count; ++i) pts[i] = f(Point{x + i + 0.5, y + 0.5});
    };
    // There is a single input, so the input index that a node's roi receives is dropped.
    n->roi = [roi](int, const Rect& r) { return roi(r); };
    return Image(std::move(n));
}

// writesEveryPixel is the caller's promise and is stored unchecked; pass true only if f fills the
// whole output region.
Image applyGeneralKernel(GeneralFunction f, std::vector<Image> inputs, const Rect& extent, RoiFunction roi, bool writesEveryPixel) {
    auto n = makeNode(ImageNode::Kind::general, extent, std::move(inputs));
    n->general = std::move(f);
    n->roi = std::move(roi);
    n->writesEveryPixel = writesEveryPixel;
    return Image(std::move(n));
}

}  // namespace kavri::imaging
