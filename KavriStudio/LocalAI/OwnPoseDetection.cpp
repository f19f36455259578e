/*
 * Turns the pose detector's raw numbers into boxes of people in picture pixels. For each square
 * handed over by ownPeopleInSquares, the callback in ownDetectPosePeople fills the input planes,
 * runs the network and checks the answer's size. ownPosePeopleInAnswer then decodes that answer
 * with the same square and mirrored flag the planes were made with, since both are needed to find
 * the way back to the picture.
 */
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
    // The grids give 28·28·2 + 14·14·2 + 7·7·6 = 1568 + 392 + 294 = 2254 anchors, which must equal
    // kOwnPoseDetectorAnchors because answers are matched to anchors by index.
    static const std::vector<Point> all = ownDetectorAnchors({std::pair{28, 2}, std::pair{14, 2}, std::pair{7, 6}});
    return all;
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
        // Written as a negation so that a NaN score is dropped too.
        if (!(score >= least)) continue;
        const float* r = &regressors[std::size_t(i) * 12];
        const Point a = anchors()[std::size_t(i)];
        // Offsets are in input pixels, anchors in shares of the input: an offset of 22.4 from an
        // anchor at 0.5 gives 0.6. In a square at x = 100 with side 448 that is 368.8, or 279.2
        // when mirrored.
        const Point face = toPicture(r[0] / side + a.x, r[1] / side + a.y);
        // Lengths are only scaled: neither the anchor nor mirroring changes them.
        const double faceWidth = r[2] / side * square.side, faceHeight = r[3] / side * square.side;
        const Point hips = toPicture(r[4] / side + a.x, r[5] / side + a.y);
        const Point around = toPicture(r[6] / side + a.x, r[7] / side + a.y);
        // A circle point 100 pixels from the hips gives a half side of 125.
        const double half = (1 + kOwnPoseBodyWidening) * std::hypot(around.x - hips.x, around.y - hips.y);
        if (!std::isfinite(half) || !std::isfinite(face.x) || !std::isfinite(face.y) || !(faceWidth > 0) || !(faceHeight > 0)) continue;
        OwnPersonBox b{std::min(hips.x - half, face.x - faceWidth), std::min(hips.y - half, face.y - faceHeight),
                       std::max(hips.x + half, face.x + faceWidth), std::max(hips.y + half, face.y + faceHeight), score, 0};
        if (ownKeptInPicture(b, square, width, height)) found.push_back(b);
    }
    return found;
}

std::vector<OwnPersonBox> ownDetectPosePeople(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                              double least, const dispatch::CancellationToken& cancellation, const OwnFinerSquares& finer,
                                              double plainBorder) {
    constexpr int side = kOwnPoseDetectorSide;
    return ownPeopleInSquares(width, height, cancellation, [&](const OwnDetectorSquare& square) {
        // The part of the picture in the square as values −1…1, black elsewhere.
        std::vector<float> planes(std::size_t(3) * side * side);
        const bool mirrored =
            ownSquarePlanes(rgb, width, height, square, side, -1.0f, [](std::uint8_t b) { return float(b) / 127.5f - 1.0f; }, planes.data());
        auto answer = engine.predict(OwnAIEngine::kPoseDetectionModel, {{"input", vision::Tensor{{1, 3, side, side}, std::move(planes)}}},
                                     {"regressors", "classificators"}, cancellation);
        const std::vector<float>& regressors = answer.at("regressors").values;
        const std::vector<float>& classificators = answer.at("classificators").values;
        // Checked here as well because the decoder returns an empty list for a wrong size, which
        // would pass for a picture without people.
        if (regressors.size() != std::size_t(kOwnPoseDetectorAnchors) * 12 || classificators.size() != std::size_t(kOwnPoseDetectorAnchors))
            throw OwnAIError(OwnAIError::Case::invalidModel);
        return ownPosePeopleInAnswer(regressors, classificators, square, mirrored, width, height, least);
    }, finer, least, ownInsidePlainBorders(rgb, width, height, plainBorder));
}

}  // namespace kavri
