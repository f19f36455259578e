#include "LocalAI/OwnPersonSegmentation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnPoseDetection.hpp"
#include "Platform/Vision/MatteRefinement.hpp"

namespace kavri {

namespace {

// A part of the picture: columns [x, x + width), rows [y, y + height).
struct Window {
    int x = 0, y = 0, width = 0, height = 0;
    bool holds(const OwnPersonBox& b) const { return b.x0 >= x && b.y0 >= y && b.x1 <= x + width && b.y1 <= y + height; }
};

// Each byte as the networks' input value, 0…1.
const float* unitValues() {
    static const std::array<float, 256> values = [] {
        std::array<float, 256> v;
        for (int b = 0; b < 256; ++b) v[std::size_t(b)] = float(b) / 255.0f;
        return v;
    }();
    return values.data();
}

// The 256 × 256 RGB bytes the segmentation network sees of a picture.
std::vector<std::uint8_t> segmentationBytes(const std::vector<std::uint8_t>& picture, int width, int height) {
    return OwnImageResampling::downsampleRGB(picture, width, height, kOwnSegmentationSide, kOwnSegmentationSide);
}

// Those bytes as the network's input planes.
vision::Tensor segmentationPlanes(const std::vector<std::uint8_t>& rgb) {
    constexpr int side = kOwnSegmentationSide;
    const std::size_t plane = std::size_t(side) * side;
    const float* unit = unitValues();
    std::vector<float> planes(3 * plane);
    for (std::size_t i = 0; i < plane; ++i)
        for (std::size_t c = 0; c < 3; ++c) planes[c * plane + i] = unit[rgb[i * 3 + c]];
    return makeOwnMultiArray(std::move(planes), {1, 3, side, side});
}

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
    for (float& v : values) v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    return values;
}

// A network's square answer (side × side values) as enlarged to width × height by the triangle
// filter and limited to 0…1, a run of a row at a time: each value is the one enlargedAnswer gives
// there, summed in the same order, without the enlarged plane being made.
class Enlarged {
public:
    Enlarged(const std::vector<float>& square, int width, int height, int side = kOwnSegmentationSide)
        : square_(square), side_(side), across_(OwnImageResampling::weightRun(side, width, OwnImageResampling::Filter::triangle)),
          down_(OwnImageResampling::weightRun(side, height, OwnImageResampling::Filter::triangle)) {
        if (square.size() != std::size_t(side) * std::size_t(side) || across_.starts.size() != std::size_t(width) ||
            down_.starts.size() != std::size_t(height))
            throw OwnAIError(OwnAIError::Case::invalidImage);
    }

    // The values of row y at columns [x0, x1), into out.
    void row(int y, int x0, int x1, float* out) const {
        const std::size_t first = std::size_t(down_.starts[std::size_t(y)]), rows = std::size_t(down_.counts[std::size_t(y)]);
        const double* wy = &down_.values[down_.offsets[std::size_t(y)]];
        for (int x = x0; x < x1; ++x) {
            const std::size_t start = std::size_t(across_.starts[std::size_t(x)]), count = std::size_t(across_.counts[std::size_t(x)]);
            const double* wx = &across_.values[across_.offsets[std::size_t(x)]];
            double sum = 0;
            for (std::size_t k = 0; k < rows; ++k) {
                const float* line = &square_[(first + k) * std::size_t(side_) + start];
                double across = 0;
                for (std::size_t j = 0; j < count; ++j) across += wx[j] * line[j];
                sum += wy[k] * double(float(across));
            }
            const float v = float(sum);
            out[x - x0] = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
        }
    }

private:
    const std::vector<float>& square_;
    int side_;
    OwnImageResampling::WeightRun across_, down_;
};

// Each row of each plane of a side × side input turned the other way round, or of an answer.
void mirrorRows(std::vector<float>& values, int side) {
    for (std::size_t row = 0; row < values.size() / std::size_t(side); ++row)
        std::reverse(values.begin() + std::ptrdiff_t(row * side), values.begin() + std::ptrdiff_t((row + 1) * side));
}

// The network's answer for a picture (width × height × 3 bytes), in its own square (enlarged to
// the picture's size by enlargedAnswer). The picture is shown one fixed way round
// (ownFittedOneWayRound), so that a mirrored picture gets the mirrored answer.
std::vector<float> networkAnswer(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                 const dispatch::CancellationToken& cancellation) {
    constexpr int side = kOwnSegmentationSide;
    const OwnFittedPart seen = ownFittedOneWayRound(rgb, width, 0, 0, width, height, side, side);
    std::vector<float> square = squareAnswer(engine, segmentationPlanes(seen.rgb), cancellation);
    if (seen.mirrored) mirrorRows(square, side);
    return square;
}

// The landmark network's outline of one person in a square (picture pixels: top-left corner and
// side; black beyond the picture's edges): it sees the square at 256 × 256 ("input", values 0…1)
// and answers "segmentation" (1 × 1 × 256 × 256 logits of that person's outline) and, when
// `presence` is given, "presence" (how sure it is that a person is in the square, 0…1). Returned as the
// 256 × 256 values 0…1 of the outline, to be enlarged to pixels × pixels values over the square
// (its side in picture pixels, at most kLargestOutline). The square is shown one fixed way round,
// as above.
constexpr int kLandmarkSide = 256;
constexpr int kLargestOutline = 1024;
struct Square {
    double x = 0, y = 0, side = 1;
    int pixels = 1;  // the outline's side in values
};
std::vector<float> landmarkOutline(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height, const Square& square,
                                   const dispatch::CancellationToken& cancellation, float* presence = nullptr) {
    constexpr int side = kLandmarkSide;
    const std::size_t plane = std::size_t(side) * side;
    std::vector<float> planes(3 * plane);
    const float* unit = unitValues();
    const bool mirrored = ownSquarePlanes(rgb, width, height, {square.x, square.y, square.side}, side, 0.0f,
                                          [unit](std::uint8_t b) { return unit[b]; }, planes.data());
    auto result = engine.predict(OwnAIEngine::kPoseLandmarkModel, {{"input", vision::Tensor{{1, 3, side, side}, std::move(planes)}}},
                                 presence ? std::vector<std::string>{"segmentation", "presence"} : std::vector<std::string>{"segmentation"},
                                 cancellation);
    std::vector<float>& logits = result.at("segmentation").values;
    if (logits.size() != plane) throw OwnAIError(OwnAIError::Case::invalidModel);
    if (presence) {
        const std::vector<float>& seen = result.at("presence").values;
        if (seen.size() != 1) throw OwnAIError(OwnAIError::Case::invalidModel);
        *presence = std::isfinite(seen[0]) ? seen[0] : 0.0f;
    }
    // On all cores; isolated, a thread waiting for the others' parts starts no other pass meanwhile.
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, logits.size(), 4096), [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t i = r.begin(); i < r.end(); ++i) {
                const float v = logits[i];
                logits[i] = std::isfinite(v) ? 1.0f / (1.0f + std::exp(-v)) : 0.0f;
            }
        });
    });
    if (mirrored) mirrorRows(logits, side);
    return std::move(logits);
}

