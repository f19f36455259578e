#include "LocalAI/OwnPersonSegmentation.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnPersonDetection.hpp"
#include "LocalAI/OwnPoseLandmarks.hpp"
#include "Platform/Vision/MatteRefinement.hpp"

namespace kavri {

namespace {

// The second look uses at most this many windows.
constexpr int kMaximumWindows = 4;
// The shares of the detector's square the picture takes in the views from further off, tried in
// this order while nobody is found.
constexpr double kFurtherViews[] = {0.4, 0.3};
// The closer views of the detector: at most this many spots, each seen in a square this many
// times its larger side (at least kSmallPeopleView of the picture's shorter side), reaching past
// the picture's edges by at most kCloserViewMargin of the square.
constexpr std::size_t kMostCloserLooks = 6;
constexpr double kCloserViewWidening = 1.3;
// The scan of the rest of the picture for small people: squares of this share of its shorter
// side (a person a tenth of the picture's height fills about a third of it), overlapping by this
// share, skipped where people already stand over this share of them.
constexpr double kSmallPeopleView = kOwnFarOffSide;
constexpr double kCloserScanOverlap = 0.4;
constexpr double kCoveredScanView = 0.6;
constexpr double kCloserViewMargin = 0.15;
// The second look round people far off: at most this many, each in a square this many times
// the side of the person's area.
constexpr std::size_t kMostFarLooks = 12;
constexpr double kFarLookWidening = 1.5;
// The looks for someone beside a person far off: squares these many times the side of the
// person's area (the network answers figures that small only when they fill much of its square).
constexpr double kCompanionLooks[] = {1.0, 1.3};
// A spot whose view is this many times a far person's square is also looked at in such squares.
constexpr double kSpotTiling = 1.5;
// A safety bound only: far more people than any picture shows at a size the mask can outline.
constexpr std::size_t kMostPeople = 256;
// How the network's unsure answer is filled in over a person's own colour (fillOwnColour).
constexpr float kCertainAnswer = 0.9f;
constexpr float kUnsureAnswer = 0.3f;
constexpr int kColourStep = 3;          // 8-bit levels per channel between neighbours of one flat colour
constexpr double kCertainDepth = 2;     // network cells inside the answer's half
constexpr double kHeldToFading = 2;

struct Window {
    int x = 0, y = 0, width = 0, height = 0;
};

// The network's answer for `input` (ownSegmentationInput of a picture) in its own square, side ×
// side values.
std::vector<float> squareAnswer(OwnAIEngine& engine, const vision::Tensor& input, const dispatch::CancellationToken& cancellation) {
    auto net = engine.model(OwnAIEngine::kSegmentationModel, cancellation);
    std::vector<std::string> outputs = net->outputNames();
    if (outputs.size() != 1) throw OwnAIError(OwnAIError::Case::invalidModel);
    auto result = engine.predict(OwnAIEngine::kSegmentationModel, {{kOwnSegmentationInput, input}}, outputs, cancellation);
    vision::Tensor& answer = result.at(outputs.front());
    constexpr int side = kOwnSegmentationSide;
    if (answer.values.size() != std::size_t(side) * side || answer.elementCount() != answer.values.size())
        throw OwnAIError(OwnAIError::Case::invalidModel);
    return std::move(answer.values);
}

// The square's answer enlarged to width × height, each value in 0…1.
std::vector<float> enlargedAnswer(const std::vector<float>& square, int width, int height) {
    constexpr int side = kOwnSegmentationSide;
    std::vector<float> values = OwnImageResampling::resampleFloats(square, side, side, width, height);
    tbb::parallel_for(std::size_t(0), values.size(), std::size_t(65536), [&](std::size_t start) {
        for (std::size_t i = start; i < std::min(values.size(), start + 65536); ++i)
            values[i] = std::isfinite(values[i]) ? std::clamp(values[i], 0.0f, 1.0f) : 0.0f;
    });
    return values;
}

// Each row of each plane of a side × side input turned the other way round, or of an answer.
void mirrorRows(std::vector<float>& values, int side) {
    for (std::size_t row = 0; row < values.size() / std::size_t(side); ++row)
        std::reverse(values.begin() + std::ptrdiff_t(row * side), values.begin() + std::ptrdiff_t((row + 1) * side));
}

// The network's answer for the whole picture, which it gives differently for the picture and its
// mirror image (someone it marks one way round it can miss the other). Both are asked for side by
// side: `seen` takes the higher at each pixel, for finding who is there; `answer` is the one of
// the way round seen first (mirroredFirst), for outlining them. A mirrored picture gets both
// mirrored.
struct BothWaysRound {
    std::vector<float> answer, seen;
};

BothWaysRound answerBothWaysRound(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height, int first,
                                  const dispatch::CancellationToken& cancellation) {
    constexpr int side = kOwnSegmentationSide;
    vision::Tensor inputs[2] = {ownSegmentationInput(rgb, width, height), {}};
    inputs[1] = inputs[0];
    mirrorRows(inputs[1].values, side);
    std::vector<float> squares[2];
    OwnAIEngine::forPassesSideBySide(2, [&](std::size_t i) { squares[i] = squareAnswer(engine, inputs[i], cancellation); });
    // Passes left out return nothing: the work this is part of was stopped (a failure beside it),
    // and that failure is what reaches the caller.
    if (squares[0].empty() || squares[1].empty()) throw dispatch::Cancelled();
    mirrorRows(squares[1], side);
    BothWaysRound both;
    both.answer = enlargedAnswer(squares[first], width, height);
    for (std::size_t i = 0; i < squares[0].size(); ++i) squares[0][i] = std::max(squares[0][i], squares[1][i]);
    both.seen = enlargedAnswer(squares[0], width, height);
    return both;
}

// The network's answer for a picture, at its size. `rgb` is the picture's pixels without alpha,
// width × height × 3 bytes.
std::vector<float> networkAnswer(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                 const dispatch::CancellationToken& cancellation) {
    return enlargedAnswer(squareAnswer(engine, ownSegmentationInput(rgb, width, height), cancellation), width, height);
}

// Raises the answer (`width` wide) to the window's own answer where `where` is set.
void raiseWhere(std::vector<float>& answer, int width, const std::vector<std::uint8_t>& where, const Window& window,
                const std::vector<float>& seen) {
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            const std::size_t at = std::size_t(window.y + y) * width + window.x + x;
            if (where[at]) answer[at] = std::max(answer[at], seen[std::size_t(y) * window.width + x]);
        }
}

std::vector<std::uint8_t> cropped(const std::vector<std::uint8_t>& rgb, int width, const Window& w) {
    std::vector<std::uint8_t> out(std::size_t(w.width) * w.height * 3);
    for (int y = 0; y < w.height; ++y)
        std::copy_n(&rgb[(std::size_t(w.y + y) * width + w.x) * 3], std::size_t(w.width) * 3, &out[std::size_t(y) * w.width * 3]);
    return out;
}

// The pixels of a person's area inside the picture: columns [x0, x1), rows [y0, y1).
struct PixelBounds {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
PixelBounds pixelBounds(const OwnPersonDetection& person, int width, int height) {
    const OwnPersonDetection::Area a = person.area();
    return {std::clamp(int(std::floor(a.minX)), 0, width), std::clamp(int(std::floor(a.minY)), 0, height),
            std::clamp(int(std::ceil(a.maxX)), 0, width), std::clamp(int(std::ceil(a.maxY)), 0, height)};
}

// The pixels of the detected people's areas, 1 inside, at the picture's size.
std::vector<std::uint8_t> standingAreas(const std::vector<OwnPersonDetection>& people, int width, int height) {
    std::vector<std::uint8_t> inside(std::size_t(width) * height, 0);
    for (const OwnPersonDetection& person : people) {
        const auto [x0, y0, x1, y1] = pixelBounds(person, width, height);
        for (int y = y0; y < y1; ++y) std::fill_n(&inside[std::size_t(y) * width + x0], x1 - x0, std::uint8_t(1));
    }
    return inside;
}

bool isSmall(const OwnPersonDetection& person, int width, int height) {
    const OwnPersonDetection::Area a = person.area();
    return std::max(a.maxX - a.minX, a.maxY - a.minY) < kOwnSmallPersonSide * std::max(width, height);
}

// Where the small people stand, widened by half its size on each side and to at least a third of
// the picture's shorter side.
Window regionOfInterest(const std::vector<OwnPersonDetection>& small, int width, int height) {
    double minX = width, minY = height, maxX = 0, maxY = 0;
    for (const OwnPersonDetection& person : small) {
        const OwnPersonDetection::Area a = person.area();
        minX = std::min(minX, a.minX), minY = std::min(minY, a.minY);
        maxX = std::max(maxX, a.maxX), maxY = std::max(maxY, a.maxY);
    }
    const int least = std::min(width, height) / 3;
    auto widen = [least](double lo, double hi, int limit) {
        const int l = std::clamp(int(std::floor(lo)), 0, limit - 1), h = std::clamp(int(std::ceil(hi)), l + 1, limit);
        const int size = h - l, grown = std::min(std::max(size * 2, least), limit);
        int start = std::clamp(l - (grown - size) / 2, 0, limit);
        const int end = std::min(start + grown, limit);
        start = std::max(0, end - grown);
        return std::pair{start, end - start};
    };
    const auto [x, w] = widen(minX, maxX, width);
    const auto [y, h] = widen(minY, maxY, height);
    return {x, y, w, h};
}

// Square windows (as far as the count allows) covering the region, overlapping.
std::vector<Window> windowsOver(const Window& roi) {
    const int shorter = std::min(roi.width, roi.height), longer = std::max(roi.width, roi.height);
    // A region about as wide as high is looked at in quarters, a long one in squares along it.
    const int side = std::max(1, longer < shorter * 3 / 2 ? (longer * 3 + 4) / 5 : shorter);
    auto count = [side](int length) { return length <= side ? 1 : int(std::ceil(double(length - side) / (0.8 * side))) + 1; };
    int nx = count(roi.width), ny = count(roi.height);
    while (nx * ny > kMaximumWindows) (nx >= ny ? nx : ny) -= 1;
    // Fewer windows than squares would need: wider ones, still overlapping.
    auto extent = [side](int length, int n) {
        return n == 1 ? std::min(side, length) : std::min(length, std::max(side, int(std::ceil(1.25 * length / n))));
    };
    const int ww = extent(roi.width, nx), wh = extent(roi.height, ny);
    std::vector<Window> windows;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int x = roi.x + (nx == 1 ? (roi.width - ww) / 2 : int(std::lround(double(i) * (roi.width - ww) / (nx - 1))));
            const int y = roi.y + (ny == 1 ? (roi.height - wh) / 2 : int(std::lround(double(j) * (roi.height - wh) / (ny - 1))));
            windows.push_back({x, y, ww, wh});
        }
    return windows;
}


// A detection moved so that `from` lands on `to`, scaled by `scale` about it.
OwnPersonDetection movedDetection(OwnPersonDetection d, Point from, Point to, double scale = 1) {
    const auto map = [&](Point p) { return Point{to.x + (p.x - from.x) * scale, to.y + (p.y - from.y) * scale}; };
    d.faceCentre = map(d.faceCentre), d.hips = map(d.hips);
    d.faceWidth *= scale, d.faceHeight *= scale, d.bodyRadius *= scale;
    return d;
}

// The square round a person far off the network looks at again: `widening` times their area's
// side, at least `least` pixels, inside the picture.
Window farLook(const OwnPersonDetection& person, int width, int height, double widening = kFarLookWidening,
               int least = kOwnSegmentationSide / 2) {
    const OwnPersonDetection::Area a = person.area();
    const int shorter = std::min(width, height);
    const int side = std::clamp(int(std::lround(widening * std::max(a.maxX - a.minX, a.maxY - a.minY))), std::min(shorter, least), shorter);
    const double cx = (a.minX + a.maxX) / 2, cy = (a.minY + a.maxY) / 2;
    return {std::clamp(int(std::lround(cx - side / 2.0)), 0, width - side), std::clamp(int(std::lround(cy - side / 2.0)), 0, height - side),
            side, side};
}

// The windows of the second look: over the region where the small people stand, or, where all
// of them stand far off (too small for windows over all of them to show), one round each.
std::vector<Window> secondLook(const std::vector<OwnPersonDetection>& small, int width, int height) {
    std::vector<OwnPersonDetection> far = small;
    if (!std::ranges::all_of(small, [&](const OwnPersonDetection& p) { return ownFarOff(p, width, height); }))
        return windowsOver(regionOfInterest(small, width, height));
    if (far.size() > kMostFarLooks) far.resize(kMostFarLooks);
    std::vector<Window> windows;
    for (const OwnPersonDetection& person : far) windows.push_back(farLook(person, width, height));
    return windows;
}

struct Judgement {
    std::vector<std::uint8_t> keep;  // 1 inside the regions kept as people
    bool any = false;
};

Judgement judged(const std::vector<float>& answer, const std::vector<std::uint8_t>& inside,
                 const std::vector<OwnPersonDetection>& people, int width, int height) {
    const vision::MatteRegions found = vision::matteRegions(answer, width, height);
    // Counted in bands of rows on all cores, the bands' counts added together.
    const std::vector<std::size_t> standing = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, height, 16), std::vector<std::size_t>(found.regions.size(), 0),
        [&](const tbb::blocked_range<int>& rows, std::vector<std::size_t> counts) {
            for (std::size_t i = std::size_t(rows.begin()) * width, end = std::size_t(rows.end()) * width; i < end; ++i)
                if (const int label = found.labels[i]; label > 0 && inside[i]) ++counts[std::size_t(label - 1)];
            return counts;
        },
        [](std::vector<std::size_t> a, const std::vector<std::size_t>& b) {
            for (std::size_t k = 0; k < a.size(); ++k) a[k] += b[k];
            return a;
        });
    std::vector<bool> holdsFace(found.regions.size(), false);
    for (const OwnPersonDetection& person : people) {
        const int x = int(std::floor(person.faceCentre.x)), y = int(std::floor(person.faceCentre.y));
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        if (const int label = found.labels[std::size_t(y) * width + x]; label > 0) holdsFace[std::size_t(label - 1)] = true;
    }
    const double pixels = double(width) * double(height);
    std::vector<bool> kept(found.regions.size(), false);
    Judgement j;
    for (std::size_t i = 0; i < found.regions.size(); ++i) {
        const vision::MatteRegion& r = found.regions[i];
        kept[i] = double(r.area) / pixels >= kOwnMinimumPersonShare && r.meanValue >= kOwnMinimumPersonConfidence &&
                  (holdsFace[i] || double(standing[i]) >= kOwnDetectedPersonShare * double(r.area));
        j.any = j.any || kept[i];
    }
    j.keep.resize(answer.size());
    tbb::parallel_for(tbb::blocked_range<int>(0, height, 16), [&](const tbb::blocked_range<int>& rows) {
        for (std::size_t i = std::size_t(rows.begin()) * width, end = std::size_t(rows.end()) * width; i < end; ++i) {
            const int label = found.labels[i];
            j.keep[i] = label > 0 && kept[std::size_t(label - 1)] ? 1 : 0;
        }
    });
    return j;
}

