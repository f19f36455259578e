#include "LocalAI/OwnPoseLandmarks.hpp"

#include <algorithm>
#include <cmath>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnDetectorAnchors.hpp"
#include "Platform/Vision/MatteRefinement.hpp"

namespace kavri {

namespace {

constexpr const char* kInput = "input";
constexpr const char* kPresence = "presence";
constexpr const char* kSegmentation = "segmentation";
// The detector's body circle widened as the landmark network was trained to see it.
constexpr double kSquareWidening = 1.25;
// At most this many samples a side inside one input pixel, so that a large person's square is
// averaged rather than picked at every few pixels (the network sees it blurred a little anyway).
constexpr int kMostSamples = 2;
// A square cut down to less than this share of its side by the picture's edges shows someone
// from close by.
constexpr double kCutSquare = 0.9;
// How far from the outline of someone standing in a spreading region the answer still stands: a
// share of their square's side.
constexpr double kSpreadOutlineReach = 1.0 / 16;

// The square's right-hand direction, the down direction turned a quarter.
Point rightOf(const OwnPoseSquare& s) { return {s.down.y, -s.down.x}; }

// The largest whole number at most v, for v well inside the range of int.
int floorToInt(double v) {
    const int i = int(v);
    return i - (double(i) > v ? 1 : 0);
}

// The picture's colour at (x, y) in pixel units (pixel centres at +0.5), bilinear, black outside.
void sampleInto(const std::vector<std::uint8_t>& rgb, int width, int height, double x, double y, double* sum) {
    const double fx = x - 0.5, fy = y - 0.5;
    const int x0 = floorToInt(fx), y0 = floorToInt(fy);
    const double ax = fx - x0, ay = fy - y0;
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height) {
        // All four inside the picture, as for most samples: no pixel needs its own check.
        const std::uint8_t* top = &rgb[(std::size_t(y0) * width + std::size_t(x0)) * 3];
        const std::uint8_t* bottom = top + std::size_t(width) * 3;
        const double weights[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
        const std::uint8_t* corners[4] = {top, top + 3, bottom, bottom + 3};
        for (int n = 0; n < 4; ++n)
            for (int k = 0; k < 3; ++k) sum[k] += weights[n] * corners[n][k];
        return;
    }
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int px = x0 + i, py = y0 + j;
            if (px < 0 || py < 0 || px >= width || py >= height) continue;
            const double weight = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
            const std::uint8_t* c = &rgb[(std::size_t(py) * width + px) * 3];
            for (int k = 0; k < 3; ++k) sum[k] += weight * c[k];
        }
}

// The network's input planes (3 × 256 × 256, values 0…1) of the person's square.
std::vector<float> squarePlanes(const std::vector<std::uint8_t>& rgb, int width, int height, const OwnPoseSquare& square) {
    constexpr int side = kOwnPoseLandmarkSide;
    const std::size_t plane = std::size_t(side) * side;
    std::vector<float> planes(3 * plane, 0.0f);
    const Point right = rightOf(square);
    const int samples = std::clamp(int(std::ceil(square.side / side)), 1, kMostSamples);
    // Where each sample lies across (and down) the square, from its middle, in shares of its side.
    std::vector<double> offsets(std::size_t(side) * samples);
    for (int u = 0; u < side; ++u)
        for (int i = 0; i < samples; ++i) offsets[std::size_t(u) * samples + std::size_t(i)] = (u + (i + 0.5) / samples) / side - 0.5;
    tbb::parallel_for(tbb::blocked_range<int>(0, side, 2), [&](const tbb::blocked_range<int>& rows) {
        for (int v = rows.begin(); v < rows.end(); ++v)
            for (int u = 0; u < side; ++u) {
                double sum[3] = {0, 0, 0};
                for (int j = 0; j < samples; ++j)
                    for (int i = 0; i < samples; ++i) {
                        const double s = offsets[std::size_t(u) * samples + std::size_t(i)], t = offsets[std::size_t(v) * samples + std::size_t(j)];
                        sampleInto(rgb, width, height, square.centre.x + square.side * (s * right.x + t * square.down.x),
                                   square.centre.y + square.side * (s * right.y + t * square.down.y), sum);
                    }
                const std::size_t at = std::size_t(v) * side + std::size_t(u);
                for (std::size_t k = 0; k < 3; ++k) planes[k * plane + at] = float(sum[k] / (255.0 * samples * samples));
            }
    });
    return planes;
}

OwnPersonOutline ownPersonOutline(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                  const OwnPersonDetection& person, bool inSpread, bool faint,
                                  const dispatch::CancellationToken& cancellation) {
    constexpr int side = kOwnPoseLandmarkSide;
    OwnPersonOutline out;
    out.person = person;
    out.square = ownPoseSquare(person, width, height);
    out.inSpread = inSpread;
    out.faint = faint;
    cancellation.throwIfCancelled();
    // Someone seen whole has the segmentation's answer at the full picture's scale, as fine as
    // this outline, unless that answer spreads beyond them or barely marks them, or they stand far
    // off (the answer, enlarged from the network's square, is coarse against them and runs into
    // what they stand before); otherwise only someone from close by is looked at again.
    if ((!out.square.cut && !inSpread && !faint && !ownFarOff(person, width, height)) || !(out.square.side >= 1) || !std::isfinite(out.square.side)) return out;
    auto result = engine.predict(OwnAIEngine::kPoseLandmarkModel,
                                 {{kInput, vision::Tensor{{1, 3, side, side}, squarePlanes(rgb, width, height, out.square)}}},
                                 {kPresence, kSegmentation}, cancellation);
    const std::vector<float>& presence = result.at(kPresence).values;
    std::vector<float>& outline = result.at(kSegmentation).values;
    if (presence.size() != 1 || outline.size() != std::size_t(side) * side) throw OwnAIError(OwnAIError::Case::invalidModel);
    out.presence = std::isfinite(presence[0]) ? std::clamp(double(presence[0]), 0.0, 1.0) : 0;
    for (float& v : outline) v = std::isfinite(v) ? float(ownDetectorScore(v)) : 0.0f;
    out.outline = std::move(outline);
    return out;
}

bool trusted(const OwnPersonOutline& o) {
    return o.presence >= kOwnTrustedOutline && o.outline.size() == std::size_t(kOwnPoseLandmarkSide) * kOwnPoseLandmarkSide;
}

// Where a picture's point (x, y: a pixel's middle is at +0.5) lies in the square, in shares of its
// side from the square's top left corner along its right and down directions.
Point inSquare(const OwnPoseSquare& s, Point right, double x, double y) {
    const double ox = x - s.centre.x, oy = y - s.centre.y;
    return {(ox * right.x + oy * right.y) / s.side + 0.5, (ox * s.down.x + oy * s.down.y) / s.side + 0.5};
}

// The outline at a point of the square (u, v in [0, 1)), bilinear between its cells, their
// centres at +0.5.
double outlineAt(const std::vector<float>& outline, double u, double v) {
    constexpr int side = kOwnPoseLandmarkSide;
    const double fu = std::clamp(u * side - 0.5, 0.0, side - 1.0), fv = std::clamp(v * side - 0.5, 0.0, side - 1.0);
    const int u0 = std::min(int(fu), side - 2), v0 = std::min(int(fv), side - 2);
    const double au = fu - u0, av = fv - v0;
    const float* cell = &outline[std::size_t(v0) * side + std::size_t(u0)];
    return (1 - av) * ((1 - au) * cell[0] + au * cell[1]) + av * ((1 - au) * cell[side] + au * cell[side + 1]);
}

// Whether a trusted outline holds a face: any point of the box of half width `halfWidth` and half
// height `halfHeight` round its centre, looked at on a grid of a few points a side. The detector's
// face box of someone far off is far wider than their head: an eighth of it is looked at round
// the person's own face, the centre alone for another's.
bool holdsFace(const OwnPersonOutline& o, Point face, double halfWidth, double halfHeight) {
    const Point right = rightOf(o.square);
    const int steps = halfWidth > 0 || halfHeight > 0 ? 4 : 0;
    for (int j = -steps; j <= steps; ++j)
        for (int i = -steps; i <= steps; ++i) {
            const Point at = steps == 0 ? inSquare(o.square, right, face.x, face.y)
                                        : inSquare(o.square, right, face.x + halfWidth * i / steps, face.y + halfHeight * j / steps);
            if (at.x >= 0 && at.y >= 0 && at.x < 1 && at.y < 1 && outlineAt(o.outline, at.x, at.y) >= 0.5) return true;
        }
    return false;
}

// The pixel bounds of a person's area inside the picture.
struct Bounds {
    int x0, y0, x1, y1;
};
Bounds boundsOf(const OwnPersonDetection::Area& a, int width, int height) {
    return {std::clamp(int(std::floor(a.minX)), 0, width), std::clamp(int(std::floor(a.minY)), 0, height),
            std::clamp(int(std::ceil(a.maxX)), 0, width), std::clamp(int(std::ceil(a.maxY)), 0, height)};
}

}  // namespace

