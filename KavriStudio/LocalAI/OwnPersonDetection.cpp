#include "LocalAI/OwnPersonDetection.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnDetectorAnchors.hpp"

namespace kavri {

namespace {

constexpr const char* kInput = "input";
// The body circle is drawn tight round the key points; hair, hands and clothes reach beyond it.
constexpr double kAreaWidening = 1.25;

// The anchor centres, in 0…1 of the input: two per cell of the 28 × 28 grid (stride 8), two per
// cell of the 14 × 14 grid (stride 16), then six per cell of the 7 × 7 grid (three layers of
// stride 32 merged into one grid).
const std::vector<Point>& anchors() {
    static const std::vector<Point> all = ownDetectorAnchors({std::pair{28, 2}, std::pair{14, 2}, std::pair{7, 6}});
    return all;
}

}  // namespace

double ownFaceOverlap(const OwnPersonDetection& a, const OwnPersonDetection& b) {
    const double x0 = std::max(a.faceCentre.x - a.faceWidth / 2, b.faceCentre.x - b.faceWidth / 2);
    const double x1 = std::min(a.faceCentre.x + a.faceWidth / 2, b.faceCentre.x + b.faceWidth / 2);
    const double y0 = std::max(a.faceCentre.y - a.faceHeight / 2, b.faceCentre.y - b.faceHeight / 2);
    const double y1 = std::min(a.faceCentre.y + a.faceHeight / 2, b.faceCentre.y + b.faceHeight / 2);
    const double both = std::max(0.0, x1 - x0) * std::max(0.0, y1 - y0);
    const double either = a.faceWidth * a.faceHeight + b.faceWidth * b.faceHeight - both;
    return either > 0 ? both / either : 0;
}

OwnPersonDetection::Area OwnPersonDetection::area() const {
    const double half = bodyRadius * kAreaWidening;
    Area a{hips.x - half, hips.y - half, hips.x + half, hips.y + half};
    // The face always belongs to the person, also when the key points came out short.
    a.minX = std::min(a.minX, faceCentre.x - faceWidth), a.maxX = std::max(a.maxX, faceCentre.x + faceWidth);
    a.minY = std::min(a.minY, faceCentre.y - faceHeight), a.maxY = std::max(a.maxY, faceCentre.y + faceHeight);
    return a;
}

bool ownFarOff(const OwnPersonDetection& person, int width, int height) {
    const OwnPersonDetection::Area a = person.area();
    return std::max(a.maxX - a.minX, a.maxY - a.minY) <= kOwnFarOffSide * std::min(width, height);
}

bool ownRightHalfBrighter(const std::uint8_t* rgb, int width, int height, int rowStep) {
    const int rows = (height + rowStep - 1) / rowStep;
    const long long balance = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, rows, 16), 0LL,
        [&](const tbb::blocked_range<int>& band, long long sum) {
            for (int r = band.begin(); r < band.end(); ++r) {
                const std::uint8_t* row = rgb + std::size_t(r) * std::size_t(rowStep) * std::size_t(width) * 3;
                for (int x = 0; x < width / 2; ++x)
                    for (std::size_t c = 0; c < 3; ++c) sum += int(row[std::size_t(x) * 3 + c]) - int(row[std::size_t(width - 1 - x) * 3 + c]);
            }
            return sum;
        },
        std::plus<>{});
    return balance < 0;
}

OwnDetectorView ownLetterboxView(int width, int height, double fill) {
    // The picture's size in the square and its offset there are whole input pixels, as the
    // planes are laid out (detectorPlanes).
    const double scale = fill * kOwnPoseDetectionSide / std::max(std::max(width, height), 1);
    const int fw = std::max(1, int(std::lround(width * scale))), fh = std::max(1, int(std::lround(height * scale)));
    const int xOffset = (kOwnPoseDetectionSide - fw) / 2, yOffset = (kOwnPoseDetectionSide - fh) / 2;
    return {-xOffset / scale, -yOffset / scale, kOwnPoseDetectionSide / scale, false, fill == 1, false};
}