// Calls each(y, at, left, right, above, below) for every pixel of a w × h grid with its
// 4-neighbours, rows on all cores; past the grid's edge a pixel stands for its own neighbour.
template <class Each>
void forEachWithNeighbours(int w, int h, Each&& each) {
    tbb::parallel_for(0, h, [&](int y) {
        const std::size_t row = std::size_t(y) * w, above = y > 0 ? row - std::size_t(w) : row, below = y + 1 < h ? row + std::size_t(w) : row;
        for (int x = 0; x < w; ++x) {
            const std::size_t at = row + std::size_t(x);
            each(y, at, x > 0 ? at - 1 : at, x + 1 < w ? at + 1 : at, above + std::size_t(x), below + std::size_t(x));
        }
    });
}

// The pixels of a w × h grid where holds(at, left, right, above, below) is true, in order, looked
// at on all cores.
template <class Holds>
std::vector<std::size_t> pixelsWhere(int w, int h, Holds&& holds) {
    std::vector<std::vector<std::size_t>> rows(std::size_t(std::max(h, 0)));
    forEachWithNeighbours(w, h, [&](int y, std::size_t at, std::size_t left, std::size_t right, std::size_t above, std::size_t below) {
        if (holds(at, left, right, above, below)) rows[std::size_t(y)].push_back(at);
    });
    std::size_t total = 0;
    for (const std::vector<std::size_t>& r : rows) total += r.size();
    std::vector<std::size_t> all;
    all.reserve(total);
    for (const std::vector<std::size_t>& r : rows) all.insert(all.end(), r.begin(), r.end());
    return all;
}

