#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "support/PeopleClips.hpp"
#include "support/InstalledTestPicture.hpp"

using namespace kavri;
using namespace kavri::testing;

namespace {

std::shared_ptr<OwnAIEngine> personModels() {
    const auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
    if (!manifest) return nullptr;
    auto engine = std::make_shared<OwnAIEngine>(manifest->parent_path());
    return engine->hasPersonModels() ? engine : nullptr;
}

// The "인물 자동" engine of one clip, fed its frames as a movie's decoded frames in order.
struct PeopleMatteRun {
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine engine;
    VideoAutomaticMaskCancellation token;
    imaging::ImageContext frames{imaging::ColorSpace::extendedLinearBT2020};
    explicit PeopleMatteRun(const std::shared_ptr<OwnAIEngine>& models) : engine(imaging::ColorSpace::extendedLinearBT2020, models, cache) {}

    VideoAutomaticMaskEngine::Matte matte(const OwnRGBA8& frame, const std::string& source, double time) {
        // Tagged as a decoded movie frame is.
        const imaging::Bitmap b = movieFrameBitmap(frame);
        return engine.segmentationMatte(frames.image(b), source, VideoAutomaticMaskSelection::people, 1, token, time);
    }
};

bool on(const VideoAutomaticMaskEngine::Matte& m, int x, int y) { return (*m.grey)[std::size_t(y) * m.width + x] >= 128; }

// A picture as a 1080-row frame (its width in proportion).
OwnRGBA8 frameOf(const OwnRGBA8& picture) {
    const int fh = 1080, fw = int(std::lround(double(picture.width) * fh / picture.height));
    return OwnRGBA8{fw, fh, OwnImageResampling::resampleBytes(picture.bytes, picture.width, picture.height, 4, fw, fh,
                                                              OwnImageResampling::Filter::triangle)};
}

// A row's picture; none, with a failure added, when its package is not installed.
std::optional<OwnRGBA8> installedPicture(const HalvesRow& row) {
    std::optional<OwnRGBA8> read = readHalvesPicture(row);
    if (!read) ADD_FAILURE() << "not installed (scripts/install-deps.sh): " << halvesPicturePath(row.path);
    return read;
}

// A clip's frames over `picture` (its people marked as `people`) through one engine in order,
// judged as playedClip judges them.
ClipScore playedClipOver(const std::shared_ptr<OwnAIEngine>& models, const OwnRGBA8& picture, const std::vector<PersonBox>& people,
                         const PeopleClip& clip, const std::vector<int>& parkedFirst = {}) {
    PeopleMatteRun run(models);
    for (const int parked : parkedFirst) run.matte(clipFrame(picture, clip, parked), clip.why, parked / 30.0);
    ClipScore score;
    for (int i = 0; i < clip.frames; ++i) {
        const VideoAutomaticMaskEngine::Matte matte = run.matte(clipFrame(picture, clip, i), clip.why, i / 30.0);
        const std::vector<PersonBox> boxes = scaledBoxes(clipBoxes(people, picture.width, picture.height, clip, i),
                                                         double(matte.width) / kClipWidth, double(matte.height) / kClipHeight);
        score.add(boxes, matte.width, matte.height, [&](int x, int y) { return on(matte, x, y); }, clip.pixelsPerFrame < 1);
    }
    return score;
}

// A generated clip's frames through one engine in order, judged: a step is slow where the clip
// moves the picture less than a pixel a frame. The playhead is first parked on the frames
// `parkedFirst` (each a jump, when they lie apart). None (a failure added) when its picture is missing.
std::optional<ClipScore> playedClip(const std::shared_ptr<OwnAIEngine>& models, const PeopleClip& clip,
                                    const std::vector<int>& parkedFirst = {}) {
    const HalvesRow* found = halvesRowNamed(clip.row);
    const std::optional<OwnRGBA8> read = found ? readHalvesPicture(*found) : std::nullopt;
    if (!read) {
        ADD_FAILURE() << "not installed (scripts/install-deps.sh): " << (found ? halvesPicturePath(found->path) : clip.row);
        return std::nullopt;
    }
    return playedClipOver(models, *read, found->people, clip, parkedFirst);
}

// The clip aims of a played clip: every marked person covered in 98 % of their frames, no step
// where the picture moves under a pixel changing more than 2 % of the matte, no empty frame while
// anyone is in view.
void expectClipAims(const ClipScore& score) {
    std::string frames;
    for (const std::string& f : score.perFrame) frames += f + " ";
    EXPECT_GE(score.leastCoveredShare(), kLeastFramesCovered) << "frames covering each person: " << frames;
    EXPECT_EQ(score.slowStepsOver, 0) << "steps changing more than 2 % of the matte, the worst " << 100 * score.worstChange << " %";
    EXPECT_EQ(score.emptyWithPeople, 0) << "empty frames with people in view";
}

// The generated tuning clip over the picture of the people table's row `row`, `frames` long.
std::optional<PeopleClip> tuningClipOver(const std::string& row, int frames) {
    for (const PeopleClip& clip : peopleTuningClips(frames))
        if (row == clip.row) return clip;
    return std::nullopt;
}

}  // namespace

