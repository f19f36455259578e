#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LocalAI/OwnPersonSegmentation.hpp"
#include "LocalAI/OwnPoseDetection.hpp"

using namespace kavri;

namespace {

// An answer of the pose detector with one person at anchor `anchor` (its centre at `centre` in
// 0…1 of the input): the face box `face` (centre offset across and down, width, height), the
// middle of the hips and a point on the body circle, offsets from the anchor in input pixels.
struct Answer {
    std::vector<float> regressors, classificators;
};

Answer answerWith(int anchor, double logit, const float (&face)[4], const float (&hips)[2], const float (&around)[2]) {
    Answer a{std::vector<float>(std::size_t(kOwnPoseDetectorAnchors) * 12, 0.0f), std::vector<float>(kOwnPoseDetectorAnchors, -30.0f)};
    float* r = &a.regressors[std::size_t(anchor) * 12];
    for (int i = 0; i < 4; ++i) r[i] = face[i];
    r[4] = hips[0], r[5] = hips[1], r[6] = around[0], r[7] = around[1];
    a.classificators[std::size_t(anchor)] = float(logit);
    return a;
}

// The first anchor of the 7 × 7 grid's cell (3, 3): after 28 × 28 × 2 and 14 × 14 × 2 anchors, six a
// cell; its centre is the middle of the input.
constexpr int kMiddleAnchor = 28 * 28 * 2 + 14 * 14 * 2 + (3 * 7 + 3) * 6;

}  // namespace

// A person's box is the square of their body circle widened by a quarter, holding their face, in
// the picture's pixels; the mirrored answer is the mirrored person; a tile's person reaching its
// edge inside the picture is left to the other squares.
TEST(OwnPoseDetection, ReadsEachPersonsBoxFromTheBodyCircleInThePicturesPixels) {
    // The middle of the input is (112, 112); the hips 20 pixels below it, the circle 40 from them.
    const Answer a = answerWith(kMiddleAnchor, 3.0, {0, -20, 10, 8}, {0, 20}, {0, -20});
    const OwnDetectorSquare whole{0, -336, 1536, false};
    const double scale = 1536.0 / kOwnPoseDetectorSide;
    const std::vector<OwnPersonBox> found = ownPosePeopleInAnswer(a.regressors, a.classificators, whole, false, 1536, 864, 0.9);
    ASSERT_EQ(found.size(), 1u);
    const double hipsX = 112 * scale, hipsY = 132 * scale - 336, half = 1.25 * 40 * scale;
    EXPECT_NEAR(found[0].x0, hipsX - half, 1e-6);
    EXPECT_NEAR(found[0].x1, hipsX + half, 1e-6);
    EXPECT_NEAR(found[0].y0, hipsY - half, 1e-6);
    EXPECT_NEAR(found[0].y1, std::min(hipsY + half, 864.0), 1e-6) << "cut at the picture's bottom edge";
    EXPECT_NEAR(found[0].score, 1 / (1 + std::exp(-3.0)), 1e-9);

    // A face above the body circle (someone bending over) widens the box up to it.
    const Answer bending = answerWith(kMiddleAnchor, 3.0, {0, -60, 20, 24}, {0, 20}, {0, -20});
    const std::vector<OwnPersonBox> bent = ownPosePeopleInAnswer(bending.regressors, bending.classificators, {0, 0, 224, false}, false, 224, 224, 0.9);
    ASSERT_EQ(bent.size(), 1u);
    EXPECT_NEAR(bent[0].y0, 112 - 60 - 24, 1e-4);
    EXPECT_NEAR(bent[0].y1, 132 + 50, 1e-4);

    const std::vector<OwnPersonBox> mirrored = ownPosePeopleInAnswer(a.regressors, a.classificators, whole, true, 1536, 864, 0.9);
    ASSERT_EQ(mirrored.size(), 1u);
    EXPECT_NEAR(mirrored[0].x0, 1536 - found[0].x1, 1e-6);
    EXPECT_NEAR(mirrored[0].x1, 1536 - found[0].x0, 1e-6);
    EXPECT_EQ(mirrored[0].y0, found[0].y0);

    EXPECT_TRUE(ownPosePeopleInAnswer(a.regressors, a.classificators, whole, false, 1536, 864, 0.99).empty()) << "under the score asked for";
    EXPECT_TRUE(ownPosePeopleInAnswer(a.regressors, {1.0f}, whole, false, 1536, 864, 0.5).empty()) << "an answer of another size";
    // Hips 100 pixels right of the middle of the first tile: the box reaches past its right edge.
    const Answer reaching = answerWith(kMiddleAnchor, 3.0, {100, -50, 20, 24}, {100, 20}, {100, -20});
    EXPECT_TRUE(ownPosePeopleInAnswer(reaching.regressors, reaching.classificators, {0, 0, 864, true}, false, 1536, 864, 0.9).empty());
    EXPECT_EQ(ownPosePeopleInAnswer(reaching.regressors, reaching.classificators, {672, 0, 864, true}, false, 1536, 864, 0.9).size(), 1u);
}

// The second pass keeps the pose detector's people whom nobody kept mostly holds: a box sharing
// half of the smaller one's area with a kept person's is that person.
TEST(OwnPoseDetection, TakesABoxHalfInsideAKeptPersonsForThatPerson) {
    const OwnPersonBox kept{100, 100, 200, 400, 0.8, 0};
    struct Case {
        const char* why;
        OwnPersonBox box;
        bool shared;
    };
    const Case cases[] = {
        {"the same box", kept, true},
        {"a body circle round them, four times their area", {50, 50, 250, 450, 0.95, 0}, true},
        {"beside them, on less than half of them", {160, 100, 300, 400, 0.95, 0}, false},
        {"half of it on them", {150, 100, 250, 400, 0.95, 0}, true},
        {"far from them", {600, 100, 700, 400, 0.95, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ownMostlyShared(c.box, kept), c.shared);
        EXPECT_EQ(ownMostlyShared(kept, c.box), c.shared);
    }
}
