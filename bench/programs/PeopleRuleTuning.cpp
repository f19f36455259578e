// Prints the tuning half's table of the people mask for candidate rules: every row of the people
// tables (tests/support/PeopleHalvesTable.hpp, both of their halves: the rules of earlier masks
// were set on all of them, so none of them judges any more) and of marked folders of pictures
// (support/PeopleSetFolder.hpp; sets once used for judging become tuning folders here), each as the photo subject entry sees it (the picture reduced to
// 1536 pixels) and as the video matte sees it (a 1080-row frame reduced to 1536 pixels), as it
// stands and mirrored, through each entry's people decision (subjectMaskPeople, ownPersonMask) with
// the candidate's numbers. One line per candidate:
// the rows with people passing, the rows without anyone left empty, the rows where the two entries
// disagree on who is a person, and the median time of a picture.
//
// usage: people_rule_tuning SET_FOLDER... [--folders-only] [--rows] [--weigh] [--causes] [--classes] [--outlines] [--second FOLDER] CANDIDATE...
//   SET_FOLDER: each folder holding a boxes.json; its rows are named "set FOLDER'S NAME/ROW".
//   CANDIDATE: name=value pairs joined by commas over the rule's defaults, e.g. "sure=0.5,least=0.3"
//   (sure, least, presence, segmented, reach, gate, near, agree, owned, outlines, shared:
//   OwnPeopleRule's sureScore, leastScore, leastPresence, leastSegmented, reach, segmentationGate,
//   segmentationNear, nearAgreement, nearOwned, mostOutlines, sharedOutline; refine, outlinegate:
//   OwnPeopleRule::refinement, outlineGate); grown, grownagreed: OwnPeopleRule::grownReach, grownAgreed (0 or 1); wholeinbox:
//   OwnPeopleRule::wholeInBox (above 1: off); disagreed, disagreedgate: OwnPeopleRule's disagreedShare
//   (0: off) and disagreedGate; "-" for the defaults. The closer look at small people (OwnFinerSquares):
//   finer, overlap, zmost, zleast, zsmall, zsure (OwnPeopleRule::finer's share, overlap, most, least,
//   smaller, closerSure); posefiner, poseoverlap: the pose detector on every square of a finer grid
//   (OwnPeopleRule::finerSecond's share and overlap, at most 8 squares). rival, rivalbelow,
//   secondpresence: OwnPeopleRule's rivalShare, rivalBelow and leastSecondPresence. rivallower, beyond,
//   small, smallleast: OwnPeopleRule's rivalLower, beyondSegmented, smallShare and smallLeast.
//   outscored: OwnPeopleRule::outscoredShare; bothsquares: OwnPeopleRule::unsureBothSquares (0 or 1); framelarger: whether the photo entry decides a photo of
//   more rows than a frame at its frame's size (0 or 1, peopleDecisionSize's largerAsFrame).
//   plain: OwnPeopleRule::plainBorder (the share of a side plain borders take before the part
//   inside them is seen in a square of its own; above 1: never). framed: OwnPeopleRule::framedGround
//   (the share of the picture a shaped frame's plain ground takes before it is painted; above 1: never). secondrival, keptseg, keptfollowed:
//   OwnPeopleRule's secondRivalShare, leastKeptSegmented and keptSegmentedSparesFollowed (0 or 1). bothpresence, bothsegmented, bothscore,
//   bothrival: OwnPeopleRule's agreedLeastPresence, agreedSegmented, agreedLeastScore and agreedRival.
//   alone, alonescore, alonerival: OwnPeopleRule's markedAlone, markedAloneScore and markedAloneRival.
//   posed, posedseg: OwnPeopleRule's posedAgreed and posedSegmented.
//   firm, firmsmall, firmpresence, firmseg, firmrival, firmposed: OwnPeopleRule's firmLeastScore,
//   firmSmall (0 or 1), firmPresence, firmSegmented, firmRival and firmPosed.
//   --causes prints instead, per candidate, each required person of a row the video entry misses:
//           their height, in the frame and in the detector's pixels at the finest square holding
//           them, the best score either detector gives a box on them, and the rule's word on it;
//           and on a row without anyone given a mask, each person kept: their score, the best
//           score another kind has there (OwnPersonBox::rival), and the stage that kept them.
//   --folders-only leaves out the people tables' rows (to study a few pictures of a folder; a rule
//           is chosen on the whole table).
//   --outlines prints instead, per candidate, each required person a row covers too little through
//           either entry (as it stands): what each outlining network gives inside the box of whoever
//           is kept on them, and the segmentation network's answer for the whole picture there.
//   --rows  also prints each row that misses, and each row where the entries disagree, per candidate.
//   --clips prints instead, per candidate, the table of the generated tuning clips of the people
//           tables and of the folders' clips (support/PeopleSetClips.hpp), and with --slow FOLDER the
//           slow clips over that folder's large pictures with people as people_set_judging plays
//           them (each FOLDER a marked folder, one of the SET_FOLDERs or not), through the video matte:
//           a line per clip and one of them all (the clips passing, the slow steps changing more than
//           2 % of the matte, the least share of frames covering someone, the empty frames with people
//           in view). Beside the rule's numbers a clip candidate may set the matte's hold over time
//           (VideoPeopleNumbers): luma, hold, rise, boxshare, heldmoved, band, bandboth, joinmoved,
//           kepthold, unseenheld, posedseen (steadyLumaStep, steadyLeastShare, steadyLeastRise, heldBoxShare, heldMoved,
//           steadyBand, steadyBandBothSides, leastJoinMoved, keptHold, heldMissedFrames, posedSeen), and paired
//           (OwnPeopleRule::pairedFollowing, 0 or 1). --slow-tables also plays the slow clip over each
//           large picture with people of the people tables; --no-generated leaves the tables'
//           generated clips out (to play a folder's clips alone).
//           No candidate: the rule as built. With --rows, each slow step changing more than 2 % of
//           the matte is printed under its clip, with the people kept before and after it, and the
//           frames covering each person (and, where someone is covered in too few, the people
//           kept in each frame; with --only, in every clip); --only TEXT keeps the clips whose names hold TEXT (texts joined by "|": any of them).
//   --parked prints instead, per candidate, for each generated tuning clip a play in order through
//           a frame the playhead was parked on (a fresh analysis, then a step to the next): whether
//           the play shows the parked frame's own matte, the marked people it misses, and whom the
//           play follows there that the fresh analysis does not keep.
//   --classes also prints, per candidate, the rows with people missed counted by cause (missCause):
//           not found, covered too little, or too much outside everyone and where that lies; and
//           the share of the mask outside everyone marked over the rows with people (with --rows,
//           each row's).
//   --pictures FILE keeps only the rows named in FILE (one name a line, as --rows names them): a
//           candidate measured on the pictures it can change, the rest counted as the rule as built.
//   --weighed prints instead, per candidate, each detection the landmark network weighed in each
//           row through the video entry as it stands, one line of fields each (printWeighed).
//   --weigh also prints, per candidate, how the unsure detections the landmark network was asked
//           about split by its answers: those on a marked person and those on nobody.
//   A candidate's "second=pose,at=SCORE" sets the mask's own second pass (OwnPeopleRule::secondScore),
//   "second=none" turns it off; with --second FOLDER, which holds the networks of other second
//   detectors (support/SecondPeopleDetectors.hpp), "second=NAME,at=SCORE" runs that detector as the
//   second pass instead. The line gives the median time of a picture (both passes) and of the
//   photo entry and the video entry (a 1080-row frame) apart.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LocalAI/OwnPersonSegmentation.hpp"
#include "LocalAI/OwnPoseDetection.hpp"
#include "Masks/SubjectMaskEngine.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "support/InstalledPeopleEngine.hpp"
#include "support/PeopleSetClips.hpp"
#include "support/PeopleSetFolder.hpp"
#include "support/SecondPeopleDetectors.hpp"