// Where a landmark outline (kLandmarkSide × kLandmarkSide values) is at or above one half, or
// within `radius` of its values of such a place (a square round each): 1 there, 0 elsewhere.
std::vector<std::uint8_t> nearOutline(const std::vector<float>& outline, int radius) {
    constexpr int side = kLandmarkSide;
    std::vector<std::uint8_t> on(outline.size()), across(outline.size());
    for (std::size_t i = 0; i < outline.size(); ++i) on[i] = outline[i] >= 0.5f ? 1 : 0;
    // Whether a run of `side` values, `step` apart from `first`, holds a 1 within the radius of each.
    const auto spread = [&](const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to, std::size_t first, std::size_t step) {
        std::array<int, side + 1> sums{};
        for (int k = 0; k < side; ++k) sums[std::size_t(k + 1)] = sums[std::size_t(k)] + from[first + std::size_t(k) * step];
        for (int k = 0; k < side; ++k)
            to[first + std::size_t(k) * step] = sums[std::size_t(std::min(side, k + radius + 1))] > sums[std::size_t(std::max(0, k - radius))] ? 1 : 0;
    };
    for (std::size_t row = 0; row < std::size_t(side); ++row) spread(on, across, row * side, 1);
    for (std::size_t column = 0; column < std::size_t(side); ++column) spread(across, on, column, side);
    return on;
}

// Of what the segmentation network's square answer over `window` marks (at or above one half) in a
// person's box, the share near their landmark outline (`near`, over `square`), on the outline's grid.
double nearShare(const std::vector<float>& answer, const Window& window, const OwnPersonBox& b, const Square& square,
                 const std::vector<std::uint8_t>& near) {
    constexpr int side = kOwnSegmentationSide;
    const double unit = square.side / kLandmarkSide;
    std::size_t marked = 0, nearBy = 0;
    for (int t = 0; t < kLandmarkSide; ++t) {
        const double y = square.y + (t + 0.5) * unit;
        if (y < b.y0 || y >= b.y1 || y < window.y || y >= window.y + window.height) continue;
        const int v = std::min(side - 1, int((y - window.y) * side / window.height));
        for (int u = 0; u < kLandmarkSide; ++u) {
            const double x = square.x + (u + 0.5) * unit;
            if (x < b.x0 || x >= b.x1 || x < window.x || x >= window.x + window.width) continue;
            const int c = std::min(side - 1, int((x - window.x) * side / window.width));
            if (answer[std::size_t(v) * side + std::size_t(c)] < 0.5f) continue;
            ++marked;
            nearBy += near[std::size_t(t) * kLandmarkSide + std::size_t(u)];
        }
    }
    return marked ? double(nearBy) / double(marked) : 1.0;
}

// A landmark outline (over `square`) counted on its grid against a person's box: its cells at or
// above one half, those of them inside the box, and the box's cells.
struct OutlineCells {
    std::size_t on = 0, onInBox = 0, inBox = 0;
    // The share of the outline inside the box.
    double owned() const { return on ? double(onInBox) / double(on) : 0.0; }
    // The share of the box the outline holds.
    double holding() const { return inBox ? double(onInBox) / double(inBox) : 0.0; }
};
OutlineCells outlineCells(const std::vector<float>& outline, const OwnPersonBox& b, const Square& square) {
    const double unit = square.side / kLandmarkSide;
    OutlineCells cells;
    for (int t = 0; t < kLandmarkSide; ++t) {
        const double y = square.y + (t + 0.5) * unit;
        const bool rowInBox = y >= b.y0 && y < b.y1;
        for (int u = 0; u < kLandmarkSide; ++u) {
            const double x = square.x + (u + 0.5) * unit;
            const bool inBox = rowInBox && x >= b.x0 && x < b.x1;
            const bool on = outline[std::size_t(t) * kLandmarkSide + std::size_t(u)] >= 0.5f;
            cells.on += on ? 1 : 0, cells.inBox += inBox ? 1 : 0, cells.onInBox += on && inBox ? 1 : 0;
        }
    }
    return cells;
}

// What a mask leaves out (under one half) inside a part of the picture but encloses there, not
// joined to the part's edge by what it leaves out (side by side or one above another), set to 1.
void fillEnclosed(std::vector<float>& values, int width, const Window& part) {
    if (part.width <= 0 || part.height <= 0) return;
    const std::size_t pw = std::size_t(part.width);
    std::vector<std::uint8_t> open(pw * std::size_t(part.height), 0);  // 1: left out and joined to the edge
    std::vector<std::size_t> pending;
    const auto at = [&](int x, int y) { return std::size_t(part.y + y) * std::size_t(width) + std::size_t(part.x + x); };
    const auto reach = [&](int x, int y) {
        const std::size_t i = std::size_t(y) * pw + std::size_t(x);
        if (open[i] || values[at(x, y)] >= 0.5f) return;
        open[i] = 1;
        pending.push_back(i);
    };
    for (int x = 0; x < part.width; ++x) reach(x, 0), reach(x, part.height - 1);
    for (int y = 0; y < part.height; ++y) reach(0, y), reach(part.width - 1, y);
    while (!pending.empty()) {
        const std::size_t i = pending.back();
        pending.pop_back();
        const int x = int(i % pw), y = int(i / pw);
        if (x > 0) reach(x - 1, y);
        if (x + 1 < part.width) reach(x + 1, y);
        if (y > 0) reach(x, y - 1);
        if (y + 1 < part.height) reach(x, y + 1);
    }
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x)
            if (!open[std::size_t(y) * pw + std::size_t(x)]) values[at(x, y)] = std::max(values[at(x, y)], 1.0f);
}

Square landmarkSquare(const OwnPersonBox& b) {
    const double side = std::max(b.width(), b.height()) * (1 + 2 * kOwnOutlineMargin);
    return {(b.x0 + b.x1) / 2 - side / 2, (b.y0 + b.y1) / 2 - side / 2, side, std::clamp(int(std::lround(side)), 1, kLargestOutline)};
}

std::vector<std::uint8_t> cropped(const std::vector<std::uint8_t>& rgb, int width, const Window& w) {
    return ownCroppedRGB(rgb, width, w.x, w.y, w.width, w.height);
}

// The square round a person, as far as the picture holds it: moved inside the picture when it
// fits there, cut by its edges otherwise.
Window outlineWindow(const OwnPersonBox& b, int width, int height, double margin = kOwnOutlineMargin) {
    const double longer = std::max(b.width(), b.height());
    const int side = std::max(1, int(std::lround(longer * (1 + 2 * margin))));
    const auto place = [&](double centre, int extent) {
        if (side >= extent) return std::pair{0, extent};
        const int start = std::clamp(int(std::lround(centre - side / 2.0)), 0, extent - side);
        return std::pair{start, side};
    };
    const auto [x, w] = place((b.x0 + b.x1) / 2, width);
    const auto [y, h] = place((b.y0 + b.y1) / 2, height);
    return {x, y, w, h};
}

