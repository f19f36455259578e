#include "LocalAI/OwnPersonDetection.hpp"

#include <algorithm>
#include <cmath>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnDetectorAnchors.hpp"

namespace kavri {

namespace {

constexpr const char* kInput = "input";
constexpr double kMergingOverlap = 0.3;
constexpr std::size_t kMaximumPeople = 10;
// The body circle is drawn tight round the key points; hair, hands and clothes reach beyond it.
constexpr double kAreaWidening = 1.25;
// The shares of the detector's square the picture takes in the views from further off, tried in
// this order while nobody is found.
constexpr double kFurtherViews[] = {0.4, 0.3};

// The anchor centres, in 0…1 of the input: two per cell of the 28 × 28 grid (stride 8), two per
// cell of the 14 × 14 grid (stride 16), then six per cell of the 7 × 7 grid (three layers of
// stride 32 merged into one grid).
const std::vector<Point>& anchors() {
    static const std::vector<Point> all = ownDetectorAnchors({std::pair{28, 2}, std::pair{14, 2}, std::pair{7, 6}});
    return all;
}

struct Letterbox {
    double scale = 1;
    int width = 1, height = 1;  // the picture's size inside the square
    int xOffset = 0, yOffset = 0;
};

// `fill` is the share of the square's side the picture's longer side takes.
Letterbox letterboxOf(int width, int height, double fill = 1) {
    Letterbox box;
    box.scale = fill * kOwnPoseDetectionSide / std::max(width, height);
    box.width = std::max(1, int(std::lround(width * box.scale)));
    box.height = std::max(1, int(std::lround(height * box.scale)));
    box.xOffset = (kOwnPoseDetectionSide - box.width) / 2;
    box.yOffset = (kOwnPoseDetectionSide - box.height) / 2;
    return box;
}

double faceOverlap(const OwnPersonDetection& a, const OwnPersonDetection& b) {
    const double x0 = std::max(a.faceCentre.x - a.faceWidth / 2, b.faceCentre.x - b.faceWidth / 2);
    const double x1 = std::min(a.faceCentre.x + a.faceWidth / 2, b.faceCentre.x + b.faceWidth / 2);
    const double y0 = std::max(a.faceCentre.y - a.faceHeight / 2, b.faceCentre.y - b.faceHeight / 2);
    const double y1 = std::min(a.faceCentre.y + a.faceHeight / 2, b.faceCentre.y + b.faceHeight / 2);
    const double both = std::max(0.0, x1 - x0) * std::max(0.0, y1 - y0);
    const double either = a.faceWidth * a.faceHeight + b.faceWidth * b.faceHeight - both;
    return either > 0 ? both / either : 0;
}

}  // namespace

OwnPersonDetection::Area OwnPersonDetection::area() const {
    const double half = bodyRadius * kAreaWidening;
    Area a{hips.x - half, hips.y - half, hips.x + half, hips.y + half};
    // The face always belongs to the person, also when the key points came out short.
    a.minX = std::min(a.minX, faceCentre.x - faceWidth), a.maxX = std::max(a.maxX, faceCentre.x + faceWidth);
    a.minY = std::min(a.minY, faceCentre.y - faceHeight), a.maxY = std::max(a.maxY, faceCentre.y + faceHeight);
    return a;
}

std::vector<OwnPersonDetection> ownPersonDetections(const std::vector<float>& regressors, const std::vector<float>& classificators,
                                                    int width, int height, double fill, double least) {
    std::vector<OwnPersonDetection> found;
    if (regressors.size() != std::size_t(kOwnPoseDetectionAnchors) * 12 ||
        classificators.size() != std::size_t(kOwnPoseDetectionAnchors) || width < 1 || height < 1)
        return found;
    const Letterbox box = letterboxOf(width, height, fill);
    constexpr double side = kOwnPoseDetectionSide;
    auto toPicture = [&](double u, double v) {
        return Point{(u * side - box.xOffset) / box.scale, (v * side - box.yOffset) / box.scale};
    };
    for (int i = 0; i < kOwnPoseDetectionAnchors; ++i) {
        const double score = ownDetectorScore(classificators[std::size_t(i)]);
        if (!(score >= least)) continue;
        const float* r = &regressors[std::size_t(i) * 12];
        const Point a = anchors()[std::size_t(i)];
        OwnPersonDetection d;
        d.faceCentre = toPicture(r[0] / side + a.x, r[1] / side + a.y);
        d.faceWidth = r[2] / box.scale;
        d.faceHeight = r[3] / box.scale;
        d.hips = toPicture(r[4] / side + a.x, r[5] / side + a.y);
        const Point around = toPicture(r[6] / side + a.x, r[7] / side + a.y);
        d.bodyRadius = std::hypot(around.x - d.hips.x, around.y - d.hips.y);
        d.score = score;
        if (std::isfinite(d.faceCentre.x) && std::isfinite(d.faceCentre.y) && std::isfinite(d.bodyRadius) && d.faceWidth > 0 &&
            d.faceHeight > 0)
            found.push_back(d);
    }
    std::ranges::stable_sort(found, std::greater<>{}, &OwnPersonDetection::score);
    std::vector<OwnPersonDetection> kept;
    for (const OwnPersonDetection& d : found) {
        if (kept.size() == kMaximumPeople) break;
        if (std::ranges::none_of(kept, [&](const OwnPersonDetection& k) { return faceOverlap(k, d) > kMergingOverlap; }))
            kept.push_back(d);
    }
    return kept;
}

namespace {

// The detector's sure and likely people in the picture (width × height) letterboxed with `fill`,
// none without a sure one; `reduced` is the picture's RGB already reduced to at least the
// letterbox's size (rw × rh), so that the whole frame is read once for both views.
std::vector<OwnPersonDetection> peopleInView(OwnAIEngine& engine, const std::vector<std::uint8_t>& reduced, int rw, int rh,
                                             int width, int height, double fill, const dispatch::CancellationToken& cancellation) {
    const Letterbox box = letterboxOf(width, height, fill);
    constexpr int side = kOwnPoseDetectionSide;
    const std::vector<std::uint8_t> fitted = rw == box.width && rh == box.height
                                                 ? reduced
                                                 : OwnImageResampling::downsampleRGB(reduced, rw, rh, box.width, box.height);
    const std::size_t plane = std::size_t(side) * side;
    std::vector<float> planes(3 * plane, -1.0f);  // the letterbox's bars are black
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                planes[c * plane + std::size_t(y + box.yOffset) * side + std::size_t(x + box.xOffset)] =
                    float(fitted[(std::size_t(y) * box.width + x) * 3 + c]) / 127.5f - 1.0f;
    auto detected = engine.predict(OwnAIEngine::kPoseDetectionModel, {{kInput, vision::Tensor{{1, 3, side, side}, std::move(planes)}}},
                                   {"regressors", "classificators"}, cancellation);
    const std::vector<float>& regressors = detected.at("regressors").values;
    const std::vector<float>& classificators = detected.at("classificators").values;
    if (regressors.size() != std::size_t(kOwnPoseDetectionAnchors) * 12 ||
        classificators.size() != std::size_t(kOwnPoseDetectionAnchors))
        throw OwnAIError(OwnAIError::Case::invalidModel);
    std::vector<OwnPersonDetection> found = ownPersonDetections(regressors, classificators, width, height, fill, kOwnLikelyPersonScore);
    // Likely people count only beside someone surely found.
    if (!found.empty() && !(found.front().score >= kOwnSurePersonScore)) found.clear();
    for (OwnPersonDetection& person : found) person.unconfirmed = fill != 1 || person.score < kOwnSurePersonScore;
    return found;
}

}  // namespace

std::vector<OwnPersonDetection> ownDetectPeople(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int w, int h,
                                                const dispatch::CancellationToken& cancellation) {
    const Letterbox whole = letterboxOf(w, h);
    const std::vector<std::uint8_t> fitted = OwnImageResampling::downsampleRGB(rgb, w, h, whole.width, whole.height);
    std::vector<OwnPersonDetection> found = peopleInView(engine, fitted, whole.width, whole.height, w, h, 1, cancellation);
    // The detector knows people by their whole figure: someone filling the frame (a portrait, head
    // and shoulders) is found in the picture seen again from further off, smaller in the square.
    for (const double fill : kFurtherViews) {
        if (!found.empty()) break;
        cancellation.throwIfCancelled();
        found = peopleInView(engine, fitted, whole.width, whole.height, w, h, fill, cancellation);
    }
    return found;
}

}  // namespace kavri