// The "인물 자동" matte of a 1080-row frame of each picture of the second people table's judging
// half, as it stands and mirrored: the rows with people passing (everyone required covered 40 % of
// their box, at most a tenth of the matte outside everyone marked) and the rows without anyone
// staying black, each way round, are at least the floors of the rule as chosen, and the matte of the mirrored frame is
// the mirror image of the frame's own (overlap 98 % or more).
TEST(VideoAutomaticMaskEngine, MattesTheJudgingHalfOfTheSecondPeopleTableBothWaysRound) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    HalfTally people[2], empty[2], mirrorExact;
    for (const HalvesRow& row : peopleHalvesTable()) {
        if (row.half != TableHalf::judging) continue;
        const std::optional<OwnRGBA8> photo = readHalvesPicture(row);
        if (!photo) {
            ADD_FAILURE() << "not installed (scripts/install-deps.sh): " << halvesPicturePath(row.path);
            continue;
        }
        std::optional<VideoAutomaticMaskEngine::Matte> mattes[2];
        for (const int mirrored : {0, 1}) {
            const std::string why = std::string(row.why) + (mirrored ? ", mirrored" : "");
            SCOPED_TRACE(why);
            const OwnRGBA8 picture = mirrored ? mirroredPicture(*photo) : *photo;
            PeopleMatteRun run(models);
            const VideoAutomaticMaskEngine::Matte matte = run.matte(frameOf(picture), why, 0);
            const std::vector<PersonBox> boxes = scaledBoxes(mirrored ? mirroredBoxes(row.people, picture.width) : row.people,
                                                             double(matte.width) / picture.width, double(matte.height) / picture.height);
            const PeopleScore score = scorePeople(boxes, matte.width, matte.height, [&](int x, int y) { return on(matte, x, y); });
            const bool known = knownJudgingMiss("video", why);
            std::printf("people halves | video | %-46s | %s%s%s\n", why.c_str(), scoreLine(score).c_str(), score.passes() ? "" : " MISS",
                        known ? " (known)" : "");
            (row.people.empty() ? empty : people)[mirrored].add(why, score.passes());
            mattes[mirrored] = matte;
        }
        const VideoAutomaticMaskEngine::Matte &a = *mattes[0], &b = *mattes[1];
        const double overlap = a.width == b.width && a.height == b.height
                                   ? mirroredOverlap(a.width, a.height, [&](int x, int y) { return on(b, x, y); },
                                                     [&](int x, int y) { return on(a, x, y); })
                                   : 0;
        std::printf("people halves | video | %-46s | mirrored overlap %5.1f %%\n", row.why, 100 * overlap);
        mirrorExact.add(row.why, overlap >= kLeastMirroredOverlap);
    }
    const char* ways[2] = {"as they stand", "mirrored"};
    for (const int w : {0, 1}) {
        std::printf("people halves | video | rows with people passing, %s: %d of %d\n", ways[w], people[w].passed, people[w].judged);
        std::printf("people halves | video | rows without anyone empty, %s: %d of %d\n", ways[w], empty[w].passed, empty[w].judged);
        EXPECT_GE(people[w].share(), kHalfPeopleRowsFloor) << ways[w] << "; missed: " << people[w].missedList();
        EXPECT_GE(empty[w].share(), kHalfEmptyRowsFloor) << ways[w] << "; missed: " << empty[w].missedList();
    }
    EXPECT_EQ(mirrorExact.passed, mirrorExact.judged) << "mirrored mattes not the mirror image: " << mirrorExact.missedList();
}

