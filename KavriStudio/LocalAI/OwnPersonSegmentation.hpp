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
    // The detections the landmark network outlined, with the networks' word on them: the landmark
    // network's presence in their square and the share of their box the segmentation network
    // marks; `kept`: among `found`; `outlined`: the share of their box the landmark network's
    // outline holds (at or above one half).
    struct Weighed {
        OwnPersonBox box;
        double presence = 0, segmented = 0;
        bool kept = false;
        double outlined = 0;
        bool operator==(const Weighed&) const = default;
    };
    std::vector<Weighed> weighed;

    bool operator==(const OwnPersonMask&) const = default;
};

// The segmentation network's square input side, and the names of its input and output.
inline constexpr int kOwnSegmentationSide = 256;
inline constexpr const char* kOwnSegmentationInput = "input";

// The square a person is outlined in is this share of their box's longer side wider on every
// side, so that someone far off is outlined at the size a close-up gets: by the segmentation
// network, and by the landmark network (a whole body's outline).
inline constexpr double kOwnOutlineMargin = 0.15;

// Who is a person, and how far their outline reaches. A detection (OwnPeopleDetection.hpp) scoring
// at least `sureScore` is a person on the detector's word. One scoring at least `leastScore` but
// under `sureScore` is a person when the other networks see one there too: the landmark network,
// shown the square round them, answers a presence of at least `leastPresence`, and the
// segmentation network marks at least `leastSegmented` of their box. Anyone scoring less is nobody
// (but someone followed, below). Each person's outline may reach `reach` times their box's longer
// side past their box (the landmark network's outline only: it outlines that person alone), and
// inside their box the segmentation network's answer counts only where the landmark outline is at
// least `segmentationGate` (0: everywhere). The numbers were chosen on the tuning half of the
// people tables (bench/people-tuning.sh prints its table).
struct OwnPeopleRule {
    double sureScore = 0.55;
    double leastScore = 0.35;
    double leastPresence = 0.9;
    double leastSegmented = 0.3;
    // Someone unsure is a person too where the two networks agree on them more firmly on the
    // segmentation network's side: a presence of at least `agreedLeastPresence` (under the
    // `leastPresence` asked otherwise) with at least `agreedSegmented` of their box marked, a score
    // of at least `agreedLeastScore`, and no other of the detector's kinds scoring `agreedRival`
    // times their person score or more there (OwnPersonBox::rival; above 1: never). People seated
    // at desks or among others, whom the landmark network sees less surely than someone standing
    // alone, are kept so. Chosen on the tuning table (bench/people-tuning.sh, stage 16).
    double agreedLeastPresence = 0.7;
    double agreedSegmented = 0.6;
    double agreedLeastScore = 0.45;
    double agreedRival = 0.3;
    // Someone unsure is a person on the segmentation network's word alone where it marks at least
    // `markedAlone` of their box (above 1: never), whatever the landmark network's presence, when
    // they score at least `markedAloneScore` and no other kind scores `markedAloneRival` times their
    // person score or more there: the landmark network, shown someone close, cut off by the picture's
    // edge or standing among others, sees nobody where the segmentation network outlines most of
    // their box. At 0.6, 0.7 and 0.8 the tuning table (bench/people-tuning.sh, stage 18) passed the
    // same 12 rows with people more and kept every row without anyone; 0.7 had the fewest rows where
    // the photo and video entries disagree.
    double markedAlone = 0.7;
    double markedAloneScore = 0.45;
    double markedAloneRival = 0.3;
    // Someone unsure is a person on the pose detector's word where it finds someone scoring at
    // least `posedAgreed` (above 1: never) mostly in their box (ownMostlyShared) and the
    // segmentation network marks at least `posedSegmented` of it, whatever the landmark network's
    // presence: two networks made to find people, the pose detector by the face, agree on them.
    // The pose detector runs beside the people detector (the second pass, below); the rule waits for
    // its people only where it asks them about someone unsure. On the tuning table (bench/people-tuning.sh, stage 18),
    // beside markedAlone, 0.6 passed 12 rows with people more (a dancer with her head thrown back, a
    // standing dancer, people in a field) and kept every row without anyone. A share marked of 0.5
    // (stage 20; 0.7 before) passed 4 rows with people more (a climber hanging head down) and kept
    // every row without anyone; 0.6 gained none, 0.4 and 0.3 the same rows with more rows where the
    // photo and video entries disagree.
    double posedAgreed = 0.6;
    double posedSegmented = 0.5;
    // Whether the shares of an unsure person's box the rule asks the segmentation network to mark
    // (leastSegmented, agreedSegmented, markedAlone, posedSegmented) may be marked in the second,
    // closer square (secondMargin) as well as in the first: someone small in the first square fills
    // the second, where the network outlines more of them, as their mask does. Off: on the tuning
    // table (bench/people-tuning.sh, stage 23) it passed 8 rows with people more (a man on a dock,
    // a man before graffiti) and lost 8 (people on rocks, a street), with 6 more rows where the
    // photo and video entries keep different numbers of people.
    bool unsureBothSquares = false;
    // Someone the detector scores under the unsure band, down to `firmLeastScore` (at or above
    // leastScore: nobody), and, with `firmSmall`, someone unsure refused as small (smallShare,
    // smallLeast), is a person only where both other networks agree on them firmly: a landmark
    // presence of at least `firmPresence`, at least `firmSegmented` of their box marked by the
    // segmentation network, no other kind scoring `firmRival` times their person score or more
    // there, and, from `firmPosed` up (above 1: not asked), the pose detector finding someone
    // mostly in their box. Off: on the tuning table (stage 20) a least score of 0.25 with the pose
    // detector asked (presence not asked, 0.7 marked) gained no row and lost 8 rows with people (boxes
    // so kept on nobody beside people, or on a person but holding little of them).
    double firmLeastScore = 0.35;
    bool firmSmall = false;
    double firmPresence = 0.9;
    double firmSegmented = 0.7;
    double firmRival = 0.3;
    double firmPosed = 2;
    double reach = 0.05;
    double segmentationGate = 0.0;
    // Inside a person's box the segmentation network's answer counts only within `segmentationNear`
    // times the box's longer side of where the landmark network outlines them (at or above one
    // half): what stands beside the person in their box (a desk, a screen, a bench) is left out
    // where it lies farther from them. Negative: everywhere. Only where at least `nearAgreement` of
    // what the segmentation network marks in the box lies so near: otherwise the landmark network
    // outlines someone else there (of people overlapping, the one in front) or misses part of them.
    // And only where at least `nearOwned` of the landmark outline lies in the person's box: an
    // outline reaching far out of it is someone else's. Off, as the gate: on the tuning table
    // (bench/people-tuning.sh, stage 10) the landmark outline leaves out arms, legs and people behind
    // others often enough that every such cut lost more rows with people than it gained.
    double segmentationNear = -1;
    double nearAgreement = 0;
    double nearOwned = 0;
    // Past a person's box, up to `grownReach` times its longer side and as far as their
    // segmentation square reaches, that square's answer counts where it goes on (at or above one
    // half, cell to cell side by side or one above another) from what it marks in their box, and
    // (`grownAgreed`) only where the landmark network's outline of them holds it too: the detector's
    // box of a woman standing on a stair rail stops short of her legs, which both networks, shown
    // the square round her, outline. 0: the box (and the landmark outline's reach) only. On the
    // tuning table (bench/people-tuning.sh, stage 21) 0.15 with the landmark outline's agreement
    // passed 4 rows with people more and lost none; without it, 0.08 and 0.15 gained such people but
    // lost more rows to what stands joined to people past their boxes (a kart under its driver, a
    // hang glider, a bench).
    double grownReach = 0.15;
    bool grownAgreed = true;
    // Inside the box of someone outlined in a square of their own whom the landmark network sees
    // with a presence of at least `wholeInBox`, the segmentation network's answer for the whole
    // picture counts too (the larger of it and their squares' answers), and with `wholeGate` only
    // where the landmark network's outline of them is at least that (0: everywhere). Above 1:
    // never. A figure whose arms, legs or gear hold little of a box that fits them (a golfer in
    // mid-swing, a biker, a woman walking with balloons) is outlined thinly in a square of their
    // own size; the whole picture's coarser answer holds more of them. On the tuning table
    // (bench/people-tuning.sh, stage 24) 0.8 passed 10 rows with people more, 16 gained and 6 lost
    // to what the coarser answer takes in beside people in their box (a walker on a track, a
    // factory's workers), every row without anyone as before; 0.9 passed 6 more, and 0.8 with a
    // gate of 0.05 6 more, none lost but the golfer and the others not gained.
    double wholeInBox = 0.8;
    double wholeGate = 0;
    // Measured on the tuning table (bench/people-tuning.sh, stage 27) and left off: where the
    // segmentation network marks at least `disagreedShare` times as much of someone's box (the
    // larger share of their two squares) as the landmark network's outline of them holds, its
    // answers count in their box only where that outline is at least `disagreedGate` (what it
    // takes in beside the person, a sidecar or a desk, the outline of the person alone leaves out).
    // At 1.5 it gained 18 rows with people (a man on a motorcycle with a sidecar, a man at a
    // desk, a man behind monitors) but passed 1686 of 2288 in all, 2000 before: the landmark
    // outline holds less of most people than the network does; at 1.25, 1658. 0: never.
    double disagreedShare = 0;
    double disagreedGate = 0.05;
    // Inside a person's box the landmark network's outline counts only where the segmentation
    // network's answer is at least `outlineGate` (0: everywhere). Off: on the tuning table (stage 10)
    // it refused a house plant but left more rows with someone covered too little.
    double outlineGate = 0;
    // The mask's edges are refined against the picture (vision::refineMatte) over a radius of this
    // many times the one its enlargement asks for (vision::matteRefinementRadius); 0: not refined.
    // At 0 and 0.5 the tuning table (stage 10) passed the same rows, so the radius stays.
    double refinement = 1;
    // Each person outlined in a square (below) is outlined by the segmentation network in a
    // second square too, as wide as their box's longer side and `secondMargin` of it more on each
    // side (negative: none), and inside their box the mask takes the greater of the two answers:
    // someone small in the first square (a walker far off, a man in smoke, a skater) fills the
    // second, where the network outlines more of them. With 0 the tuning table
    // (bench/people-tuning.sh, stage 12) passed 12 rows with people more and kept every row
    // without anyone; a margin of 0.5, or the second square only for those the first marks under
    // half of, gained fewer; the first square itself without a margin gained none.
    double secondMargin = 0;
    // Only people whose first square marks under `secondBelow` of their box get the second square
    // (1 or more: everyone), looked at once the first squares are answered.
    double secondBelow = 1;
    // The margin of the first segmentation squares round each person (a share of the box's longer side).
    double segmentationMargin = kOwnOutlineMargin;
    // Inside the box of someone the landmark network sees (a presence of at least `agreedPresence`
    // in their square), the segmentation network's answer counted as a person from
    // `segmentationLeast` up and the landmark outline from `outlineLeast` up (each scaled so that
    // it reaches one half there; 0.5: as answered); and (`holes`, left off) what the mask leaves
    // out inside a person's box but encloses there (not joined to the box's edge) given to them.
    // Both networks outline about a third of the box of a skater, a dancer or a surfer, whose
    // arms and legs hold little of it, and the segmentation network's answer over their limbs
    // lies a little under one half: counted from 0.4, more of them is outlined. Only for someone
    // whose first segmentation square marks under `leastScaledBelow` of their box (1 or more:
    // anyone): over a figure that fills its box the network's one half already follows its
    // outline, and counted from lower its edges would stand off it.
    double agreedPresence = 0.9;
    double segmentationLeast = 0.4;
    double leastScaledBelow = 0.4;
    double outlineLeast = 0.5;
    bool holes = false;
    // Each person is outlined in a square round them (below): at most `mostOutlines` squares of
    // each network are looked at, for the best people first; someone inside an earlier
    // segmentation square no more than `sharedOutline` times their box's longer side is outlined
    // in it, and anyone beyond is outlined by the segmentation network's answer for the whole
    // picture. So a picture costs at most 1 + 2 × mostOutlines segmentation passes (with the second
    // squares) and mostOutlines landmark passes, however many people it holds.
    int mostOutlines = 12;
    double sharedOutline = 2.5;
    // The second pass, when the models' manifest names the pose detector (OwnPoseDetection.hpp):
    // its people scoring at least `secondScore` whom no one kept by the rule mostly shares a box
    // with (ownMostlyShared) are looked at again as people followed (below), so that each is a
    // person, the detection overlapping them standing for them. Above 1: no second pass. Chosen,
    // like the rule, on the tuning table (bench/people-tuning.sh, stages 5 and 26).
    double secondScore = 0.75;
    // A detection is nobody where another of the detector's kinds scores at least `rivalShare`
    // times its person score there (OwnPersonBox::rival): a bird, a rhino or a screen the
    // detector half takes for a person too. Only detections scoring under `rivalBelow` (the
    // unsure band) are so refused; 0: off. And someone found only by the second pass is nobody
    // when the landmark network's presence in their square is under `leastSecondPresence` (0:
    // never). Chosen on the tuning table (bench/people-tuning.sh, stage 7).
    double rivalShare = 0.7;
    double rivalBelow = 0.55;
    double leastSecondPresence = 0.1;
    // Someone found only by the second pass whom the pose detector scores under `secondFirmScore`
    // is a person only where the landmark network's presence in their square is at least
    // `secondFirmPresence` and the segmentation network marks at least `secondFirmSegmented` of
    // their box (0: no such word asked): the pose detector finds a face less surely in a dog, a cat
    // or a bird than in most people, and the networks see a body there no more than a tenth marked.
    // Chosen on the tuning table (bench/people-tuning.sh, stage 26).
    double secondFirmScore = 0.9;
    double secondFirmPresence = 0.5;
    double secondFirmSegmented = 0.25;
    // Someone not followed from the frame before whom the segmentation network marks under
    // `leastKeptSegmented` of their box in both of its squares is nobody (0: off): the landmark
    // network's outline alone drew a body in a house plant and an empty picture frame. Someone found
    // only by the second pass would be nobody where the detection standing for them (the one paired
    // with them, else the one overlapping them most) has another kind scoring at least
    // `secondRivalShare` times its person score, whatever their height (0: off, as built: it refused
    // one lighthouse of the table and nothing else). Chosen on the tuning table
    // (bench/people-tuning.sh, stage 15).
    double leastKeptSegmented = 0.1;
    double secondRivalShare = 0;
    // In a clip, `leastKeptSegmented` spares whoever is paired with someone followed from the frame
    // before (ownPairedPeople), a sure detection as well as one carried on the following's word;
    // off: only those carried so. Chosen on the tuning clips (bench/people-tuning.sh, stage 19).
    bool keptSegmentedSparesFollowed = true;
    // Only a detection lower than `rivalLower` times the picture's height is refused as another
    // kind (above 1: any): someone filling the picture is not taken for what they hold or wear.
    // Someone unsure lower than `smallShare` times the picture's shorter side is a person only
    // when scoring at least `smallLeast` (and the other networks seeing them): at that size the
    // landmark and segmentation networks see a person in small things (a toy figure, a rope swing)
    // as readily as in people. Someone unsure beyond the squares looked at (mostOutlines) would be
    // a person where the segmentation network's answer marks at least `beyondSegmented` of their
    // box (above 1: nobody, as built). Chosen on the tuning table (bench/people-tuning.sh, stage 11).
    double rivalLower = 0.95;
    // A detection, sure or unsure and whatever its height, is nobody where another of the
    // detector's kinds scores at least `outscoredShare` times its person score there (0: off): the
    // detector takes it for that thing at least as readily as for a person (a plush hedgehog cut out
    // and filling the picture, which the exemption of `rivalLower` and the sure score let through).
    // On the tuning table (bench/people-tuning.sh, stage 23) 1, 0.9 and 0.8 each left 4 rows
    // without anyone more empty and lost no row; 1 is the nearest to the rule before. Under 0.8 a
    // sure person far off in a field (another kind at 0.76 of their score) would be refused.
    double outscoredShare = 1;
    double smallShare = 0.2;
    double smallLeast = 0.5;
    double beyondSegmented = 2;
    // The people detector's closer look at people small in its squares (OwnFinerSquares), and the
    // pose detector on every square of a finer grid (OwnFinerSquares::everywhere). Both off (share
    // 0): on the tuning table (bench/people-tuning.sh, stage 6) the closer look kept no more rows
    // with people and lost a crowd, and the pose detector's finer grid (share 0.6, overlap 0.3, at
    // most 8 squares) gained one row for a quarter more time on a 1080p frame and up to a third
    // more on the subject entry's photographs with people, past the time they are allowed.
    OwnFinerSquares finer;
    OwnFinerSquares finerSecond;
    // Both detectors see the part inside the picture's plain borders taking at least this share of a
    // side in a square of its own too (kOwnPlainBorder; above 1: never).
    double plainBorder = kOwnPlainBorder;
    // Every network sees a picture in a shaped frame on a plain ground with that ground painted
    // as the portrait's own where it takes at least this share of the picture (kOwnFramedGround,
    // ownPaintFramedGround; above 1: never).
    double framedGround = kOwnFramedGround;
    // In a clip, when someone is followed from the frame before: whether someone standing where
    // nobody followed stands (each person followed paired with one of the people, ownPairedPeople)
    // may join the people (none: anyone may): the video matte's test of the picture under them
    // (VideoPeopleNumbers::leastJoinMoved).
    std::function<bool(const OwnPersonBox&)> mayJoin;
    // In a clip: where the picture under the box found for someone followed held since the frame
    // before (`heldUnder`, the video matte's test: none, never), their box moves only
    // `heldBoxShare` of the way from where it was to the box found (1: to the box found), so that
    // the squares they are outlined in do not follow the detector's jitter on a still shot.
    std::function<bool(const OwnPersonBox&)> heldUnder;
    double heldBoxShare = 1;
    // In a clip: someone followed whom the detector does not see stays where they were for
    // kOwnMostMissedFrames frames, and up to `heldMissedFrames` while the picture under their box
    // holds (`heldUnder`; at most kOwnMostMissedFrames: no longer).
    int heldMissedFrames = 0;
    // In a clip: someone followed whom the detector does not see but the pose detector finds, scoring
    // at least `posedSeen` mostly in their box (ownMostlyShared), counts as seen in this frame as
    // when the pose detector first found them (their missed frames start again at one), so that
    // someone the pose detector alone finds stays while it finds them (above 1: never; the video
    // matte's VideoPeopleNumbers::posedSeen). The pose detector's people are had from the least of
    // secondScore and posedAgreed up.
    double posedSeen = 2;
    // In a clip: each person followed is the detection paired with them, each detection standing
    // for one of them at most (ownPairedPeople), so that two people standing close, their boxes
    // overlapping, stay two; off: any detection overlapping someone followed stands for them, and a
    // sure one for everyone it overlaps. Chosen on the tuning clips (bench/people-tuning.sh, stage 9).
    bool pairedFollowing = true;
};