std::vector<OwnPersonDetection> ownPersonDetections(const std::vector<float>& regressors, const std::vector<float>& classificators,
                                                    const OwnDetectorView& view, double least) {
    std::vector<OwnPersonDetection> found;
    if (regressors.size() != std::size_t(kOwnPoseDetectionAnchors) * 12 ||
        classificators.size() != std::size_t(kOwnPoseDetectionAnchors) || !(view.side > 0))
        return found;
    constexpr double side = kOwnPoseDetectionSide;
    const double scale = side / view.side;
    auto toPicture = [&](double u, double v) { return Point{view.x + (view.mirrored ? 1 - u : u) * view.side, view.y + v * view.side}; };
    for (int i = 0; i < kOwnPoseDetectionAnchors; ++i) {
        const double score = ownDetectorScore(classificators[std::size_t(i)]);
        if (!(score >= least)) continue;
        const float* r = &regressors[std::size_t(i) * 12];
        const Point a = anchors()[std::size_t(i)];
        OwnPersonDetection d;
        d.faceCentre = toPicture(r[0] / side + a.x, r[1] / side + a.y);
        d.faceWidth = r[2] / scale;
        d.faceHeight = r[3] / scale;
        d.hips = toPicture(r[4] / side + a.x, r[5] / side + a.y);
        const Point around = toPicture(r[6] / side + a.x, r[7] / side + a.y);
        d.bodyRadius = std::hypot(around.x - d.hips.x, around.y - d.hips.y);
        d.score = score;
        d.unconfirmed = !(view.whole && !view.mirrored && score >= kOwnSurePersonScore);
        d.seenCloser = view.closer;
        d.seenFurther = !view.whole && !view.closer;
        if (std::isfinite(d.faceCentre.x) && std::isfinite(d.faceCentre.y) && std::isfinite(d.bodyRadius) && d.faceWidth > 0 &&
            d.faceHeight > 0)
            found.push_back(d);
    }
    std::ranges::stable_sort(found, std::greater<>{}, &OwnPersonDetection::score);
    return found;
}

std::vector<OwnPersonDetection> ownMergedDetections(std::vector<OwnPersonDetection> found) {
    // By score, then from the top down and from the middle of the face boxes' span outwards,
    // which a mirror image keeps.
    double minX = 0, maxX = 0;
    if (!found.empty()) {
        minX = maxX = found.front().faceCentre.x;
        for (const OwnPersonDetection& d : found) minX = std::min(minX, d.faceCentre.x), maxX = std::max(maxX, d.faceCentre.x);
    }
    const double middle = (minX + maxX) / 2;
    std::ranges::sort(found, [middle](const OwnPersonDetection& a, const OwnPersonDetection& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.faceCentre.y != b.faceCentre.y) return a.faceCentre.y < b.faceCentre.y;
        return std::abs(a.faceCentre.x - middle) < std::abs(b.faceCentre.x - middle);
    });
    std::vector<OwnPersonDetection> kept;
    for (const OwnPersonDetection& d : found)
        if (std::ranges::none_of(kept, [&](const OwnPersonDetection& k) { return ownFaceOverlap(k, d) > kOwnMergingOverlap; }))
            kept.push_back(d);
    return kept;
}