// Fills in the network's unsure answer over a person's own flat colour. From the pixels surely
// the person's (answer at least kCertainAnswer, well inside its half, inside the detected areas)
// the fill runs through 4-neighbours whose answer is at least kUnsureAnswer and that lie on a
// flat colour (no neighbour more than kColourStep away), so a colour edge (the wall, a flag's
// stripes) stops it. Where the network fades out slowly over a flat shirt, its answer slopes
// through one half across a wide band: the outline of the matte and whether the parts either
// side of the band join both hang on the last level there, and grain moves them from frame to
// frame. The reached pixels under one half are set to 1 as a part when the answer's half holds
// them at least kHeldToFading times as much as their colour leads to a fading answer.
void fillOwnColour(std::vector<float>& answer, const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& inside,
                   int width, int height) {
    // The fill never leaves the pixels answered at least kUnsureAnswer inside the areas: it works
    // on their bounds, one pixel wider all round (that ring is all unsure).
    struct Bounds {
        int x0, y0, x1, y1;
    };
    const Bounds found = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, height, 16), Bounds{width, height, -1, -1},
        [&](const tbb::blocked_range<int>& rows, Bounds b) {
            for (int y = rows.begin(); y < rows.end(); ++y)
                for (int x = 0; x < width; ++x)
                    if (const std::size_t at = std::size_t(y) * width + x; inside[at] && answer[at] >= kUnsureAnswer)
                        b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            return b;
        },
        [](const Bounds& a, const Bounds& b) {
            return Bounds{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
        });
    int x0 = found.x0, y0 = found.y0, x1 = found.x1, y1 = found.y1;
    if (x1 < 0) return;
    x0 = std::max(0, x0 - 1), y0 = std::max(0, y0 - 1), x1 = std::min(width - 1, x1 + 1), y1 = std::min(height - 1, y1 + 1);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    const std::size_t count = std::size_t(w) * std::size_t(h);
    // The bounds' rows are copied out unless they span the picture's rows (someone filling the
    // frame), whose pixels then lie one after another as they are. Every element of a copy is
    // written below, on all cores: left unset here rather than cleared on one. Read in place, the
    // answer changes only as parts are set to 1 below, on pixels answered at least kUnsureAnswer
    // before, which is all the later parts ask of them: the fill comes out as from a copy.
    const bool inPlace = w == width;
    std::unique_ptr<float[]> values;
    std::unique_ptr<std::uint8_t[]> colours, withins;
    if (!inPlace) {
        values = std::make_unique_for_overwrite<float[]>(count);
        colours = std::make_unique_for_overwrite<std::uint8_t[]>(count * 3);
        withins = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    }
    const std::size_t first = std::size_t(y0) * width;
    const float* value = inPlace ? &answer[first] : values.get();
    const std::uint8_t* colour = inPlace ? &rgb[first * 3] : colours.get();
    const std::uint8_t* within = inPlace ? &inside[first] : withins.get();
    std::vector<std::uint8_t> unsure(count);
    tbb::parallel_for(0, h, [&](int y) {
        const std::size_t from = std::size_t(y0 + y) * width + x0, to = std::size_t(y) * w;
        if (!inPlace) {
            std::copy_n(&answer[from], w, &values[to]);
            std::copy_n(&rgb[from * 3], std::size_t(w) * 3, &colours[to * 3]);
            std::copy_n(&inside[from], w, &withins[to]);
        }
        for (std::size_t i = to; i < to + std::size_t(w); ++i) unsure[i] = value[i] < 0.5f ? 1 : 0;
    });
    // The answer is enlarged from the network's square and blurred over its cells: only pixels a few
    // cells inside its half are surely the person's own.
    const int depth = std::max(1, int(std::lround(kCertainDepth * std::max(width, height) / kOwnSegmentationSide)));
    const std::vector<std::uint8_t> rim = vision::dilatedMask(unsure, w, h, depth);
    auto near = [&](std::size_t a, std::size_t b) {
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(colour[a * 3 + c]) - int(colour[b * 3 + c])) > kColourStep) return false;
        return true;
    };
    auto neighbours = [&](std::size_t at, std::size_t (&around)[4]) {
        const int x = int(at % std::size_t(w)), y = int(at / std::size_t(w));
        around[0] = x > 0 ? at - 1 : at, around[1] = x + 1 < w ? at + 1 : at;
        around[2] = y > 0 ? at - std::size_t(w) : at, around[3] = y + 1 < h ? at + std::size_t(w) : at;
    };
    // The pixels the fill may enter, found on all cores: on a flat colour, unsure or better, inside.
    std::vector<std::uint8_t> open(count, 0);
    forEachWithNeighbours(w, h, [&](int, std::size_t at, std::size_t left, std::size_t right, std::size_t above, std::size_t below) {
        if (within[at] && value[at] >= kUnsureAnswer)
            open[at] = near(at, left) && near(at, right) && near(at, above) && near(at, below) ? 1 : 0;
    });
    // The sure pixels, and among them the ones the fill can leave from: with an open pixel beside
    // them that is not sure itself. Only those start it; it reaches the same pixels.
    const auto reached = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    tbb::parallel_for(0, h, [&](int y) {
        for (std::size_t at = std::size_t(y) * w, end = at + std::size_t(w); at < end; ++at)
            reached[at] = !rim[at] && within[at] && value[at] >= kCertainAnswer ? 1 : 0;
    });
    const auto entered = [&](std::size_t n) { return !reached[n] && open[n]; };
    std::vector<std::size_t> queue = pixelsWhere(w, h, [&](std::size_t at, std::size_t left, std::size_t right, std::size_t above, std::size_t below) {
        return reached[at] && (entered(left) || entered(right) || entered(above) || entered(below));
    });
    for (std::size_t next = 0; next < queue.size(); ++next) {
        std::size_t around[4];
        neighbours(queue[next], around);
        for (const std::size_t n : around) {
            if (reached[n] || !open[n]) continue;
            reached[n] = 1;
            queue.push_back(n);
        }
    }
    // The reached pixels under one half, part by part. A part held mostly by the answer's half (a
    // band across a shirt, between its sure top and its bottom) is the person's; one that mostly
    // runs on in its colour to where the answer fades (a chair beside a sleeve) is left as it was.
    // Parts start from the reached pixels under one half, in order: found on all cores, each
    // marked not yet taken into a part as it is looked at.
    const auto done = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    const std::vector<std::size_t> starts = pixelsWhere(w, h, [&](std::size_t at, std::size_t, std::size_t, std::size_t, std::size_t) {
        done[at] = 0;
        return reached[at] && unsure[at];
    });
    std::vector<std::size_t> part;
    for (const std::size_t start : starts) {
        if (done[start]) continue;
        part.assign(1, start);
        done[start] = 1;
        std::size_t fading = 0, held = 0;
        for (std::size_t next = 0; next < part.size(); ++next) {
            std::size_t around[4];
            neighbours(part[next], around);
            for (const std::size_t n : around) {
                if (near(part[next], n) && value[n] < kUnsureAnswer) ++fading;
                if (!unsure[n]) ++held;
                if (done[n] || !reached[n] || !unsure[n]) continue;
                done[n] = 1;
                part.push_back(n);
            }
        }
        if (double(held) >= kHeldToFading * double(fading))
            for (const std::size_t i : part) answer[(std::size_t(y0) + i / std::size_t(w)) * width + std::size_t(x0) + i % std::size_t(w)] = 1.0f;
    }
}

// How many of the detected people a kept region stands in.
int peopleKept(const std::vector<OwnPersonDetection>& people, const std::vector<std::uint8_t>& keep, int width, int height) {
    int count = 0;
    for (const OwnPersonDetection& person : people) {
        const auto [x0, y0, x1, y1] = pixelBounds(person, width, height);
        bool found = false;
        for (int y = y0; y < y1 && !found; ++y)
            found = std::any_of(&keep[std::size_t(y) * width + x0], &keep[std::size_t(y) * width + x1], [](std::uint8_t v) { return v != 0; });
        count += found ? 1 : 0;
    }
    return count;
}


// The detector's people in the whole picture seen one way round: as it stands or mirrored.
std::vector<OwnPersonDetection> wholeView(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                          bool mirrored, const dispatch::CancellationToken& cancellation) {
    OwnDetectorView view = ownLetterboxView(width, height);
    view.mirrored = mirrored;
    return ownDetectInViews(engine, rgb, width, height, {view}, kOwnLikelyPersonScore, cancellation);
}

// Which way round the whole picture is seen first: mirrored when its right half is the brighter
// (on every fourth row), so that a picture and its mirror image are seen first the same way.
bool mirroredFirst(const std::vector<std::uint8_t>& rgb, int width, int height) { return ownRightHalfBrighter(rgb.data(), width, height, 4); }

// The people of the whole picture seen both ways round, as it stands and mirrored, so that who
// is found does not hang on which way the picture faces. A person scoring sure both ways round is
// confirmed, and so is anyone scoring sure beside such a person; a figure sure one way round only
// is left for the answer to confirm (a motorcycle scores 0.69 one way, 0.52 the other).
std::vector<OwnPersonDetection> bothWaysRound(const std::vector<OwnPersonDetection> (&ways)[2]) {
    auto otherWay = [](const OwnPersonDetection& d, const std::vector<OwnPersonDetection>& other) {
        double best = 0;
        for (const OwnPersonDetection& o : other)
            if (ownFaceOverlap(d, o) > kOwnMergingOverlap) best = std::max(best, o.score);
        return best;
    };
    bool anchored = false;
    for (int i = 0; i < 2; ++i)
        for (const OwnPersonDetection& d : ways[i])
            anchored = anchored || (d.score >= kOwnSurePersonScore && otherWay(d, ways[1 - i]) >= kOwnSurePersonScore);
    std::vector<OwnPersonDetection> all;
    for (int i = 0; i < 2; ++i)
        for (OwnPersonDetection d : ways[i]) {
            d.unconfirmed = !(d.score >= kOwnSurePersonScore && anchored);
            all.push_back(d);
        }
    return ownMergedDetections(std::move(all));
}

// The view and its mirror image.
std::vector<OwnDetectorView> mirroredPair(OwnDetectorView view) {
    OwnDetectorView flipped = view;
    flipped.mirrored = true;
    return {view, flipped};
}

// A region of the answer a detection is fitted to lies at least this share inside its area.
constexpr double kOwnFittedFigureInside = 0.9;

// Whether a detection stands upright: its hips below its face, at most as far to the side as
// below. The detector's guesses on things lying on the ground (a cloth on the grass) lie on their side.
bool upright(const OwnPersonDetection& person) {
    const double down = person.hips.y - person.faceCentre.y;
    return down > 0 && std::abs(person.hips.x - person.faceCentre.x) <= down;
}

// What the network's answer holds where a detection stands: its region at the face (or, with
// none there, the one with most pixels inside the area) and how much of that region lies inside.
struct AnswerAtPerson {
    const vision::MatteRegion* region = nullptr;
    double inside = 0;      // share of the region inside the person's area
    double filling = 0;     // share of the area's pixels (inside the picture) the region covers
};

AnswerAtPerson answerAt(const OwnPersonDetection& person, const vision::MatteRegions& found, int width, int height) {
    AnswerAtPerson at;
    // Plain names rather than a structured binding: the counting lambda below captures them.
    const PixelBounds b = pixelBounds(person, width, height);
    const int x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
    if (x1 <= x0 || y1 <= y0) return at;
    // Counted in bands of rows on all cores, the bands' counts added together.
    const std::vector<std::size_t> counts = tbb::parallel_reduce(
        tbb::blocked_range<int>(y0, y1, 16), std::vector<std::size_t>(found.regions.size() + 1, 0),
        [&](const tbb::blocked_range<int>& rows, std::vector<std::size_t> c) {
            for (int y = rows.begin(); y < rows.end(); ++y)
                for (const int* l = &found.labels[std::size_t(y) * width + x0], *end = l + (x1 - x0); l < end; ++l) ++c[std::size_t(*l)];
            return c;
        },
        [](std::vector<std::size_t> a, const std::vector<std::size_t>& b) {
            for (std::size_t k = 0; k < a.size(); ++k) a[k] += b[k];
            return a;
        });
    std::size_t label = 0;
    const int fx = int(std::floor(person.faceCentre.x)), fy = int(std::floor(person.faceCentre.y));
    if (fx >= 0 && fy >= 0 && fx < width && fy < height) label = std::size_t(found.labels[std::size_t(fy) * width + fx]);
    if (label == 0)
        for (std::size_t l = 1; l < counts.size(); ++l)
            if (counts[l] > 0 && (label == 0 || counts[l] > counts[label])) label = l;
    if (label == 0) return at;
    at.region = &found.regions[label - 1];
    at.inside = double(counts[label]) / double(at.region->area);
    at.filling = double(counts[label]) / (double(x1 - x0) * double(y1 - y0));
    return at;
}

