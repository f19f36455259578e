#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnPoseLandmarks.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "support/PeoplePictureTable.hpp"

using namespace kavri;
using namespace kavri::testing;

namespace {

OwnPersonDetection person(Point face, Point hips, double bodyRadius) {
    OwnPersonDetection d;
    d.faceCentre = face;
    d.faceWidth = d.faceHeight = bodyRadius / 4;
    d.hips = hips;
    d.bodyRadius = bodyRadius;
    d.score = 0.9;
    return d;
}

// An outline over the whole square: `left` in its left half, `right` in its right half.
OwnPersonOutline halvesOutline(const OwnPersonDetection& p, int width, int height, double presence, float left, float right) {
    OwnPersonOutline o{p, ownPoseSquare(p, width, height), presence, {}};
    o.outline.resize(std::size_t(kOwnPoseLandmarkSide) * kOwnPoseLandmarkSide);
    for (int v = 0; v < kOwnPoseLandmarkSide; ++v)
        for (int u = 0; u < kOwnPoseLandmarkSide; ++u)
            o.outline[std::size_t(v) * kOwnPoseLandmarkSide + std::size_t(u)] = u < kOwnPoseLandmarkSide / 2 ? left : right;
    return o;
}

// A pixel of row y = 160 of a 400 × 300 picture: the answer there before the outline is kept
// to, and after.
struct RowCase {
    const char* why;
    int x;
    float answer, kept;
};

// Sets each case's answer (0 elsewhere), keeps the answer to the one outline and checks each.
void expectKeptAlongTheRow(const OwnPersonOutline& outline, const std::vector<RowCase>& cases) {
    constexpr int w = 400, h = 300, y = 160;
    std::vector<float> answer(std::size_t(w) * h, 0.0f);
    for (const RowCase& c : cases) answer[std::size_t(y) * w + std::size_t(c.x)] = c.answer;
    ownKeepToOutlines(answer, ownOutlinesInPicture({outline}, w, h, &answer));
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FLOAT_EQ(answer[std::size_t(y) * w + std::size_t(c.x)], c.kept);
    }
}

}  // namespace