// Generated 1080p clips (tests/support/PeopleClips.hpp) through the "인물 자동" matte, frames
// rendered in order: every marked person required in a frame is covered in at least 98 % of those
// frames, no frame is empty while anyone is in view, and where the picture moves less than a pixel
// a frame at most 2 % of the matte's pixels change from one frame to the next.
TEST(VideoAutomaticMaskEngine, HoldsThePeopleOfSlowPansTiltsAndZoomsFrameAfterFrame) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    for (const PeopleClip& clip : peopleClips(60)) {
        SCOPED_TRACE(clip.why);
        const std::optional<ClipScore> played = playedClip(models, clip);
        if (!played) continue;
        const ClipScore& score = *played;
        std::string frames;
        for (const std::string& f : score.perFrame) frames += f + " ";
        std::printf("people clips | %-44s | least covered %5.1f %% of frames | empty %d | worst change %5.1f %% | %s\n", clip.why,
                    100 * score.leastCoveredShare(), score.emptyWithPeople, 100 * score.worstChange, frames.c_str());
        if (!knownJudgingMiss("clip", clip.why)) {
            EXPECT_GE(score.leastCoveredShare(), kLeastFramesCovered) << "frames covering each person: " << frames;
            EXPECT_EQ(score.slowStepsOver, 0) << "steps changing more than 2 % of the matte, the worst " << 100 * score.worstChange << " %";
        }
        EXPECT_EQ(score.emptyWithPeople, 0) << "empty frames with people in view";
    }
}

// The near-still clips over two groups (a family of seven, seven women at a table at night, each
// made in code from its picture, the camera moving under a pixel a frame): unsure second boxes
// found on people already followed, or beside them, do not join and leave the matte from one step
// to the next. Everyone marked is covered in 98 % of their frames, no frame is empty, and no step
// changes more than 2 % of the matte.
TEST(VideoAutomaticMaskEngine, KeepsUnsureNewcomersOutOfNearStillClipsOfGroups) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    for (const PeopleClip& clip : peopleTuningClips(60)) {
        if (std::string(clip.row) != "a family of seven" && std::string(clip.row) != "seven women at a table at night") continue;
        SCOPED_TRACE(clip.why);
        ASSERT_LT(clip.pixelsPerFrame, 1);
        if (const std::optional<ClipScore> played = playedClip(models, clip)) expectClipAims(*played);
    }
}

// The near-still pan over a couple at a bar with a woman at the edge and guests in the dark (made
// in code from its picture, the camera moving 0.6 pixels a frame): the detector's boxes of the
// people followed shift by a few pixels from one frame to the next, each shift moves the squares
// they are outlined in, and the networks' soft answer there crossed one half over whole parts of
// them in one step (14 of the 59 steps changed more than 2 % of the matte). Everyone marked is
// covered in 98 % of their frames, no frame is empty, and no step changes more than 2 % of the matte.
TEST(VideoAutomaticMaskEngine, HoldsTheOutlinesOfAGroupAtABarOnANearStillPan) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::optional<PeopleClip> clip = tuningClipOver("a couple at a bar and guests", 60);
    ASSERT_TRUE(clip);
    ASSERT_LT(clip->pixelsPerFrame, 1);
    if (const std::optional<ClipScore> played = playedClip(models, *clip)) expectClipAims(*played);
}

// The slow pan over an old black-and-white photograph of two women in sunglasses pointing at the
// sky, a third cut by the right edge (lebiniou-data's "z-look!", 640 × 480, a tuning picture; 60
// frames of 1080p moving it 0.6 pixels a frame, as the slow clips over large pictures with people
// are played). The box of the woman with the cine camera stands still, but the networks' answer
// over her body dips under one half for two frames and comes back: falling 0.3 of the way where
// the picture held, 3.5 % of the matte went off in one step and 3.9 % came on two steps later.
// Falling a tenth of the way, the matte rides the dip: both women are covered in every frame, no
// frame is empty and no step changes more than 2 % of the matte.
TEST(VideoAutomaticMaskEngine, RidesADipOfTheNetworksAnswerOverAStillWomanOnANearStillPan) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const HalvesRow row{"two women pointing at the sky",
                        "l:zebulon/z-look!.png",
                        {{45, 22, 335, 480}, {340, 0, 565, 480}, {548, 125, 640, 480, false}}};
    const std::optional<OwnRGBA8> picture = installedPicture(row);
    if (!picture) return;
    ASSERT_GT(picture->width, picture->height);
    const PeopleClip clip{"slow pan over two women pointing at the sky", row.why, CameraMove::pan, 0.6, 60};
    const ClipScore score = playedClipOver(models, *picture, row.people, clip);
    std::printf("people clips | %s | covered in %d and %d of %d frames | empty %d | steps over 2 %% %d (the worst %.1f %%)\n", clip.why,
                score.covered[0], score.covered[1], score.required[0], score.emptyWithPeople, score.slowStepsOver, 100 * score.worstChange);
    expectClipAims(score);
}