// A person whose key points do not stand (hips beside or above the face, as the detector answers
// for someone it sees poorly, its body and face boxes far larger than they are) stands where the
// answer's region at their face does, where that region lies inside their area: the detection is
// fitted to the region, hips at its middle, body as tall as it, face no wider than half of it.
OwnPersonDetection fittedToTheirFigure(OwnPersonDetection person, const vision::MatteRegions& found, int width, int height) {
    if (upright(person)) return person;
    const int fx = int(std::floor(person.faceCentre.x)), fy = int(std::floor(person.faceCentre.y));
    if (fx < 0 || fy < 0 || fx >= width || fy >= height || found.labels[std::size_t(fy) * width + fx] == 0) return person;
    const AnswerAtPerson at = answerAt(person, found, width, height);
    if (!at.region || at.inside < kOwnFittedFigureInside) return person;
    const vision::MatteRegion& r = *at.region;
    const double w = r.maxX - r.minX + 1, h = r.maxY - r.minY + 1;
    person.hips = {(r.minX + r.maxX + 1) / 2.0, (r.minY + r.maxY + 1) / 2.0};
    person.bodyRadius = std::max(w, h) / 2;
    person.faceWidth = std::min(person.faceWidth, w / 2), person.faceHeight = std::min(person.faceHeight, w / 2);
    return person;
}

// The detections that are people. One seen surely in the whole picture as it stands is. Any
// other must be held by the network's answer: a region at it answered at least
// kOwnLikelyPersonConfidence, lying mostly inside the person's area and covering at least
// kOwnLikelyPersonFilling of it (a figure, not a speck or a wall the area crosses). A likely
// one counts only beside someone surely found and never from a closer view. Someone far off seen
// closer up with at least kOwnClearFarPersonScore, standing upright, is kept without the answer,
// which at the whole picture's scale often misses people that small.
std::vector<OwnPersonDetection> acceptedPeople(const std::vector<OwnPersonDetection>& detected, const vision::MatteRegions& found,
                                               int width, int height, bool besideSureOne) {
    std::vector<OwnPersonDetection> kept;
    const double pixels = double(width) * double(height);
    for (const OwnPersonDetection& person : detected) {
        if (person.unconfirmed) {
            const bool likely = person.score < kOwnSurePersonScore;
            if (likely && (!besideSureOne || person.seenCloser)) continue;
            if (person.seenCloser && person.score >= kOwnClearFarPersonScore && ownFarOff(person, width, height) && upright(person)) {
                kept.push_back(person);
                continue;
            }
            // The detector's guesses on animals and objects come with areas several times the
            // picture's size, which the answer then fills whatever it holds; only someone filling
            // the frame, seen from further off, stands so large.
            const OwnPersonDetection::Area a = person.area();
            const bool sureInTheWhole = !person.seenCloser && !person.seenFurther && person.score >= kOwnSurePersonScore;
            if (!person.seenFurther && !sureInTheWhole &&
                std::max(a.maxX - a.minX, a.maxY - a.minY) > kOwnLargestUnconfirmedArea * std::max(width, height))
                continue;
            const AnswerAtPerson at = answerAt(person, found, width, height);
            if (!at.region || double(at.region->area) / pixels < kOwnMinimumPersonShare || at.region->meanValue < kOwnLikelyPersonConfidence ||
                at.inside < kOwnLikelyPersonInside || at.filling < kOwnLikelyPersonFilling)
                continue;
        }
        kept.push_back(person);
    }
    return kept;
}

// How many pixels of the rectangle [x0, x1) × [y0, y1) lie in any of `areas` (as standingAreas
// marks them), counted on the grid the rectangles' edges cut it into.
std::size_t coveredPixels(const std::vector<PixelBounds>& areas, int x0, int y0, int x1, int y1) {
    if (x1 <= x0 || y1 <= y0) return 0;
    std::vector<int> xs{x0, x1}, ys{y0, y1};
    for (const PixelBounds& a : areas) {
        xs.push_back(std::clamp(a.x0, x0, x1)), xs.push_back(std::clamp(a.x1, x0, x1));
        ys.push_back(std::clamp(a.y0, y0, y1)), ys.push_back(std::clamp(a.y1, y0, y1));
    }
    std::ranges::sort(xs), std::ranges::sort(ys);
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const std::size_t nx = xs.size(), ny = ys.size();
    // Each area adds one to the cells it holds, through a difference grid summed afterwards.
    std::vector<int> cells((nx + 1) * (ny + 1), 0);
    const auto index = [](const std::vector<int>& edges, int v) { return std::size_t(std::ranges::lower_bound(edges, v) - edges.begin()); };
    for (const PixelBounds& a : areas) {
        const std::size_t i0 = index(xs, std::clamp(a.x0, x0, x1)), i1 = index(xs, std::clamp(a.x1, x0, x1));
        const std::size_t j0 = index(ys, std::clamp(a.y0, y0, y1)), j1 = index(ys, std::clamp(a.y1, y0, y1));
        if (i1 <= i0 || j1 <= j0) continue;
        ++cells[j0 * (nx + 1) + i0], --cells[j0 * (nx + 1) + i1], --cells[j1 * (nx + 1) + i0], ++cells[j1 * (nx + 1) + i1];
    }
    std::size_t covered = 0;
    for (std::size_t j = 0; j + 1 < ny; ++j)
        for (std::size_t i = 0; i + 1 < nx; ++i) {
            int& c = cells[j * (nx + 1) + i];
            if (i > 0) c += cells[j * (nx + 1) + i - 1];
            if (j > 0) c += cells[(j - 1) * (nx + 1) + i];
            if (i > 0 && j > 0) c -= cells[(j - 1) * (nx + 1) + i - 1];
            if (c > 0) covered += std::size_t(xs[i + 1] - xs[i]) * std::size_t(ys[j + 1] - ys[j]);
        }
    return covered;
}

// Starts spread evenly from `first` to `last`, at most `stride` apart (one halfway between them
// where there is no room for more).
std::vector<double> evenStarts(double first, double last, double stride) {
    const int n = std::max(1, int(std::ceil((last - first) / stride)) + 1);
    std::vector<double> at;
    for (int i = 0; i < n; ++i) at.push_back(n == 1 ? (first + last) / 2 : first + (last - first) * i / (n - 1));
    return at;
}

// The closer views of `side` starting at each of `rows` and `columns`, leaving out those lying
// mostly (kCoveredScanView) where people already stand.
std::vector<OwnDetectorView> uncoveredViews(const std::vector<double>& rows, const std::vector<double>& columns, double side,
                                            const std::vector<OwnPersonDetection>& people, int width, int height) {
    std::vector<PixelBounds> areas;
    for (const OwnPersonDetection& person : people) areas.push_back(pixelBounds(person, width, height));
    std::vector<OwnDetectorView> views;
    for (const double y : rows)
        for (const double x : columns) {
            const int x0 = std::clamp(int(x), 0, width), x1 = std::clamp(int(x + side), 0, width);
            const int y0 = std::clamp(int(y), 0, height), y1 = std::clamp(int(y + side), 0, height);
            if (double(coveredPixels(areas, x0, y0, x1, y1)) >= kCoveredScanView * double(x1 - x0) * double(y1 - y0)) continue;
            views.push_back({x, y, side, false, false, true});
        }
    return views;
}

// The rest of the picture in closer views, overlapping squares of kSmallPeopleView of its
// shorter side reaching past its edges by kCloserViewMargin of their side; squares lying mostly
// where people already stand are left out.
std::vector<OwnDetectorView> closerScan(const std::vector<OwnPersonDetection>& people, int width, int height) {
    const double side = kSmallPeopleView * std::min(width, height);
    const double margin = kCloserViewMargin * side, stride = side * (1 - kCloserScanOverlap);
    return uncoveredViews(evenStarts(-margin, height + margin - side, stride), evenStarts(-margin, width + margin - side, stride), side,
                          people, width, height);
}

// The answer's regions judged on every step-th pixel: the answer is enlarged from the network's
// square, so a plane about its size holds the same regions, at a small part of the cost on a
// large frame.
struct CoarseRegions {
    int step = 1, width = 0, height = 0;
    vision::MatteRegions found;

    // Per region, how many of its pixels lie where `mask` (at the picture's size, `pictureWidth`
    // wide) is set.
    std::vector<std::size_t> countsWhere(const std::vector<std::uint8_t>& mask, int pictureWidth) const {
        std::vector<std::size_t> counts(found.regions.size(), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (const int label = found.labels[std::size_t(y) * width + x];
                    label > 0 && mask[std::size_t(y * step) * pictureWidth + std::size_t(x * step)])
                    ++counts[std::size_t(label - 1)];
        return counts;
    }
};

CoarseRegions coarseRegions(const std::vector<float>& answer, int width, int height) {
    CoarseRegions c;
    c.step = std::max(1, std::max(width, height) / (2 * kOwnSegmentationSide));
    c.width = (width + c.step - 1) / c.step, c.height = (height + c.step - 1) / c.step;
    std::vector<float> coarse(std::size_t(c.width) * std::size_t(c.height));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            coarse[std::size_t(y) * c.width + x] = answer[std::size_t(y * c.step) * width + std::size_t(x * c.step)];
    c.found = vision::matteRegions(coarse, c.width, c.height);
    return c;
}

// Closer views round the parts of the answer lying outside every person found that are as small
// as someone far off: someone seen from the side or from behind, whom the detector knows only
// filling about half its square, the scan's squares too large for them, and whom the answer may
// mark only faintly or joined to the people beside them. Each part is seen in a square as large as
// it (the detector sees someone best filling most of its square), of at least kSmallestPeopleView
// of the picture's shorter side; at most kMostCloserLooks of them, the largest first.
constexpr double kSmallestPeopleView = 0.2;
std::vector<OwnDetectorView> viewsOfFiguresBeside(const CoarseRegions& coarse, const std::vector<OwnPersonDetection>& people, int width,
                                                  int height) {
    const int step = coarse.step, cw = coarse.width, ch = coarse.height;
    const std::vector<std::uint8_t> inside = standingAreas(people, width, height);
    std::vector<float> outside(std::size_t(cw) * std::size_t(ch), 0.0f);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            const std::size_t at = std::size_t(y) * cw + std::size_t(x);
            outside[at] = coarse.found.labels[at] > 0 && !inside[std::size_t(y * step) * width + std::size_t(x * step)] ? 1.0f : 0.0f;
        }
    const vision::MatteRegions parts = vision::matteRegions(outside, cw, ch);
    const double pixels = double(cw) * double(ch), shorter = std::min(width, height);
    struct Part {
        std::size_t area;
        OwnDetectorView view;
    };
    std::vector<Part> chosen;
    for (const vision::MatteRegion& r : parts.regions) {
        const double extent = double(std::max(r.maxX - r.minX + 1, r.maxY - r.minY + 1) * step);
        if (double(r.area) / pixels < kOwnMinimumPersonShare || extent > kSmallPeopleView * shorter) continue;
        const double side = std::max(extent, kSmallestPeopleView * shorter);
        const double cx = (r.minX + r.maxX + 1) * step / 2.0, cy = (r.minY + r.maxY + 1) * step / 2.0;
        chosen.push_back({r.area, {cx - side / 2, cy - side / 2, side, false, false, true}});
    }
    std::ranges::stable_sort(chosen, std::greater<>{}, &Part::area);
    if (chosen.size() > kMostCloserLooks) chosen.resize(kMostCloserLooks);
    std::vector<OwnDetectorView> views;
    for (const Part& part : chosen) views.push_back(part.view);
    return views;
}

