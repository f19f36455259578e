/*
 * Finds faces in a picture and returns the mesh points of each in picture pixels. ownFaceMeshes
 * fits the picture into the detector's square, and ownFaceDetections turns the answer into boxes
 * and eye positions, using the anchors and the letterbox to get back to the picture. Each box then
 * becomes a turned FaceWindow, which serves twice: to sample the crop for the mesh network and to
 * carry the network's points back. The outline lists at the top pick parts out of such a mesh, and
 * their order matters to the code that fills them.
 */
#include "LocalAI/OwnFaceMesh.hpp"

#include <algorithm>
#include <cmath>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnDetectorAnchors.hpp"

namespace kavri {

namespace OwnFaceMeshOutline {
const std::vector<int> faceOval = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288, 397, 365, 379, 378, 400, 377,
                                   152, 148, 176, 149, 150, 136, 172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
const std::vector<int> outerLips = {61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291, 409, 270, 269, 267, 0, 37, 39, 40, 185};
const std::vector<int> innerLips = {78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308, 415, 310, 311, 312, 13, 82, 81, 80, 191};
// In both eye lists the corner at index 8 lies opposite the one at index 0; the widening in
// OwnMeshFaceParts::drawFaces measures the eye's direction between these two.
const std::vector<int> rightEye = {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246};
const std::vector<int> leftEye = {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466};
// In both brow lists the first five points are the lower edge and the other five the upper edge,
// walked back. OwnMeshFaceParts::drawFaces lowers the first five and takes index 5 as the far end,
// so a reordered list would distort the brow.
const std::vector<int> rightBrow = {46, 53, 52, 65, 55, 107, 66, 105, 63, 70};
const std::vector<int> leftBrow = {276, 283, 282, 295, 285, 336, 296, 334, 293, 300};
}  // namespace OwnFaceMeshOutline

namespace {

constexpr const char* kInput = "input";
constexpr double kMinimumScore = 0.5;
constexpr double kMergingOverlap = 0.3;
constexpr std::size_t kMaximumFaces = 8;
// The mesh network sees a square of this many times the detected box.
constexpr double kMeshWindow = 1.5;

// The anchor centres of the short-range detector, in 0…1 of its input: two per cell of the
// 16 × 16 grid, then six per cell of the 8 × 8 grid.
const std::vector<Point>& anchors() {
    // 16 · 16 · 2 = 512 and 8 · 8 · 6 = 384 make the 896 anchors. The order must match the
    // network's answer, since the anchor is looked up by the answer's index.
    static const std::vector<Point> all = ownDetectorAnchors({std::pair{16, 2}, std::pair{8, 6}});
    return all;
}

// Intersection over union. Two 10 × 10 boxes whose centres are 5 apart sideways share 50 of 150,
// so 0.33, which is already above the merging limit.
double overlap(const OwnFaceDetection& a, const OwnFaceDetection& b) {
    const double x0 = std::max(a.centre.x - a.width / 2, b.centre.x - b.width / 2);
    const double x1 = std::min(a.centre.x + a.width / 2, b.centre.x + b.width / 2);
    const double y0 = std::max(a.centre.y - a.height / 2, b.centre.y - b.height / 2);
    const double y1 = std::min(a.centre.y + a.height / 2, b.centre.y + b.height / 2);
    // Boxes that lie apart give a negative extent; without the two limits at 0, two negatives
    // would multiply to a false overlap.
    const double both = std::max(0.0, x1 - x0) * std::max(0.0, y1 - y0);
    const double either = a.width * a.height + b.width * b.height - both;
    return either > 0 ? both / either : 0;
}

// The picture sampled bilinearly at `where` (pixel centres on whole numbers), black outside.
void sample(const OwnRGBA8& picture, double x, double y, float out[3]) {
    // floor rather than a plain cast, which would round −0.25 up to 0 and make the weights wrong
    // left of and above the picture.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    for (int c = 0; c < 3; ++c) out[c] = 0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const int px = x0 + dx, py = y0 + dy;
            // A neighbour outside adds nothing and the weights are not rescaled, so the border
            // fades to black: at x = −0.25 column 0 counts with 0.75.
            if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
            const double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const std::uint8_t* p = &picture.bytes[(std::size_t(py) * picture.width + px) * 4];
            for (int c = 0; c < 3; ++c) out[c] += float(w * p[c]);
        }
}

// The upright square a face is seen in: crop pixel (u, v) shows picture point centre + R(angle) ·
// (u − 96, v − 96) · side / 192.
struct FaceWindow {
    Point centre;
    double angle = 0;
    double side = 0;