// Whether the rule takes a detection for another kind of thing (OwnPeopleRule::rivalShare).
bool ownRivalled(const OwnPersonBox& b, const OwnPeopleRule& rule, int pictureHeight);

// The first `count` of `followed` (people of the frame before) paired with `found` (those `may`
// takes, every one without it), each with one of them at most and each of them with one at most,
// the pairs overlapping most first (ownBoxOverlap at least kOwnFollowedOverlap): per person
// followed, the index in `found` of their pair, found.size() for none.
std::vector<std::size_t> ownPairedPeople(const std::vector<OwnPersonBox>& followed, std::size_t count, const std::vector<OwnPersonBox>& found,
                                         const std::function<bool(const OwnPersonBox&)>& may = {});

// Whether two boxes share at least half of the smaller one's area.
bool ownMostlyShared(const OwnPersonBox& a, const OwnPersonBox& b);

// In a clip, someone the frame before kept is followed: a detection scoring at least
// kOwnFollowedScore that overlaps their box by at least kOwnFollowedOverlap (ownBoxOverlap) is
// them, and someone the detector does not see at all stays where they were for up to
// kOwnMostMissedFrames frames in a row. Set by hand.
inline constexpr double kOwnFollowedScore = 0.25;
inline constexpr double kOwnFollowedOverlap = 0.3;
inline constexpr int kOwnMostMissedFrames = 3;