using namespace kavri;
using namespace kavri::testing;

namespace {

struct Row {
    std::string name;
    std::vector<PersonBox> people;
    int width = 0, height = 0;  // the picture's own size, the marks' pixels
    OwnRGBA8 photo, frame;      // the two entries' pictures, as they stand
};

// A row of the table before its picture is read: its pictures are read again for each candidate,
// so that the table's pictures need not all be held at once.
struct RowSource {
    std::string name, path;  // the path as halvesPicturePath reads it
    std::vector<PersonBox> people;
};

OwnRGBA8 resized(const OwnRGBA8& p, int w, int h) {
    return OwnRGBA8{w, h, OwnImageResampling::resampleBytes(p.bytes, p.width, p.height, 4, w, h, OwnImageResampling::Filter::triangle)};
}

constexpr int kSide = 1536;

Row entryPictures(std::string name, std::vector<PersonBox> people, const OwnRGBA8& picture) {
    const int fw = int(std::lround(double(picture.width) * 1080 / picture.height));
    return {std::move(name), std::move(people), picture.width, picture.height, subjectMaskWorkingPicture(picture, kSide),
            subjectMaskWorkingPicture(resized(picture, fw, 1080), kSide)};
}

// A candidate: the rule's numbers, and the second detector run after it with its least score.
struct Candidate {
    OwnPeopleRule rule;
    VideoPeopleNumbers overTime;
    std::string second;
    double at = 0.5;
    // The photo entry decides a photo of more rows than a frame at its frame's size (peopleDecisionSize).
    bool largerAsFrame = kPeopleDecisionLargerAsFrame;
};

Candidate candidateOf(const std::string& text) {
    Candidate c;
    OwnPeopleRule& r = c.rule;
    if (text == "-") return c;
    std::stringstream in(text);
    for (std::string pair; std::getline(in, pair, ',');) {
        const auto eq = pair.find('=');
        const std::string key = pair.substr(0, eq);
        if (key == "second") {
            c.second = pair.substr(eq + 1);
            continue;
        }
        const double v = std::stod(pair.substr(eq + 1));
        if (key == "at") c.at = v;
        else if (key == "sure") r.sureScore = v;
        else if (key == "least") r.leastScore = v;
        else if (key == "presence") r.leastPresence = v;
        else if (key == "segmented") r.leastSegmented = v;
        else if (key == "bothpresence") r.agreedLeastPresence = v;
        else if (key == "bothsegmented") r.agreedSegmented = v;
        else if (key == "bothscore") r.agreedLeastScore = v;
        else if (key == "bothrival") r.agreedRival = v;
        else if (key == "alone") r.markedAlone = v;
        else if (key == "alonescore") r.markedAloneScore = v;
        else if (key == "alonerival") r.markedAloneRival = v;
        else if (key == "posed") r.posedAgreed = v;
        else if (key == "posedseg") r.posedSegmented = v;
        else if (key == "firm") r.firmLeastScore = v;
        else if (key == "firmsmall") r.firmSmall = v != 0;
        else if (key == "firmpresence") r.firmPresence = v;
        else if (key == "firmseg") r.firmSegmented = v;
        else if (key == "firmrival") r.firmRival = v;
        else if (key == "firmposed") r.firmPosed = v;
        else if (key == "reach") r.reach = v;
        else if (key == "gate") r.segmentationGate = v;
        else if (key == "near") r.segmentationNear = v;
        else if (key == "agree") r.nearAgreement = v;
        else if (key == "owned") r.nearOwned = v;
        else if (key == "grown") r.grownReach = v;
        else if (key == "grownagreed") r.grownAgreed = v != 0;
        else if (key == "wholeinbox") r.wholeInBox = v;
        else if (key == "wholegate") r.wholeGate = v;
        else if (key == "disagreed") r.disagreedShare = v;
        else if (key == "disagreedgate") r.disagreedGate = v;
        else if (key == "refine") r.refinement = v;
        else if (key == "outlinegate") r.outlineGate = v;
        else if (key == "outlines") r.mostOutlines = int(v);
        else if (key == "agreed") r.agreedPresence = v;
        else if (key == "segleast") r.segmentationLeast = v;
        else if (key == "outlineleast") r.outlineLeast = v;
        else if (key == "segbelow") r.leastScaledBelow = v;
        else if (key == "holes") r.holes = v > 0;
        else if (key == "secondmargin") r.secondMargin = v;
        else if (key == "segmargin") r.segmentationMargin = v;
        else if (key == "secondbelow") r.secondBelow = v;
        else if (key == "shared") r.sharedOutline = v;
        else if (key == "finer") r.finer.share = v;
        else if (key == "overlap") r.finer.overlap = v;
        else if (key == "zmost") r.finer.most = int(v);
        else if (key == "zleast") r.finer.least = v;
        else if (key == "posefiner") r.finerSecond.share = v, r.finerSecond.everywhere = true, r.finerSecond.most = 8;
        else if (key == "poseoverlap") r.finerSecond.overlap = v;
        else if (key == "zsure") r.finer.closerSure = v;
        else if (key == "zsmall") r.finer.smaller = v;
        else if (key == "rival") r.rivalShare = v;
        else if (key == "rivalbelow") r.rivalBelow = v;
        else if (key == "secondpresence") r.leastSecondPresence = v;
        else if (key == "secondfirm") r.secondFirmScore = v;
        else if (key == "secondfirmpresence") r.secondFirmPresence = v;
        else if (key == "secondfirmseg") r.secondFirmSegmented = v;
        else if (key == "rivallower") r.rivalLower = v;
        else if (key == "outscored") r.outscoredShare = v;
        else if (key == "bothsquares") r.unsureBothSquares = v != 0;
        else if (key == "framelarger") c.largerAsFrame = v != 0;
        else if (key == "beyond") r.beyondSegmented = v;
        else if (key == "small") r.smallShare = v;
        else if (key == "smallleast") r.smallLeast = v;
        else if (key == "plain") r.plainBorder = v;
        else if (key == "framed") r.framedGround = v;
        else if (key == "secondrival") r.secondRivalShare = v;
        else if (key == "keptseg") r.leastKeptSegmented = v;
        else if (key == "keptfollowed") r.keptSegmentedSparesFollowed = v != 0;
        else if (key == "luma") c.overTime.steadyLumaStep = v;
        else if (key == "hold") c.overTime.steadyLeastShare = v;
        else if (key == "rise") c.overTime.steadyLeastRise = v;
        else if (key == "boxshare") c.overTime.heldBoxShare = v;
        else if (key == "heldmoved") c.overTime.heldMoved = v;
        else if (key == "unseenheld") c.overTime.heldMissedFrames = int(v);
        else if (key == "bandboth") c.overTime.steadyBandBothSides = v != 0;
        else if (key == "band") c.overTime.steadyBand = v;
        else if (key == "joinmoved") c.overTime.leastJoinMoved = v;
        else if (key == "kepthold") c.overTime.keptHold = v;
        else if (key == "paired") r.pairedFollowing = v != 0;
        else if (key == "posedseen") c.overTime.posedSeen = v;
        else throw std::runtime_error("unknown number: " + key);
    }
    // The mask's own second pass at the candidate's score; none beside another detector.
    if (c.second == "pose") r.secondScore = c.at;
    else if (!c.second.empty()) r.secondScore = 2;
    c.overTime.rule = r;
    return c;
}

struct Tally {
    int peopleRows = 0, peoplePassed = 0, emptyRows = 0, emptyPassed = 0, disagreements = 0;
    std::vector<double> ms, photoMs, videoMs;
    std::vector<std::string> missed;
    std::vector<std::string> disagreed;  // the rows where the entries keep different numbers of people
    // The rows with people missed, by cause (missCause): the counts in kMissCauses' order.
    std::array<int, 5> causes{};
    // Per row with people, the share of its mask outside everyone marked.
    std::vector<double> outside;
    std::vector<std::string> outsideRows;
    // The detections weighed: score, presence, segmented share, and whether they lie on a marked person.
    struct Weighed {
        double score, presence, segmented;
        bool onPerson;
    };
    std::vector<Weighed> weighed;
};

// Whether a detection lies on a marked person: most of it inside one person's box.
bool onMarkedPerson(const OwnPersonBox& b, const std::vector<PersonBox>& marked) {
    for (const PersonBox& m : marked) {
        const double both = std::max(0.0, std::min(b.x1, double(m.x1)) - std::max(b.x0, double(m.x0))) *
                            std::max(0.0, std::min(b.y1, double(m.y1)) - std::max(b.y0, double(m.y0)));
        if (both >= 0.5 * b.width() * b.height()) return true;
    }
    return false;
}

// Why a row with people is missed, in this order: someone required has no kept person on them;
// someone required has one but is covered too little; or everyone is covered and more than a tenth
// of the mask lies outside everyone marked, most of it in the box (and reach) of someone kept on a
// marked person (the outline taking in what lies beside or inside their box), in the box of
// someone kept on nobody marked, or elsewhere.
constexpr const char* kMissCauses[5] = {"not found", "covered too little", "outside: beside a person", "outside: kept on nobody",
                                        "outside: elsewhere"};
int missCause(const PeopleScore& score, const std::vector<PersonBox>& boxes, const OwnPersonMask& mask, const OwnPeopleRule& rule) {
    bool little = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PersonBox& b = boxes[i];
        if (!personRequired(b, mask.height) || score.covers[i] >= kLeastBoxCover) continue;
        const OwnPersonBox marked{double(b.x0), double(b.y0), double(b.x1), double(b.y1), 0, 0};
        if (std::ranges::none_of(mask.found, [&](const OwnPersonBox& k) { return ownBoxOverlap(k, marked) >= 0.3 || ownMostlyShared(k, marked); }))
            return 0;
        little = true;
    }
    if (little) return 1;
    // Each outside pixel by the kept boxes (grown by the reach) holding it.
    std::vector<char> onPerson;
    for (const OwnPersonBox& k : mask.found) onPerson.push_back(onMarkedPerson(k, boxes));
    std::size_t beside = 0, nobody = 0, elsewhere = 0;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            if (mask.values[std::size_t(y) * mask.width + x] < 0.5f) continue;
            if (std::ranges::any_of(boxes, [&](const PersonBox& b) { return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1; })) continue;
            int held = -1;
            for (std::size_t k = 0; k < mask.found.size(); ++k) {
                const OwnPersonBox& f = mask.found[k];
                const double by = rule.reach * std::max(f.width(), f.height());
                if (x + 0.5 >= f.x0 - by && x + 0.5 < f.x1 + by && y + 0.5 >= f.y0 - by && y + 0.5 < f.y1 + by) held = std::max(held, int(onPerson[k]));
            }
            (held == 1 ? beside : held == 0 ? nobody : elsewhere)++;
        }
    if (beside >= nobody && beside >= elsewhere) return 2;
    return nobody >= elsewhere ? 3 : 4;
}

