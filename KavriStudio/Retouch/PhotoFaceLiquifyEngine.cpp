/*
 * Turns face landmarks and reshaping amounts into a list of local warps and runs them over the
 * picture one after another. Each face is first measured in a frame whose axis joins the eyes, so
 * a tilted head is handled like an upright one. From that frame come up to four operations, each
 * complete in itself, and a sampling function tells for every output pixel where to read the
 * input. Landmarks and operations count y upwards while image rows run downwards, so the kernel
 * flips y on the way in and again on the way out.
 */
#include "Retouch/PhotoFaceLiquifyEngine.hpp"

#include <algorithm>
#include <cmath>

#include "Retouch/VideoFaceRetouchEngine.hpp"

namespace kavri::PhotoFaceLiquifyEngine {

using imaging::Image;
using imaging::Rect;

namespace {

bool validRect(const Rect& r) { return VideoFaceRetouchEngine::isUsableExtent(r); }

// Landmarks are fractions of the picture: x = 0.25 in an extent starting at 10 and 200 wide lands
// at 60.
Point mapped(Point p, const Rect& E) { return {E.x + p.x * E.width, E.y + p.y * E.height}; }

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// An empty list passes, so a face without nose or lip points is still accepted.
bool finitePoints(const std::vector<Point>& points) {
    return std::all_of(points.begin(), points.end(), [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Needs at least one point, since it divides by the count; faceFrame has checked for three.
Point mean(const std::vector<Point>& points, const Rect& E) {
    Point c{0, 0};
    for (const Point& p : points) {
        const Point q = mapped(p, E);
        c.x += q.x, c.y += q.y;
    }
    return {c.x / points.size(), c.y / points.size()};
}

}  // namespace

// Projects the points on the eye axis and on its perpendicular and measures the box around them.
// The axis must have unit length, or width and height would be scaled along with it.
std::optional<Feature> feature(const std::vector<Point>& points, const Rect& extent, Point axis, double eyeDistance) {
    if (points.size() < 3) return std::nullopt;
    const Point up{-axis.y, axis.x};
    double u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
    for (const Point& p : points) {
        const Point q = mapped(p, extent);
        const double u = q.x * axis.x + q.y * axis.y, v = q.x * up.x + q.y * up.y;
        u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
    Feature f;
    f.width = u1 - u0;
    f.height = v1 - v0;
    // Rejects collapsed outlines relative to the eye distance: at 100 pixels, a feature must be
    // wider than 0.2 and higher than 0.05. The negated form also catches NaN.
    if (!(f.width > 0.002 * eyeDistance) || !(f.height > 0.0005 * eyeDistance)) return std::nullopt;
    const double cu = (u0 + u1) / 2, cv = (v0 + v1) / 2;
    // The centre is the middle of the box, not the mean of the points, so unevenly spaced
    // landmarks do not pull it aside.
    f.center = {axis.x * cu + up.x * cv, axis.y * cu + up.y * cv};
    return f;
}

std::optional<FaceFrame> faceFrame(const VideoFaceLandmarks& face, const Rect& E) {
    if (face.leftEye.size() < 3 || face.rightEye.size() < 3) return std::nullopt;
    if (!finitePoints(face.leftEye) || !finitePoints(face.rightEye) || !finitePoints(face.nose) || !finitePoints(face.lips))
        return std::nullopt;
    const Point a = mean(face.leftEye, E), b = mean(face.rightEye, E);
    // Sorts the eyes by their position in the picture, so the axis never points left and the left
    // and right amounts follow the picture whichever way the landmarks name them.
    const bool leftFirst = a.x <= b.x;
    const Point l = leftFirst ? a : b, r = leftFirst ? b : a;
    const double dx = r.x - l.x, dy = r.y - l.y, d = std::hypot(dx, dy);
    // The distance is a divisor for the axis below, so eyes that coincide yield no frame.
    if (!std::isfinite(d) || d <= 0.0001) return std::nullopt;
    FaceFrame frame;
    frame.faceBounds = {E.x + face.bounds.x * E.width, E.y + face.bounds.y * E.height, face.bounds.width * E.width,
                        face.bounds.height * E.height};
    if (!validRect(frame.faceBounds)) return std::nullopt;
    frame.axis = {dx / d, dy / d};
    frame.eyeDistance = d;
    // A feature that cannot be measured stays empty and is skipped later; it does not invalidate
    // the face.
    frame.leftEye = feature(leftFirst ? face.leftEye : face.rightEye, E, frame.axis, d);
    frame.rightEye = feature(leftFirst ? face.rightEye : face.leftEye, E, frame.axis, d);
    frame.nose = feature(face.nose, E, frame.axis, d);
    frame.mouth = feature(face.lips, E, frame.axis, d);
    return frame;
}

std::vector<Operation> operations(const VideoFaceLandmarks& face, const PhotoFaceLiquifySettings& settings, const Rect& extent) {
    std::vector<Operation> ops;
    if (!validRect(extent)) return ops;
    std::optional<FaceFrame> frame = faceFrame(face, extent);
    if (!frame) return ops;
    const PhotoFaceLiquifySettings c = settings.clamped();
    // Faces that are not frontal get 45 percent of every effect.
    const double d = frame->eyeDistance, s = face.frontal ? 1.0 : 0.45;
    auto base = [&](const std::string& name, const Feature& f) {
        Operation o;
        o.feature = name;
        o.center = f.center;
        o.axis = frame->axis;
        o.faceBounds = frame->faceBounds;
        return o;
    };
    auto eye = [&](const std::string& name, const std::optional<Feature>& f, double S, double H, double W, double T, bool right) {
        const double E = c.eyeDistance;
        // The eye distance amount belongs to both eyes, so it alone is enough to create an
        // operation for each.
        if (!f || (S == 0 && H == 0 && W == 0 && T == 0 && E == 0)) return;
        const double sum = std::abs(s * T) + std::abs(s * E);
        // The lowest allowed scale rises with tilt and shift, from 0.72 to 0.78. If their
        // strengths add up to 0.5 it is 0.75.
        const double D = sum < 1 ? 0.72 + 0.06 * sum : 0.78;
        Operation o = base(name, *f);
        o.radii = {std::max({1.25 * f->width, 0.38 * d, 1.0}), std::max({2.4 * f->height, 0.26 * d, 1.0})};
        const double b = 1 + 0.24 * s * S;
        // Size acts on both directions, width and height on one each. On a frontal face, size 1
        // and width 1 give 1.24 + 0.22 = 1.46, which is cut to 1.42.
        o.scale = {std::max(D, std::clamp(b + 0.22 * s * W, 0.72, 1.42)), std::max(D, std::clamp(b + 0.26 * s * H, 0.72, 1.42))};
        // A full tilt is 12 degrees, mirrored between the eyes.
        const double angle = s * T * M_PI / 15;
        o.angle = right ? angle : -angle;
        // Both eyes move in opposite directions: at a distance of 100 and full amount, each shifts
        // by 8 pixels on a frontal face.
        const double shift = 0.08 * d * s * E;
        o.translation = {right ? shift : -shift, 0};
        ops.push_back(o);
    };
    eye("leftEye", frame->leftEye, c.leftEyeSize, c.leftEyeHeight, c.leftEyeWidth, c.leftEyeTilt, false);
    eye("rightEye", frame->rightEye, c.rightEyeSize, c.rightEyeHeight, c.rightEyeWidth, c.rightEyeTilt, true);
    if (frame->nose && (c.noseHeight != 0 || c.noseWidth != 0)) {
        const Feature& f = *frame->nose;
        Operation o = base("nose", f);
        o.radii = {std::max({0.33 * d, 1.3 * f.width, 1.0}), std::max({0.42 * d, 1.3 * f.height, 1.0})};
        o.scale = {1 + 0.25 * s * c.noseWidth, 1 + 0.25 * s * c.noseHeight};
        ops.push_back(o);
    }
    if (frame->mouth && (c.smile != 0 || c.upperLip != 0 || c.lowerLip != 0 || c.mouthWidth != 0 || c.mouthHeight != 0)) {
        const Feature& f = *frame->mouth;
        Operation o = base("mouth", f);
        const double hf = 1 + 0.22 * s * c.mouthHeight;
        o.radii = {std::max({1.4 * f.width, 0.48 * d, 1.0}), std::max({2.4 * f.height, 0.38 * d, 1.0})};
        // The vertical scale stays 1 because the upper and lower lip have their own factors below,
        // both multiplied by the mouth height factor.
        o.scale = {1 + 0.25 * s * c.mouthWidth, 1};
        o.upperScale = std::clamp((1 + 0.3 * s * c.upperLip) * hf, 0.72, 1.42);
        o.lowerScale = std::clamp((1 + 0.3 * s * c.lowerLip) * hf, 0.72, 1.42);
        // The lift is bounded by mouth and face size: a mouth 20 high in a face 400 high moves its
        // corners by at most min(8, 9.6) = 8 pixels.
        o.smile = s * c.smile * std::min(0.4 * f.height, 0.024 * frame->faceBounds.height);
        // A half width above 0 is also what switches on the mouth branch in warpedSample.
        o.mouthHalfWidth = f.width / 2;
        ops.push_back(o);
    }
    return ops;
}

Point warpedSample(const Operation& o, Point p) {
    const Point up{-o.axis.y, o.axis.x};
    const Point rel{p.x - o.center.x, p.y - o.center.y};
    const Point local{rel.x * o.axis.x + rel.y * o.axis.y, rel.x * up.x + rel.y * up.y};
    const double radius = std::hypot(local.x / o.radii.x, local.y / o.radii.y);
    const Rect& box = o.faceBounds;
    // The fade along the face box is at least half a pixel wide, which keeps the two limits of
    // each smoothstep apart.
    const double edge = std::max(0.5, 0.025 * std::min(box.width, box.height));
    const double gate = smoothstep(box.x, box.x + edge, p.x) * (1 - smoothstep(box.maxX() - edge, box.maxX(), p.x)) *
                        smoothstep(box.y, box.y + edge, p.y) * (1 - smoothstep(box.maxY() - edge, box.maxY(), p.y));
    // The warp acts fully up to 0.35 of the ellipse radius and fades to nothing at its rim, so no
    // seam appears there.
    const double weight = (1 - smoothstep(0.35, 1.0, radius)) * gate;
    if (weight <= 0) return p;
    // Runs the change backwards, since it looks for the source of a destination point: undo the
    // shift, then the rotation, then divide by the scale. With scale 1.25, a point 10 from the
    // centre reads from 8, which enlarges the feature.
    const Point v{local.x - o.translation.x, local.y - o.translation.y};
    const double cs = std::cos(o.angle), sn = std::sin(o.angle);
    Point m{(cs * v.x + sn * v.y) / o.scale.x, (-sn * v.x + cs * v.y) / o.scale.y};
    if (o.mouthHalfWidth > 0) {
        // The lift grows with the square of the distance from the middle: a quarter of it halfway
        // out, all of it from the corner onwards. Reading from lower down raises the content.
        const double corner = std::min(1.0, (m.x / o.mouthHalfWidth) * (m.x / o.mouthHalfWidth));
        m.y -= o.smile * corner;
        // Blends the two lip factors across a narrow band around the centre line, where a hard
        // switch would make a visible step.
        const double split = smoothstep(-0.025 * o.radii.y, 0.025 * o.radii.y, m.y);
        m.y /= o.lowerScale * (1 - split) + o.upperScale * split;
    }
    const Point change{(m.x - local.x) * weight, (m.y - local.y) * weight};
    return {p.x + o.axis.x * change.x + up.x * change.y, p.y + o.axis.y * change.x + up.y * change.y};
}

Image apply(const Image& image, const std::vector<VideoFaceLandmarks>& faces, const PhotoFaceLiquifySettings& settings) {
    const PhotoFaceLiquifySettings c = settings.clamped();
    const Rect E = image.extent();
    if (!c.hasAdjustments() || !validRect(E)) return image;
    const std::vector<VideoFaceLandmarks> prepared = VideoFaceRetouchEngine::preparedFaces(faces);
    if (prepared.empty()) return image.cropped(E);
    // Adding the top and bottom edges mirrors y inside the extent: from 0 to 100, row 10 becomes
    // 90. The same formula converts back.
    const double flip = E.y + E.maxY();  // rows down ↔ y up
    Image current = image;
    for (const VideoFaceLandmarks& face : prepared) {
        for (const Operation& o : operations(face, c, E)) {
            // Widens the requested region so that it includes the pixels the warp reads from
            // outside the output area.
            const double margin = 0.9 * std::max(o.radii.x, o.radii.y) + std::abs(o.translation.x) + std::abs(o.translation.y) +
                                  std::abs(o.smile) + 2;
            // Each warp works on the result of the previous one. Extending the edge pixels
            // outwards keeps samples beyond the border from reading transparency, and the crop
            // restores the finite extent.
            current = imaging::applyWarpKernel(
                          [o, flip](Point p) {
                              const Point q = warpedSample(o, {p.x, flip - p.y});
                              return Point{q.x, flip - q.y};
                          },
                          current.clampedToExtent(), E,
                          [margin](const Rect& r) { return Rect{r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin}; })
                          .cropped(E);
        }
    }
    return current.cropped(E);
}

}  // namespace kavri::PhotoFaceLiquifyEngine