    Point picturePoint(double u, double v) const {
        // k is the number of picture pixels per crop pixel; the crop's middle, (96, 96), lands on
        // the centre.
        const double k = side / kOwnFaceMeshSide, du = (u - kOwnFaceMeshSide / 2.0) * k, dv = (v - kOwnFaceMeshSide / 2.0) * k;
        const double c = std::cos(angle), s = std::sin(angle);
        return {centre.x + c * du - s * dv, centre.y + s * du + c * dv};
    }
};

}  // namespace

OwnFaceLetterbox ownFaceLetterbox(int width, int height) {
    // A 640 × 480 picture gets scale 0.2, becomes 128 × 96 and lies 16 rows down. The halving is
    // in whole numbers, so an odd remainder leaves the extra row or column at the bottom or right.
    const double scale = double(kOwnFaceDetectionSide) / std::max(width, height);
    const int w = std::max(1, int(std::lround(width * scale))), h = std::max(1, int(std::lround(height * scale)));
    return {scale, double((kOwnFaceDetectionSide - w) / 2), double((kOwnFaceDetectionSide - h) / 2)};
}

std::vector<OwnFaceDetection> ownFaceDetections(const std::vector<float>& regressors, const std::vector<float>& classificators,
                                                const OwnFaceLetterbox& letterbox) {
    std::vector<OwnFaceDetection> found;
    // A wrong length reads as no faces here; ownFaceMeshes checks the same lengths beforehand in
    // order to throw instead.
    if (regressors.size() != std::size_t(kOwnFaceDetectionAnchors) * 16 || classificators.size() != std::size_t(kOwnFaceDetectionAnchors))
        return found;
    constexpr double side = kOwnFaceDetectionSide;
    auto toPicture = [&](double u, double v) {
        return Point{(u * side - letterbox.xOffset) / letterbox.scale, (v * side - letterbox.yOffset) / letterbox.scale};
    };
    for (int i = 0; i < kOwnFaceDetectionAnchors; ++i) {
        const double score = ownDetectorScore(classificators[std::size_t(i)]);
        // A logit of 0 scores exactly 0.5 and is still accepted.
        if (!(score >= kMinimumScore)) continue;
        const float* r = &regressors[std::size_t(i) * 16];
        const Point a = anchors()[std::size_t(i)];
        OwnFaceDetection d;
        // Offsets are in input pixels, anchors in 0…1. An offset of 6.4 from an anchor at 0.5
        // gives 0.55, input pixel 70.4, and with scale 0.2 and no x offset picture pixel 352.
        d.centre = toPicture(r[0] / side + a.x, r[1] / side + a.y);
        // Lengths need the scale alone; the letterbox offset moves positions, not sizes.
        d.width = r[2] / letterbox.scale;
        d.height = r[3] / letterbox.scale;
        d.rightEye = toPicture(r[4] / side + a.x, r[5] / side + a.y);
        d.leftEye = toPicture(r[6] / side + a.x, r[7] / side + a.y);
        d.score = score;
        if (std::isfinite(d.centre.x) && std::isfinite(d.centre.y) && d.width > 0 && d.height > 0) found.push_back(d);
    }
    // Best first, because the loop below keeps a box before it meets its weaker rivals. Stable, so
    // that equal scores stay in anchor order.
    std::ranges::stable_sort(found, std::greater<>{}, &OwnFaceDetection::score);
    std::vector<OwnFaceDetection> kept;
    for (const OwnFaceDetection& d : found) {
        if (kept.size() == kMaximumFaces) break;
        // Compared with the kept boxes only: a dropped box does not push out others, and the kept
        // one is not averaged with it.
        if (std::ranges::none_of(kept, [&](const OwnFaceDetection& k) { return overlap(k, d) > kMergingOverlap; })) kept.push_back(d);
    }
    return kept;
}