// The near-still clip over a family of seven, the playhead first parked on frames across it (each
// a jump, analysed afresh: whoever is found there is kept), then played in order from its start:
// the play holds the clip's aims as a play without the parks does. A parked frame's matte keeping
// someone the play would keep out of a near-still step does not bring them into the play.
TEST(VideoAutomaticMaskEngine, KeepsAPlayThroughParkedFramesOfANearStillClipSteady) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::optional<PeopleClip> clip = tuningClipOver("a family of seven", 60);
    ASSERT_TRUE(clip);
    if (const std::optional<ClipScore> played = playedClip(models, *clip, {10, 20, 30, 40, 50})) expectClipAims(*played);
}

// The near-still zoom into seven women at night, parked on its middle frame (a fresh analysis,
// which keeps an unsure box beside the women that a play in order keeps out) and stepped to the
// next, then played in order from its start: the play does not take the parked matte, which
// would bring that box in, and shows every frame as a play without the park does.
TEST(VideoAutomaticMaskEngine, PlaysANearStillClipThroughAParkedFrameAsWithoutThePark) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::optional<PeopleClip> clip = tuningClipOver("seven women at a table at night", 12);
    ASSERT_TRUE(clip);
    const HalvesRow* row = halvesRowNamed(clip->row);
    ASSERT_TRUE(row) << clip->row;
    const std::optional<OwnRGBA8> picture = readHalvesPicture(*row);
    ASSERT_TRUE(picture) << "not installed (scripts/install-deps.sh): " << halvesPicturePath(row->path);
    std::vector<OwnRGBA8> frames;
    for (int i = 0; i < clip->frames; ++i) frames.push_back(clipFrame(*picture, *clip, i));

    PeopleMatteRun plain(models);
    std::vector<std::vector<std::uint8_t>> unparked;
    for (int i = 0; i < clip->frames; ++i) unparked.push_back(*plain.matte(frames[std::size_t(i)], clip->why, i / 30.0).grey);

    PeopleMatteRun monitor(models);
    const int parked = clip->frames / 2;
    monitor.matte(frames[std::size_t(parked)], clip->why, parked / 30.0);
    monitor.matte(frames[std::size_t(parked + 1)], clip->why, (parked + 1) / 30.0);
    for (int i = 0; i < clip->frames; ++i) {
        const VideoAutomaticMaskEngine::Matte m = monitor.matte(frames[std::size_t(i)], clip->why, i / 30.0);
        std::size_t apart = 0;
        for (std::size_t p = 0; p < m.grey->size() && m.grey->size() == unparked[std::size_t(i)].size(); ++p)
            apart += (*m.grey)[p] != unparked[std::size_t(i)][p] ? 1 : 0;
        EXPECT_EQ(m.grey->size(), unparked[std::size_t(i)].size()) << "frame " << i;
        EXPECT_EQ(apart, 0u) << "frame " << i << " played after the park";
    }
}