// Someone as far off as a person found stands on the same ground, their head at about the same
// height in the picture; someone that small is seen only by chance in the scan's squares (the
// detector knows a person by a face filling a tenth of its square). The rows round the faces of
// the people found no larger than kSmallestPeopleView of the picture's shorter side are scanned
// again in squares of that side overlapping by half, each face a quarter of the way down its
// square, rows closer than the squares' stride taken as one; squares lying mostly where people
// already stand are left out.
constexpr double kFinerScanOverlap = 0.5;
std::vector<OwnDetectorView> finerScan(const std::vector<OwnPersonDetection>& people, int width, int height) {
    const double side = kSmallestPeopleView * std::min(width, height);
    const double margin = kCloserViewMargin * side, stride = side * (1 - kFinerScanOverlap);
    std::vector<double> rows;
    for (const OwnPersonDetection& person : people) {
        const OwnPersonDetection::Area a = person.area();
        if (std::max(a.maxX - a.minX, a.maxY - a.minY) > side) continue;
        rows.push_back(std::clamp(person.faceCentre.y - side / 4, -margin, height + margin - side));
    }
    std::ranges::sort(rows);
    std::vector<double> kept;
    for (const double y : rows)
        if (kept.empty() || y - kept.back() > stride) kept.push_back(y);
    return uncoveredViews(kept, evenStarts(-margin, width + margin - side, stride), side, people, width, height);
}

// Whether two closer views look at about the same square: sides within a quarter of each other,
// centres closer than an eighth of the side.
bool sameView(const OwnDetectorView& a, const OwnDetectorView& b) {
    const double ax = a.x + a.side / 2, ay = a.y + a.side / 2, bx = b.x + b.side / 2, by = b.y + b.side / 2;
    return std::abs(a.side - b.side) <= a.side / 4 && std::hypot(ax - bx, ay - by) <= a.side / 8;
}

// Closer views of the detector where the answer holds a region no accepted person explains (a
// person the whole picture shows too small, or cut by its edge), and round the likely people the
// answer did not confirm, each no larger than kOwnLargestCloserSpot of the picture's shorter
// side: a square round each, reaching past the picture's edges where they are near. The largest
// regions first, at most kMostCloserLooks of them. Also whether an unexplained region is a
// figure filling the frame (kOwnFillingFigureShare).
struct Unexplained {
    std::vector<OwnDetectorView> closer;  // the closer views
    bool fillingTheFrame = false;         // a figure rising from the bottom edge, narrower at its top: head and shoulders
};

Unexplained viewsOfTheUnexplained(const CoarseRegions& coarse, const std::vector<OwnPersonDetection>& people,
                                  const std::vector<OwnPersonDetection>& detected, int width, int height) {
    const int step = coarse.step, rw = coarse.width, rh = coarse.height;
    const vision::MatteRegions& found = coarse.found;
    const double pixels = double(rw) * double(rh);
    struct Spot {
        double minX, minY, maxX, maxY;
        std::size_t size;
    };
    std::vector<Spot> spots;
    const std::vector<std::size_t> inside = coarse.countsWhere(standingAreas(people, width, height), width);
    Unexplained result;
    for (std::size_t i = 0; i < found.regions.size(); ++i) {
        const vision::MatteRegion& r = found.regions[i];
        if (double(r.area) / pixels < kOwnMinimumPersonShare || r.meanValue < kOwnMinimumPersonConfidence) continue;
        if (double(inside[i]) >= kOwnDetectedPersonShare * double(r.area)) continue;
        if (double(r.area) / pixels >= kOwnFillingFigureShare && r.maxY == rh - 1) {
            // The region's span across the rows of its top and of its bottom band.
            const int band = std::max(1, (r.maxY - r.minY + 1) / 5);
            auto span = [&](int y0, int y1) {
                int lo = rw, hi = -1;
                for (int y = y0; y < y1; ++y)
                    for (int x = r.minX; x <= r.maxX; ++x)
                        if (found.labels[std::size_t(y) * rw + x] == int(i + 1)) lo = std::min(lo, x), hi = std::max(hi, x);
                return std::max(0, hi - lo + 1);
            };
            const int top = span(r.minY, r.minY + band), bottom = span(r.maxY + 1 - band, r.maxY + 1);
            result.fillingTheFrame = result.fillingTheFrame || double(top) <= kOwnHeadToShoulders * double(bottom);
        }
        if (std::max(r.maxX - r.minX + 1, r.maxY - r.minY + 1) * step > kOwnLargestCloserSpot * std::min(width, height)) continue;
        spots.push_back({double(r.minX * step), double(r.minY * step), double(std::min((r.maxX + 1) * step, width)),
                         double(std::min((r.maxY + 1) * step, height)), r.area});
    }
    for (const OwnPersonDetection& d : detected) {
        if (!people.empty()) break;  // beside someone found, a refused guess is not looked at again
        const OwnPersonDetection::Area a = d.area();
        if (std::max(a.maxX - a.minX, a.maxY - a.minY) > kOwnLargestCloserSpot * std::min(width, height)) continue;
        spots.push_back({a.minX, a.minY, a.maxX, a.maxY, 0});
    }
    std::ranges::stable_sort(spots, std::greater<>{}, &Spot::size);
    if (spots.size() > kMostCloserLooks) spots.resize(kMostCloserLooks);
    std::vector<OwnDetectorView>& views = result.closer;
    const double longer = std::max(width, height), shorter = std::min(width, height);
    for (const Spot& s : spots) {
        const double extent = std::max(s.maxX - s.minX, s.maxY - s.minY);
        const double side = std::clamp(kCloserViewWidening * extent, kSmallPeopleView * shorter, longer);
        const double cx = (s.minX + s.maxX) / 2, cy = (s.minY + s.maxY) / 2;
        // Inside the picture where it fits, reaching past an edge only by the margin that shows a
        // person cut by it with room round them.
        auto place = [&](double centre, double length, double square) {
            const double margin = kCloserViewMargin * square;
            const double lo = -margin, hi = length + margin - square;
            return hi < lo ? (length - square) / 2 : std::clamp(centre - square / 2, lo, hi);
        };
        views.push_back({place(cx, width, side), place(cy, height, side), side, false, false, true});
        // A spot larger than a far person's square may hold several of them (people walking
        // together run into one region): it is also looked at in such squares.
        const double small = kSmallPeopleView * shorter;
        if (side > kSpotTiling * small) {
            auto starts = [&](double lo, double hi, double length) {
                const int n = std::clamp(int(std::ceil((hi - lo) / small)), 1, 2);
                std::vector<double> at;
                for (int i = 0; i < n; ++i) {
                    const double c = n == 1 ? (lo + hi) / 2 : lo + small / 2 + (hi - lo - small) * i / (n - 1);
                    at.push_back(place(c, length, small));
                }
                return at;
            };
            for (const double y : starts(s.minY, s.maxY, height))
                for (const double x : starts(s.minX, s.maxX, width)) views.push_back({x, y, small, false, false, true});
        }
    }
    return result;
}

// Whether a region is at least kOwnStandingFigure times as tall as each of `across` equal parts
// of its width.
bool standsUp(const vision::MatteRegion& r, int across = 1) {
    return double(r.maxY - r.minY + 1) >= kOwnStandingFigure * double(r.maxX - r.minX + 1) / across;
}

// Whether a region of the network's answer is a standing figure: answered at least
// kOwnCloserFigureConfidence, at least kOwnStandingFigure times as tall as wide.
bool standingFigure(const vision::MatteRegion& r) { return r.meanValue >= kOwnCloserFigureConfidence && standsUp(r); }

// Two standing figures side by side, answered as one region (two walking close together): each
// half of it stands as one figure does.
bool standingPair(const vision::MatteRegion& r) { return r.meanValue >= kOwnCloserFigureConfidence && standsUp(r, 2); }

// A person's own figure in a closer look at them: a region standing upright (kOwnStandingFigure)
// that the network marks as surely as it marks anyone (kOwnMinimumPersonConfidence), round their
// face. The person is known already: a figure less sure than a stranger needs
// (kOwnCloserFigureConfidence) is theirs.
bool ownFigure(const vision::MatteRegion& r, Point face) {
    return r.meanValue >= kOwnMinimumPersonConfidence && standsUp(r) && face.x >= r.minX && face.x < r.maxX + 1 && face.y >= r.minY && face.y < r.maxY + 1;
}

// People found in the network's closer looks round someone, the looks that found them and the
// network's answer in each. Where they stand, the answer takes the looks' where it is higher: the
// network at the second look's size may miss them.
struct SeenInLooks {
    std::vector<OwnPersonDetection> people;
    std::vector<Window> looks;
    std::vector<std::vector<float>> answers;
};

void raiseWhereSeen(std::vector<float>& answer, const SeenInLooks& seen, int width, int height) {
    if (seen.people.empty()) return;
    const std::vector<std::uint8_t> where = standingAreas(seen.people, width, height);
    for (std::size_t i = 0; i < seen.looks.size(); ++i) raiseWhere(answer, width, where, seen.looks[i], seen.answers[i]);
}

