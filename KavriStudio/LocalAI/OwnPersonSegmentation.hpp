#pragma once

#include <functional>
#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnImageResampling.hpp"
#include "LocalAI/OwnPeopleDetection.hpp"

namespace kavri {

// How much each pixel belongs to a person, 0…1, rows top to bottom at the picture's size.
struct OwnPersonMask {
    int width = 0;
    int height = 0;
    std::vector<float> values;
    int people = 0;  // people kept, each outlined somewhere (0 for the network's raw answer)
    // Who they are, in the picture's pixels, best first: what the next frame of a clip follows.
    std::vector<OwnPersonBox> found;

    bool operator==(const OwnPersonMask&) const = default;
};

// The segmentation network's square input side, and the names of its input and output.
inline constexpr int kOwnSegmentationSide = 256;
inline constexpr const char* kOwnSegmentationInput = "input";

// Who is a person: a detection (OwnPeopleDetection.hpp) scoring at least kOwnPersonScore, and a
// detection scoring at least kOwnBesideScore whose box overlaps the box of someone who is a person
// (people sit and stand beside and behind one another, half hidden). In a clip, someone the frame
// before kept is followed: a detection scoring at least kOwnFollowedScore that overlaps their box
// by at least kOwnFollowedOverlap (ownBoxOverlap) is them, and someone the detector does not see at
// all stays where they were for up to kOwnMostMissedFrames frames in a row. The person score and
// the score beside someone were chosen on the tuning half of the people tables (tests/support);
// the others are set by hand.
inline constexpr double kOwnPersonScore = 0.55;
inline constexpr double kOwnBesideScore = 0.3;
// Someone found alone in a picture (and not followed from the frame before) is a person only when
// the landmark network's presence for their square is at least this too. Chosen on the tuning half.
inline constexpr double kOwnLonePresence = 0.1;
inline constexpr double kOwnFollowedScore = 0.25;
inline constexpr double kOwnFollowedOverlap = 0.3;
inline constexpr int kOwnMostMissedFrames = 3;
// Each person is outlined in a square round them, this share of their box's longer side wider
// on every side, so that someone far off is outlined at the size a close-up gets: by the
// segmentation network, and by the landmark network (a whole body's outline); the mask keeps to
// their box. At most kOwnMostOutlines squares of each network are looked at, for the best
// people first; someone inside an earlier segmentation square no more than kOwnSharedOutline
// times their box's longer side is outlined in it, and anyone beyond is outlined by the
// segmentation network's answer for the whole picture.
inline constexpr double kOwnOutlineMargin = 0.15;
inline constexpr int kOwnMostOutlines = 8;
inline constexpr double kOwnSharedOutline = 2.5;

// The 256 × 256 RGB input planes of the network (1 × 3 × 256 × 256, values 0…1): the picture
// (width × height × 3 bytes, without alpha) squeezed to the square by OwnImageResampling.downsampleRGB.
vision::Tensor ownSegmentationInput(const std::vector<std::uint8_t>& rgb, int width, int height);

// The network's answer for the whole picture: its square answer resampled back to the picture's
// size (triangle filter) and limited to 0…1. Errors: OwnAIError (missingModels, invalidModel).
OwnPersonMask ownPersonAnswer(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation = {});

// The people in a picture. The people detector says who is a person (kOwnPersonScore and
// kOwnBesideScore; in a clip, `followed` holds the people of the frame before,
// OwnPersonMask::found, who are followed as above). Each person is outlined by the segmentation network and the landmark network on a
// square round them (at most kOwnMostOutlines squares each), the segmentation network's answer for
// the whole picture outlines anyone beyond, and the mask is the union of those outlines, each kept
// to its person's box; it is refined against the picture (vision::refineMatte) so that its edges
// follow the picture's, and is 0 outside everyone. Someone outlined nowhere (nothing at or above
// one half in their box) is not kept, nor someone alone in whose square the landmark network sees
// no person (kOwnLonePresence). Every square the networks see is shown one fixed way round
// (mirrored when its right half is the brighter), so that a mirrored picture gives the mirrored
// mask. Work per picture is bounded whatever it holds: at most three detector passes,
// 1 + kOwnMostOutlines segmentation passes and kOwnMostOutlines landmark passes. Without anyone the
// mask is 0 everywhere. Errors: OwnAIError (missingModels, invalidModel), dispatch::Cancelled.
// `seenSure`, when given, is called (on a worker thread) as soon as someone is found, before they
// are outlined.
OwnPersonMask ownPersonMask(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation = {},
                            const std::function<void()>& seenSure = {}, const std::vector<OwnPersonBox>* followed = nullptr);

}  // namespace kavri