// A row's pictures through both entries, as they stand and mirrored, read from its file (none when
// it cannot be read).
std::optional<Row> loadedRow(const RowSource& source);

// A row's video entry as it stands, judged: its marks at the frame's size, the mask and its score.
struct JudgedFrame {
    std::vector<PersonBox> boxes;
    OwnPersonMask mask;
    PeopleScore score;
};
JudgedFrame videoStanding(OwnAIEngine& engine, const Row& row, const OwnPeopleRule& rule) {
    const OwnRGBA8& picture = row.frame;
    JudgedFrame j{scaledBoxes(row.people, double(picture.width) / row.width, double(picture.height) / row.height),
                  ownPersonMask(engine, picture, {}, {}, nullptr, rule), {}};
    j.score = scorePeople(j.boxes, picture.width, picture.height,
                          [&](int x, int y) { return j.mask.values[std::size_t(y) * picture.width + x] >= 0.5f; });
    return j;
}

// Each row that can be read, through the video entry as it stands (videoStanding).
template <class Visit>
void forEachVideoStanding(OwnAIEngine& engine, const std::vector<RowSource>& sources, const OwnPeopleRule& rule, Visit visit) {
    for (const RowSource& source : sources)
        if (const std::optional<Row> loaded = loadedRow(source)) visit(*loaded, videoStanding(engine, *loaded, rule));
}