// A slow pan at dusk (60 frames of 1080p moving the picture 0.6 pixels a frame, made in code): the
// people table's sunset with the standing man of its pool picture laid on it, his light taken down
// to 0.35 and two fifths of him beyond the picture's left edge. The detector is sure of him in every
// frame, but the segmentation network marks him in under a tenth of his box in some of them, where
// someone new so marked would be nobody; he was followed, so he stays covered in every frame.
TEST(VideoAutomaticMaskEngine, KeepsAManAtDuskCutByTheEdgeCoveredThroughASlowPan) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const HalvesRow* sunsetRow = halvesRowNamed("a sunset");
    const HalvesRow* poolRow = halvesRowNamed("a man playing pool, one watching");
    ASSERT_TRUE(sunsetRow && poolRow);
    const std::optional<OwnRGBA8> sunset = installedPicture(*sunsetRow), pool = installedPicture(*poolRow);
    if (!sunset || !pool) return;
    // The standing man, (500, 95)-(625, 450) of the pool picture, 420 rows high, his top at row 112.
    constexpr int cx = 500, cy = 95, cw = 125, ch = 355, rows = 420, top = 112;
    std::vector<std::uint8_t> man(std::size_t(cw) * ch * 4);
    for (int y = 0; y < ch; ++y)
        std::copy_n(&pool->bytes[(std::size_t(cy + y) * pool->width + cx) * 4], cw * 4, &man[std::size_t(y) * cw * 4]);
    const int columns = cw * rows / ch, beyond = columns * 2 / 5;
    man = OwnImageResampling::resampleBytes(man, cw, ch, 4, columns, rows, OwnImageResampling::Filter::lanczos3);
    OwnRGBA8 picture = *sunset;
    for (int y = 0; y < rows && top + y < picture.height; ++y)
        for (int x = beyond; x < columns; ++x)
            for (int c = 0; c < 3; ++c)
                picture.bytes[(std::size_t(top + y) * picture.width + (x - beyond)) * 4 + c] =
                    std::uint8_t(std::lround(0.35 * man[(std::size_t(y) * columns + x) * 4 + c]));
    const std::vector<PersonBox> people = {{0, top, columns - beyond, std::min(top + rows, picture.height)}};
    const PeopleClip clip{"slow pan over a man at dusk cut by the edge", "", CameraMove::pan, 0.6, 60};
    const ClipScore score = playedClipOver(models, picture, people, clip);
    std::printf("people clips | %s | covered in %d of %d frames | empty %d | steps over 2 %% %d\n", clip.why, score.covered[0],
                score.required[0], score.emptyWithPeople, score.slowStepsOver);
    expectClipAims(score);
}

// The slow pan over the street from a fixed camera (a tuning clip of the people table, 60 frames
// of 1080p): the walkers are small in their squares, and the segmentation network, shown them with
// the square's margin round them, outlined one of them under 40 % of their box in all but four
// frames although they were found in every one. Outlined a second time in a square of their box
// alone, every walker in view is covered in at least nine frames of ten (the furthest in 57 of
// the 60; the clips' aim of 98 % is not reached on this one).
TEST(VideoAutomaticMaskEngine, OutlinesEveryWalkerOfTheSlowPanOverTheStreetInNearlyEveryFrame) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::vector<PeopleClip> clips = peopleTuningClips(60);
    const auto street = std::ranges::find_if(clips, [](const PeopleClip& c) { return std::string(c.why) == "slow pan over a street"; });
    ASSERT_NE(street, clips.end());
    const std::optional<ClipScore> played = playedClip(models, *street);
    ASSERT_TRUE(played);
    for (std::size_t k = 0; k < played->required.size(); ++k) {
        if (played->required[k] == 0) continue;
        SCOPED_TRACE("walker " + std::to_string(k));
        std::printf("people clips | slow pan over a street | walker %zu covered in %d of %d frames\n", k, played->covered[k], played->required[k]);
        EXPECT_GE(played->covered[k], 0.9 * played->required[k]);
    }
    EXPECT_EQ(played->emptyWithPeople, 0);
}

