#pragma once

// The evaluation graph behind Image, for the Imaging module's own files only.

#include "Platform/Imaging/Image.hpp"
#include "Platform/Imaging/StraightPixelOps.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kavri::imaging {

// Fills count source points for the pixels of row y from x (warps sample their input there).
using WarpFunction = std::function<void(int x, int y, int count, Point* sourcePoints)>;

// The graph node behind an image. Per-pixel and crop nodes are fused into one loop per tile;
// warps sample a materialised input; general kernels compute whole tiles from materialised inputs.
struct ImageNode {
    enum class Kind : int { source, point, crop, warp, general };
    Kind kind = Kind::point;
    Rect extent;
    std::vector<Image> inputs;
    std::shared_ptr<const WorkingPixels> buffer;  // source
    SpanFunction span;                           // point (no inputs = generator)
    std::vector<StraightSpanFunction> straightSteps;  // point: the fused steps behind span
    // point: what each of straightSteps computes, where it is a known formula (kind none elsewhere).
    std::vector<straightops::StraightOp> straightOps;
    // point: one of the steps computes positions from where its span starts (counting pixels from
    // there), so the chain's spans run whole, rounding those positions as they always have.
    bool stepsReadTheirSpansStart = false;
    Rect cropRect;                               // crop
    WarpFunction warp;                           // warp
    Sampling sampling = Sampling::bilinear;      // warp
    // warp made by Image::transformed: it samples at inverse(pixel centre). Without rotation or
    // shear each row reads two input rows at one weight, and every row the same columns.
    bool axisAligned = false;
    AffineTransform inverse;
    RoiFunction roi;                             // warp (index 0) and general
    GeneralFunction general;                     // general
    bool writesEveryPixel = false;               // general: out needs no clearing first
    PlanarGeneralFunction planarGeneral;         // general on planes (instead of general)
};

// applyStraightSpan for a step that computes positions from where its span starts.
Image applyStraightSpanFromSpanStart(const Image& input, StraightSpanFunction step);

// applyStraightSpan for a step whose formula is op's (step computes it on planes): a chain runs such
// steps on the pixels in registers, converting to planes only around the other steps.
Image applyStraightOp(const Image& input, StraightSpanFunction step, const straightops::StraightOp& op);

// mapStraightPixels for f, which computes op's formula.
template <class F>
Image mapStraightPixelsAs(const Image& input, const straightops::StraightOp& op, F f) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasWideVectors())
        return applyStraightOp(input, [f](const PlanarSpan& s) { detail::mapPlanes256(f, s); }, op);
#endif
    return applyStraightOp(input, [f](const PlanarSpan& s) { detail::mapPlanes(f, s); }, op);
}

// While alive, the chains of straight steps this thread runs write the pixels they put in
// [begin, end) past the caches: a whole frame larger than the caches, not read again before it is
// evicted anyway, then costs its writes alone instead of reading each line in first. They are
// ordered before whatever follows once it ends, so it must end before another thread reads them.
class WritesPastCaches {
public:
    WritesPastCaches(const Color* begin, const Color* end);
    ~WritesPastCaches();
    WritesPastCaches(const WritesPastCaches&) = delete;
    WritesPastCaches& operator=(const WritesPastCaches&) = delete;

private:
    std::uintptr_t begin_, end_;
};

// The node of straight steps an image ends in, looking through a crop that keeps every pixel of it
// (the crop that ends an adjustment chain); null when it ends in anything else.
const ImageNode* straightChain(const ImageNode* node);

// Premultiplied pixels → unpremultiplied planes (transparent pixels get 0 colour), as a chain of
// straight steps converts its input, for the widest vectors there are.
void toStraightPlanes(const Color* pixels, const PlanarSpan& planes);

// Unpremultiplied planes → premultiplied pixels, as a chain of straight steps converts its result.
void fromStraightPlanes(const PlanarSpan& planes, Color* pixels);

// The same conversions between planes: premultiplied planes → unpremultiplied ones, each value as
// toStraightPlanes computes it; unpremultiplied planes premultiplied in place, each value as
// fromStraightPlanes computes it. Where every alpha of a vector is 1 the values are copied as they
// are, which changes nothing.
void unpremultiplyPlanes(const PlanarSpan& premultiplied, const PlanarSpan& straight);
void premultiplyPlanes(const PlanarSpan& planes);

// Pixels → planes and back, the values as they are.
void pixelsToPlanes(const Color* pixels, const PlanarSpan& planes);
void planesToPixels(const PlanarSpan& planes, Color* pixels);

}  // namespace kavri::imaging