// Why each required person a row misses is missed, on the video entry's frame as it stands: their
// height (in the frame and in the detector's pixels at the finest square holding them), the best
// score any detection on them has in either detector, and what the rule made of it.

void printCauses(OwnAIEngine& engine, const std::vector<RowSource>& sources, const OwnPeopleRule& rule) {
    forEachVideoStanding(engine, sources, rule, [&](const Row& row, const JudgedFrame& judged) {
        const OwnRGBA8& picture = row.frame;
        const auto& [boxes, mask, score] = judged;
        if (score.passes()) return;
        std::vector<std::uint8_t> rgb = ownDropAlpha(picture.bytes, picture.width, picture.height);
        ownPaintFramedGround(rgb, picture.width, picture.height, rule.framedGround);
        if (!score.anybody) {
            // A row without anyone given a mask: who was kept, and by which stage of the rule.
            if (!row.people.empty()) return;
            const std::vector<OwnPersonBox> posed = rule.secondScore <= 1 ? ownDetectPosePeople(engine, rgb, picture.width, picture.height, rule.secondScore, {}, {}, rule.plainBorder)
                                                                          : std::vector<OwnPersonBox>{};
            std::printf("  %s (%dx%d, nobody in it): %d kept, %.1f%% selected\n", row.name.c_str(), picture.width, picture.height, mask.people,
                        100.0 * score.selected);
            for (const OwnPersonBox& k : mask.found) {
                const bool second = std::ranges::any_of(posed, [&](const OwnPersonBox& p) { return ownMostlyShared(p, k); });
                std::string said;
                for (const OwnPersonMask::Weighed& w : mask.weighed)
                    if (w.box == k)
                        said = " presence " + std::to_string(w.presence).substr(0, 4) + " segmented " + std::to_string(w.segmented).substr(0, 4);
                std::printf("    kept: height %.0f%%, score %.2f, rival %.2f, %s%s%s\n", 100.0 * k.height() / picture.height, k.score, k.rival,
                            k.score >= rule.sureScore ? "sure" : "unsure band", second ? ", on a pose detector's person" : "", said.c_str());
            }
            return;
        }
        const std::vector<OwnPersonBox> detected = ownDetectPeople(engine, rgb, picture.width, picture.height, 0.05, {}, rule.finer, rule.plainBorder);
        const std::vector<OwnPersonBox> posed = ownDetectPosePeople(engine, rgb, picture.width, picture.height, 0.3, {}, {}, rule.plainBorder);
        std::vector<OwnDetectorSquare> squares =
            ownDetectorSquares(picture.width, picture.height, ownInsidePlainBorders(rgb, picture.width, picture.height, rule.plainBorder));
        std::ranges::copy(ownFinerGrid(picture.width, picture.height, rule.finer), std::back_inserter(squares));
        std::printf("  %s (%dx%d, %zu squares)\n", row.name.c_str(), picture.width, picture.height, squares.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const PersonBox& b = boxes[i];
            if (!personRequired(b, picture.height) || score.covers[i] >= kLeastBoxCover) continue;
            const OwnPersonBox marked{double(b.x0), double(b.y0), double(b.x1), double(b.y1), 0, 0};
            double finest = 1e9;
            for (const OwnDetectorSquare& s : squares)
                if (b.x0 >= s.x - 1 && b.y0 >= s.y - 1 && b.x1 <= s.x + s.side + 1 && b.y1 <= s.y + s.side + 1) finest = std::min(finest, s.side);
            const auto best = [&](const std::vector<OwnPersonBox>& found) {
                double top = 0;
                for (const OwnPersonBox& d : found)
                    if (ownBoxOverlap(d, marked) >= 0.3) top = std::max(top, d.score);
                return top;
            };
            // The best detection on them, its other kinds' score and whether the rule refused it as another kind.
            const OwnPersonBox* top = nullptr;
            for (const OwnPersonBox& d : detected)
                if (ownBoxOverlap(d, marked) >= 0.3 && (!top || d.score > top->score)) top = &d;
            std::string rule_;
            for (const OwnPersonMask::Weighed& w : mask.weighed)
                if (ownBoxOverlap(w.box, marked) >= 0.3)
                    rule_ += " weighed(score " + std::to_string(w.box.score).substr(0, 4) + " presence " + std::to_string(w.presence).substr(0, 4) +
                             " segmented " + std::to_string(w.segmented).substr(0, 4) + (w.kept ? " kept)" : " refused)");
            for (const OwnPersonBox& k : mask.found)
                if (ownBoxOverlap(k, marked) >= 0.3) rule_ += " found";
            std::printf("    person %zu: height %.0f%% (%d px, %.0f detector px), covered %.0f%%, detector %.2f (rival %.2f%s), pose %.2f%s\n", i,
                        100.0 * (b.y1 - b.y0) / picture.height, b.y1 - b.y0, (b.y1 - b.y0) * kOwnPeopleDetectorSide / finest,
                        100 * score.covers[i], best(detected), top ? top->rival : 0.0, top && ownRivalled(*top, rule, picture.height) ? ", refused as another kind" : "",
                        best(posed), rule_.c_str());
        }
    });
}