OwnPoseSquare ownPoseSquare(const OwnPersonDetection& person, int width, int height) {
    OwnPoseSquare s;
    const double half = person.bodyRadius * kSquareWidening;
    const double x0 = std::max(0.0, person.hips.x - half), x1 = std::min(double(width), person.hips.x + half);
    const double y0 = std::max(0.0, person.hips.y - half), y1 = std::min(double(height), person.hips.y + half);
    s.centre = {(x0 + x1) / 2, (y0 + y1) / 2};
    s.side = std::max(x1 - x0, y1 - y0);
    s.cut = s.side < 2 * half * kCutSquare;
    const double dx = person.hips.x - person.faceCentre.x, dy = person.hips.y - person.faceCentre.y, length = std::hypot(dx, dy);
    if (std::isfinite(length) && length > 1e-6) s.down = {dx / length, dy / length};
    return s;
}

std::vector<OwnPersonOutline> ownPeopleOutlines(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                                const std::vector<OwnPersonDetection>& people,
                                                const dispatch::CancellationToken& cancellation,
                                                const std::vector<OwnPersonOutline>& known,
                                                const std::vector<std::uint8_t>& inSpread,
                                                const std::vector<std::uint8_t>& faint) {
    std::vector<OwnPersonOutline> outlines(people.size());
    OwnAIEngine::forPassesSideBySide(people.size(), [&](std::size_t i) {
        const bool spread = i < inSpread.size() && inSpread[i], barely = i < faint.size() && faint[i];
        const auto seen = std::ranges::find_if(known, [&](const OwnPersonOutline& o) {
            // An answer left out for someone seen whole does not stand for one that looks at them.
            return ownFaceOverlap(o.person, people[i]) > kOwnMergingOverlap && (!(spread || barely) || !o.outline.empty());
        });
        if (seen == known.end()) {
            outlines[i] = ownPersonOutline(engine, rgb, width, height, people[i], spread, barely, cancellation);
        } else {
            outlines[i] = *seen;
            outlines[i].person = people[i];
            outlines[i].inSpread = spread;
            outlines[i].faint = barely;
        }
    });
    // Looking at someone walking close beside another (the detector answering for them between the
    // two), the network may outline the other: an outline that leaves its person's face out and
    // holds another's face that the other's own outline holds is the other's, and is not trusted.
    std::vector<std::uint8_t> others(outlines.size(), 0);
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const OwnPersonOutline& o = outlines[i];
        if (!trusted(o) || holdsFace(o, o.person.faceCentre, o.person.faceWidth / 8, o.person.faceHeight / 8)) continue;
        others[i] = std::ranges::any_of(outlines, [&](const OwnPersonOutline& other) {
            return &other != &o && trusted(other) && holdsFace(o, other.person.faceCentre, 0, 0) &&
                   holdsFace(other, other.person.faceCentre, 0, 0);
        }) ? 1 : 0;
    }
    for (std::size_t i = 0; i < outlines.size(); ++i)
        if (others[i]) outlines[i].presence = 0;
    return outlines;
}

