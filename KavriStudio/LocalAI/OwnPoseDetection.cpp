#include "LocalAI/OwnPoseDetection.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnDetectorAnchors.hpp"

namespace kavri {

namespace {

// The anchor centres, in 0…1 of the input, in the order of the answers.
const std::vector<Point>& anchors() {
    static const std::vector<Point> all = ownDetectorAnchors({std::pair{28, 2}, std::pair{14, 2}, std::pair{7, 6}});
    return all;
}

// The detector's input planes for one square (ownSquarePart), black elsewhere. Returns whether
// it is shown mirrored.
bool detectorPlanes(const std::vector<std::uint8_t>& rgb, int width, int height, const OwnDetectorSquare& square, float* planes) {
    constexpr int side = kOwnPoseDetectorSide;
    const std::size_t plane = std::size_t(side) * side;
    std::fill_n(planes, 3 * plane, -1.0f);
    const std::optional<OwnSquarePart> part = ownSquarePart(rgb, width, height, square.x, square.y, square.side, side);
    if (!part) return false;
    for (int y = 0; y < part->height; ++y)
        for (int x = 0; x < part->width; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                planes[c * plane + std::size_t(y + part->y) * side + std::size_t(part->x + x)] =
                    float(part->fitted.rgb[(std::size_t(y) * part->width + x) * 3 + c]) / 127.5f - 1.0f;
    return part->fitted.mirrored;
}

}  // namespace

std::vector<OwnPersonBox> ownPosePeopleInAnswer(const std::vector<float>& regressors, const std::vector<float>& classificators,
                                                const OwnDetectorSquare& square, bool mirrored, int width, int height, double least) {
    constexpr double side = kOwnPoseDetectorSide;
    std::vector<OwnPersonBox> found;
    if (regressors.size() != std::size_t(kOwnPoseDetectorAnchors) * 12 || classificators.size() != std::size_t(kOwnPoseDetectorAnchors))
        return found;
    const auto toPicture = [&](double u, double v) { return Point{square.x + (mirrored ? 1 - u : u) * square.side, square.y + v * square.side}; };
    for (int i = 0; i < kOwnPoseDetectorAnchors; ++i) {
        const double score = ownDetectorScore(classificators[std::size_t(i)]);
        if (!(score >= least)) continue;
        const float* r = &regressors[std::size_t(i) * 12];
        const Point a = anchors()[std::size_t(i)];
        const Point face = toPicture(r[0] / side + a.x, r[1] / side + a.y);
        const double faceWidth = r[2] / side * square.side, faceHeight = r[3] / side * square.side;
        const Point hips = toPicture(r[4] / side + a.x, r[5] / side + a.y);
        const Point around = toPicture(r[6] / side + a.x, r[7] / side + a.y);
        const double half = (1 + kOwnPoseBodyWidening) * std::hypot(around.x - hips.x, around.y - hips.y);
        if (!std::isfinite(half) || !std::isfinite(face.x) || !std::isfinite(face.y) || !(faceWidth > 0) || !(faceHeight > 0)) continue;
        OwnPersonBox b{std::min(hips.x - half, face.x - faceWidth), std::min(hips.y - half, face.y - faceHeight),
                       std::max(hips.x + half, face.x + faceWidth), std::max(hips.y + half, face.y + faceHeight), score, 0};
        b.x0 = std::max(b.x0, 0.0), b.y0 = std::max(b.y0, 0.0);
        b.x1 = std::min(b.x1, double(width)), b.y1 = std::min(b.y1, double(height));
        if (!(b.x1 > b.x0 && b.y1 > b.y0)) continue;
        if (square.tile && ownReachesInnerEdge(b, square, width, height)) continue;
        found.push_back(b);
    }
    return found;
}

std::vector<OwnPersonBox> ownDetectPosePeople(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                              double least, const dispatch::CancellationToken& cancellation) {
    constexpr int side = kOwnPoseDetectorSide;
    const std::vector<OwnDetectorSquare> squares = ownDetectorSquares(width, height);
    std::vector<std::vector<OwnPersonBox>> seen(squares.size());
    std::vector<char> done(squares.size(), 0);
    OwnAIEngine::forPassesSideBySide(squares.size(), [&](std::size_t i) {
        cancellation.throwIfCancelled();
        std::vector<float> planes(std::size_t(3) * side * side);
        const bool mirrored = detectorPlanes(rgb, width, height, squares[i], planes.data());
        auto answer = engine.predict(OwnAIEngine::kPoseDetectionModel, {{"input", vision::Tensor{{1, 3, side, side}, std::move(planes)}}},
                                     {"regressors", "classificators"}, cancellation);
        const std::vector<float>& regressors = answer.at("regressors").values;
        const std::vector<float>& classificators = answer.at("classificators").values;
        if (regressors.size() != std::size_t(kOwnPoseDetectorAnchors) * 12 || classificators.size() != std::size_t(kOwnPoseDetectorAnchors))
            throw OwnAIError(OwnAIError::Case::invalidModel);
        seen[i] = ownPosePeopleInAnswer(regressors, classificators, squares[i], mirrored, width, height, least);
        done[i] = 1;
    });
    // Passes left out return nothing: the work was stopped by a failure beside it, which reaches the caller.
    if (std::ranges::find(done, 0) != done.end()) throw dispatch::Cancelled();
    std::vector<OwnPersonBox> found;
    for (std::vector<OwnPersonBox>& one : seen) std::ranges::move(one, std::back_inserter(found));
    return ownMergedPeople(std::move(found), width);
}

}  // namespace kavri