// The 256 × 256 RGB input planes of the network (1 × 3 × 256 × 256, values 0…1): the picture
// (width × height × 3 bytes, without alpha) squeezed to the square by OwnImageResampling.downsampleRGB.
vision::Tensor ownSegmentationInput(const std::vector<std::uint8_t>& rgb, int width, int height);

// The network's answer for the whole picture: its square answer resampled back to the picture's
// size (triangle filter) and limited to 0…1. Errors: OwnAIError (missingModels, invalidModel).
OwnPersonMask ownPersonAnswer(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation = {});

// The people in a picture. The people detector and the landmark network say who is a person
// (OwnPeopleRule; in a clip, `followed` holds the people of the frame before, OwnPersonMask::found,
// who are followed as above). Each person is outlined by the segmentation network and the landmark
// network on a square round them (at most OwnPeopleRule::mostOutlines squares each, for the best detections
// first: someone unsure beyond them is not kept) and by the segmentation network in a second,
// closer square (OwnPeopleRule::secondMargin); the segmentation network's answer for the whole
// picture outlines anyone sure beyond, and the mask is the union of those outlines, each kept to
// its person's box and the reach of the rule; it is refined against the picture
// (vision::refineMatte) so that its edges follow the picture's, and is 0 outside everyone.
// Someone outlined nowhere (nothing at or above one half in their box) is not kept. The second
// pass (OwnPeopleRule::secondScore) runs beside the first and, when it finds someone the first
// did not keep, the people are looked at once more with them. Every square the networks see is
// shown one fixed way round (mirrored when its right half is the brighter), so that a mirrored
// picture gives the mirrored mask. Work per picture is bounded whatever it holds: at most 1 +
// kOwnMostTiles detector passes, 1 + 2 × mostOutlines segmentation passes and mostOutlines landmark
// passes, and for the second pass 1 + kOwnMostTiles pose detector passes and, when it finds
// someone, that work once more. Without anyone the mask is 0 everywhere. Errors: OwnAIError
// (missingModels, invalidModel), dispatch::Cancelled.
// `looked`, when given, is called once (on a worker thread) as soon as the detector has looked at
// the picture, before anyone is outlined: with true when it found someone sure, else false.
OwnPersonMask ownPersonMask(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation = {},
                            const std::function<void(bool sure)>& looked = {}, const std::vector<OwnPersonBox>* followed = nullptr,
                            const OwnPeopleRule& rule = {});

}  // namespace kavri