OwnOutlinesInPicture ownOutlinesInPicture(const std::vector<OwnPersonOutline>& outlines, int width, int height,
                                          const std::vector<float>* onlyWhereUnsure) {
    const std::vector<float>* unsure = onlyWhereUnsure && onlyWhereUnsure->size() == std::size_t(width) * std::size_t(height) ? onlyWhereUnsure : nullptr;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    OwnOutlinesInPicture in{std::vector<float>(count, 0.0f), std::vector<std::uint8_t>(count, 0)};
    for (const OwnPersonOutline& o : outlines) {
        if (!trusted(o)) continue;
        const OwnPoseSquare& s = o.square;
        const Point right = rightOf(s);
        // The square's bounds in the picture (its corners turned), within the person's area. Someone
        // in a spreading region is decided all through their area: where a turned square leaves its
        // corners, the outline there is 0.
        const bool wholeArea = o.inSpread && !o.faint;
        const double reachX = s.side / 2 * (std::abs(right.x) + std::abs(s.down.x)), reachY = s.side / 2 * (std::abs(right.y) + std::abs(s.down.y));
        const Bounds area = boundsOf(o.person.area(), width, height);
        const int x0 = wholeArea ? area.x0 : std::max(area.x0, int(std::floor(s.centre.x - reachX)));
        const int x1 = wholeArea ? area.x1 : std::min(area.x1, int(std::ceil(s.centre.x + reachX)));
        const int y0 = wholeArea ? area.y0 : std::max(area.y0, int(std::floor(s.centre.y - reachY)));
        const int y1 = wholeArea ? area.y1 : std::min(area.y1, int(std::ceil(s.centre.y + reachY)));
        if (x1 <= x0 || y1 <= y0) continue;
        tbb::parallel_for(tbb::blocked_range<int>(y0, y1, 16), [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y < rows.end(); ++y)
                for (int x = x0; x < x1; ++x) {
                    if (unsure && !o.inSpread && !o.faint) {
                        const float a = (*unsure)[std::size_t(y) * width + std::size_t(x)];
                        if (!(a > kOwnUnsureLow && a < kOwnUnsureHigh)) continue;
                    }
                    const Point uv = inSquare(s, right, x + 0.5, y + 0.5);
                    const double u = uv.x, v = uv.y;
                    const std::size_t i = std::size_t(y) * width + std::size_t(x);
                    if (u < 0 || v < 0 || u >= 1 || v >= 1) {
                        if (wholeArea) in.decides[i] = std::max(in.decides[i], std::uint8_t(2));
                        continue;
                    }
                    const float value = float(outlineAt(o.outline, u, v));
                    in.values[i] = std::max(in.values[i], value);
                    in.decides[i] = std::max(in.decides[i], std::uint8_t(o.faint ? 4 : o.inSpread ? 2 : 1));
                }
        });
    }
    for (const OwnPersonOutline& o : outlines) {
        if (trusted(o)) continue;
        const Bounds area = boundsOf(o.person.area(), width, height);
        for (int y = area.y0; y < area.y1; ++y) std::fill_n(&in.decides[std::size_t(y) * width + std::size_t(area.x0)], area.x1 - area.x0, std::uint8_t(0));
    }
    // Inside the square of someone standing in a spreading region, the answer stands near their
    // outline (an arm or a leg the outline leaves thin) and takes the outline's value further off.
    double nearest = 0;
    for (const OwnPersonOutline& o : outlines)
        if (o.inSpread && trusted(o))
            nearest = nearest > 0 ? std::min(nearest, o.square.side) : o.square.side;
    if (nearest > 0) {
        std::vector<std::uint8_t> held(count);
        for (std::size_t i = 0; i < count; ++i) held[i] = in.decides[i] == 2 && in.values[i] >= 0.5f ? 1 : 0;
        const std::vector<std::uint8_t> near =
            vision::dilatedMask(held, width, height, std::max(1, int(std::lround(nearest * kSpreadOutlineReach))));
        for (std::size_t i = 0; i < count; ++i)
            if (in.decides[i] == 2 && !near[i]) in.decides[i] = 3;
    }
    return in;
}

void ownKeepToOutlines(std::vector<float>& answer, const OwnOutlinesInPicture& outlines) {
    if (outlines.values.size() != answer.size() || outlines.decides.size() != answer.size()) return;
    tbb::parallel_for(std::size_t(0), answer.size(), std::size_t(65536), [&](std::size_t start) {
        for (std::size_t i = start; i < std::min(answer.size(), start + 65536); ++i)
            if (outlines.decides[i] == 4) answer[i] = std::max(answer[i], outlines.values[i]);
            else if (outlines.decides[i] == 3 || (outlines.decides[i] && answer[i] > kOwnUnsureLow && answer[i] < kOwnUnsureHigh))
                answer[i] = outlines.values[i];
            else if (outlines.decides[i] == 2) answer[i] = std::max(answer[i], outlines.values[i]);
    });
}

}  // namespace kavri