std::vector<std::vector<Point>> ownFaceMeshes(OwnAIEngine& engine, const OwnRGBA8& picture,
                                              const dispatch::CancellationToken& cancellation) {
    const int w = picture.width, h = picture.height;
    const OwnFaceLetterbox box = ownFaceLetterbox(w, h);
    constexpr int side = kOwnFaceDetectionSide;
    // Must round as ownFaceLetterbox does, since the offsets were worked out from these sizes; a
    // larger size could write past the square.
    const int fw = std::max(1, int(std::lround(w * box.scale))), fh = std::max(1, int(std::lround(h * box.scale)));
    const std::vector<std::uint8_t> fitted = OwnImageResampling::downsampleRGB(ownDropAlpha(picture.bytes, w, h), w, h, fw, fh);
    const std::size_t plane = std::size_t(side) * side;
    std::vector<float> planes(3 * plane, -1.0f);  // the letterbox's bars are black
    // Turns interleaved RGB bytes into three planes, with 0 becoming −1 and 255 becoming 1.
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                planes[c * plane + std::size_t(y + int(box.yOffset)) * side + std::size_t(x + int(box.xOffset))] =
                    float(fitted[(std::size_t(y) * fw + x) * 3 + c]) / 127.5f - 1.0f;
    auto detected = engine.predict(OwnAIEngine::kFaceDetectionModel, {{kInput, vision::Tensor{{1, 3, side, side}, std::move(planes)}}},
                                   {"regressors", "classificators"}, cancellation);
    const std::vector<float>& regressors = detected.at("regressors").values;
    const std::vector<float>& classificators = detected.at("classificators").values;
    if (regressors.size() != std::size_t(kOwnFaceDetectionAnchors) * 16 || classificators.size() != std::size_t(kOwnFaceDetectionAnchors))
        throw OwnAIError(OwnAIError::Case::invalidModel);

    std::vector<std::vector<Point>> meshes;
    constexpr int meshSide = kOwnFaceMeshSide;
    const std::size_t meshPlane = std::size_t(meshSide) * meshSide;
    for (const OwnFaceDetection& face : ownFaceDetections(regressors, classificators, box)) {
        cancellation.throwIfCancelled();
        // The angle of the line from right eye to left eye, 0 when the eyes are level and the left
        // one is further right. The longer side of the box sets the square, so both sides fit with
        // a margin.
        const FaceWindow window{face.centre, std::atan2(face.leftEye.y - face.rightEye.y, face.leftEye.x - face.rightEye.x),
                                kMeshWindow * std::max(face.width, face.height)};
        std::vector<float> crop(3 * meshPlane);
        for (int v = 0; v < meshSide; ++v)
            for (int u = 0; u < meshSide; ++u) {
                const Point p = window.picturePoint(u, v);
                float rgb[3];
                sample(picture, p.x, p.y, rgb);
                for (std::size_t c = 0; c < 3; ++c) crop[c * meshPlane + std::size_t(v) * meshSide + u] = rgb[c] / 255.0f;
            }
        vision::Tensor meshInput{{1, 3, meshSide, meshSide}, std::move(crop)};
        auto result = engine.predict(OwnAIEngine::kFaceMeshModel, {{kInput, std::move(meshInput)}}, {"landmarks", "face_flag"},
                                     cancellation);
        const std::vector<float>& points = result.at("landmarks").values;
        const std::vector<float>& flag = result.at("face_flag").values;
        // Checked before flag[0] and the points are read, as both are indexed without further
        // tests.
        if (points.size() != std::size_t(kOwnFaceMeshPoints) * 3 || flag.size() != 1)
            throw OwnAIError(OwnAIError::Case::invalidModel);
        if (ownDetectorScore(flag[0]) < 0.5) continue;
        std::vector<Point> mesh;
        mesh.reserve(kOwnFaceMeshPoints);
        // Three values a point, of which the depth is left out. The same window that made the crop
        // takes the points back, so turn and scale cancel out.
        for (int i = 0; i < kOwnFaceMeshPoints; ++i) mesh.push_back(window.picturePoint(points[std::size_t(i) * 3], points[std::size_t(i) * 3 + 1]));
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

}  // namespace kavri
