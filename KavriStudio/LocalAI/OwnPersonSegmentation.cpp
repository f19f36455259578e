#include "LocalAI/OwnPersonSegmentation.hpp"

#include <algorithm>
#include <cmath>

#include "LocalAI/OwnAIError.hpp"
#include "Platform/Vision/MatteRefinement.hpp"

namespace kavri {

namespace {

// Answers this weak still mark where the network saw something worth a second look.
constexpr float kSecondLookAnswer = 0.25f;
// The second look uses at most this many windows.
constexpr int kMaximumWindows = 4;

struct Window {
    int x = 0, y = 0, width = 0, height = 0;
};

std::vector<float> networkAnswer(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation) {
    auto net = engine.model(OwnAIEngine::kSegmentationModel, cancellation);
    std::vector<std::string> outputs = net->outputNames();
    if (outputs.size() != 1) throw OwnAIError(OwnAIError::Case::invalidModel);
    auto result = engine.predict(OwnAIEngine::kSegmentationModel, {{kOwnSegmentationInput, ownSegmentationInput(picture)}}, outputs,
                                 cancellation);
    const vision::Tensor& answer = result.at(outputs.front());
    constexpr int side = kOwnSegmentationSide;
    if (answer.values.size() != std::size_t(side) * side || answer.elementCount() != answer.values.size())
        throw OwnAIError(OwnAIError::Case::invalidModel);
    std::vector<float> values = OwnImageResampling::resampleFloats(answer.values, side, side, picture.width, picture.height);
    for (float& v : values) v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    return values;
}

OwnRGBA8 cropped(const OwnRGBA8& picture, const Window& w) {
    OwnRGBA8 out{w.width, w.height, std::vector<std::uint8_t>(std::size_t(w.width) * w.height * 4)};
    for (int y = 0; y < w.height; ++y)
        std::copy_n(&picture.bytes[(std::size_t(w.y + y) * picture.width + w.x) * 4], std::size_t(w.width) * 4,
                    &out.bytes[std::size_t(y) * w.width * 4]);
    return out;
}

struct Judgement {
    std::vector<std::uint8_t> keep;  // 1 inside the regions kept as people
    int people = 0;
    bool anyLarge = false;
};

Judgement judged(const std::vector<float>& answer, int width, int height) {
    const vision::MatteRegions found = vision::matteRegions(answer, width, height);
    const double pixels = double(width) * double(height);
    std::vector<bool> kept(found.regions.size(), false);
    Judgement j;
    for (std::size_t i = 0; i < found.regions.size(); ++i) {
        const vision::MatteRegion& r = found.regions[i];
        const double share = double(r.area) / pixels;
        const bool atEdge = r.minX == 0 || r.minY == 0 || r.maxX == width - 1 || r.maxY == height - 1;
        kept[i] = share >= kOwnMinimumPersonShare && r.meanValue >= kOwnMinimumPersonConfidence &&
                  (!atEdge || share >= kOwnEdgePersonShare);
        if (!kept[i]) continue;
        ++j.people;
        j.anyLarge = j.anyLarge || share >= kOwnLargePersonShare;
    }
    j.keep.assign(answer.size(), 0);
    for (std::size_t i = 0; i < answer.size(); ++i)
        if (const int label = found.labels[i]; label > 0 && kept[std::size_t(label - 1)]) j.keep[i] = 1;
    return j;
}

// Where the network answered at all, widened by half its size on each side and to at least a
// third of the picture's shorter side; the whole picture when it answered nowhere.
Window regionOfInterest(const std::vector<float>& answer, int width, int height) {
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (answer[std::size_t(y) * width + x] >= kSecondLookAnswer) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    if (maxX < 0) return {0, 0, width, height};
    const int least = std::min(width, height) / 3;
    auto widen = [](int lo, int hi, int least, int limit) {
        const int size = hi - lo + 1, grown = std::max(size * 2, least);
        int start = std::clamp(lo - (grown - size) / 2, 0, limit);
        const int end = std::min(start + grown, limit);
        start = std::max(0, end - grown);
        return std::pair{start, end - start};
    };
    const auto [x, w] = widen(minX, maxX, least, width);
    const auto [y, h] = widen(minY, maxY, least, height);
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

}  // namespace

vision::Tensor ownSegmentationInput(const OwnRGBA8& picture) {
    constexpr int side = kOwnSegmentationSide;
    std::vector<std::uint8_t> rgb = OwnImageResampling::downsampleRGB(ownDropAlpha(picture.bytes, picture.width, picture.height),
                                                                      picture.width, picture.height, side, side);
    std::vector<float> planes(std::size_t(3) * side * side);
    const std::size_t plane = std::size_t(side) * side;
    for (std::size_t i = 0; i < plane; ++i)
        for (std::size_t c = 0; c < 3; ++c) planes[c * plane + i] = float(rgb[i * 3 + c]) / 255.0f;
    return makeOwnMultiArray(std::move(planes), {1, 3, side, side});
}

OwnPersonMask ownPersonAnswer(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation) {
    return {picture.width, picture.height, networkAnswer(engine, picture, cancellation), 0};
}

OwnPersonMask ownPersonMask(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation) {
    const int w = picture.width, h = picture.height;
    std::vector<float> answer = networkAnswer(engine, picture, cancellation);
    Judgement people = judged(answer, w, h);
    double enlargement = std::max(double(w), double(h)) / kOwnSegmentationSide;
    if (!people.anyLarge) {
        const std::vector<Window> windows = windowsOver(regionOfInterest(answer, w, h));
        for (const Window& window : windows) {
            cancellation.throwIfCancelled();
            const std::vector<float> closer = networkAnswer(engine, cropped(picture, window), cancellation);
            for (int y = 0; y < window.height; ++y)
                for (int x = 0; x < window.width; ++x) {
                    float& v = answer[std::size_t(window.y + y) * w + window.x + x];
                    v = std::max(v, closer[std::size_t(y) * window.width + x]);
                }
            enlargement = std::min(enlargement, double(std::max(window.width, window.height)) / kOwnSegmentationSide);
        }
        people = judged(answer, w, h);
    }
    cancellation.throwIfCancelled();

    OwnPersonMask mask{w, h, std::vector<float>(answer.size(), 0.0f), people.people};
    if (people.people == 0) return mask;
    // An answer enlarged from the network's square steps in blocks: its edges are moved onto the picture's.
    std::vector<float> refined = answer;
    int radius = 0;
    if (enlargement >= 1.5) {
        radius = vision::matteRefinementRadius(enlargement);
        refined = vision::refineMatte(answer, ownDropAlpha(picture.bytes, w, h), w, h, radius);
        if (refined.size() != answer.size()) refined = answer;
    }
    const std::vector<std::uint8_t> near = vision::dilatedMask(people.keep, w, h, std::max(radius, 1));
    for (std::size_t i = 0; i < mask.values.size(); ++i)
        if (near[i]) mask.values[i] = refined[i];
    return mask;
}

}  // namespace kavri