// The pixels of a person's box, inside the picture.
Window keptBox(const OwnPersonBox& b, int width, int height) {
    const int x0 = std::clamp(int(std::floor(b.x0)), 0, width), x1 = std::clamp(int(std::ceil(b.x1)), 0, width);
    const int y0 = std::clamp(int(std::floor(b.y0)), 0, height), y1 = std::clamp(int(std::ceil(b.y1)), 0, height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Who may be a person, best first: the detections at the rule's least score, and the people of
// the frame before followed to a detection at the followed score overlapping them, or kept where
// they were for a few frames the detector does not see them. `vouched[i]`: person i is a person
// without the landmark network's word (kSure: on the detector's word, kFollowed: followed from
// the frame before, kSecond: only as one of the second pass's people, the followed past
// `framePeople`). `standing[i]`: person i is the one paired with someone followed from the frame
// before (ownPairedPeople over the first `framePeople` followed), sure or not. `posedScore[i]`: for
// someone found only by the second pass, the best score the pose detector gives the people of it
// standing for them (0 for anyone else).
enum Vouched : char { kUnsure = 0, kSure, kFollowed, kSecond };

// Someone unsure lower than the rule's small share of the picture's shorter side, scoring under its
// small least score (OwnPeopleRule::smallShare).
bool tooSmall(const OwnPersonBox& b, int width, int height, const OwnPeopleRule& rule) {
    return b.score < rule.sureScore && b.score < rule.smallLeast && b.height() < rule.smallShare * std::min(width, height);
}

// Whether someone is a person only on both other networks' firm word (OwnPeopleRule::firmLeastScore):
// scoring under the unsure band but at least the firm least score, or refused as small.
bool firmlyAsked(const OwnPersonBox& b, int width, int height, const OwnPeopleRule& rule) {
    if (b.score >= rule.sureScore) return false;
    if (b.score < rule.leastScore) return b.score >= rule.firmLeastScore;
    return rule.firmSmall && tooSmall(b, width, height, rule);
}

std::vector<OwnPersonBox> candidatesOf(const std::vector<OwnPersonBox>& detected, const std::vector<OwnPersonBox>* followed,
                                       std::size_t framePeople, int width, int height, const OwnPeopleRule& rule, std::vector<char>& vouched,
                                       std::vector<char>& standing, std::vector<double>& posedScore) {
    const auto rivalled = [&](const OwnPersonBox& b) { return ownRivalled(b, rule, height); };
    std::vector<OwnPersonBox> people;
    std::ranges::copy_if(detected, std::back_inserter(people), [&](const OwnPersonBox& b) {
        if (rivalled(b)) return false;
        if (firmlyAsked(b, width, height, rule)) return true;
        return b.score >= rule.leastScore && !tooSmall(b, width, height, rule);
    });
    std::vector<OwnPersonBox> carried;
    std::vector<char> fromFrame;  // per carried person: followed from the frame before
    std::vector<double> carriedPose;  // per carried person: the pose detector's score of them (second pass), else 0
    if (followed) {
        // Each person followed is the detection paired with them (ownPairedPeople; with the rule's
        // pairedFollowing off, any detection overlapping them); a sure one is among the people already.
        const auto follows = [&](const OwnPersonBox& b) { return b.score >= kOwnFollowedScore && !rivalled(b); };
        const std::vector<std::size_t> paired = ownPairedPeople(*followed, followed->size(), detected, follows);
        for (std::size_t f = 0; f < followed->size(); ++f) {
            const OwnPersonBox& before = (*followed)[f];
            const std::size_t had = carried.size();
            std::size_t seen = paired[f];
            if (!rule.pairedFollowing) {
                const auto overlapping = [&](const OwnPersonBox& b) { return ownBoxOverlap(b, before) >= kOwnFollowedOverlap; };
                if (std::ranges::any_of(people, [&](const OwnPersonBox& b) { return b.score >= rule.sureScore && overlapping(b); })) continue;
                seen = std::size_t(std::ranges::find_if(detected, [&](const OwnPersonBox& b) { return follows(b) && overlapping(b); }) - detected.begin());
            }
            if (seen < detected.size() && detected[seen].score >= rule.sureScore) continue;
            // Someone found only by the second pass on whom the detector sees another kind of thing
            // more than a person (whatever their height) is nobody.
            if (f >= framePeople && rule.secondRivalShare > 0) {
                const OwnPersonBox* standing = seen < detected.size() ? &detected[seen] : nullptr;
                if (!standing) {
                    double most = kOwnFollowedOverlap;
                    for (const OwnPersonBox& b : detected)
                        if (const double o = ownBoxOverlap(b, before); b.score >= kOwnFollowedScore && o >= most) most = o, standing = &b;
                }
                if (standing && standing->rival >= rule.secondRivalShare * standing->score) continue;
            }
            if (seen < detected.size()) {
                carried.push_back(detected[seen]);
            } else if (before.missed < kOwnMostMissedFrames ||
                       (before.missed < rule.heldMissedFrames && rule.heldUnder && rule.heldUnder(before))) {
                OwnPersonBox kept = before;
                ++kept.missed;
                carried.push_back(kept);
            }
            if (carried.size() > had) fromFrame.push_back(f < framePeople), carriedPose.push_back(f < framePeople ? 0.0 : before.score);
        }
    }
    std::ranges::copy(carried, std::back_inserter(people));
    people = ownMergedPeople(std::move(people), width);
    // Whoever stands where someone followed is carried (the better of two boxes of them may be
    // another detection of the same person) is that person.
    vouched.assign(people.size(), kUnsure);
    posedScore.assign(people.size(), 0.0);
    for (std::size_t i = 0; i < people.size(); ++i) {
        for (std::size_t c = 0; c < carried.size(); ++c)
            if (ownBoxOverlap(carried[c], people[i]) >= kOwnFollowedOverlap && vouched[i] != kFollowed) {
                vouched[i] = fromFrame[c] ? kFollowed : kSecond;
                if (!fromFrame[c]) posedScore[i] = std::max(posedScore[i], carriedPose[c]);
            }
        if (people[i].score >= rule.sureScore && vouched[i] == kUnsure) vouched[i] = kSure;
    }
    // Each person followed from the frame before is the one of them paired with them
    // (ownPairedPeople); anyone else is new, and joins only where the rule lets them.
    standing.assign(people.size(), 0);
    if (followed && framePeople > 0)
        for (const std::size_t i : ownPairedPeople(*followed, framePeople, people))
            if (i < people.size()) standing[i] = 1;
    if (followed && framePeople > 0 && rule.mayJoin) {
        std::vector<OwnPersonBox> joined;
        std::vector<char> joinedVouched, joinedStanding;
        std::vector<double> joinedPosed;
        for (std::size_t i = 0; i < people.size(); ++i)
            if (standing[i] || rule.mayJoin(people[i]))
                joined.push_back(people[i]), joinedVouched.push_back(vouched[i]), joinedStanding.push_back(standing[i]),
                    joinedPosed.push_back(posedScore[i]);
        people = std::move(joined);
        posedScore = std::move(joinedPosed);
        vouched = std::move(joinedVouched);
        standing = std::move(joinedStanding);
    }
    if (followed && framePeople > 0 && rule.heldUnder && rule.heldBoxShare < 1) {
        const std::vector<std::size_t> paired = ownPairedPeople(*followed, framePeople, people);
        for (std::size_t f = 0; f < paired.size(); ++f) {
            if (paired[f] >= people.size() || !rule.heldUnder(people[paired[f]])) continue;
            OwnPersonBox& b = people[paired[f]];
            const OwnPersonBox& before = (*followed)[f];
            const auto toward = [&](double was, double found) { return was + rule.heldBoxShare * (found - was); };
            b.x0 = toward(before.x0, b.x0), b.y0 = toward(before.y0, b.y0), b.x1 = toward(before.x1, b.x1), b.y1 = toward(before.y1, b.y1);
        }
    }
    return people;
}

// The share of a person's box that the segmentation network's square answer over `window`
// (squeezed to kOwnSegmentationSide values a side) marks at or above one half.
double segmentationShare(const std::vector<float>& answer, const Window& window, const OwnPersonBox& b) {
    constexpr int side = kOwnSegmentationSide;
    const double sx = double(side) / window.width, sy = double(side) / window.height;
    const int u0 = std::clamp(int(std::floor((b.x0 - window.x) * sx)), 0, side), u1 = std::clamp(int(std::ceil((b.x1 - window.x) * sx)), 0, side);
    const int v0 = std::clamp(int(std::floor((b.y0 - window.y) * sy)), 0, side), v1 = std::clamp(int(std::ceil((b.y1 - window.y) * sy)), 0, side);
    if (u1 <= u0 || v1 <= v0) return 0;
    std::size_t on = 0;
    for (int v = v0; v < v1; ++v)
        for (int u = u0; u < u1; ++u) on += answer[std::size_t(v) * side + std::size_t(u)] >= 0.5f ? 1 : 0;
    return double(on) / (double(u1 - u0) * double(v1 - v0));
}

}  // namespace

vision::Tensor ownSegmentationInput(const std::vector<std::uint8_t>& picture, int width, int height) {
    return segmentationPlanes(segmentationBytes(picture, width, height));
}

OwnPersonMask ownPersonAnswer(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation) {
    const std::vector<std::uint8_t> rgb = ownDropAlpha(picture.bytes, picture.width, picture.height);
    return {picture.width, picture.height,
            enlargedAnswer(squareAnswer(engine, ownSegmentationInput(rgb, picture.width, picture.height), cancellation), picture.width,
                           picture.height),
            0, {}, {}};
}

namespace {

// Whether the pose detector found someone at the rule's agreeing score mostly in `b`'s box.
bool ownPosedOn(const OwnPersonBox& b, const std::vector<OwnPersonBox>& posed, double least) {
    return std::ranges::any_of(posed, [&](const OwnPersonBox& q) { return q.score >= least && ownMostlyShared(q, b); });
}

// The people mask of the first detector's people (and those followed), as ownPersonMask tells.
OwnPersonMask peopleMask(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int w, int h,
                         const dispatch::CancellationToken& cancellation, const std::function<void(bool)>& looked,
                         const std::vector<OwnPersonBox>* followed, std::size_t framePeople, const OwnPeopleRule& rule,
                         const std::function<const std::vector<OwnPersonBox>&()>& posed = {}) {
    OwnPersonMask mask{w, h, std::vector<float>(std::size_t(w) * std::size_t(h), 0.0f), 0, {}, {}};
    const double least = std::min({rule.leastScore, rule.firmLeastScore, followed ? kOwnFollowedScore : rule.leastScore});
    const std::vector<OwnPersonBox> detected =
        ownDetectPeople(engine, rgb, w, h, least, cancellation, [&] {
            OwnFinerSquares finer = rule.finer;
            finer.sure = rule.sureScore;
            return finer;
        }(), rule.plainBorder);
    if (looked) looked(std::ranges::any_of(detected, [&](const OwnPersonBox& b) { return b.score >= rule.sureScore; }));
    cancellation.throwIfCancelled();
    // Someone unsure is looked at by the landmark network only among the best rule.mostOutlines.
    std::vector<char> vouched, standing;
    std::vector<double> posedScore;
    std::vector<OwnPersonBox> people;
    {
        std::vector<char> standingAll;
        std::vector<double> posedAll;
        const std::vector<OwnPersonBox> candidates = candidatesOf(detected, followed, framePeople, w, h, rule, vouched, standingAll, posedAll);
        std::vector<char> kept;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (vouched[i] || i < std::size_t(rule.mostOutlines) || rule.beyondSegmented <= 1)
                people.push_back(candidates[i]), kept.push_back(vouched[i]), standing.push_back(standingAll[i]), posedScore.push_back(posedAll[i]);
        vouched = std::move(kept);
    }
    if (people.empty()) return mask;

    // The squares the people are outlined in, the best people first; `own[p]`: person p's square,
    // or none for someone the whole picture's answer outlines.
    std::vector<Window> windows;
    std::vector<int> own(people.size(), -1);
    for (std::size_t p = 0; p < people.size(); ++p) {
        const double longer = std::max(people[p].width(), people[p].height());
        for (std::size_t i = 0; i < windows.size() && own[p] < 0; ++i)
            if (windows[i].holds(people[p]) && std::max(windows[i].width, windows[i].height) <= rule.sharedOutline * longer) own[p] = int(i);
        if (own[p] < 0 && windows.size() < std::size_t(rule.mostOutlines)) {
            own[p] = int(windows.size());
            windows.push_back(outlineWindow(people[p], w, h, rule.segmentationMargin));
        }
    }
    // The segmentation network's squares and the landmark network's outlines of the best people:
    // each network's passes side by side, the two networks at once, and beside them the network's
    // answer for the whole picture when someone is beyond the squares (it is not asked for otherwise).
    const std::size_t outlined = std::min(people.size(), std::size_t(rule.mostOutlines));
    std::vector<std::vector<float>> answers(windows.size()), shapes(outlined);
    std::vector<Square> squares(outlined);
    for (std::size_t p = 0; p < outlined; ++p) squares[p] = landmarkSquare(people[p]);
    bool beyond = false;
    for (std::size_t p = 0; p < people.size(); ++p) {
        const Window box = keptBox(people[p], w, h);
        beyond = beyond || (own[p] < 0 && box.width > 0 && box.height > 0);
    }
    // The whole picture's answer is asked for too where it may count inside a box (OwnPeopleRule::wholeInBox):
    // once the landmark network has seen the people outlined in a square of their own, and only
    // when one of them has a presence it counts from, beside the squares' passes still running.
    // `wholeAsked` is set before anything reads it: at once for someone beyond, else when the
    // landmark passes end.
    bool wholeAsked = beyond;
    std::vector<float> whole;
    std::vector<float> presence(outlined, 0.0f);
    const auto wholeMayCount = [&] {
        if (rule.wholeInBox > 1) return false;
        for (std::size_t p = 0; p < outlined; ++p) {
            const Window box = keptBox(people[p], w, h);
            if (own[p] >= 0 && presence[p] >= rule.wholeInBox && box.width > 0 && box.height > 0) return true;
        }
        return false;
    };
    // The second squares of the people outlined in a square of their own (OwnPeopleRule::secondMargin).
    std::vector<Window> seconds(rule.secondMargin >= 0 ? outlined : 0);
    std::vector<std::vector<float>> secondAnswers(seconds.size());
    for (std::size_t p = 0; p < seconds.size(); ++p)
        if (own[p] >= 0) seconds[p] = outlineWindow(people[p], w, h, rule.secondMargin);
    const auto answerSeconds = [&] {
        OwnAIEngine::forPassesSideBySide(seconds.size(), [&](std::size_t p) {
            cancellation.throwIfCancelled();
            if (seconds[p].width > 0)
                secondAnswers[p] = networkAnswer(engine, cropped(rgb, w, seconds[p]), seconds[p].width, seconds[p].height, cancellation);
        });
    };
    tbb::parallel_invoke(
        [&] {
            if (beyond) whole = networkAnswer(engine, rgb, w, h, cancellation);
        },
        [&] {
            OwnAIEngine::forPassesSideBySide(windows.size(), [&](std::size_t i) {
                cancellation.throwIfCancelled();
                answers[i] = networkAnswer(engine, cropped(rgb, w, windows[i]), windows[i].width, windows[i].height, cancellation);
            });
        },
        [&] {
            OwnAIEngine::forPassesSideBySide(outlined, [&](std::size_t p) {
                cancellation.throwIfCancelled();
                shapes[p] = landmarkOutline(engine, rgb, w, h, squares[p], cancellation, &presence[p]);
            });
            if (!beyond && wholeMayCount()) {
                wholeAsked = true;
                cancellation.throwIfCancelled();
                whole = networkAnswer(engine, rgb, w, h, cancellation);
            }
        },
        [&] {
            if (rule.secondBelow >= 1) answerSeconds();
        });
    if (rule.secondBelow < 1 && !seconds.empty()) {
        for (std::size_t p = 0; p < seconds.size(); ++p)
            if (own[p] >= 0 && segmentationShare(answers[std::size_t(own[p])], windows[std::size_t(own[p])], people[p]) >= rule.secondBelow)
                seconds[p] = Window{};
        answerSeconds();
    }
    const auto unanswered = [](const std::vector<float>& o) { return o.empty(); };
    bool secondUnanswered = false;
    for (std::size_t p = 0; p < seconds.size(); ++p) secondUnanswered = secondUnanswered || (seconds[p].width > 0 && secondAnswers[p].empty());
    if (std::ranges::any_of(answers, unanswered) || std::ranges::any_of(shapes, unanswered) || (wholeAsked && whole.empty()) || secondUnanswered)
        throw dispatch::Cancelled();
    // Someone unsure is a person when the landmark network sees one in their square and the
    // segmentation network marks enough of their box, or when the landmark network sees one less
    // surely but the segmentation network marks most of their box (OwnPeopleRule::agreedLeastPresence),
    // or when the segmentation network marks nearly all of their box (OwnPeopleRule::markedAlone)
    // or most of it and the pose detector finds someone there (OwnPeopleRule::posedAgreed).
    std::vector<char> person(people.size(), 1);
    // Whether a person's segmentation answer counts only where the landmark outline of them is at
    // least OwnPeopleRule::disagreedGate (OwnPeopleRule::disagreedShare).
    std::vector<char> gated(people.size(), 0);
    // The share of each person's box their first segmentation square marks.
    std::vector<double> firstSegmented(people.size(), 0);
    for (std::size_t p = 0; p < people.size(); ++p)
        if (p < outlined) {
            const double segmented = own[p] >= 0 ? segmentationShare(answers[std::size_t(own[p])], windows[std::size_t(own[p])], people[p]) : 0;
            // The share of their box marked in the second, closer square (OwnPeopleRule::unsureBothSquares).
            const double closer =
                p < seconds.size() && !secondAnswers[p].empty() ? segmentationShare(secondAnswers[p], seconds[p], people[p]) : 0;
            const double asked = rule.unsureBothSquares ? std::max(segmented, closer) : segmented;
            if (!vouched[p] && firmlyAsked(people[p], w, h, rule))
                person[p] = presence[p] >= rule.firmPresence && segmented >= rule.firmSegmented &&
                            people[p].rival < rule.firmRival * people[p].score &&
                            (rule.firmPosed > 1 || (posed && ownPosedOn(people[p], posed(), rule.firmPosed)));
            else if (!vouched[p])
                person[p] = (presence[p] >= rule.leastPresence && asked >= rule.leastSegmented) ||
                            (presence[p] >= rule.agreedLeastPresence && asked >= rule.agreedSegmented &&
                             people[p].score >= rule.agreedLeastScore && people[p].rival < rule.agreedRival * people[p].score) ||
                            (asked >= rule.markedAlone && people[p].score >= rule.markedAloneScore &&
                             people[p].rival < rule.markedAloneRival * people[p].score) ||
                            (posed && asked >= rule.posedSegmented && ownPosedOn(people[p], posed(), rule.posedAgreed));
            // Someone the landmark network sees nobody in is nobody on the second pass's word alone.
            else if (vouched[p] == kSecond && presence[p] < rule.leastSecondPresence) person[p] = 0;
            // Someone the pose detector alone finds, less surely than its firm score, is a person
            // only where both other networks see one there too (OwnPeopleRule::secondFirmScore).
            else if (vouched[p] == kSecond && posedScore[p] < rule.secondFirmScore &&
                     !(presence[p] >= rule.secondFirmPresence && segmented >= rule.secondFirmSegmented))
                person[p] = 0;
            // Someone new whom the segmentation network marks almost nowhere in their box, in either
            // of its squares, is nobody: the landmark network's outline alone draws a body in a
            // plant or a frame as readily as in a person. Someone followed from the frame before,
            // sure or not, stays (OwnPeopleRule::keptSegmentedSparesFollowed): at dusk or against a
            // busy ground the network's answer over a person already kept dips under that share
            // for a frame or two.
            const bool followedOn = vouched[p] == kFollowed || (rule.keptSegmentedSparesFollowed && standing[p]);
            if (person[p] && !followedOn && own[p] >= 0 && rule.leastKeptSegmented > 0) {
                if (std::max(segmented, closer) < rule.leastKeptSegmented) person[p] = 0;
            }
            const double held = outlineCells(shapes[p], people[p], squares[p]).holding();
            gated[p] = rule.disagreedShare > 0 && std::max(segmented, closer) >= rule.disagreedShare * held;
            firstSegmented[p] = segmented;
            mask.weighed.push_back({people[p], presence[p], segmented, bool(person[p]), held});
        } else if (!vouched[p]) {
            // Beyond the squares the landmark network sees: the segmentation network's word alone.
            const Window box = keptBox(people[p], w, h);
            person[p] = rule.beyondSegmented <= 1 && box.width > 0 && box.height > 0 &&
                        (own[p] >= 0 ? segmentationShare(answers[std::size_t(own[p])], windows[std::size_t(own[p])], people[p])
                                     : segmentationShare(whole, Window{0, 0, w, h}, people[p])) >= rule.beyondSegmented;
        }

    // The union of the outlines, each inside its person's box: the segmentation network's square
    // (or its answer for the whole picture) and the landmark network's outline, each enlarged to
    // the picture's pixels where the box reaches and nowhere else (Enlarged). `column` and `row`
    // are where the outline of person p holds picture column x and row y. People one after
    // another, the rows of each box on all cores.
    const auto column = [&](std::size_t p, int x) { return int((x + 0.5 - squares[p].x) * (squares[p].pixels / squares[p].side)); };
    const auto row = [&](std::size_t p, int y) { return int((y + 0.5 - squares[p].y) * (squares[p].pixels / squares[p].side)); };
    std::vector<std::optional<Enlarged>> squareAnswers(windows.size()), outlinesOfPeople(outlined), secondSquares(seconds.size());
    std::optional<Enlarged> wholeAnswer;
    tbb::parallel_for(std::size_t(0), windows.size() + outlined + 1 + seconds.size(), [&](std::size_t i) {
        if (i < windows.size()) squareAnswers[i].emplace(answers[i], windows[i].width, windows[i].height);
        else if (const std::size_t p = i - windows.size(); p < outlined) outlinesOfPeople[p].emplace(shapes[p], squares[p].pixels, squares[p].pixels, kLandmarkSide);
        else if (p == outlined) {
            if (wholeAsked) wholeAnswer.emplace(whole, w, h);
        } else if (const std::size_t q = p - outlined - 1; !secondAnswers[q].empty())
            secondSquares[q].emplace(secondAnswers[q], seconds[q].width, seconds[q].height);
    });
    // Where each outlined person's segmentation answer counts (OwnPeopleRule::segmentationNear).
    std::vector<std::vector<std::uint8_t>> near(outlined);
    if (rule.segmentationNear >= 0)
        tbb::parallel_for(std::size_t(0), outlined, [&](std::size_t p) {
            if (own[p] < 0) return;
            const double longer = std::max(people[p].width(), people[p].height());
            near[p] = nearOutline(shapes[p], int(std::lround(rule.segmentationNear * longer * kLandmarkSide / squares[p].side)));
            if (rule.nearAgreement > 0 &&
                nearShare(answers[std::size_t(own[p])], windows[std::size_t(own[p])], people[p], squares[p], near[p]) < rule.nearAgreement)
                near[p].clear();
            if (rule.nearOwned > 0 && outlineCells(shapes[p], people[p], squares[p]).owned() < rule.nearOwned) near[p].clear();
        });
    std::vector<std::uint8_t> inside(mask.values.size(), 0);
    double enlargement = double(std::max(w, h)) / kOwnSegmentationSide;
    for (std::size_t p = 0; p < people.size(); ++p) {
        if (!person[p]) continue;
        const Window box = keptBox(people[p], w, h);
        const Window* window = own[p] >= 0 ? &windows[std::size_t(own[p])] : nullptr;
        if (window) enlargement = std::min(enlargement, double(std::max(window->width, window->height)) / kOwnSegmentationSide);
        if (box.width <= 0 || box.height <= 0) continue;
        // Where the person's outline may reach: their box, and past it by the rule's reach where
        // the landmark network outlines them.
        Window region = box;
        if (p < outlined && rule.reach > 0) {
            OwnPersonBox grown = people[p];
            const double by = rule.reach * std::max(grown.width(), grown.height());
            grown.x0 -= by, grown.y0 -= by, grown.x1 += by, grown.y1 += by;
            region = keptBox(grown, w, h);
        }
        const Enlarged& answer = window ? *squareAnswers[std::size_t(own[p])] : *wholeAnswer;
        const int dx = window ? window->x : 0, dy = window ? window->y : 0;
        // The columns of the box the square answer holds, and where the outline holds the region's.
        const int a0 = window ? std::max(box.x, window->x) : box.x;
        const int a1 = window ? std::min(box.x + box.width, window->x + window->width) : box.x + box.width;
        int u0 = 0, u1 = -1;
        if (p < outlined) u0 = std::max(0, column(p, region.x)), u1 = std::min(squares[p].pixels - 1, column(p, region.x + region.width - 1));
        const float gate = p < outlined ? float(gated[p] ? std::max(rule.segmentationGate, rule.disagreedGate) : rule.segmentationGate) : 0.0f;
        const float outlineGate = float(rule.outlineGate);
        const std::vector<std::uint8_t>* nearPerson = p < outlined && !near[p].empty() ? &near[p] : nullptr;
        const double unit = p < outlined ? kLandmarkSide / squares[p].side : 0;
        // Someone the landmark network sees: their networks' answers counted from lower values.
        const bool agreed = p < outlined && presence[p] >= rule.agreedPresence &&
                            (rule.leastScaledBelow >= 1 || firstSegmented[p] < rule.leastScaledBelow);
        const float answerScale = agreed ? float(0.5 / rule.segmentationLeast) : 1.0f;
        const float shapeScale = agreed ? float(0.5 / rule.outlineLeast) : 1.0f;
        const Enlarged* second = p < secondSquares.size() && secondSquares[p] ? &*secondSquares[p] : nullptr;
        const Window secondWindow = second ? seconds[p] : Window{};
        const int b0 = second ? std::max(box.x, secondWindow.x) : 0;
        const int b1 = second ? std::min(box.x + box.width, secondWindow.x + secondWindow.width) : 0;
        // The whole picture's answer inside the box of someone outlined in a square of their own
        // whom the landmark network sees at least so surely (OwnPeopleRule::wholeInBox).
        const bool wholeToo = window && wholeAnswer && p < outlined && rule.wholeInBox <= 1 && presence[p] >= rule.wholeInBox;
        const float wholeGate = float(rule.wholeGate);
        // Whether the segmentation answer counts at pixel (x, y).
        const auto counts = [&](int x, int y) {
            if (!nearPerson) return true;
            const int u = int(std::floor((x + 0.5 - squares[p].x) * unit)), t = int(std::floor((y + 0.5 - squares[p].y) * unit));
            return u >= 0 && u < kLandmarkSide && t >= 0 && t < kLandmarkSide && (*nearPerson)[std::size_t(t) * kLandmarkSide + std::size_t(u)] != 0;
        };
        tbb::parallel_for(tbb::blocked_range<int>(region.y, region.y + region.height, 8), [&](const tbb::blocked_range<int>& rows) {
            std::vector<float> answered(std::size_t(std::max(a1 - a0, 0))), figure(std::size_t(std::max(u1 - u0 + 1, 0))),
                secondAnswered(std::size_t(std::max(b1 - b0, 0))), wholeAnswered(wholeToo ? std::size_t(box.width) : 0);
            for (int y = rows.begin(); y < rows.end(); ++y) {
                const bool rowInBox = y >= box.y && y < box.y + box.height;
                const bool rowInWindow = rowInBox && a1 > a0 && (!window || (y >= window->y && y < window->y + window->height));
                if (rowInWindow) answer.row(y - dy, a0 - dx, a1 - dx, answered.data());
                const bool rowInSecond = second && rowInBox && b1 > b0 && y >= secondWindow.y && y < secondWindow.y + secondWindow.height;
                if (rowInSecond) second->row(y - secondWindow.y, b0 - secondWindow.x, b1 - secondWindow.x, secondAnswered.data());
                if (wholeToo && rowInBox) wholeAnswer->row(y, box.x, box.x + box.width, wholeAnswered.data());
                const int t = p < outlined ? row(p, y) : -1;
                const bool rowInSquare = u1 >= u0 && t >= 0 && t < squares[p].pixels;
                if (rowInSquare) outlinesOfPeople[p]->row(t, u0, u1 + 1, figure.data());
                for (int x = region.x; x < region.x + region.width; ++x) {
                    const std::size_t at = std::size_t(y) * w + x;
                    inside[at] = 1;
                    float shape = 0.0f;
                    if (rowInSquare) {
                        const int u = column(p, x);
                        if (u >= u0 && u <= u1) shape = figure[std::size_t(u - u0)];
                    }
                    const bool inBox = rowInBox && x >= box.x && x < box.x + box.width;
                    if (inBox) shape = std::min(1.0f, shape * shapeScale);
                    float v = shape;
                    if (inBox && rowInWindow && x >= a0 && x < a1) {
                        float answer = answered[std::size_t(x - a0)];
                        if (rowInSecond && x >= b0 && x < b1) answer = std::max(answer, secondAnswered[std::size_t(x - b0)]);
                        if (wholeToo && shape >= wholeGate) answer = std::max(answer, wholeAnswered[std::size_t(x - box.x)]);
                        answer = std::min(1.0f, answer * answerScale);
                        if (answer < outlineGate) v = 0.0f;
                        if (shape >= gate && counts(x, y)) v = std::max(v, answer);
                    }
                    mask.values[at] = std::max(mask.values[at], v);
                }
            }
        });
    }
    // Past each person's box, as far as their segmentation square reaches, its answer where it goes
    // on from what it marks in their box (OwnPeopleRule::grownReach).
    if (rule.grownReach > 0) {
        constexpr int side = kOwnSegmentationSide;
        for (std::size_t p = 0; p < people.size(); ++p) {
            if (!person[p] || own[p] < 0 || (rule.grownAgreed && p >= outlined)) continue;
            const Window at = windows[std::size_t(own[p])];
            const std::vector<float>& values = answers[std::size_t(own[p])];
            const Enlarged& enlarged = *squareAnswers[std::size_t(own[p])];
            const auto cellX = [&](double x) { return std::clamp(int(std::floor((x - at.x) * side / at.width)), 0, side); };
            const auto cellY = [&](double y) { return std::clamp(int(std::floor((y - at.y) * side / at.height)), 0, side); };
            const OwnPersonBox& b = people[p];
            const double by = rule.grownReach * std::max(b.width(), b.height());
            const int c0 = cellX(b.x0), c1 = std::max(c0 + 1, cellX(b.x1 - 1e-9) + 1), r0 = cellY(b.y0), r1 = std::max(r0 + 1, cellY(b.y1 - 1e-9) + 1);
            const int g0 = cellX(b.x0 - by), g1 = std::max(g0 + 1, cellX(b.x1 + by - 1e-9) + 1), q0 = cellY(b.y0 - by),
                      q1 = std::max(q0 + 1, cellY(b.y1 + by - 1e-9) + 1);
            std::vector<std::uint8_t> reached(std::size_t(side) * side, 0);
            std::vector<std::size_t> pending;
            for (int v = r0; v < std::min(r1, side); ++v)
                for (int c = c0; c < std::min(c1, side); ++c) {
                    const std::size_t i = std::size_t(v) * side + std::size_t(c);
                    if (values[i] >= 0.5f) reached[i] = 1, pending.push_back(i);
                }
            while (!pending.empty()) {
                const std::size_t i = pending.back();
                pending.pop_back();
                const int c = int(i % side), v = int(i / side);
                const auto go = [&](int cc, int vv) {
                    if (cc < g0 || cc >= std::min(g1, side) || vv < q0 || vv >= std::min(q1, side)) return;
                    const std::size_t j = std::size_t(vv) * side + std::size_t(cc);
                    if (!reached[j] && values[j] >= 0.5f) reached[j] = 1, pending.push_back(j);
                };
                go(c - 1, v), go(c + 1, v), go(c, v - 1), go(c, v + 1);
            }
            // A cell round what is reached, so that its soft edge is kept too.
            std::vector<std::uint8_t> grown(reached.size(), 0);
            for (int v = q0; v < std::min(q1, side); ++v)
                for (int c = g0; c < std::min(g1, side); ++c) {
                    bool any = false;
                    for (int dv = -1; dv <= 1 && !any; ++dv)
                        for (int dc = -1; dc <= 1 && !any; ++dc) {
                            const int vv = v + dv, cc = c + dc;
                            any = vv >= 0 && vv < side && cc >= 0 && cc < side && reached[std::size_t(vv) * side + std::size_t(cc)];
                        }
                    grown[std::size_t(v) * side + std::size_t(c)] = any ? 1 : 0;
                }
            OwnPersonBox far = b;
            far.x0 -= by, far.y0 -= by, far.x1 += by, far.y1 += by;
            Window region = keptBox(far, w, h);
            const Window box = keptBox(b, w, h);
            {
                const int x0 = std::max(region.x, at.x), y0 = std::max(region.y, at.y);
                const int x1 = std::min(region.x + region.width, at.x + at.width), y1 = std::min(region.y + region.height, at.y + at.height);
                region = {x0, y0, x1 - x0, y1 - y0};
            }
            if (region.width <= 0 || region.height <= 0) continue;
            // The cells holding a pixel's centre: one, or the two it lies between, so that a mirrored
            // picture's pixels fall in the mirrored cells.
            struct Cells {
                int first, last;
            };
            const auto cellsOf = [&](int x, int extent, int from) {
                const std::size_t across = std::size_t(2 * (x - from) + 1) * side, twice = 2 * std::size_t(extent);
                const int cell = std::min(side - 1, int(across / twice));
                return across % twice == 0 && cell > 0 ? Cells{cell - 1, cell} : Cells{cell, cell};
            };
            // Whether a cell row holds anything grown, so that rows beside nothing grown are passed over.
            std::vector<std::uint8_t> rowHolds(side, 0);
            for (int v = 0; v < side; ++v)
                rowHolds[std::size_t(v)] = std::any_of(grown.begin() + std::ptrdiff_t(v) * side, grown.begin() + std::ptrdiff_t(v + 1) * side,
                                                       [](std::uint8_t g) { return g != 0; });
            // The cells of each column, the same on every row, and the outline's column there.
            std::vector<Cells> columns(std::size_t(region.width));
            std::vector<int> outlineColumn(rule.grownAgreed ? std::size_t(region.width) : 0);
            for (int x = region.x; x < region.x + region.width; ++x) {
                columns[std::size_t(x - region.x)] = cellsOf(x, at.width, at.x);
                if (rule.grownAgreed) outlineColumn[std::size_t(x - region.x)] = column(p, x);
            }
            const int f0 = rule.grownAgreed ? std::max(0, column(p, region.x)) : 0;
            const int f1 = rule.grownAgreed ? std::min(squares[p].pixels - 1, column(p, region.x + region.width - 1)) : -1;
            if (rule.grownAgreed && f1 < f0) continue;
            tbb::parallel_for(tbb::blocked_range<int>(region.y, region.y + region.height, 8), [&](const tbb::blocked_range<int>& rows) {
                std::vector<float> answered(std::size_t(region.width)), figure(rule.grownAgreed ? std::size_t(f1 - f0 + 1) : 0);
                for (int y = rows.begin(); y < rows.end(); ++y) {
                    const Cells v = cellsOf(y, at.height, at.y);
                    if (!rowHolds[std::size_t(v.first)] && !rowHolds[std::size_t(v.last)]) continue;
                    // Where only the landmark outline's agreement counts (OwnPeopleRule::grownAgreed).
                    const int t = rule.grownAgreed ? row(p, y) : 0;
                    if (rule.grownAgreed && (t < 0 || t >= squares[p].pixels)) continue;
                    const std::uint8_t* above = &grown[std::size_t(v.first) * side];
                    const std::uint8_t* below = &grown[std::size_t(v.last) * side];
                    const auto grownAt = [&](const Cells& across) {
                        for (int c = across.first; c <= across.last; ++c)
                            if (above[c] || below[c]) return true;
                        return false;
                    };
                    const bool rowInBox = y >= box.y && y < box.y + box.height;
                    // Each run of columns beside the box where something is grown: the square's answer
                    // and the outline are looked up there only.
                    const auto run = [&](int from, int to) {
                        int x = from;
                        while (x < to) {
                            while (x < to && !grownAt(columns[std::size_t(x - region.x)])) ++x;
                            const int xs = x;
                            while (x < to && grownAt(columns[std::size_t(x - region.x)])) ++x;
                            if (xs == x) continue;
                            enlarged.row(y - at.y, xs - at.x, x - at.x, answered.data());
                            int g0 = 0, g1 = -1;
                            if (rule.grownAgreed) {
                                g0 = std::max(f0, outlineColumn[std::size_t(xs - region.x)]);
                                g1 = std::min(f1, outlineColumn[std::size_t(x - 1 - region.x)]);
                                if (g1 < g0) continue;
                                outlinesOfPeople[p]->row(t, g0, g1 + 1, figure.data());
                            }
                            for (int i = xs; i < x; ++i) {
                                if (rule.grownAgreed) {
                                    const int u = outlineColumn[std::size_t(i - region.x)];
                                    if (u < g0 || u > g1 || figure[std::size_t(u - g0)] < 0.5f) continue;
                                }
                                const std::size_t pixel = std::size_t(y) * w + std::size_t(i);
                                inside[pixel] = 1;
                                mask.values[pixel] = std::max(mask.values[pixel], answered[std::size_t(i - xs)]);
                            }
                        }
                    };
                    if (rowInBox) {
                        run(region.x, std::clamp(box.x, region.x, region.x + region.width));
                        run(std::clamp(box.x + box.width, region.x, region.x + region.width), region.x + region.width);
                    } else
                        run(region.x, region.x + region.width);
                }
            });
        }
    }
    cancellation.throwIfCancelled();
    // An answer enlarged from the network's square steps in blocks: its edges are moved onto the picture's.
    if (enlargement >= 1.5 && rule.refinement > 0)
        vision::refineMatte(mask.values, rgb, w, h, vision::matteRefinementRadius(enlargement * rule.refinement));
    tbb::parallel_for(std::size_t(0), mask.values.size(), std::size_t(65536), [&](std::size_t start) {
        for (std::size_t i = start; i < std::min(mask.values.size(), start + 65536); ++i)
            if (!inside[i]) mask.values[i] = 0.0f;
    });
    if (rule.holes)
        for (std::size_t p = 0; p < people.size(); ++p)
            if (person[p]) fillEnclosed(mask.values, w, keptBox(people[p], w, h));
    // Someone the networks outline nowhere (nothing at or above one half in their box) is not kept.
    for (std::size_t p = 0; p < people.size(); ++p) {
        if (!person[p]) continue;
        const Window box = keptBox(people[p], w, h);
        bool seen = false;
        for (int y = box.y; y < box.y + box.height && !seen; ++y)
            for (int x = box.x; x < box.x + box.width && !seen; ++x) seen = mask.values[std::size_t(y) * w + x] >= 0.5f;
        if (seen) mask.found.push_back(people[p]);
    }
    mask.people = int(mask.found.size());
    if (mask.found.empty()) std::ranges::fill(mask.values, 0.0f);
    for (OwnPersonMask::Weighed& w : mask.weighed) w.kept = w.kept && std::ranges::find(mask.found, w.box) != mask.found.end();
    return mask;
}

}  // namespace

bool ownRivalled(const OwnPersonBox& b, const OwnPeopleRule& rule, int pictureHeight) {
    if (rule.outscoredShare > 0 && b.rival >= rule.outscoredShare * b.score) return true;
    return rule.rivalShare > 0 && b.score < rule.rivalBelow && b.rival >= rule.rivalShare * b.score &&
           b.height() < rule.rivalLower * pictureHeight;
}

std::vector<std::size_t> ownPairedPeople(const std::vector<OwnPersonBox>& followed, std::size_t count, const std::vector<OwnPersonBox>& found,
                                         const std::function<bool(const OwnPersonBox&)>& may) {
    struct Pair {
        double overlap;
        std::size_t f, d;
    };
    std::vector<Pair> pairs;
    count = std::min(count, followed.size());
    for (std::size_t f = 0; f < count; ++f)
        for (std::size_t d = 0; d < found.size(); ++d)
            if (!may || may(found[d]))
                if (const double o = ownBoxOverlap(found[d], followed[f]); o >= kOwnFollowedOverlap) pairs.push_back({o, f, d});
    std::ranges::stable_sort(pairs, std::ranges::greater{}, &Pair::overlap);
    std::vector<std::size_t> paired(count, found.size());
    std::vector<char> taken(found.size(), 0);
    for (const Pair& p : pairs)
        if (paired[p.f] == found.size() && !taken[p.d]) paired[p.f] = p.d, taken[p.d] = 1;
    return paired;
}

bool ownMostlyShared(const OwnPersonBox& a, const OwnPersonBox& b) {
    const double both = std::max(0.0, std::min(a.x1, b.x1) - std::max(a.x0, b.x0)) * std::max(0.0, std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
    return both >= 0.5 * std::min(a.width() * a.height(), b.width() * b.height());
}

OwnPersonMask ownPersonMask(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation,
                            const std::function<void(bool)>& looked, const std::vector<OwnPersonBox>* followed, const OwnPeopleRule& rule) {
    const int w = picture.width, h = picture.height;
    std::vector<std::uint8_t> rgb = ownDropAlpha(picture.bytes, w, h);
    ownPaintFramedGround(rgb, w, h, rule.framedGround);
    const double posedLeast = std::min(rule.posedAgreed, rule.firmPosed);
    const bool second = (rule.secondScore <= 1 || posedLeast <= 1) && engine.namesModel(OwnAIEngine::kPoseDetectionModel);
    OwnPersonMask mask;
    std::vector<OwnPersonBox> posed;
    const std::size_t framePeople = followed ? followed->size() : 0;
    // The pose detector runs beside the first look; its people are waited for only where the rule
    // asks them about someone unsure (OwnPeopleRule::posedAgreed), and after it.
    tbb::task_group poses;
    if (second)
        poses.run([&] {
            posed = ownDetectPosePeople(engine, rgb, w, h, std::min(rule.secondScore, posedLeast), cancellation, rule.finerSecond,
                                        rule.plainBorder);
        });
    std::function<const std::vector<OwnPersonBox>&()> posedPeople;
    if (second && posedLeast <= 1)
        posedPeople = [&]() -> const std::vector<OwnPersonBox>& {
            poses.wait();
            return posed;
        };
    try {
        mask = peopleMask(engine, rgb, w, h, cancellation, looked, followed, framePeople, rule, posedPeople);
    } catch (...) {
        try {
            poses.wait();
        } catch (...) {
        }
        throw;
    }
    poses.wait();
    // Someone carried on unseen by the detector whom the pose detector finds is seen in this frame.
    const auto seenByPoses = [&](OwnPersonMask& m) {
        if (!followed || rule.posedSeen > 1) return;
        for (OwnPersonBox& k : m.found)
            if (k.missed > 1 && std::ranges::any_of(posed, [&](const OwnPersonBox& q) { return q.score >= rule.posedSeen && ownMostlyShared(q, k); }))
                k.missed = 1;
    };
    // The pose detector's people whom nobody kept mostly holds are looked at again, as people followed.
    std::vector<OwnPersonBox> more = followed ? *followed : std::vector<OwnPersonBox>{};
    const std::size_t before = more.size();
    for (const OwnPersonBox& b : posed)
        if (b.score >= rule.secondScore && std::ranges::none_of(mask.found, [&](const OwnPersonBox& k) { return ownMostlyShared(b, k); }))
            more.push_back(b);
    if (more.size() == before) {
        seenByPoses(mask);
        return mask;
    }
    cancellation.throwIfCancelled();
    OwnPersonMask again = peopleMask(engine, rgb, w, h, cancellation, {}, &more, framePeople, rule, posedPeople);
    seenByPoses(again);
    return again;
}

}  // namespace kavri