// Of the people far off the scan sees but nobody accepts, those the network answers as a
// standing figure in a square round them (kOwnCloserFigureConfidence, kOwnStandingFigure), or as
// two standing side by side (the detector sees such a pair as one), looked at side by side; at
// most kMostFarLooks of them, best first.
SeenInLooks figuresSeenCloser(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                              std::vector<OwnPersonDetection> candidates, const dispatch::CancellationToken& cancellation) {
    if (candidates.size() > kMostFarLooks) candidates.resize(kMostFarLooks);
    std::vector<std::uint8_t> standing(candidates.size(), 0);
    std::vector<Window> looks(candidates.size());
    std::vector<std::vector<float>> answers(candidates.size());
    OwnAIEngine::forPassesSideBySide(candidates.size(), [&](std::size_t i) {
        cancellation.throwIfCancelled();
        const Window look = looks[i] = farLook(candidates[i], width, height);
        answers[i] = networkAnswer(engine, cropped(rgb, width, look), look.width, look.height, cancellation);
        const vision::MatteRegions found = vision::matteRegions(answers[i], look.width, look.height);
        const AnswerAtPerson at =
            answerAt(movedDetection(candidates[i], {double(look.x), double(look.y)}, {0, 0}), found, look.width, look.height);
        standing[i] = at.region && (standingFigure(*at.region) || standingPair(*at.region)) && at.inside >= kOwnLikelyPersonInside &&
                              at.region->maxY - at.region->minY + 1 >= kOwnFigureOfTheBody * 2 * candidates[i].bodyRadius
                          ? 1
                          : 0;
    });
    SeenInLooks figures;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (standing[i]) {
            figures.people.push_back(candidates[i]);
            figures.looks.push_back(looks[i]);
            figures.answers.push_back(std::move(answers[i]));
        }
    return figures;
}

// People standing beside someone far off whom the detector sees only together with them (two
// walking side by side, the detector answering for one of them). The network looks at squares
// round each person far off (kCompanionLooks: at these sizes its answer comes and goes with the
// square's size), at most kMostFarLooks people, all looks side by side. Where a look answers the
// person as a standing figure and, beside them, another standing figure about as tall
// (kOwnCompanionHeight) standing on the same ground (kOwnCompanionGround) that holds nobody's
// face, that figure is someone too: the person's detection moved onto it, scaled by the figures'
// heights. Figures found in several looks are one person (ownMergedDetections).
//
// The same looks show the person themself closer than the answer at the whole picture's scale
// does (a dark coat that answer leaves out): where a look's standing figure holds their face, the
// answer is raised to that figure where they stand (`selves`: the looks' answers kept to the
// figure). A figure a look finds is that person's outline too (`figures`), for someone the
// landmark network does not outline (it looks at the person beside them instead, or says nobody
// fills its square).
struct LooksBeside {
    SeenInLooks companions;
    SeenInLooks selves;
    std::vector<OwnPersonOutline> figures;
    // Every look, with its answer.
    std::vector<Window> looks;
    std::vector<std::vector<float>> answers;
};

// A figure of a look's answer as a person's outline: the look's square upright, the answer there
// kept to the figure's region (`label`) at the outline's size.
OwnPersonOutline figureOutline(const OwnPersonDetection& person, const Window& look, const std::vector<float>& answer,
                               const std::vector<int>& labels, int label) {
    constexpr int side = kOwnPoseLandmarkSide;
    OwnPersonOutline o;
    o.person = person;
    o.square.centre = {look.x + look.width / 2.0, look.y + look.height / 2.0};
    o.square.side = look.width;
    o.presence = 1;
    o.outline.assign(std::size_t(side) * side, 0.0f);
    for (int v = 0; v < side; ++v) {
        const int y = std::min(look.height - 1, int((v + 0.5) * look.height / side));
        for (int u = 0; u < side; ++u) {
            const int x = std::min(look.width - 1, int((u + 0.5) * look.width / side));
            const std::size_t at = std::size_t(y) * look.width + std::size_t(x);
            if (labels[at] == label) o.outline[std::size_t(v) * side + std::size_t(u)] = answer[at];
        }
    }
    return o;
}

LooksBeside looksBeside(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                        const std::vector<OwnPersonDetection>& people, const dispatch::CancellationToken& cancellation) {
    std::vector<OwnPersonDetection> far;
    std::ranges::copy_if(people, std::back_inserter(far), [&](const OwnPersonDetection& p) { return ownFarOff(p, width, height); });
    if (far.size() > kMostFarLooks) far.resize(kMostFarLooks);
    constexpr std::size_t perPerson = std::size(kCompanionLooks);
    const std::size_t count = far.size() * perPerson;
    std::vector<std::vector<OwnPersonDetection>> beside(count);
    std::vector<Window> looks(count);
    std::vector<std::vector<float>> answers(count), selves(count);
    std::vector<std::vector<OwnPersonOutline>> figures(count);
    OwnAIEngine::forPassesSideBySide(count, [&](std::size_t i) {
        cancellation.throwIfCancelled();
        const OwnPersonDetection& person = far[i / perPerson];
        const Window look = looks[i] = farLook(person, width, height, kCompanionLooks[i % perPerson], 0);
        answers[i] = networkAnswer(engine, cropped(rgb, width, look), look.width, look.height, cancellation);
        const vision::MatteRegions found = vision::matteRegions(answers[i], look.width, look.height);
        const OwnPersonDetection inLook = movedDetection(person, {double(look.x), double(look.y)}, {0, 0});
        const AnswerAtPerson at = answerAt(inLook, found, look.width, look.height);
        if (!at.region) return;
        const vision::MatteRegion& own = *at.region;
        const int ownLabel = int(&own - found.regions.data()) + 1;
        if (ownFigure(own, inLook.faceCentre) && at.inside >= kOwnLikelyPersonInside) {
            std::vector<float>& self = selves[i];
            self.assign(answers[i].size(), 0.0f);
            for (std::size_t k = 0; k < self.size(); ++k)
                if (found.labels[k] == ownLabel) self[k] = answers[i][k];
            figures[i].push_back(figureOutline(person, look, answers[i], found.labels, ownLabel));
        }
        if (!standingFigure(own)) return;
        const double ownHeight = own.maxY - own.minY + 1;
        const Point ownFoot{look.x + (own.minX + own.maxX + 1) / 2.0, double(look.y + own.maxY + 1)};
        for (const vision::MatteRegion& r : found.regions) {
            const double tall = r.maxY - r.minY + 1;
            if (&r == &own || !standingFigure(r) || tall < kOwnCompanionHeight * ownHeight || tall * kOwnCompanionHeight > ownHeight ||
                std::abs(r.maxY - own.maxY) > kOwnCompanionGround * ownHeight)
                continue;
            const int label = int(&r - found.regions.data()) + 1;
            const bool holdsAFace = std::ranges::any_of(people, [&](const OwnPersonDetection& p) {
                const int x = int(std::floor(p.faceCentre.x)) - look.x, y = int(std::floor(p.faceCentre.y)) - look.y;
                return x >= 0 && y >= 0 && x < look.width && y < look.height && found.labels[std::size_t(y) * look.width + x] == label;
            });
            if (holdsAFace) continue;
            OwnPersonDetection d = movedDetection(person, ownFoot, {look.x + (r.minX + r.maxX + 1) / 2.0, double(look.y + r.maxY + 1)}, tall / ownHeight);
            d.unconfirmed = d.seenCloser = true;
            if (std::ranges::none_of(people, [&](const OwnPersonDetection& p) { return ownFaceOverlap(p, d) > kOwnMergingOverlap; })) {
                beside[i].push_back(d);
                figures[i].push_back(figureOutline(d, look, answers[i], found.labels, label));
            }
        }
    });
    LooksBeside c;
    std::vector<OwnPersonDetection> all;
    for (std::size_t i = 0; i < count; ++i) {
        std::ranges::move(figures[i], std::back_inserter(c.figures));
        if (!selves[i].empty()) {
            if (c.selves.people.empty() || !(c.selves.people.back() == far[i / perPerson])) c.selves.people.push_back(far[i / perPerson]);
            c.selves.looks.push_back(looks[i]);
            c.selves.answers.push_back(std::move(selves[i]));
        }
        if (!beside[i].empty()) {
            std::ranges::move(beside[i], std::back_inserter(all));
            c.companions.looks.push_back(looks[i]);
            c.companions.answers.push_back(answers[i]);
        }
        c.looks.push_back(looks[i]);
        c.answers.push_back(std::move(answers[i]));
    }
    c.companions.people = ownMergedDetections(std::move(all));
    return c;
}

// Which of the people the answer barely marks: at least one half on less than
// kOwnFaintPersonShare of their area inside the picture, counted on every step-th pixel of the
// coarse regions' grid.
std::vector<std::uint8_t> faintPeople(const std::vector<float>& answer, const std::vector<OwnPersonDetection>& people, int width,
                                      int height, int step) {
    std::vector<std::uint8_t> faint(people.size(), 0);
    for (std::size_t p = 0; p < people.size(); ++p) {
        const auto [x0, y0, x1, y1] = pixelBounds(people[p], width, height);
        std::size_t seen = 0, marked = 0;
        for (int y = y0; y < y1; y += step)
            for (int x = x0; x < x1; x += step) {
                ++seen;
                marked += answer[std::size_t(y) * width + std::size_t(x)] >= 0.5f ? 1 : 0;
            }
        faint[p] = seen > 0 && double(marked) < kOwnFaintPersonShare * double(seen) ? 1 : 0;
    }
    return faint;
}