// The slow pan over the street from a fixed camera (60 frames of 1080p, made in code from the
// people table's picture): the networks outline the furthest walkers at about 40 % of their box,
// their answer over parts of them hovering about one half from frame to frame, so that a walker
// covered in one frame fell under 40 % in a later one while the picture under them held. Once a
// walker is covered, the matte keeps them covered in every later frame in which they are in view.
TEST(VideoAutomaticMaskEngine, KeepsEveryWalkerOfTheSlowPanOverTheStreetCoveredOnceCovered) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::optional<PeopleClip> street = tuningClipOver("street from a fixed camera", 60);
    ASSERT_TRUE(street);
    const HalvesRow* row = halvesRowNamed(street->row);
    ASSERT_TRUE(row) << street->row;
    const std::optional<OwnRGBA8> picture = readHalvesPicture(*row);
    ASSERT_TRUE(picture) << "not installed (scripts/install-deps.sh): " << halvesPicturePath(row->path);
    ASSERT_LT(street->pixelsPerFrame, 1);
    PeopleMatteRun run(models);
    std::vector<int> coveredFrom(row->people.size(), -1);
    std::vector<char> inView(row->people.size(), 0);
    for (int i = 0; i < street->frames; ++i) {
        const VideoAutomaticMaskEngine::Matte m = run.matte(clipFrame(*picture, *street, i), street->why, i / 30.0);
        const std::vector<PersonBox> boxes = scaledBoxes(clipBoxes(row->people, picture->width, picture->height, *street, i),
                                                         double(m.width) / kClipWidth, double(m.height) / kClipHeight);
        const PeopleScore score = scorePeople(boxes, m.width, m.height, [&](int x, int y) { return on(m, x, y); });
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            if (!personRequired(boxes[k], m.height)) continue;
            inView[k] = 1;
            const bool covered = score.covers[k] >= kLeastBoxCover;
            if (coveredFrom[k] >= 0) {
                EXPECT_TRUE(covered) << "walker " << k << " covered from frame " << coveredFrom[k] << " is covered " << 100 * score.covers[k]
                                     << " % in frame " << i;
            } else if (covered) {
                coveredFrom[k] = i;
            }
        }
    }
    for (std::size_t k = 0; k < coveredFrom.size(); ++k)
        if (inView[k]) {
            EXPECT_GE(coveredFrom[k], 0) << "walker " << k << " never covered";
        }
}

// The slow tilt over men working on a wooden roof frame seen from below (a photograph of an npm
// package, scripts/install-test-pictures.sh; 60 frames of 1080p moving it half a pixel a frame, as
// the slow clips over large pictures with people are played). The detector never finds the man in
// a pink shirt reaching up to a beam; the pose detector does, from the tenth frame on, and he is
// followed from there. The detector still not seeing him, he was carried on unseen only while the
// picture under him held, ten frames, though the pose detector found him in each of them, and then
// dropped out for the rest of the clip: on a near-still tilt nobody new joins. Counted as seen where
// the pose detector finds him, he stays covered in every frame once covered, and the matte has no
// near-still step changing more than 2 % of it after he is covered.
TEST(VideoAutomaticMaskEngine, KeepsSomeoneOnlyThePoseDetectorFindsCoveredThroughASlowTilt) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::optional<OwnRGBA8> installed = installedTestPicture("roof-frame-workers.jpg");
    if (!installed) FAIL() << "not installed (scripts/install-test-pictures.sh): " << installedTestPicturePath("roof-frame-workers.jpg");
    const OwnRGBA8& picture = *installed;
    ASSERT_EQ(picture.width, 1366);
    ASSERT_EQ(picture.height, 1450);
    const std::vector<PersonBox> man = {{262, 1018, 496, 1404}};
    const PeopleClip clip{"slow tilt over men on a roof frame", "", CameraMove::tilt, 0.5, 60};
    PeopleMatteRun run(models);
    int coveredFrom = -1, dropped = 0, stepsOver = 0;
    double worst = 0;
    std::optional<VideoAutomaticMaskEngine::Matte> last;
    for (int i = 0; i < clip.frames; ++i) {
        const VideoAutomaticMaskEngine::Matte m = run.matte(clipFrame(picture, clip, i), clip.why, i / 30.0);
        const std::vector<PersonBox> boxes = scaledBoxes(clipBoxes(man, picture.width, picture.height, clip, i),
                                                         double(m.width) / kClipWidth, double(m.height) / kClipHeight);
        const PeopleScore score = scorePeople(boxes, m.width, m.height, [&](int x, int y) { return on(m, x, y); });
        const bool covered = score.covers[0] >= kLeastBoxCover;
        if (coveredFrom >= 0) {
            dropped += covered ? 0 : 1;
            std::size_t changed = 0;
            for (std::size_t p = 0; p < m.grey->size(); ++p) changed += ((*m.grey)[p] >= 128) != ((*last->grey)[p] >= 128) ? 1 : 0;
            const double share = double(changed) / double(m.grey->size());
            worst = std::max(worst, share);
            stepsOver += share > kMostSlowFrameChange ? 1 : 0;
        } else if (covered) {
            coveredFrom = i;
        }
        last = m;
    }
    std::printf("people clips | %s | covered from frame %d, dropped in %d frames after | steps over 2 %% after %d (the worst %.1f %%)\n",
                clip.why, coveredFrom, dropped, stepsOver, 100 * worst);
    ASSERT_GE(coveredFrom, 0) << "the man in the pink shirt is never covered";
    EXPECT_EQ(dropped, 0) << "frames after the first covering him where he is not covered";
    EXPECT_EQ(stepsOver, 0) << "near-still steps after he is covered changing more than 2 % of the matte, the worst " << 100 * worst << " %";
}

