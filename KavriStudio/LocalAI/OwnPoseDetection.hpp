#pragma once

#include <cstdint>
#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnPeopleDetection.hpp"

namespace kavri {

// The pose detector finds one person by their face, whatever their pose: lying, crouching or
// seated people the people detector misses. It sees a square of 224 × 224 pixels ("input", 1 × 3
// × 224 × 224, red, green, blue, −1…1, black beyond the picture) and answers for 2254 anchors
// (two a cell of a 28 × 28 grid, two of a 14 × 14 grid, six of a 7 × 7 grid): "regressors" (1 ×
// 2254 × 12: the face box's centre offset from the anchor, width and height, then four key points,
// in input pixels) and "classificators" (1 × 2254 × 1, a logit). The key points are the middle of
// the hips, a point on the circle round the whole body, the middle of the shoulders and a point on
// the circle round the upper body.
inline constexpr int kOwnPoseDetectorSide = 224;
inline constexpr int kOwnPoseDetectorAnchors = 2254;
// A person's box: the square of the body circle widened by this share on every side, holding the
// face (hair, hands and loose clothes reach past the circle drawn round the key points).
inline constexpr double kOwnPoseBodyWidening = 0.25;

// The people of one detector answer for a square (shown mirrored when `mirrored`), scoring at
// least `least`, in picture pixels; a tile's people touching one of its edges inside the picture
// are left to the other squares.
std::vector<OwnPersonBox> ownPosePeopleInAnswer(const std::vector<float>& regressors, const std::vector<float>& classificators,
                                                const OwnDetectorSquare& square, bool mirrored, int width, int height, double least);

// The people in a picture (`rgb`, width × height × 3 bytes) scoring at least `least`: the
// detector's answers for the squares the people detector looks at (ownDetectorSquares, with the
// square round the part inside the same plain borders, ownInsidePlainBorders), each shown
// one fixed way round (mirrored when its right half is the brighter), and of the finer squares
// `finer` asks for (OwnFinerSquares), merged (ownMergedPeople). Errors: OwnAIError (missingModels,
// invalidModel), dispatch::Cancelled.
std::vector<OwnPersonBox> ownDetectPosePeople(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                              double least, const dispatch::CancellationToken& cancellation = {},
                                              const OwnFinerSquares& finer = {}, double plainBorder = kOwnPlainBorder);

}  // namespace kavri
