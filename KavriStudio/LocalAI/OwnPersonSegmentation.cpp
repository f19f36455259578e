#include "LocalAI/OwnPersonSegmentation.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_reduce.h>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnPersonDetection.hpp"
#include "Platform/Vision/MatteRefinement.hpp"

namespace kavri {

namespace {

// The second look uses at most this many windows.
constexpr int kMaximumWindows = 4;
// How the network's unsure answer is filled in over a person's own colour (fillOwnColour).
constexpr float kCertainAnswer = 0.9f;
constexpr float kUnsureAnswer = 0.3f;
constexpr int kColourStep = 3;          // 8-bit levels per channel between neighbours of one flat colour
constexpr double kCertainDepth = 2;     // network cells inside the answer's half
constexpr double kHeldToFading = 2;

struct Window {
    int x = 0, y = 0, width = 0, height = 0;
};

// The network's answer for `input` (ownSegmentationInput of a width × height picture), at the
// picture's size.
std::vector<float> networkAnswer(OwnAIEngine& engine, const vision::Tensor& input, int width, int height,
                                 const dispatch::CancellationToken& cancellation) {
    auto net = engine.model(OwnAIEngine::kSegmentationModel, cancellation);
    std::vector<std::string> outputs = net->outputNames();
    if (outputs.size() != 1) throw OwnAIError(OwnAIError::Case::invalidModel);
    auto result = engine.predict(OwnAIEngine::kSegmentationModel, {{kOwnSegmentationInput, input}}, outputs, cancellation);
    const vision::Tensor& answer = result.at(outputs.front());
    constexpr int side = kOwnSegmentationSide;
    if (answer.values.size() != std::size_t(side) * side || answer.elementCount() != answer.values.size())
        throw OwnAIError(OwnAIError::Case::invalidModel);
    std::vector<float> values = OwnImageResampling::resampleFloats(answer.values, side, side, width, height);
    tbb::parallel_for(std::size_t(0), values.size(), std::size_t(65536), [&](std::size_t start) {
        for (std::size_t i = start; i < std::min(values.size(), start + 65536); ++i)
            values[i] = std::isfinite(values[i]) ? std::clamp(values[i], 0.0f, 1.0f) : 0.0f;
    });
    return values;
}

// `rgb` is the picture's pixels without alpha, width × height × 3 bytes.
std::vector<float> networkAnswer(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                 const dispatch::CancellationToken& cancellation) {
    return networkAnswer(engine, ownSegmentationInput(rgb, width, height), width, height, cancellation);
}

std::vector<std::uint8_t> cropped(const std::vector<std::uint8_t>& rgb, int width, const Window& w) {
    std::vector<std::uint8_t> out(std::size_t(w.width) * w.height * 3);
    for (int y = 0; y < w.height; ++y)
        std::copy_n(&rgb[(std::size_t(w.y + y) * width + w.x) * 3], std::size_t(w.width) * 3, &out[std::size_t(y) * w.width * 3]);
    return out;
}

// The pixels of the detected people's areas, 1 inside, at the picture's size.
std::vector<std::uint8_t> standingAreas(const std::vector<OwnPersonDetection>& people, int width, int height) {
    std::vector<std::uint8_t> inside(std::size_t(width) * height, 0);
    for (const OwnPersonDetection& person : people) {
        const OwnPersonDetection::Area a = person.area();
        const int x0 = std::clamp(int(std::floor(a.minX)), 0, width), x1 = std::clamp(int(std::ceil(a.maxX)), 0, width);
        const int y0 = std::clamp(int(std::floor(a.minY)), 0, height), y1 = std::clamp(int(std::ceil(a.maxY)), 0, height);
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
    std::vector<float> value(count);
    std::vector<std::uint8_t> colour(count * 3), within(count), unsure(count);
    tbb::parallel_for(0, h, [&](int y) {
        const std::size_t from = std::size_t(y0 + y) * width + x0, to = std::size_t(y) * w;
        std::copy_n(&answer[from], w, &value[to]);
        std::copy_n(&rgb[from * 3], std::size_t(w) * 3, &colour[to * 3]);
        std::copy_n(&inside[from], w, &within[to]);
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
    tbb::parallel_for(0, h, [&](int y) {
        for (std::size_t at = std::size_t(y) * w, end = at + std::size_t(w); at < end; ++at) {
            if (!within[at] || value[at] < kUnsureAnswer) continue;
            std::size_t around[4];
            neighbours(at, around);
            open[at] = std::all_of(std::begin(around), std::end(around), [&](std::size_t n) { return near(at, n); }) ? 1 : 0;
        }
    });
    // The sure pixels, and among them the ones the fill can leave from: with an open pixel beside
    // them that is not sure itself. Only those start it; it reaches the same pixels.
    std::vector<std::uint8_t> reached(count), leaves(count);
    tbb::parallel_for(0, h, [&](int y) {
        for (std::size_t at = std::size_t(y) * w, end = at + std::size_t(w); at < end; ++at)
            reached[at] = !rim[at] && within[at] && value[at] >= kCertainAnswer ? 1 : 0;
    });
    tbb::parallel_for(0, h, [&](int y) {
        for (std::size_t at = std::size_t(y) * w, end = at + std::size_t(w); at < end; ++at) {
            std::size_t around[4];
            neighbours(at, around);
            leaves[at] = reached[at] &&
                         std::any_of(std::begin(around), std::end(around), [&](std::size_t n) { return !reached[n] && open[n]; });
        }
    });
    std::vector<std::size_t> queue;
    for (std::size_t i = 0; i < count; ++i)
        if (leaves[i]) queue.push_back(i);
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
    std::vector<std::uint8_t> done(count, 0);
    std::vector<std::size_t> part;
    for (std::size_t start = 0; start < count; ++start) {
        if (!reached[start] || !unsure[start] || done[start]) continue;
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

// The detected people less the unconfirmed ones the network's answer does not confirm: the region
// of the answer at such a person's face must be answered surely and lie mostly inside its area.
std::vector<OwnPersonDetection> confirmedPeople(std::vector<OwnPersonDetection> people, const std::vector<float>& answer, int width,
                                                int height) {
    if (std::ranges::none_of(people, &OwnPersonDetection::unconfirmed)) return people;
    const vision::MatteRegions found = vision::matteRegions(answer, width, height);
    const double pixels = double(width) * double(height);
    std::erase_if(people, [&](const OwnPersonDetection& person) {
        if (!person.unconfirmed) return false;
        const int fx = int(std::floor(person.faceCentre.x)), fy = int(std::floor(person.faceCentre.y));
        if (fx < 0 || fy < 0 || fx >= width || fy >= height) return true;
        const int label = found.labels[std::size_t(fy) * width + fx];
        if (label == 0) return true;
        const vision::MatteRegion& r = found.regions[std::size_t(label - 1)];
        if (double(r.area) / pixels < kOwnMinimumPersonShare || r.meanValue < kOwnLikelyPersonConfidence) return true;
        const OwnPersonDetection::Area a = person.area();
        std::size_t inside = 0;
        for (int y = std::max(r.minY, int(std::floor(a.minY))); y <= std::min(r.maxY, int(std::ceil(a.maxY)) - 1); ++y)
            for (int x = std::max(r.minX, int(std::floor(a.minX))); x <= std::min(r.maxX, int(std::ceil(a.maxX)) - 1); ++x)
                inside += found.labels[std::size_t(y) * width + x] == label ? 1 : 0;
        return double(inside) < kOwnLikelyPersonInside * double(r.area);
    });
    return people;
}

// How many of the detected people a kept region stands in.
int peopleKept(const std::vector<OwnPersonDetection>& people, const std::vector<std::uint8_t>& keep, int width, int height) {
    int count = 0;
    for (const OwnPersonDetection& person : people) {
        const OwnPersonDetection::Area a = person.area();
        const int x0 = std::clamp(int(std::floor(a.minX)), 0, width), x1 = std::clamp(int(std::ceil(a.maxX)), 0, width);
        const int y0 = std::clamp(int(std::floor(a.minY)), 0, height), y1 = std::clamp(int(std::ceil(a.maxY)), 0, height);
        bool found = false;
        for (int y = y0; y < y1 && !found; ++y)
            found = std::any_of(&keep[std::size_t(y) * width + x0], &keep[std::size_t(y) * width + x1], [](std::uint8_t v) { return v != 0; });
        count += found ? 1 : 0;
    }
    return count;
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

OwnPersonMask ownPersonMask(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation) {
    const int w = picture.width, h = picture.height;
    const auto nobody = [&] { return OwnPersonMask{w, h, std::vector<float>(std::size_t(w) * h, 0.0f), 0}; };
    // The picture's RGB is read once for the detector, the network and the refinement.
    const std::vector<std::uint8_t> rgb = ownDropAlpha(picture.bytes, w, h);
    // The segmentation network's pass runs beside the detector's, on the cores that one leaves
    // idle. Nobody found, its answer is not used, nor a failure of its own.
    std::vector<OwnPersonDetection> detected;
    std::vector<float> answer;
    std::exception_ptr answerFailure;
    tbb::parallel_invoke([&] { detected = ownDetectPeople(engine, rgb, w, h, cancellation); },
                         [&] {
                             try {
                                 answer = networkAnswer(engine, ownSegmentationInput(rgb, w, h), w, h, cancellation);
                             } catch (...) {
                                 answerFailure = std::current_exception();
                             }
                         });
    if (detected.empty()) return nobody();
    if (answerFailure) std::rethrow_exception(answerFailure);
    const std::vector<OwnPersonDetection> people = confirmedPeople(detected, answer, w, h);
    if (people.empty()) return nobody();
    const std::vector<std::uint8_t> inside = standingAreas(people, w, h);

    double enlargement = std::max(double(w), double(h)) / kOwnSegmentationSide;
    std::vector<OwnPersonDetection> small;
    std::ranges::copy_if(people, std::back_inserter(small), [&](const OwnPersonDetection& p) { return isSmall(p, w, h); });
    if (!small.empty()) {
        const std::vector<std::uint8_t> where = standingAreas(small, w, h);
        for (const Window& window : windowsOver(regionOfInterest(small, w, h))) {
            cancellation.throwIfCancelled();
            const std::vector<float> closer = networkAnswer(engine, cropped(rgb, w, window), window.width, window.height, cancellation);
            for (int y = 0; y < window.height; ++y)
                for (int x = 0; x < window.width; ++x) {
                    const std::size_t at = std::size_t(window.y + y) * w + window.x + x;
                    if (where[at]) answer[at] = std::max(answer[at], closer[std::size_t(y) * window.width + x]);
                }
            enlargement = std::min(enlargement, double(std::max(window.width, window.height)) / kOwnSegmentationSide);
        }
    }
    fillOwnColour(answer, rgb, inside, w, h);
    const Judgement judgement = judged(answer, inside, people, w, h);
    cancellation.throwIfCancelled();
    if (!judgement.any) return nobody();

    // An answer enlarged from the network's square steps in blocks: its edges are moved onto the picture's.
    std::vector<float> refinement;
    int radius = 0;
    if (enlargement >= 1.5) {
        radius = vision::matteRefinementRadius(enlargement);
        refinement = vision::refineMatte(answer, rgb, w, h, radius);
    }
    OwnPersonMask mask{w, h, refinement.size() == answer.size() ? std::move(refinement) : std::move(answer), 0};
    const std::vector<std::uint8_t> near = vision::dilatedMask(judgement.keep, w, h, std::max(radius, 1));
    tbb::parallel_for(std::size_t(0), mask.values.size(), std::size_t(65536), [&](std::size_t start) {
        for (std::size_t i = start; i < std::min(mask.values.size(), start + 65536); ++i)
            if (!near[i] || !inside[i]) mask.values[i] = 0.0f;
    });
    mask.people = peopleKept(people, judgement.keep, w, h);
    return mask;
}

}  // namespace kavri
