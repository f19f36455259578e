/*
 * Checks the two ends of the face mesh path without running a network: turning raw detector output
 * into face boxes, and painting a finished mesh into a grid of class numbers. The first test
 * writes a few anchors by hand and follows them back to picture coordinates; the second builds a
 * mesh from ellipses and samples the painted classes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LocalAI/OwnFaceMesh.hpp"
#include "LocalAI/OwnFaceParts.hpp"

using namespace kavri;

namespace {

// A logit whose sigmoid is p.
float logit(double p) { return float(std::log(p / (1 - p))); }

struct Anchor {
    int index;
    double score;
    std::vector<float> regression;  // the box centre offset, width, height, then the eyes
};

void put(std::vector<float>& regressors, std::vector<float>& classificators, const Anchor& a) {
    classificators[std::size_t(a.index)] = logit(a.score);
    // An anchor owns 16 consecutive regressors. A shorter list leaves the rest at the zeros they
    // started with.
    for (std::size_t k = 0; k < a.regression.size(); ++k) regressors[std::size_t(a.index) * 16 + k] = a.regression[k];
}

}  // namespace

TEST(OwnFaceDetections, DecodesAnchorsThroughTheLetterboxAndKeepsTheBestOfOverlappingBoxes) {
    // A 256 × 128 picture sits in the 128 × 128 input at half size, 32 pixels from the top.
    const OwnFaceLetterbox box = ownFaceLetterbox(256, 128);
    EXPECT_DOUBLE_EQ(box.scale, 0.5);
    EXPECT_DOUBLE_EQ(box.xOffset, 0);
    EXPECT_DOUBLE_EQ(box.yOffset, 32);

    std::vector<float> regressors(std::size_t(kOwnFaceDetectionAnchors) * 16, 0.0f);
    // The background needs a low logit, since 0 would mean a score of 0.5 for each untouched
    // anchor.
    std::vector<float> classificators(std::size_t(kOwnFaceDetectionAnchors), logit(0.01));
    // Anchor 300 is the 16 × 16 grid's cell (6, 9) (two per cell): centre (52, 76) in the input.
    put(regressors, classificators, {300, 0.9, {4, -2, 20, 24, -5, -3, 5, -3}});
    put(regressors, classificators, {301, 0.7, {5, -1, 20, 24}});  // the same face, less sure
    // The 8 × 8 grid's cell (1, 1), six per cell after the 512 small anchors: centre (24, 24).
    put(regressors, classificators, {512 + 9 * 6, 0.8, {0, 0, 16, 16}});
    put(regressors, classificators, {10, 0.4, {0, 0, 16, 16}});  // below the score limit

    const std::vector<OwnFaceDetection> faces = ownFaceDetections(regressors, classificators, box);
    // This has to stop the test on a mismatch, because the loop below indexes cases by the number
    // of faces.
    ASSERT_EQ(faces.size(), 2u);
    struct Case {
        const char* why;
        Point centre;
        double width, height;
        double score;
    };
    // The first box keeps its own numbers exactly, so the weaker overlapping box is dropped and
    // not averaged in. The second centre has y = (24 − 32) / 0.5 = −16: a centre above the picture
    // is neither clamped nor rejected.
    const Case cases[] = {{"the surer of the two overlapping boxes", {112, 84}, 40, 48, 0.9},
                          {"a face elsewhere", {48, -16}, 32, 32, 0.8}};
    for (std::size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(cases[i].why);
        EXPECT_NEAR(faces[i].centre.x, cases[i].centre.x, 1e-9);
        EXPECT_NEAR(faces[i].centre.y, cases[i].centre.y, 1e-9);
        EXPECT_NEAR(faces[i].width, cases[i].width, 1e-9);
        EXPECT_NEAR(faces[i].height, cases[i].height, 1e-9);
        // The score passes through a float logit and back, hence a looser tolerance than for the
        // geometry.
        EXPECT_NEAR(faces[i].score, cases[i].score, 1e-6);
    }
    EXPECT_NEAR(faces[0].rightEye.x, 94, 1e-9);
    EXPECT_NEAR(faces[0].leftEye.x, 114, 1e-9);
    EXPECT_NEAR(faces[0].leftEye.y, 82, 1e-9);

    // A wrong length gives no faces and no exception.
    EXPECT_TRUE(ownFaceDetections({1, 2}, classificators, box).empty()) << "an answer of the wrong size";
}

TEST(OwnMeshFaceParts, FillsEachPartOfTheMeshOverThePersonClasses) {
    // A face centred at (160, 160): every point first at the centre, then the outlines placed on
    // ellipses around their parts.
    std::vector<Point> mesh(std::size_t(kOwnFaceMeshPoints), Point{160, 160});
    auto ring = [&](const std::vector<int>& indices, Point centre, double rx, double ry) {
        for (std::size_t k = 0; k < indices.size(); ++k) {
            const double a = 2 * M_PI * double(k) / double(indices.size());
            // y grows downwards, and the left parts sit at the larger x because left is the
            // person's own.
            mesh[std::size_t(indices[k])] = {centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)};
        }
    };
    namespace outline = OwnFaceMeshOutline;
    ring(outline::faceOval, {160, 160}, 80, 110);
    ring(outline::leftBrow, {195, 105}, 22, 5);
    ring(outline::rightBrow, {125, 105}, 22, 5);
    ring(outline::leftEye, {195, 130}, 16, 5);
    ring(outline::rightEye, {125, 130}, 16, 5);
    ring(outline::outerLips, {160, 215}, 30, 12);
    ring(outline::innerLips, {160, 215}, 20, 4);

    constexpr int side = kOwnFacePartsSide;
    std::vector<int> classes(std::size_t(side) * side, 0);
    for (int y = 250; y < side; ++y)
        for (int x = 0; x < side; ++x) classes[std::size_t(y) * side + x] = 1;  // the shoulders
    OwnMeshFaceParts::drawFaces(classes, side, {mesh});
    OwnMeshFaceParts::drawFaces(classes, side, {std::vector<Point>(10)});  // not a mesh: ignored

    struct Probe {
        const char* what;
        int x, y, classID;
    };
    // The parts lie inside the oval, so they must win over its skin, and the inner lips over the
    // outer ones. At x = 160 the outer lips end at y 227 and the inner at 219, which puts 224 on
    // the lower lip. The last two probes lie outside the oval, where the earlier classes must
    // survive.
    for (const Probe& p : {Probe{"forehead", 160, 70, 2}, Probe{"cheek", 110, 180, 2}, Probe{"left brow", 195, 105, 3},
                           Probe{"right brow", 125, 105, 4}, Probe{"left eye", 195, 130, 5}, Probe{"right eye", 125, 130, 6},
                           Probe{"lower lip", 160, 224, 7}, Probe{"inside the mouth", 160, 215, 8},
                           Probe{"the wall beside the face", 20, 100, 0}, Probe{"the shoulders", 20, 300, 1}}) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(classes[std::size_t(p.y) * side + p.x], p.classID);
    }
}