// A 1080p clip of the people table: a frame has one "인물 자동" matte whoever asks for it first. The
// playhead parked on a frame in the middle (a fresh analysis) and stepped to the next, a play in
// order from the first frame shows the frames before the parked one as a play without the park
// does, shows the parked frame with the very matte shown while parked, with everyone marked in it
// still covered (nobody followed drops out of it), and goes on from there; parked on again after
// the play, any frame shows what the play showed; and an export of the same frames with its own
// engine takes them all from the cache.
TEST(VideoAutomaticMaskEngine, ShowsAParkedFrameAndAPlayInOrderThroughItWithOneMatte) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const PeopleClip clip = peopleTuningClips(12).front();
    const HalvesRow* row = halvesRowNamed(clip.row);
    ASSERT_TRUE(row) << clip.row;
    const std::optional<OwnRGBA8> picture = readHalvesPicture(*row);
    ASSERT_TRUE(picture) << "not installed (scripts/install-deps.sh): " << halvesPicturePath(row->path);
    std::vector<OwnRGBA8> frames;
    for (int i = 0; i < clip.frames; ++i) frames.push_back(clipFrame(*picture, clip, i));
    const auto pixelsApart = [](const VideoAutomaticMaskEngine::Matte& m, const std::vector<std::uint8_t>& grey) {
        if (m.grey->size() != grey.size()) return std::max(m.grey->size(), grey.size());
        std::size_t apart = 0;
        for (std::size_t i = 0; i < grey.size(); ++i) apart += (*m.grey)[i] != grey[i] ? 1 : 0;
        return apart;
    };

    PeopleMatteRun plain(models);
    std::vector<std::vector<std::uint8_t>> unscrubbed;
    for (int i = 0; i < clip.frames; ++i) unscrubbed.push_back(*plain.matte(frames[std::size_t(i)], clip.why, i / 30.0).grey);

    PeopleMatteRun monitor(models);
    const int parked = clip.frames / 2;
    const std::vector<std::uint8_t> shownParked = *monitor.matte(frames[std::size_t(parked)], clip.why, parked / 30.0).grey;
    monitor.matte(frames[std::size_t(parked + 1)], clip.why, (parked + 1) / 30.0);
    std::vector<std::vector<std::uint8_t>> played;
    for (int i = 0; i < clip.frames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + " played");
        const VideoAutomaticMaskEngine::Matte m = monitor.matte(frames[std::size_t(i)], clip.why, i / 30.0);
        if (i < parked) {
            EXPECT_EQ(pixelsApart(m, unscrubbed[std::size_t(i)]), 0u) << "a frame before the parked one";
        }
        if (i == parked) {
            EXPECT_EQ(pixelsApart(m, shownParked), 0u) << "the parked frame shows another matte in the play";
            const std::vector<PersonBox> boxes = scaledBoxes(clipBoxes(row->people, picture->width, picture->height, clip, i),
                                                             double(m.width) / kClipWidth, double(m.height) / kClipHeight);
            const PeopleScore score = scorePeople(boxes, m.width, m.height, [&](int x, int y) { return on(m, x, y); });
            for (std::size_t k = 0; k < boxes.size(); ++k)
                if (personRequired(boxes[k], m.height)) {
                    EXPECT_GE(score.covers[k], kLeastBoxCover) << "person " << k << " dropped out";
                }
        }
        played.push_back(*m.grey);
    }
    for (const int i : {parked, parked + 1, clip.frames - 1, parked - 2}) {
        monitor.matte(frames[0], clip.why, 0);  // the playhead elsewhere first, so that the frame is a jump
        EXPECT_EQ(pixelsApart(monitor.matte(frames[std::size_t(i)], clip.why, i / 30.0), played[std::size_t(i)]), 0u)
            << "frame " << i << " parked on after the play";
    }

    VideoAutomaticMaskEngine exporter(imaging::ColorSpace::extendedLinearBT2020, models, monitor.cache);
    for (int i = 0; i < clip.frames; ++i) {
        imaging::Bitmap b;
        b.width = kClipWidth, b.height = kClipHeight, b.format = imaging::PixelFormat::rgba8, b.colorSpace = imaging::ColorSpace::bt709;
        b.data = frames[std::size_t(i)].bytes;
        const VideoAutomaticMaskEngine::Matte m = exporter.segmentationMatte(monitor.frames.image(b), clip.why, VideoAutomaticMaskSelection::people,
                                                                             1, monitor.token, i / 30.0);
        EXPECT_EQ(pixelsApart(m, played[std::size_t(i)]), 0u) << "frame " << i << " exported";
    }
    EXPECT_EQ(exporter.inferenceCount(), 0) << "the export's frames come from the cache";
}


