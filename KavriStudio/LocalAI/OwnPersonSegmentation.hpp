#pragma once

#include <functional>
#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnImageResampling.hpp"

namespace kavri {

// How much each pixel belongs to a person, 0…1, rows top to bottom at the picture's size.
struct OwnPersonMask {
    int width = 0;
    int height = 0;
    std::vector<float> values;
    int people = 0;  // regions kept as people (0 for the network's raw answer)

    bool operator==(const OwnPersonMask&) const = default;
};

// The segmentation network's square input side, and the names of its input and output.
inline constexpr int kOwnSegmentationSide = 256;
inline constexpr const char* kOwnSegmentationInput = "input";

// How the network's regions are judged. A region (the pixels at or above 0.5, 8-connected) is a
// person when it covers at least kOwnMinimumPersonShare of the picture, its mean answer is at
// least kOwnMinimumPersonConfidence, and at least kOwnDetectedPersonShare of it lies where the
// pose detector found someone standing (OwnPersonDetection::area), or it holds a detected face.
inline constexpr double kOwnMinimumPersonShare = 0.0004;
inline constexpr double kOwnMinimumPersonConfidence = 0.6;
inline constexpr double kOwnDetectedPersonShare = 0.25;
// An unconfirmed person (a likely one, or one seen only in another view: OwnPersonDetection.hpp)
// is kept when the network's answer for the whole picture holds a region (as above) at its face
// (or, with none there, the one most inside its area) with a mean answer of at least
// kOwnLikelyPersonConfidence, lying at least kOwnLikelyPersonInside inside its area and covering
// at least kOwnLikelyPersonFilling of it: the network itself marks a person there.
inline constexpr double kOwnLikelyPersonConfidence = 0.85;
inline constexpr double kOwnLikelyPersonInside = 0.5;
inline constexpr double kOwnLikelyPersonFilling = 0.15;
// An unconfirmed person whose area's side is more than this many times the picture's longer side
// is refused, unless seen from further off (someone filling the frame).
inline constexpr double kOwnLargestUnconfirmedArea = 2;
// A person far off (no larger than the closer views' squares) seen closer up scoring at least
// this, standing upright (hips below the face, at most as far to the side as below), is kept
// without the answer, which at the whole picture's scale often misses people that small.
inline constexpr double kOwnClearFarPersonScore = 0.75;
// Where neither the whole picture nor the closer looks round the answer find anyone, the scan of
// the picture (a street whose walkers are all too small for the whole view) counts someone only
// at this score, with the network's answer as below. Measured on the people table's pictures
// without anyone, the scan sees things at up to 0.77 (the nose of a rocket); on the street
// movie's frames where it alone finds the walkers, it sees the surest of them at 0.92–0.97.
inline constexpr double kOwnScanAloneScore = 0.9;
// Someone far off whom the scan of the rest of the picture sees (at least at the likely score),
// or someone nearer it sees at kOwnClearFarPersonScore (dark clothes on the grass, which the
// answer at the whole picture's scale can leave out), but who is not accepted is kept where the
// network, looking again at a square round them, answers a standing figure there: a region at
// them answered at least kOwnCloserFigureConfidence, at least kOwnStandingFigure times as tall
// as wide (or, for two walking close side by side whom it answers as one region, each half
// of it), lying mostly inside their area. Measured on the street: walkers 0.89–0.97 and 2.0–3.8,
// such a pair 0.96 and 1.4, a cloth on the grass the detector takes for someone 0.84–0.85 and
// 0.3–0.5.
inline constexpr double kOwnCloserFigureConfidence = 0.87;
inline constexpr double kOwnStandingFigure = 1.5;
// Such a figure is at least this share of the height of the body the detector sees (twice its
// body radius): a smaller one is something at the feet of the detector's guess. Measured on the
// street movie's stills: walkers 0.8–1.1, someone half hidden by a sign 0.6, traffic cones the
// detector takes for someone 0.3–0.45.
inline constexpr double kOwnFigureOfTheBody = 0.5;
// Someone beside a person far off whom the detector sees only together with them is found where
// the network, looking at a square round the person, answers a second standing figure (as above)
// between kOwnCompanionHeight and 1 / kOwnCompanionHeight times as tall as the person's, its foot
// at most kOwnCompanionGround of the person's height above or below theirs. Measured on the street,
// either way round, at its size and enlarged 2.5 times: the woman beside the man the detector
// sees is answered 0.91–0.94 and stands 0.83–0.98 of his height.
inline constexpr double kOwnCompanionHeight = 0.75;
inline constexpr double kOwnCompanionGround = 0.2;
// The detector sees anyone standing larger than this share of the picture's shorter side in the
// whole picture (both ways round): only a region of the answer, or a refused guess, no larger than
// this is looked at closer.
inline constexpr double kOwnLargestCloserSpot = 0.5;
// Someone filling the frame (head and shoulders) is seen only from further off: that is tried
// where nobody is found and the answer holds a region no one explains of at least this share of
// the picture, reaching its bottom edge, whose top band spans at most kOwnHeadToShoulders of its
// bottom band.
inline constexpr double kOwnFillingFigureShare = 0.1;
inline constexpr double kOwnHeadToShoulders = 0.6;
// A region of the answer that could be a person but lies less than this share inside the
// detected people's areas spreads beyond them (a pavement taken for part of the walkers on it):
// the people standing in it are outlined by the landmark network, whose outline decides there.
inline constexpr double kOwnSpreadingRegionInside = 0.8;
// A person the answer barely marks (at least one half on less than this share of their area,
// inside the picture) is outlined by the landmark network however they are seen, and the answer
// is raised to their trusted outline all through their square: the network at the whole
// picture's scale sometimes all but misses a man plainly in view. Measured on the people table:
// the areas of the two men it all but missed are 0.02 and 0.07 marked, those of the large people it
// marks 0.24–0.98; small walkers (0.07–0.11) and a figure in a generated frame (0.13) are looked at
// too, and their outline changes little there.
inline constexpr double kOwnFaintPersonShare = 0.15;
// A detected person whose area is shorter than this share of the picture's longer side is small,
// and the network looks again at the region where the small people stand.
inline constexpr double kOwnSmallPersonSide = 0.75;

// The 256 × 256 RGB input planes of the network (1 × 3 × 256 × 256, values 0…1): the picture
// (width × height × 3 bytes, without alpha) squeezed to the square by OwnImageResampling.downsampleRGB.
vision::Tensor ownSegmentationInput(const std::vector<std::uint8_t>& rgb, int width, int height);

// The network's answer for the whole picture: its square answer resampled back to the picture's
// size (triangle filter) and limited to 0…1. Errors: OwnAIError (missingModels, invalidModel).
OwnPersonMask ownPersonAnswer(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation = {});

// The people in a picture. The pose detector says who is a person, first on the whole picture
// seen both ways round, as it stands and mirrored (a person sure both ways round, or sure beside
// such a person, is confirmed; a figure sure one way round only waits for the answer); the
// network's answer for the whole picture is taken in any case, also both ways round: people are
// looked for where either way's answer marks them, and the mask is made from the answer of the
// way round the detector sees first. Where the answer holds a region
// no accepted person explains that is small enough for the whole view to miss someone there
// (kOwnLargestCloserSpot), or nobody is accepted beside such a small guess, the detector looks
// again closer round each such spot (squares reaching past the picture's edges, so that someone
// cut by an edge is seen), each shown one fixed way round whichever way the picture faces. Beside
// anyone found, the rest of the picture is scanned in closer squares too (those mostly covered by
// the people found are left out), and so are the parts of the answer lying outside everyone found
// that are as small as someone far off, in squares about their size (at least
// kSmallestPeopleView of the shorter side in the source), once more after the people found there
// are known; the closer guesses lying on their side are left out. When the closer views found
// someone far off, what the scan sees counts as theirs does; someone far off the scan sees (or someone nearer at a clear score) but the answer does not hold is kept where
// the network, looking again at a square round them, answers a standing figure
// (kOwnCloserFigureConfidence), and so is someone
// beside a person far off where the network, looking at squares round that person, answers a
// second standing figure about as tall on the same ground (kOwnCompanionHeight); where those
// squares answer a person far off themself as a figure standing round their face, the answer is
// raised to it there, and it is their outline where the landmark network gives none of theirs. The
// views' answers are merged by overlap (ownMergedDetections); who counts is decided against the
// answer (acceptedPeople in the source: sure in the whole view, or held by the answer, or far
// off and clear up close). Someone filling the frame is looked for from further off when nobody
// is found and the answer holds a head-and-shoulders figure (kOwnFillingFigureShare). Without
// anyone the mask is 0 everywhere; at most 256 people are kept, a bound for safety only. Where
// small people stand, the segmentation network looks again at square windows over that region
// (at most four), or round each person far off (at most twelve), so that they are seen at a
// useful size, and the answers are merged inside their areas. Where the answer fades below one half over the
// person's own flat colour between parts it surely holds (a shirt the network is unsure of low
// down), it is filled in first, so that grain on a still shot does not move the outline across
// the fade; before that, where the manifest names the pose landmark network, someone seen from
// close by is looked at by it too, and where the answer is unsure inside their area their own
// outline decides (ownKeepToOutlines); someone far off, or standing in a region of the answer that
// spreads beyond the people in it (kOwnSpreadingRegionInside), is looked at however they are seen,
// and their outline decides all through their area, but for a standing figure of the answer there
// of its own (someone seen only together with them); and so is someone the answer barely marks
// (kOwnFaintPersonShare), whose outline raises it. The network's answer is then judged region by region
// (above), refined against the
// picture (vision::refineMatte) so that its edges follow the picture's, and kept only inside the
// detected people's areas; everything else is 0. Errors: OwnAIError (missingModels,
// invalidModel), dispatch::Cancelled. `seenSure`, when given, is called (on a worker thread) as soon
// as the whole picture's first view shows someone at the sure score, before the rest is decided.
OwnPersonMask ownPersonMask(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation = {},
                            const std::function<void()>& seenSure = {});

}  // namespace kavri