// Each required person a row covers too little (someone kept stands on them, but under
// kLeastBoxCover of their box is selected), through each entry as it stands: what each outlining
// network gives inside the box of whoever is kept on them (the segmentation network's square, the
// landmark network's outline, both at or above one half) and the segmentation network's answer for
// the whole picture inside the marked box and the kept box.
void printOutlines(OwnAIEngine& engine, const std::vector<RowSource>& sources, const OwnPeopleRule& rule) {
    for (const RowSource& source : sources) {
        const std::optional<Row> loaded = loadedRow(source);
        if (!loaded) continue;
        const Row& row = *loaded;
        for (const bool video : {false, true}) {
            const OwnRGBA8& picture = video ? row.frame : row.photo;
            const std::vector<PersonBox> boxes = scaledBoxes(row.people, double(picture.width) / row.width, double(picture.height) / row.height);
            const OwnPersonMask mask = video ? ownPersonMask(engine, picture, {}, {}, nullptr, rule) : subjectMaskPeople(engine, picture, {}, {}, rule);
            const PeopleScore score = scorePeople(boxes, picture.width, picture.height, [&](int x, int y) {
                return mask.values[std::size_t(y) * picture.width + x] >= 0.5f;
            });
            if (!score.anybody || score.passes()) continue;
            std::optional<OwnPersonMask> whole;
            const auto share = [&](const std::vector<float>& values, double x0, double y0, double x1, double y1) {
                std::size_t all = 0, on = 0;
                for (int y = std::max(0, int(y0)); y < std::min(picture.height, int(std::ceil(y1))); ++y)
                    for (int x = std::max(0, int(x0)); x < std::min(picture.width, int(std::ceil(x1))); ++x)
                        ++all, on += values[std::size_t(y) * picture.width + x] >= 0.5f ? 1 : 0;
                return all ? double(on) / double(all) : 0.0;
            };
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const PersonBox& b = boxes[i];
                if (!personRequired(b, picture.height) || score.covers[i] >= kLeastBoxCover) continue;
                const OwnPersonBox marked{double(b.x0), double(b.y0), double(b.x1), double(b.y1), 0, 0};
                const auto on = [&](const OwnPersonBox& k) { return ownBoxOverlap(k, marked) >= 0.3 || ownMostlyShared(k, marked); };
                if (std::ranges::none_of(mask.found, on)) continue;
                if (!whole) whole = ownPersonAnswer(engine, picture);
                std::printf("  %s | %s | person %zu (%dx%d) covered %.0f%% | whole picture in the marked box %.0f%%\n", row.name.c_str(),
                            video ? "video" : "photo", i, b.x1 - b.x0, b.y1 - b.y0, 100 * score.covers[i],
                            100 * share(whole->values, b.x0, b.y0, b.x1, b.y1));
                for (const OwnPersonMask::Weighed& w : mask.weighed)
                    if (on(w.box))
                        std::printf("      kept %.0fx%.0f (box/marked height %.2f) score %.2f presence %.2f | segmentation %.0f%% | landmark outline %.0f%% | whole picture %.0f%% | mask %.0f%% of the kept box%s\n",
                                    w.box.width(), w.box.height(), w.box.height() / std::max(1, b.y1 - b.y0), w.box.score, w.presence,
                                    100 * w.segmented, 100 * w.outlined, 100 * share(whole->values, w.box.x0, w.box.y0, w.box.x1, w.box.y1),
                                    100 * share(mask.values, w.box.x0, w.box.y0, w.box.x1, w.box.y1), w.kept ? "" : " (not kept)");
            }
        }
        std::fflush(stdout);
    }
}

// A play in order through a frame the playhead was parked on, on each generated tuning clip (12
// frames, parked on the middle one, as the video matte's tests do): whether the play shows the
// parked frame's own matte there, and, where it does not, whom the play follows that the parked
// frame's fresh analysis does not keep (their box, score, and whether they stand on someone marked).
void printParked(const std::shared_ptr<OwnAIEngine>& engine, const Candidate& candidate) {
    for (const PeopleClip& clip : peopleTuningClips(12)) {
        const HalvesRow* row = halvesRowNamed(clip.row);
        const std::optional<OwnRGBA8> picture = row ? readHalvesPicture(*row) : std::nullopt;
        if (!picture) continue;
        const imaging::ImageContext context(imaging::ColorSpace::extendedLinearBT2020);
        const auto image = [&](int i) {
            const OwnRGBA8 frame = clipFrame(*picture, clip, i);
            const imaging::Bitmap b = movieFrameBitmap(frame);
            return context.image(b);
        };
        VideoAutomaticMaskEngine::FrameCache cache;
        VideoAutomaticMaskEngine monitor(imaging::ColorSpace::extendedLinearBT2020, engine, cache, candidate.overTime);
        VideoAutomaticMaskCancellation token;
        const int parked = clip.frames / 2;
        const auto matte = [&](int i) { return monitor.segmentationMatte(image(i), clip.why, VideoAutomaticMaskSelection::people, 1, token, i / 30.0); };
        const VideoAutomaticMaskEngine::Matte shown = matte(parked);
        matte(parked + 1);
        VideoAutomaticMaskEngine::Matte before = matte(0);
        for (int i = 1; i < parked; ++i) before = matte(i);
        const VideoAutomaticMaskEngine::Matte played = matte(parked);
        const bool same = *played.grey == *shown.grey;
        const std::vector<PersonBox> boxes = scaledBoxes(clipBoxes(row->people, picture->width, picture->height, clip, parked),
                                                         double(played.width) / kClipWidth, double(played.height) / kClipHeight);
        const PeopleScore score = scorePeople(boxes, played.width, played.height, [&](int x, int y) { return (*shown.grey)[std::size_t(y) * played.width + x] >= 128; });
        int uncovered = 0;
        for (std::size_t k = 0; k < boxes.size(); ++k) uncovered += personRequired(boxes[k], played.height) && score.covers[k] < kLeastBoxCover ? 1 : 0;
        std::string lacking;
        for (const OwnPersonBox& b : *before.people)
            if (std::ranges::none_of(*shown.people, [&](const OwnPersonBox& k) { return ownBoxOverlap(k, b) >= kOwnFollowedOverlap; })) {
                double overlap = 0;
                bool shared = false;
                for (const OwnPersonBox& k : *shown.people) overlap = std::max(overlap, ownBoxOverlap(k, b)), shared = shared || ownMostlyShared(k, b);
                char t[192];
                std::snprintf(t, sizeof t, " [%.0f,%.0f %.0fx%.0f score %.2f%s%s, overlapping someone kept by %.2f%s]", b.x0, b.y0, b.width(),
                              b.height(), b.score, b.missed ? " unseen" : "", onMarkedPerson(b, boxes) ? " on someone marked" : " on nobody marked",
                              overlap, shared ? ", mostly shared" : "");
                lacking += t;
            }
        std::printf("  parked | %-40s | the play shows the parked matte: %s | marked people the parked matte misses: %d | followed, not in the parked frame's analysis:%s\n",
                    clip.why, same ? "yes" : "no", uncovered, lacking.empty() ? " none" : lacking.c_str());
    }
}