// Which of the people stand in a region of the answer that spreads far beyond them: a region
// that could be a person lying less than kOwnSpreadingRegionInside inside the people's areas (the
// network takes the pavement under walkers for part of them), judged on the coarse regions.
std::vector<std::uint8_t> inSpreadingRegions(const CoarseRegions& coarse, const std::vector<std::uint8_t>& inside,
                                             const std::vector<OwnPersonDetection>& people, int width) {
    std::vector<std::uint8_t> spread(people.size(), 0);
    const int step = coarse.step, rw = coarse.width, rh = coarse.height;
    const vision::MatteRegions& found = coarse.found;
    const std::vector<std::size_t> within = coarse.countsWhere(inside, width);
    const double pixels = double(rw) * double(rh);
    std::vector<bool> spreading(found.regions.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < found.regions.size(); ++i) {
        const vision::MatteRegion& r = found.regions[i];
        spreading[i] = double(r.area) / pixels >= kOwnMinimumPersonShare && r.meanValue >= kOwnMinimumPersonConfidence &&
                       double(within[i]) < kOwnSpreadingRegionInside * double(r.area);
        any = any || spreading[i];
    }
    if (!any) return spread;
    for (std::size_t p = 0; p < people.size(); ++p) {
        const OwnPersonDetection::Area a = people[p].area();
        const int x0 = std::clamp(int(std::floor(a.minX / step)), 0, rw), x1 = std::clamp(int(std::ceil(a.maxX / step)), 0, rw);
        const int y0 = std::clamp(int(std::floor(a.minY / step)), 0, rh), y1 = std::clamp(int(std::ceil(a.maxY / step)), 0, rh);
        for (int y = y0; y < y1 && !spread[p]; ++y)
            for (int x = x0; x < x1 && !spread[p]; ++x)
                if (const int label = found.labels[std::size_t(y) * rw + x]; label > 0 && spreading[std::size_t(label - 1)]) spread[p] = 1;
    }
    return spread;
}

// Where an outline would decide away from itself (OwnOutlinesInPicture::decides 3), a region of
// the answer there that is a standing figure of its own, as large as a person can be
// (kOwnMinimumPersonShare), is someone the detector saw only together with the person outlined (a
// man walking behind another, a woman beside him): there the outline decides only where the
// answer is unsure, as it does for anyone. The closer looks round the people far off (`looks`,
// their answers `looked`) see such a figure apart from what the answer joins to it (a bag on the
// ground behind a group, a sign before a man's head): the figure is kept only where their mean
// answer marks it.
void leaveFiguresBesideOutlines(OwnOutlinesInPicture& placed, const std::vector<float>& answer, int width, int height,
                                const std::vector<Window>& looks, const std::vector<std::vector<float>>& looked) {
    // The rows and columns where an outline decides away from itself, found on all cores.
    struct Box {
        int x0, y0, x1, y1;
    };
    const Box none{width, height, 0, 0};
    const auto joined = [](const Box& a, const Box& b) {
        return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    };
    const Box box = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, height, 16), none,
        [&](const tbb::blocked_range<int>& rows, Box b) {
            for (int y = rows.begin(); y < rows.end(); ++y) {
                const std::uint8_t* row = &placed.decides[std::size_t(y) * width];
                const std::uint8_t* first = std::find(row, row + width, std::uint8_t(3));
                if (first == row + width) continue;
                const std::uint8_t* last =
                    std::find(std::make_reverse_iterator(row + width), std::make_reverse_iterator(first), std::uint8_t(3)).base();
                b = joined(b, {int(first - row), y, int(last - row), y + 1});
            }
            return b;
        },
        joined);
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
    const int bw = box.x1 - box.x0, bh = box.y1 - box.y0;
    const auto at = [&](int x, int y) { return std::size_t(box.y0 + y) * width + std::size_t(box.x0 + x); };
    std::vector<float> away(std::size_t(bw) * bh);
    tbb::parallel_for(0, bh, [&](int y) {
        for (int x = 0; x < bw; ++x) away[std::size_t(y) * bw + x] = placed.decides[at(x, y)] == 3 && answer[at(x, y)] >= 0.5f ? 1.0f : 0.0f;
    });
    const vision::MatteRegions found = vision::matteRegions(away, bw, bh);
    std::vector<std::uint8_t> figure(found.regions.size() + 1, 0);
    bool any = false;
    for (std::size_t k = 0; k < found.regions.size(); ++k) {
        const vision::MatteRegion& r = found.regions[k];
        figure[k + 1] = double(r.area) >= kOwnMinimumPersonShare * double(answer.size()) && standingFigure(r) ? 1 : 0;
        any = any || figure[k + 1];
    }
    if (!any) return;
    // The closer looks round the people far off are a second opinion there: their answers added up,
    // and how many looked at each pixel.
    std::vector<float> sum(std::size_t(bw) * bh, 0.0f);
    std::vector<std::uint8_t> lookedAt(std::size_t(bw) * bh, 0);
    for (std::size_t l = 0; l < looks.size(); ++l) {
        const Window& look = looks[l];
        const int x0 = std::max(look.x, box.x0), x1 = std::min(look.x + look.width, box.x1);
        const int y0 = std::max(look.y, box.y0), y1 = std::min(look.y + look.height, box.y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::size_t k = std::size_t(y - box.y0) * bw + std::size_t(x - box.x0);
                sum[k] += looked[l][std::size_t(y - look.y) * look.width + std::size_t(x - look.x)];
                ++lookedAt[k];
            }
    }
    tbb::parallel_for(0, bh, [&](int y) {
        for (int x = 0; x < bw; ++x) {
            const std::size_t i = std::size_t(y) * bw + x;
            if (figure[std::size_t(found.labels[i])] && sum[i] >= 0.5f * float(lookedAt[i])) placed.decides[at(x, y)] = 1;
        }
    });
}

}  // namespace

vision::Tensor ownSegmentationInput(const std::vector<std::uint8_t>& picture, int width, int height) {
    constexpr int side = kOwnSegmentationSide;
    std::vector<std::uint8_t> rgb = OwnImageResampling::downsampleRGB(picture, width, height, side, side);
    std::vector<float> planes(std::size_t(3) * side * side);
    const std::size_t plane = std::size_t(side) * side;
    for (std::size_t i = 0; i < plane; ++i)
        for (std::size_t c = 0; c < 3; ++c) planes[c * plane + i] = float(rgb[i * 3 + c]) / 255.0f;
    return makeOwnMultiArray(std::move(planes), {1, 3, side, side});
}

OwnPersonMask ownPersonAnswer(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation) {
    return {picture.width, picture.height,
            networkAnswer(engine, ownDropAlpha(picture.bytes, picture.width, picture.height), picture.width, picture.height,
                          cancellation),
            0};
}