namespace {

// The detector's input planes (3 × 224 × 224, values −1…1) for one view: the part of the
// picture inside the view reduced to its size in the square, black elsewhere.
//
// A closer view is shown one fixed way round, whichever way the picture faces: mirrored when its
// right half is the brighter one. The same part of a mirrored picture then comes to the detector
// as the same planes, and who is found in it does not hang on the picture's orientation (the
// whole picture is seen both ways round instead). Returns whether the planes show the view mirrored.
bool detectorPlanes(const std::vector<std::uint8_t>& rgb, int width, int height, const OwnDetectorView& view, float* planes) {
    constexpr int side = kOwnPoseDetectionSide;
    const std::size_t plane = std::size_t(side) * side;
    std::fill_n(planes, 3 * plane, -1.0f);
    const double scale = side / view.side;
    const int x0 = std::clamp(int(std::floor(view.x)), 0, width), x1 = std::clamp(int(std::ceil(view.x + view.side)), 0, width);
    const int y0 = std::clamp(int(std::floor(view.y)), 0, height), y1 = std::clamp(int(std::ceil(view.y + view.side)), 0, height);
    if (x1 <= x0 || y1 <= y0) return view.mirrored;
    const int ox = std::clamp(int(std::lround((x0 - view.x) * scale)), 0, side - 1);
    const int oy = std::clamp(int(std::lround((y0 - view.y) * scale)), 0, side - 1);
    const int fw = std::clamp(int(std::lround((x1 - x0) * scale)), 1, side - ox);
    const int fh = std::clamp(int(std::lround((y1 - y0) * scale)), 1, side - oy);
    std::vector<std::uint8_t> part;
    const std::vector<std::uint8_t>* source = &rgb;
    if (x0 != 0 || y0 != 0 || x1 != width || y1 != height) {
        part.resize(std::size_t(x1 - x0) * std::size_t(y1 - y0) * 3);
        for (int y = y0; y < y1; ++y)
            std::copy_n(&rgb[(std::size_t(y) * width + x0) * 3], std::size_t(x1 - x0) * 3, &part[std::size_t(y - y0) * (x1 - x0) * 3]);
        source = &part;
    }
    const std::vector<std::uint8_t> fitted = OwnImageResampling::downsampleRGB(*source, x1 - x0, y1 - y0, fw, fh);
    const bool mirrored = view.closer ? ownRightHalfBrighter(fitted.data(), fw, fh) : view.mirrored;
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
            const int u = mirrored ? side - 1 - (ox + x) : ox + x;
            for (std::size_t c = 0; c < 3; ++c)
                planes[c * plane + std::size_t(y + oy) * side + std::size_t(u)] =
                    float(fitted[(std::size_t(y) * fw + x) * 3 + c]) / 127.5f - 1.0f;
        }
    return mirrored;
}

}  // namespace

std::vector<OwnPersonDetection> ownDetectInViews(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                                 const std::vector<OwnDetectorView>& views, double least,
                                                 const dispatch::CancellationToken& cancellation) {
    constexpr int side = kOwnPoseDetectionSide;
    const std::size_t plane = std::size_t(side) * side;
    // The views are looked at side by side (the network runs copies of itself for passes started
    // at once); each view's answers keep their place, so the merged answer is the same however
    // the passes were shared out.
    std::vector<std::vector<OwnPersonDetection>> seen(views.size());
    OwnAIEngine::forPassesSideBySide(views.size(), [&](std::size_t i) {
        cancellation.throwIfCancelled();
        std::vector<float> planes(3 * plane);
        OwnDetectorView shown = views[i];
        shown.mirrored = detectorPlanes(rgb, width, height, views[i], planes.data());
        auto detected = engine.predict(OwnAIEngine::kPoseDetectionModel, {{kInput, vision::Tensor{{1, 3, side, side}, std::move(planes)}}},
                                       {"regressors", "classificators"}, cancellation);
        const std::vector<float>& regressors = detected.at("regressors").values;
        const std::vector<float>& classificators = detected.at("classificators").values;
        if (regressors.size() != std::size_t(kOwnPoseDetectionAnchors) * 12 ||
            classificators.size() != std::size_t(kOwnPoseDetectionAnchors))
            throw OwnAIError(OwnAIError::Case::invalidModel);
        seen[i] = ownPersonDetections(regressors, classificators, shown, least);
    });
    std::vector<OwnPersonDetection> found;
    for (std::vector<OwnPersonDetection>& one : seen) std::ranges::move(one, std::back_inserter(found));
    return ownMergedDetections(std::move(found));
}

}  // namespace kavri