// Each detection the landmark network weighed in each row, through the video entry as it stands:
// the row, whether it has people and passes, whether the detection lies on someone marked, its
// score and other kinds' best score, the networks' word (presence, the share of its box the
// segmentation network and the landmark outline mark), its height as a share of the picture's,
// whether it was kept, whether the pose detector found someone mostly in its box, the share of
// its box the mask selects, and the best score of the pose detector's people (down to 0.3) mostly
// in its box. One line each, "|" between fields, for sorting and counting.
void printWeighed(OwnAIEngine& engine, const std::vector<RowSource>& sources, const OwnPeopleRule& rule) {
    std::printf("row|people|passes|on person|score|rival|presence|segmented|outlined|height|kept|posed|selected|pose\n");
    forEachVideoStanding(engine, sources, rule, [&](const Row& row, const JudgedFrame& judged) {
        const OwnRGBA8& picture = row.frame;
        const auto& [boxes, mask, score] = judged;
        const bool withPeople = std::ranges::any_of(boxes, [&](const PersonBox& b) { return personRequired(b, picture.height); });
        std::vector<std::uint8_t> rgb = ownDropAlpha(picture.bytes, picture.width, picture.height);
        ownPaintFramedGround(rgb, picture.width, picture.height, rule.framedGround);
        const std::vector<OwnPersonBox> posed =
            rule.secondScore <= 1 ? ownDetectPosePeople(engine, rgb, picture.width, picture.height, rule.secondScore, {}, {}, rule.plainBorder)
                                  : std::vector<OwnPersonBox>{};
        const std::vector<OwnPersonBox> posedAll = ownDetectPosePeople(engine, rgb, picture.width, picture.height, 0.3, {}, {}, rule.plainBorder);
        for (const OwnPersonMask::Weighed& w : mask.weighed) {
            double pose = 0;
            for (const OwnPersonBox& p : posedAll)
                if (ownMostlyShared(p, w.box)) pose = std::max(pose, p.score);
            std::size_t all = 0, on = 0;
            for (int y = std::max(0, int(w.box.y0)); y < std::min(picture.height, int(std::ceil(w.box.y1))); ++y)
                for (int x = std::max(0, int(w.box.x0)); x < std::min(picture.width, int(std::ceil(w.box.x1))); ++x)
                    ++all, on += mask.values[std::size_t(y) * picture.width + x] >= 0.5f ? 1 : 0;
            const bool second = std::ranges::any_of(posed, [&](const OwnPersonBox& p) { return ownMostlyShared(p, w.box); });
            std::printf("%s|%d|%d|%d|%.3f|%.3f|%.3f|%.3f|%.3f|%.3f|%d|%d|%.3f|%.3f\n", row.name.c_str(), withPeople, score.passes(),
                        onMarkedPerson(w.box, boxes), w.box.score, w.box.rival, w.presence, w.segmented, w.outlined,
                        w.box.height() / picture.height, w.kept, second, all ? double(on) / double(all) : 0.0, pose);
        }
        std::fflush(stdout);
    });
}

std::optional<Row> loadedRow(const RowSource& source) {
    const std::optional<OwnRGBA8> picture = readHalvesPicture({source.name.c_str(), source.path.c_str(), source.people, TableHalf::tuning});
    if (!picture) return std::nullopt;
    return entryPictures(source.name, source.people, *picture);
}

}  // namespace