OwnPersonMask ownPersonMask(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation,
                            const std::function<void()>& seenSure) {
    const int w = picture.width, h = picture.height;
    const auto nobody = [&] { return OwnPersonMask{w, h, std::vector<float>(std::size_t(w) * std::size_t(h), 0.0f), 0}; };
    // The picture's RGB is read once for the detector, the network and the refinement.
    const std::vector<std::uint8_t> rgb = ownDropAlpha(picture.bytes, w, h);
    // The segmentation network's pass runs beside the detector's, on the cores that one leaves
    // idle; its answer is needed also where nobody is detected, to find the people the whole view
    // misses.
    std::vector<OwnPersonDetection> detected;
    std::vector<float> answer, seen;
    // The whole picture is seen both ways round side by side, beside the segmentation pass. The
    // landmark network looks at the people scoring sure the way round a picture and its mirror
    // image are seen first (mirroredFirst) as soon as that pass is done: most of them are kept as
    // people, and its answer is taken for the people kept that are the same person
    // (ownPeopleOutlines).
    const bool outlines = engine.namesModel(OwnAIEngine::kPoseLandmarkModel);
    std::vector<OwnPersonOutline> early;
    std::vector<OwnPersonDetection> ways[2];
    // The answer's regions, for deciding who counts until the answer is worked on below.
    vision::MatteRegions regions;
    const int first = mirroredFirst(rgb, w, h) ? 1 : 0;
    tbb::parallel_invoke(
        [&] {
            ways[first] = wholeView(engine, rgb, w, h, first == 1, cancellation);
            std::vector<OwnPersonDetection> likely;
            std::ranges::copy_if(ways[first], std::back_inserter(likely), [](const OwnPersonDetection& d) { return d.score >= kOwnSurePersonScore; });
            if (!likely.empty() && seenSure) seenSure();
            if (outlines) early = ownPeopleOutlines(engine, rgb, w, h, likely, cancellation);
        },
        [&] { ways[1 - first] = wholeView(engine, rgb, w, h, first == 0, cancellation); },
        [&] {
            BothWaysRound both = answerBothWaysRound(engine, rgb, w, h, first, cancellation);
            answer = std::move(both.answer);
            seen = std::move(both.seen);
            regions = vision::matteRegions(seen, w, h);
        });
    detected = bothWaysRound(ways);
    const auto sure = [](const OwnPersonDetection& d) { return d.score >= kOwnSurePersonScore; };
    // Who counts beside someone surely found: a sure score that the answer confirms where it is
    // needed (a figure sure one way round only).
    std::vector<OwnPersonDetection> sureOnes;
    std::ranges::copy_if(detected, std::back_inserter(sureOnes), sure);
    bool anySure = !acceptedPeople(sureOnes, regions, w, h, false).empty();
    std::vector<OwnPersonDetection> people = acceptedPeople(detected, regions, w, h, anySure);
    // Where the answer holds someone no accepted person explains and small enough for the whole
    // view to have missed (a large region is an animal or an object the whole view saw as it
    // is), or nobody is accepted beside such a small guess, the detector looks again closer round
    // each such spot.
    CoarseRegions coarse = coarseRegions(seen, w, h);
    const Unexplained unexplained = viewsOfTheUnexplained(coarse, people, detected, w, h);
    const std::vector<OwnDetectorView>& again = unexplained.closer;
    bool smallOnesSeen = false;
    if (!again.empty()) {
        cancellation.throwIfCancelled();
        const std::vector<OwnPersonDetection> seen = ownDetectInViews(engine, rgb, w, h, again, kOwnLikelyPersonScore, cancellation);
        anySure = anySure || std::ranges::any_of(seen, sure);
        std::vector<OwnPersonDetection> more = acceptedPeople(seen, regions, w, h, anySure);
        smallOnesSeen = std::ranges::any_of(more, [&](const OwnPersonDetection& d) { return d.seenCloser && ownFarOff(d, w, h); });
        std::ranges::move(people, std::back_inserter(more));
        people = ownMergedDetections(std::move(more));
    }
    // Beside anyone found, others far off may stand where the answer at the whole picture's scale
    // sees nobody (the whole view shows them too small), so the rest of the picture is looked at
    // closer too. Where people were found only closer up, others as small are likely: what the scan
    // sees counts as the closer views' detections do (acceptedPeople). Otherwise only a figure the
    // network, looking again round it, answers as a standing figure counts (figuresSeenCloser).
    // The rows of the people found far off are then scanned again in smaller squares (finerScan).
    // Someone seen poorly is first fitted to their figure, so that their area does not hide the
    // people behind them from the scan.
    for (OwnPersonDetection& person : people) person = fittedToTheirFigure(person, regions, w, h);
    SeenInLooks figures;
    // Someone far off walks or stands upright: the scan's guesses lying on their side are things on
    // the ground (the wood chips beside a walker).
    const auto seenIn = [&](const std::vector<OwnDetectorView>& views) {
        cancellation.throwIfCancelled();
        std::vector<OwnPersonDetection> seen = ownDetectInViews(engine, rgb, w, h, views, kOwnLikelyPersonScore, cancellation);
        std::erase_if(seen, [](const OwnPersonDetection& d) { return !upright(d); });
        return seen;
    };
    // `least`: the score someone the scan sees needs to be looked at again by the network. A
    // detection the network has looked round once (`asked`) is not looked round again: the answer
    // would be the same.
    std::vector<OwnPersonDetection> asked;
    const auto lookCloser = [&](const std::vector<OwnPersonDetection>& scanSeen, double least) {
        std::vector<OwnPersonDetection> scanned;
        if (smallOnesSeen) scanned = acceptedPeople(scanSeen, regions, w, h, anySure);
        // Someone far off the scan sees (a likely score, or a sure one the answer at the
        // whole picture's scale does not hold) is looked at again by the network, closer; so is
        // someone nearer the scan sees at a clear score (dark clothes on the grass, which that
        // answer can leave out).
        std::vector<OwnPersonDetection> unexplainedFigures;
        for (const OwnPersonDetection& d : scanSeen) {
            const auto same = [&](const OwnPersonDetection& o) { return ownFaceOverlap(o, d) > kOwnMergingOverlap; };
            if ((ownFarOff(d, w, h) || d.score >= kOwnClearFarPersonScore) && d.score >= least && std::ranges::none_of(scanned, same) &&
                std::ranges::none_of(people, same) && std::ranges::find(asked, d) == asked.end())
                unexplainedFigures.push_back(d);
        }
        std::copy_n(unexplainedFigures.begin(), std::min(unexplainedFigures.size(), kMostFarLooks), std::back_inserter(asked));
        SeenInLooks more = figuresSeenCloser(engine, rgb, w, h, std::move(unexplainedFigures), cancellation);
        std::ranges::copy(more.people, std::back_inserter(scanned));
        std::ranges::move(more.people, std::back_inserter(figures.people));
        std::ranges::move(more.looks, std::back_inserter(figures.looks));
        std::ranges::move(more.answers, std::back_inserter(figures.answers));
        std::ranges::move(people, std::back_inserter(scanned));
        people = ownMergedDetections(std::move(scanned));
    };
    // Where nobody is found, the picture is scanned all the same: walkers all too small for the
    // whole view (a street from a fixed camera) are found only there. Someone counts then only at
    // a score the scan gives nothing but people (kOwnScanAloneScore); beside them, the scan's other
    // finds count as beside anyone found.
    std::vector<OwnPersonDetection> seenAlone;
    const bool scannedAlone = people.empty() && !unexplained.fillingTheFrame;
    if (scannedAlone) {
        seenAlone = seenIn(closerScan(people, w, h));
        lookCloser(seenAlone, kOwnScanAloneScore);
    }
    if (!people.empty()) {
        // What the scan saw where nobody was found is not looked for again.
        std::vector<OwnDetectorView> scan = scannedAlone ? std::vector<OwnDetectorView>{} : closerScan(people, w, h);
        std::vector<OwnDetectorView> beside = viewsOfFiguresBeside(coarse, people, w, h);
        std::ranges::copy(beside, std::back_inserter(scan));
        std::vector<OwnPersonDetection> seen = scan.empty() ? std::vector<OwnPersonDetection>{} : seenIn(scan);
        std::ranges::copy(seenAlone, std::back_inserter(seen));
        if (!seen.empty()) lookCloser(ownMergedDetections(std::move(seen)), 0);
        const std::vector<OwnDetectorView> finer = finerScan(people, w, h);
        if (!finer.empty()) lookCloser(seenIn(finer), 0);
        // Someone the detector saw only together with the people the scan found beside them is
        // looked at once more, apart from them: in squares round the parts of the answer that are
        // still outside everyone, where no square looked before.
        std::vector<OwnDetectorView> again;
        for (const OwnDetectorView& v : viewsOfFiguresBeside(coarse, people, w, h))
            if (std::ranges::none_of(beside, [&](const OwnDetectorView& o) { return sameView(o, v); })) again.push_back(v);
        if (!again.empty()) lookCloser(seenIn(again), 0);
    }
    // The detector knows people by their whole figure: someone filling the frame (a portrait, head
    // and shoulders) is found in the picture seen again from further off, smaller in the square.
    for (const double fill : kFurtherViews) {
        if (!people.empty() || !unexplained.fillingTheFrame) break;
        cancellation.throwIfCancelled();
        people = acceptedPeople(ownDetectInViews(engine, rgb, w, h, mirroredPair(ownLetterboxView(w, h, fill)), kOwnLikelyPersonScore,
                                                 cancellation),
                                regions, w, h, false);
    }
    if (people.empty()) return nobody();
    const LooksBeside beside = looksBeside(engine, rgb, w, h, people, cancellation);
    const SeenInLooks& companions = beside.companions;
    std::ranges::copy(companions.people, std::back_inserter(people));
    if (people.size() > kMostPeople) people.resize(kMostPeople);
    const std::vector<std::uint8_t> inside = standingAreas(people, w, h);
    // Where the people found in closer looks stand, the answer is the looks' too.
    raiseWhereSeen(answer, figures, w, h);
    raiseWhereSeen(answer, companions, w, h);
    raiseWhereSeen(answer, beside.selves, w, h);

    double enlargement = std::max(double(w), double(h)) / kOwnSegmentationSide;
    std::vector<OwnPersonDetection> small;
    std::ranges::copy_if(people, std::back_inserter(small), [&](const OwnPersonDetection& p) { return isSmall(p, w, h); });
    if (!small.empty()) {
        const std::vector<std::uint8_t> where = standingAreas(small, w, h);
        // The windows are looked at side by side, their answers then taken in one after another.
        const std::vector<Window> windows = secondLook(small, w, h);
        std::vector<std::vector<float>> closer(windows.size());
        OwnAIEngine::forPassesSideBySide(windows.size(), [&](std::size_t i) {
            cancellation.throwIfCancelled();
            closer[i] = networkAnswer(engine, cropped(rgb, w, windows[i]), windows[i].width, windows[i].height, cancellation);
        });
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const Window& window = windows[i];
            raiseWhere(answer, w, where, window, closer[i]);
            enlargement = std::min(enlargement, double(std::max(window.width, window.height)) / kOwnSegmentationSide);
        }
    }
    // Where the network's answer is unsure (the background beside a shoulder, a flag's stripes by an
    // arm), each person's own outline decides, so that neither the fill nor the refinement below
    // carries the person's edge out over it.
    if (outlines) {
        coarse = coarseRegions(answer, w, h);  // the answer's own, raised by the windows
        // Someone far off is outlined all through their area too: the answer is coarse against
        // them, and the closer looks' answers raise it over the ground beside them as surely as
        // over them.
        std::vector<std::uint8_t> spread = inSpreadingRegions(coarse, inside, people, w);
        for (std::size_t p = 0; p < people.size(); ++p) spread[p] = spread[p] || ownFarOff(people[p], w, h) ? 1 : 0;
        const std::vector<std::uint8_t> faint = faintPeople(answer, people, w, h, coarse.step);
        std::vector<OwnPersonOutline> outlined = ownPeopleOutlines(engine, rgb, w, h, people, cancellation, early, spread, faint);
        for (OwnPersonOutline& o : outlined) {
            if (o.presence >= kOwnTrustedOutline) continue;
            const auto figure = std::ranges::find_if(beside.figures, [&](const OwnPersonOutline& f) {
                return ownFaceOverlap(f.person, o.person) > kOwnMergingOverlap;
            });
            if (figure == beside.figures.end()) continue;
            o.square = figure->square;
            o.presence = figure->presence;
            o.outline = figure->outline;
        }
        OwnOutlinesInPicture placed = ownOutlinesInPicture(outlined, w, h, &answer);
        leaveFiguresBesideOutlines(placed, answer, w, h, beside.looks, beside.answers);
        ownKeepToOutlines(answer, placed);
    }
    fillOwnColour(answer, rgb, inside, w, h);
    const Judgement judgement = judged(answer, inside, people, w, h);
    cancellation.throwIfCancelled();
    if (!judgement.any) return nobody();

    // An answer enlarged from the network's square steps in blocks: its edges are moved onto the picture's.
    int radius = 0;
    if (enlargement >= 1.5) {
        radius = vision::matteRefinementRadius(enlargement);
        vision::refineMatte(answer, rgb, w, h, radius);
    }
    OwnPersonMask mask{w, h, std::move(answer), 0};
    const std::vector<std::uint8_t> near = vision::dilatedMask(judgement.keep, w, h, std::max(radius, 1));
    tbb::parallel_for(std::size_t(0), mask.values.size(), std::size_t(65536), [&](std::size_t start) {
        for (std::size_t i = start; i < std::min(mask.values.size(), start + 65536); ++i)
            if (!near[i] || !inside[i]) mask.values[i] = 0.0f;
    });
    mask.people = peopleKept(people, judgement.keep, w, h);
    return mask;
}

}  // namespace kavri