TEST(OwnPoseLandmarks, LooksAtSomeoneFromCloseByInTheirSquareCutDownToThePicture) {
    struct Case {
        const char* why;
        OwnPersonDetection person;
        OwnPoseSquare square;
    };
    const Case cases[] = {
        // Standing whole in a 400 × 300 picture: the body circle's square widened by a quarter.
        {"standing whole", person({100, 60}, {100, 160}, 80), {{100, 160}, 200, {0, 1}, false}},
        // Head and shoulders: the body circle reaches far below the frame.
        {"head and shoulders", person({200, 100}, {200, 500}, 400), {{200, 150}, 400, {0, 1}, true}},
        // Lying along the picture, head to the left: the square's down points right.
        {"lying", person({60, 150}, {160, 150}, 80), {{160, 150}, 200, {1, 0}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const OwnPoseSquare s = ownPoseSquare(c.person, 400, 300);
        EXPECT_NEAR(s.centre.x, c.square.centre.x, 1e-9);
        EXPECT_NEAR(s.centre.y, c.square.centre.y, 1e-9);
        EXPECT_NEAR(s.side, c.square.side, 1e-9);
        EXPECT_NEAR(s.down.x, c.square.down.x, 1e-9);
        EXPECT_NEAR(s.down.y, c.square.down.y, 1e-9);
        EXPECT_EQ(s.cut, c.square.cut);
    }
}

TEST(OwnPoseLandmarks, LetsATrustedOutlineDecideOnlyWhereTheAnswerIsUnsureAndNotOverAnotherPerson) {
    constexpr int w = 40, h = 20;
    // Someone from close by filling the picture, whose outline says the left half is background;
    // a second person in the left half whose own outline the network did not trust.
    const OwnPersonDetection close = person({20, 5}, {20, 60}, 60);
    OwnPersonDetection other = person({5, 5}, {5, 12}, 4);
    const std::vector<OwnPersonOutline> outlines = {halvesOutline(close, w, h, 0.99, 0.0f, 1.0f),
                                                    halvesOutline(other, w, h, 0.1, 1.0f, 1.0f)};
    const OwnOutlinesInPicture in = ownOutlinesInPicture(outlines, w, h);
    const auto at = [&](int x, int y) { return std::size_t(y) * w + std::size_t(x); };
    EXPECT_EQ(in.decides[at(30, 10)], 1) << "inside the trusted outline's square";
    EXPECT_EQ(in.decides[at(4, 10)], 0) << "inside the untrusted person's area";
    EXPECT_FLOAT_EQ(in.values[at(30, 10)], 1.0f);
    EXPECT_FLOAT_EQ(in.values[at(12, 2)], 0.0f) << "an untrusted outline gives no values";

    struct Case {
        const char* why;
        int x, y;
        float answer, kept;
    };
    const Case cases[] = {
        {"unsure, the outline says background", 12, 2, 0.6f, 0.0f},
        {"unsure, the outline says person", 30, 10, 0.3f, 1.0f},
        {"surely the person: the answer stands", 12, 16, 0.9f, 0.9f},
        {"surely background: the answer stands", 30, 2, 0.1f, 0.1f},
        {"unsure over the untrusted person: the answer stands", 4, 10, 0.6f, 0.6f},
    };
    std::vector<float> answer(std::size_t(w) * h, 0.5f);
    for (const Case& c : cases) answer[at(c.x, c.y)] = c.answer;
    ownKeepToOutlines(answer, in);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FLOAT_EQ(answer[at(c.x, c.y)], c.kept);
    }
}

// Someone standing in a region of the answer that spreads beyond the people in it (a pavement
// taken for part of the walkers): their trusted outline decides all through their square away
// from it, whatever the answer; near it the answer stands, raised to the outline where lower.
TEST(OwnPoseLandmarks, LetsTheOutlineOfSomeoneInASpreadingRegionCutTheAnswerAwayFromThem) {
    constexpr int w = 400, h = 300;
    // A walker seen whole; the outline says the right half of their square is the person.
    const OwnPersonDetection walker = person({200, 60}, {200, 160}, 80);
    OwnPersonOutline outline = halvesOutline(walker, w, h, 0.99, 0.0f, 1.0f);
    outline.inSpread = true;
    const OwnPoseSquare& s = outline.square;  // 200 px wide, centred on x = 200: the person from x = 200
    const int reach = int(std::lround(s.side / 16));
    expectKeptAlongTheRow(outline, {
                                       {"pavement far from the outline: cut", 200 - 3 * reach, 0.95f, 0.0f},
                                       {"an arm just beside the outline: the answer stands", 200 - reach / 2, 0.95f, 0.95f},
                                       {"inside the outline, answered low: raised", 260, 0.1f, 1.0f},
                                       {"inside the outline, answered unsure: the outline's value", 230, 0.5f, 1.0f},
                                   });
    // Seen the usual way, the same outline decides only where the answer is unsure.
    outline.inSpread = false;
    expectKeptAlongTheRow(outline, {
                                       {"far from the outline, answered high: stands", 200 - 3 * reach, 0.95f, 0.95f},
                                       {"inside the outline, answered low: stands", 260, 0.1f, 0.1f},
                                   });
}

// Someone the answer barely marks (a man plainly in view it all but misses): their trusted outline
// raises the answer all through their square, whatever the answer, and lowers it nowhere, so that
// another person's answer inside their square stands. An outline the network does not trust
// raises nothing.
TEST(OwnPoseLandmarks, RaisesTheAnswerToTheOutlineOfSomeoneItBarelyMarks) {
    const OwnPersonDetection man = person({200, 60}, {200, 160}, 80);
    OwnPersonOutline outline = halvesOutline(man, 400, 300, 0.99, 0.0f, 1.0f);
    outline.faint = true;
    expectKeptAlongTheRow(outline, {
                                       {"inside the outline, answered low: raised", 260, 0.1f, 1.0f},
                                       {"inside the outline, answered unsure: raised", 230, 0.5f, 1.0f},
                                       {"outside the outline, answered high (someone else): stands", 140, 0.95f, 0.95f},
                                       {"outside the outline, answered unsure: stands", 170, 0.5f, 0.5f},
                                   });
    outline.presence = 0.2;
    expectKeptAlongTheRow(outline, {{"an untrusted outline, answered low: stands", 260, 0.1f, 0.1f}});
}

// The installed landmark network (converted by scripts/tflite_to_onnx.py) on the packaged
// astronaut, seen from close by as the detector's square cut down to the picture, and on a cup
// of coffee in the same square: a person and her outline in the first, nobody in the second.
TEST(OwnPoseLandmarks, TheInstalledNetworkSeesTheAstronautsOutlineAndNobodyInACupOfCoffee) {
    const auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
    ASSERT_TRUE(manifest) << "the build ships the models' manifest";
    OwnAIEngine engine(manifest->parent_path());
    if (!engine.hasIntactModel(OwnAIEngine::kPoseLandmarkModel)) FAIL() << "the pose landmark network is not installed (scripts/install-models.sh)";
    struct Case {
        const char* why;
        MarkedPicture picture;
        bool person;
    };
    const Case cases[] = {{"the astronaut", {"astronaut", "s:astronaut.png", {}}, true},
                          {"a cup of coffee", {"coffee", "s:coffee.png", {}}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<OwnRGBA8> picture = readMarkedPicture(c.picture);
        if (!picture) {
            ADD_FAILURE() << "not installed (scripts/install-deps.sh): " << markedPicturePath(c.picture);
            continue;
        }
        const int w = picture->width, h = picture->height;
        // The astronaut's face and her hips below the frame, as the detector finds them.
        const OwnPersonDetection d = person({0.46 * w, 0.27 * h}, {0.3 * w, 1.07 * h}, 1.04 * h);
        const std::vector<OwnPersonOutline> outlines = ownPeopleOutlines(engine, ownDropAlpha(picture->bytes, w, h), w, h, {d});
        ASSERT_EQ(outlines.size(), 1u);
        ASSERT_TRUE(outlines[0].square.cut);
        if (!c.person) {
            EXPECT_LT(outlines[0].presence, 0.1);
            continue;
        }
        EXPECT_GT(outlines[0].presence, 0.9);
        const OwnOutlinesInPicture in = ownOutlinesInPicture(outlines, w, h);
        const auto value = [&](double x, double y) { return in.values[std::size_t(y * h) * w + std::size_t(x * w)]; };
        EXPECT_GT(value(0.46, 0.27), 0.9) << "her face";
        EXPECT_GT(value(0.35, 0.75), 0.9) << "her suit";
        EXPECT_LT(value(0.97, 0.3), 0.1) << "the sky beside the shuttle";
        EXPECT_LT(value(0.01, 0.85), 0.2) << "the flag's stripes by her arm";
    }
}