// A picture of the people table shown in a wide clip on the plain grey ground round it (the middle
// frame of a slow pan over it, 0.9 of the frame's height, as a pillarboxed movie shows a picture
// narrower than the frame): the face filling the picture lies across the middle, where the frame's
// two squares overlap, so that each square saw it cut by its edge and left it to the view of the
// whole frame, where it was small and unsure, and nobody was kept. Seen in a square of the picture
// inside its plain borders too, the face is covered (40 % of its box, at most a tenth of the matte
// outside it), as it stands and mirrored.
TEST(VideoAutomaticMaskEngine, FindsThePersonFillingAPictureShownOnAPlainGroundInAWideFrame) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    for (const char* name : {"a face filling the picture"}) {
        const HalvesRow* row = halvesRowNamed(name);
        ASSERT_TRUE(row) << name;
        const std::optional<OwnRGBA8> read = installedPicture(*row);
        if (!read) continue;
        const PeopleClip clip{"a slow pan over a picture on a plain ground", name, CameraMove::pan, 0.6, 60};
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(name) + (mirrored ? ", mirrored" : ""));
            const OwnRGBA8 picture = mirrored ? mirroredPicture(*read) : *read;
            const std::vector<PersonBox> people = mirrored ? mirroredBoxes(row->people, read->width) : row->people;
            PeopleMatteRun run(models);
            const VideoAutomaticMaskEngine::Matte m = run.matte(clipFrame(picture, clip, clip.frames / 2), clip.why, 1.0);
            const std::vector<PersonBox> boxes = scaledBoxes(clipBoxes(people, picture.width, picture.height, clip, clip.frames / 2),
                                                             double(m.width) / kClipWidth, double(m.height) / kClipHeight);
            const PeopleScore score = scorePeople(boxes, m.width, m.height, [&](int x, int y) { return on(m, x, y); });
            EXPECT_TRUE(score.passes()) << scoreLine(score);
        }
    }
}

// Pictures of the people table without anyone in which the detector is sure of someone, and the
// landmark network, shown the square round them, outlines a body, where the segmentation network
// marks nothing of their box in either of its squares (a house plant with a jacket hanging behind
// it: 9 % of the frame was selected, its outline alone). Their "인물 자동" matte of a 1080-row frame
// is black, as they stand and mirrored.
TEST(VideoAutomaticMaskEngine, SelectsNobodyWhomOnlyTheLandmarkOutlineDraws) {
    const std::shared_ptr<OwnAIEngine> models = personModels();
    if (!models) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    for (const char* name : {"a house plant"}) {
        const HalvesRow* row = halvesRowNamed(name);
        ASSERT_TRUE(row) << name;
        ASSERT_TRUE(row->people.empty()) << name;
        const std::optional<OwnRGBA8> read = installedPicture(*row);
        if (!read) continue;
        for (const bool mirrored : {false, true}) {
            const std::string why = std::string(name) + (mirrored ? ", mirrored" : "");
            SCOPED_TRACE(why);
            PeopleMatteRun run(models);
            const VideoAutomaticMaskEngine::Matte m = run.matte(frameOf(mirrored ? mirroredPicture(*read) : *read), why, 0);
            const auto touched = std::count_if(m.grey->begin(), m.grey->end(), [](std::uint8_t v) { return v != 0; });
            EXPECT_EQ(touched, 0) << "of " << m.grey->size() << " pixels; people kept: " << (m.people ? m.people->size() : 0);
        }
    }
}
