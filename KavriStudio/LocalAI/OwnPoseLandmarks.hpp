#pragma once

#include <cstdint>
#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnPersonDetection.hpp"
#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri {

// The pose landmark network sees one detected person in a square turned upright along the body
// (from the face towards the hips), 256 × 256 ("input", 1 × 3 × 256 × 256, values 0…1, black
// beyond the picture's edges). It answers "presence" (1 × 1, 0…1: whether a person fills the
// square) and "segmentation" (1 × 1 × 256 × 256 logits: that person's own outline in the square).
inline constexpr int kOwnPoseLandmarkSide = 256;

// The square a person is looked at in, in picture pixels: the square round the detector's body
// circle, widened as the detector's area is (OwnPersonDetection::area) and centred on the hips,
// cut down to the part of it inside the picture. Someone seen from close by (a portrait, head and
// shoulders) has a body circle reaching far below the frame: the network would see them small in
// a mostly black square and answer with an outline too coarse to follow a shoulder. `down` is the
// square's down direction (a unit vector, from the face towards the hips).
struct OwnPoseSquare {
    Point centre;
    double side = 0;
    Point down{0, 1};
    bool cut = false;  // cut down by the picture's edges: someone seen from close by
    bool operator==(const OwnPoseSquare&) const = default;
};
OwnPoseSquare ownPoseSquare(const OwnPersonDetection& person, int width, int height);

// One person's answer of the landmark network: the person, the square, the presence score and
// the outline (0…1, 256 × 256 rows of the square top to bottom). Someone seen whole (a square not
// cut) is not looked at: the segmentation's answer at the whole picture's scale is as fine as the
// outline would be; their presence stays 0 and their outline empty. Someone far off (ownFarOff) is
// looked at: that answer is coarse against them and runs into what they stand before. Someone standing in a region
// of that answer which spreads far beyond the people in it (`inSpread`: a pavement the network
// takes for part of the walkers on it) is looked at however they are seen, and their trusted
// outline decides all through their square away from it (ownOutlinesInPicture). Someone the
// segmentation's answer barely marks (`faint`) is looked at however they are seen too, and their
// trusted outline raises the answer all through their square.
struct OwnPersonOutline {
    OwnPersonDetection person;
    OwnPoseSquare square;
    double presence = 0;
    std::vector<float> outline;
    bool inSpread = false;
    bool faint = false;
};

// The landmark network's answer for each person, the people looked at side by side; a person
// who is the same person as one answered in `known` (their face boxes overlap as merged
// detections do, ownFaceOverlap) takes that answer. An outline that leaves its person's face out
// and holds the face of another person, whose own outline holds it, is that other's (the network
// looked at someone walking close beside them) and is not trusted: its presence is 0. People marked in `inSpread` (by index) stand
// in a spreading region (OwnPersonOutline::inSpread), people marked in `faint` are barely marked
// by the segmentation's answer (OwnPersonOutline::faint). `rgb` is the picture's pixels without
// alpha, width × height × 3 bytes. Errors: OwnAIError (missingModels, invalidModel), dispatch::Cancelled.
std::vector<OwnPersonOutline> ownPeopleOutlines(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                                const std::vector<OwnPersonDetection>& people,
                                                const dispatch::CancellationToken& cancellation = {},
                                                const std::vector<OwnPersonOutline>& known = {},
                                                const std::vector<std::uint8_t>& inSpread = {},
                                                const std::vector<std::uint8_t>& faint = {});

// An outline is trusted when the network says a person fills its square (presence at least this);
// below it the network is looking at someone it does not see, and its outline is not theirs.
inline constexpr double kOwnTrustedOutline = 0.5;

// The outlines at the picture's size (width × height): `values` the largest of the trusted
// outlines at each pixel (0 outside their squares); `decides` 1 where an outline may decide: inside
// a trusted person's area and its square (where that person stands in a spreading region, all
// through their area: 2 near their outline, within a sixteenth of their square's side, 3 further
// off, the outline 0 beyond their square; where the person is
// faint, 4 all through it, whatever the answer), and not inside the
// area of a person whose outline is not trusted (the others' outlines mark that person as
// background). With `onlyWhereUnsure` (an answer at the picture's size) both are worked out only
// where that answer is unsure or someone in a spreading region stands (ownKeepToOutlines), and are
// 0 elsewhere: what ownKeepToOutlines does with them is the same.
struct OwnOutlinesInPicture {
    std::vector<float> values;
    std::vector<std::uint8_t> decides;
};
OwnOutlinesInPicture ownOutlinesInPicture(const std::vector<OwnPersonOutline>& outlines, int width, int height,
                                          const std::vector<float>* onlyWhereUnsure = nullptr);

// Where the segmentation network is unsure of a pixel (its answer strictly between kOwnUnsureLow
// and kOwnUnsureHigh) and an outline decides there, the answer takes the outline's value. Where
// `decides` is 3 it takes it whatever the answer; where it is 2 or 4 the answer is raised to it
// where it is larger. Elsewhere the answer stands. `answer` is at the outlines' size.
inline constexpr float kOwnUnsureLow = 0.2f;
inline constexpr float kOwnUnsureHigh = 0.8f;
void ownKeepToOutlines(std::vector<float>& answer, const OwnOutlinesInPicture& outlines);

}  // namespace kavri