int main(int argc, char** argv) {
    // The set folders come first: each argument naming a folder with a boxes.json.
    std::vector<std::string> folders;
    int first = 1;
    for (; first < argc && std::filesystem::is_regular_file(std::filesystem::path(argv[first]) / "boxes.json"); ++first)
        folders.push_back(argv[first]);
    if (folders.empty() || first >= argc) {
        std::fprintf(stderr, "usage: people_rule_tuning SET_FOLDER... [--rows] [--weigh] [--causes] [--classes] [--outlines] [--second FOLDER] CANDIDATE...\n");
        return 2;
    }
    const std::shared_ptr<OwnAIEngine> engine = bench::installedPeopleEngine();
    if (!engine) {
        std::fprintf(stderr, "the person models are not installed (scripts/install-models.sh)\n");
        return 1;
    }
    bool rows = false, weigh = false, causes = false, classes = false, outlines = false, weighed = false, foldersOnly = false;
    std::vector<std::unique_ptr<bench::SecondPeopleDetector>> seconds;
    for (int i = first; i < argc; ++i)
        if (std::strcmp(argv[i], "--parked") == 0) {
            for (int k = first; k < argc; ++k)
                if (k != i) {
                    std::printf("%s\n", argv[k]);
                    printParked(engine, candidateOf(argv[k]));
                    std::fflush(stdout);
                }
            return 0;
        }
    for (int i = first; i < argc; ++i)
        if (std::strcmp(argv[i], "--clips") == 0) {
            std::vector<std::string> texts;
            std::string only;  // the clips whose names hold it, when given
            std::vector<std::string> slow;  // the folders whose large pictures with people get a slow clip
            bool slowTables = false;        // and the people tables' large pictures with people
            bool generated = true;          // the tables' generated clips (--no-generated: none)
            for (int k = first; k < argc; ++k)
                if (std::strcmp(argv[k], "--rows") == 0) rows = true;
                else if (std::strcmp(argv[k], "--only") == 0 && k + 1 < argc) only = argv[++k];
                else if (std::strcmp(argv[k], "--slow") == 0 && k + 1 < argc) slow.push_back(argv[++k]);
                else if (std::strcmp(argv[k], "--slow-tables") == 0) slowTables = true;
                else if (std::strcmp(argv[k], "--no-generated") == 0) generated = false;
                else if (k != i) texts.push_back(argv[k]);
            if (texts.empty()) texts.push_back("-");
            for (const std::string& text : texts) {
                const Candidate candidate = candidateOf(text);
                std::vector<bench::SetClipResult> results;
                if (generated) results = bench::judgedTuningClips(engine, candidate.overTime, only);
                for (const std::string& folder : folders)
                    std::ranges::move(bench::judgedSetClips(folder, engine, candidate.overTime, only), std::back_inserter(results));
                for (const std::string& folder : slow)
                    std::ranges::move(bench::judgedSlowSetClips(folder, engine, candidate.overTime, only), std::back_inserter(results));
                if (slowTables) std::ranges::move(bench::judgedSlowTableClips(engine, candidate.overTime, only), std::back_inserter(results));
                int passing = 0, over = 0, slow = 0, empty = 0;
                double least = 1, worst = 0;
                std::vector<double> ms;
                for (const bench::SetClipResult& r : results) {
                    std::printf("  %s\n", bench::setClipLine(r).c_str());
                    if (rows) {
                        std::string people;
                        for (std::size_t k = 0; k < r.score.required.size(); ++k)
                            if (r.score.required[k] > 0) people += " " + std::to_string(k) + ":" + std::to_string(r.score.covered[k]) + "/" + std::to_string(r.score.required[k]);
                        std::printf("      frames covering each person required:%s\n", people.c_str());
                        for (const std::string& step : r.steps) std::printf("      %s\n", step.c_str());
                        if (r.score.leastCoveredShare() < testing::kLeastFramesCovered || !only.empty())
                            for (std::size_t f = 0; f < r.kept.size(); ++f) std::printf("      frame %zu: %s\n", f, r.kept[f].c_str());
                    }
                    passing += r.score.passes() ? 1 : 0, over += r.score.slowStepsOver, slow += r.score.slowSteps;
                    empty += r.score.emptyWithPeople, least = std::min(least, r.score.leastCoveredShare());
                    worst = std::max(worst, r.score.worstChange);
                    std::ranges::copy(r.ms, std::back_inserter(ms));
                }
                std::ranges::sort(ms);
                std::printf("%-40s clips passing %2d of %2zu | slow steps over 2 %% %3d of %4d (worst %4.1f %%) | least covered %5.1f %% | empty %d | median %5.1f ms | max %5.1f ms\n",
                            text.c_str(), passing, results.size(), over, slow, 100 * worst, 100 * least, empty, ms.empty() ? 0 : ms[ms.size() / 2],
                            ms.empty() ? 0 : ms.back());
                std::fflush(stdout);
            }
            return 0;
        }
    std::vector<std::string> candidates;
    std::set<std::string> only;  // --pictures: the rows kept, by name (none: every row)
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0) rows = true;
        else if (std::strcmp(argv[i], "--weigh") == 0) weigh = true;
        else if (std::strcmp(argv[i], "--causes") == 0) causes = true;
        else if (std::strcmp(argv[i], "--classes") == 0) classes = true;
        else if (std::strcmp(argv[i], "--outlines") == 0) outlines = true;
        else if (std::strcmp(argv[i], "--weighed") == 0) weighed = true;
        else if (std::strcmp(argv[i], "--folders-only") == 0) foldersOnly = true;
        else if (std::strcmp(argv[i], "--second") == 0 && i + 1 < argc) seconds = bench::secondPeopleDetectors(argv[++i]);
        else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
            std::ifstream in(argv[++i]);
            if (!in) throw std::runtime_error(std::string("cannot read ") + argv[i]);
            for (std::string name; std::getline(in, name);)
                if (!name.empty()) only.insert(name);
        } else candidates.push_back(argv[i]);
    }
    std::vector<RowSource> table;
    int missing = 0;
    const auto add = [&](RowSource source) {
        if (!only.empty() && !only.contains(source.name)) return;
        if (std::filesystem::exists(halvesPicturePath(source.path))) table.push_back(std::move(source));
        else ++missing;
    };
    if (!foldersOnly)
        for (const HalvesRow& row : peopleHalvesTable()) add({row.why, row.path, row.people});
    for (const std::string& folder : folders) {
        std::filesystem::path named = std::filesystem::path(folder).lexically_normal();
        if (named.filename().empty()) named = named.parent_path();
        const std::string set = named.filename().string();
        for (const bench::SetRow& row : bench::peopleSetRows(folder)) add({"set " + set + "/" + row.name, row.path, row.people});
    }
    std::printf("# tuning half: %zu pictures (%d not installed), each through both entries, as it stands and mirrored\n", table.size(),
                missing);
    if (causes) {
        for (const std::string& text : candidates) {
            std::printf("causes of the misses, %s\n", text.c_str());
            printCauses(*engine, table, candidateOf(text).rule);
        }
        return 0;
    }
    if (weighed) {
        for (const std::string& text : candidates) printWeighed(*engine, table, candidateOf(text).rule);
        return 0;
    }
    if (outlines) {
        for (const std::string& text : candidates) {
            std::printf("outlines of the people covered too little, %s\n", text.c_str());
            printOutlines(*engine, table, candidateOf(text).rule);
        }
        return 0;
    }
    std::printf("%-58s %14s %14s %9s %8s %8s %8s\n", "candidate", "people rows", "empty rows", "disagree", "median", "photo", "1080p");
    for (const std::string& text : candidates) {
        const Candidate candidate = candidateOf(text);
        const OwnPeopleRule& rule = candidate.rule;
        bench::SecondPeopleDetector* second = nullptr;
        for (const auto& d : seconds)
            if (d->name() == candidate.second) second = d.get();
        if (!candidate.second.empty() && candidate.second != "pose" && candidate.second != "none" && !second) {
            std::printf("%-58s (the second detector's network is not in the folder)\n", text.c_str());
            continue;
        }
        Tally t;
        for (const RowSource& source : table) {
            const std::optional<Row> loaded = loadedRow(source);
            if (!loaded) continue;
            const Row& row = *loaded;
            const bool withPeople = std::ranges::any_of(row.people, [&](const PersonBox& b) { return personRequired(b, row.height); });
            for (const bool mirrored : {false, true}) {
                int found[2] = {0, 0};
                const char* entries[2] = {"photo", "video"};
                int entry = 0;
                for (const OwnRGBA8* seen : {&row.photo, &row.frame}) {
                    const OwnRGBA8 picture = mirrored ? mirroredPicture(*seen) : *seen;
                    const auto start = std::chrono::steady_clock::now();
                    OwnPersonMask mask = entry == 0 ? subjectMaskPeople(*engine, picture, {}, {}, rule, candidate.largerAsFrame)
                                                    : ownPersonMask(*engine, picture, {}, {}, nullptr, rule);
                    // The second pass: its people whom the first pass's people do not hold.
                    std::vector<OwnPersonBox> seenSecond;
                    if (second) {
                        for (const OwnPersonBox& b :
                             second->detect(ownDropAlpha(picture.bytes, picture.width, picture.height), picture.width, picture.height, candidate.at))
                            if (std::ranges::none_of(mask.found, [&](const OwnPersonBox& k) { return ownMostlyShared(b, k); }))
                                seenSecond.push_back(b);
                        if (!seenSecond.empty()) mask = ownPersonMask(*engine, picture, {}, {}, &seenSecond, rule);
                    }
                    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                    t.ms.push_back(ms);
                    (entry == 0 ? t.photoMs : t.videoMs).push_back(ms);
                    found[entry] = mask.people;
                    const std::vector<PersonBox> marked = mirrored ? mirroredBoxes(row.people, row.width) : row.people;
                    const std::vector<PersonBox> boxes =
                        scaledBoxes(marked, double(picture.width) / row.width, double(picture.height) / row.height);
                    for (const OwnPersonMask::Weighed& w : mask.weighed)
                        t.weighed.push_back({w.box.score, w.presence, w.segmented, onMarkedPerson(w.box, boxes)});
                    const PeopleScore score = scorePeople(boxes, picture.width, picture.height, [&](int x, int y) {
                        return mask.values[std::size_t(y) * picture.width + x] >= 0.5f;
                    });
                    const bool passes = score.passes();
                    if (withPeople) ++t.peopleRows, t.peoplePassed += passes ? 1 : 0;
                    else if (row.people.empty()) ++t.emptyRows, t.emptyPassed += passes ? 1 : 0;
                    if (withPeople) {
                        t.outside.push_back(score.outside);
                        char line[64];
                        std::snprintf(line, sizeof line, "%5.1f %% ", 100 * score.outside);
                        t.outsideRows.push_back(line + std::string(entries[entry]) + " | " + row.name + (mirrored ? ", mirrored" : ""));
                    }
                    int cause = -1;
                    if (!passes && withPeople) ++t.causes[std::size_t(cause = missCause(score, boxes, mask, rule))];
                    if (!passes) {
                        std::string kept;
                        for (const OwnPersonBox& b : mask.found) kept.append(" ").append(std::to_string(int(b.score * 100 + 0.5)));
                        t.missed.push_back(std::string(entries[entry]) + " | " + row.name + (mirrored ? ", mirrored" : "") + " | " +
                                           scoreLine(score) + "| kept at" + kept + (cause >= 0 ? std::string(" | ") + kMissCauses[cause] : ""));
                    }
                    ++entry;
                }
                if (found[0] != found[1]) {
                    ++t.disagreements;
                    t.disagreed.push_back(row.name + (mirrored ? ", mirrored" : "") + " | photo " + std::to_string(found[0]) + ", video " +
                                          std::to_string(found[1]) + " | " + std::to_string(row.photo.width) + "x" +
                                          std::to_string(row.photo.height) + " and " + std::to_string(row.frame.width) + "x" +
                                          std::to_string(row.frame.height));
                }
            }
        }
        const auto median = [](std::vector<double>& v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        char people[32], empty[32];
        std::snprintf(people, sizeof people, "%d/%d %.1f%%", t.peoplePassed, t.peopleRows, 100.0 * t.peoplePassed / std::max(t.peopleRows, 1));
        std::snprintf(empty, sizeof empty, "%d/%d %.1f%%", t.emptyPassed, t.emptyRows, 100.0 * t.emptyPassed / std::max(t.emptyRows, 1));
        std::printf("%-58s %14s %14s %9d %6.1fms %6.1fms %6.1fms\n", text.c_str(), people, empty, t.disagreements, median(t.ms),
                    median(t.photoMs), median(t.videoMs));
        if (classes) {
            std::printf("    rows with people missed by cause:");
            for (std::size_t c = 0; c < t.causes.size(); ++c) std::printf("%s %s %d", c ? "," : "", kMissCauses[c], t.causes[c]);
            std::vector<double> o = t.outside;
            std::sort(o.begin(), o.end());
            double sum = 0;
            for (const double v : o) sum += v;
            std::printf("    share of the mask outside everyone marked, rows with people: mean %.2f %%, 90th percentile %.2f %%, over 5 %%: %zu rows\n",
                        100 * sum / double(std::max<std::size_t>(o.size(), 1)), o.empty() ? 0.0 : 100 * o[o.size() * 9 / 10],
                        std::size_t(std::ranges::count_if(o, [](double v) { return v > 0.05; })));
            if (rows)
                for (const std::string& r : t.outsideRows) std::printf("    outside %s\n", r.c_str());
        }
        if (rows)
            for (const std::string& m : t.missed) std::printf("    miss %s\n", m.c_str());
        if (rows)
            for (const std::string& d : t.disagreed) std::printf("    disagree %s\n", d.c_str());
        if (weigh) {
            std::printf("    detections weighed: %zu on people, %zu on nobody; kept on people / on nobody:\n",
                        std::size_t(std::ranges::count_if(t.weighed, [](const Tally::Weighed& w) { return w.onPerson; })),
                        std::size_t(std::ranges::count_if(t.weighed, [](const Tally::Weighed& w) { return !w.onPerson; })));
            for (const double least : {0.2, 0.3, 0.4, 0.5, 0.55, 0.6})
                for (const double seg : {0.0, 0.3, 0.5}) {
                    std::printf("    score >= %.2f, segmented >= %.1f, presence >=", least, seg);
                    for (const double presence : {0.0, 0.5, 0.8, 0.9, 0.95}) {
                        int on = 0, off = 0;
                        for (const Tally::Weighed& w : t.weighed)
                            if (w.score >= least && w.segmented >= seg && w.presence >= presence) (w.onPerson ? on : off)++;
                        std::printf("  %.2f %4d/%-4d", presence, on, off);
                    }
                    std::printf("\n");
                }
        }
        std::fflush(stdout);
    }
    return 0;
}
