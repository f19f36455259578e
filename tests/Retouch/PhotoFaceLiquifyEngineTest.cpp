/*
 * Tests how liquify settings become geometric operations on facial features, and how those
 * operations move pixels. operations() turns a face and its settings into a list in pixel
 * coordinates, warpedSample() maps one point through one operation, and apply() works on a whole
 * image. Most expected numbers come from a synthetic face that fills x 100…300 and y 80…320 of a
 * 400 × 400 picture.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Retouch/FaceFixtures.hpp"
#include "Retouch/PhotoFaceLiquifyEngine.hpp"

namespace kavri {
namespace {

using imaging::Image;
using testing::syntheticFace;
namespace Liquify = PhotoFaceLiquifyEngine;

const imaging::Rect kExtent{0, 0, 400, 400};

std::vector<Liquify::Operation> operationsFor(const PhotoFaceLiquifySettings& s, bool frontal = true) {
    return Liquify::operations(syntheticFace(0.25, 0.2, 0.5, 0.6, frontal), s, kExtent);
}

TEST(PhotoFaceLiquifyEngine, OperationsFollowTheAmounts) {
    PhotoFaceLiquifySettings size;
    size.leftEyeSize = 1;
    auto ops = operationsFor(size);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].feature, "leftEye");
    // Full size adds 0.24 to the scale; the turned face below keeps 0.45 of that, 1 + 0.24 × 0.45
    // = 1.108.
    EXPECT_NEAR(ops[0].scale.x, 1.24, 1e-12);
    EXPECT_NEAR(ops[0].scale.y, 1.24, 1e-12);
    EXPECT_EQ(ops[0].angle, 0);
    ops = operationsFor(size, false);
    EXPECT_NEAR(ops[0].scale.x, 1.108, 1e-12) << "a turned face gets 45 %";

    PhotoFaceLiquifySettings floor;
    floor.leftEyeSize = -1;
    floor.leftEyeTilt = 1;
    ops = operationsFor(floor);
    ASSERT_EQ(ops.size(), 1u);
    // Shrinking stops at 0.78, not at the 0.76 that mirroring the enlargement would give. Size and
    // tilt of one eye share a single operation, and full tilt is 12 degrees.
    EXPECT_NEAR(ops[0].scale.x, 0.78, 1e-12);
    EXPECT_NEAR(ops[0].scale.y, 0.78, 1e-12);
    EXPECT_NEAR(ops[0].angle, -std::numbers::pi / 15, 1e-12);

    PhotoFaceLiquifySettings apart;
    apart.eyeDistance = 1;
    ops = operationsFor(apart);
    ASSERT_EQ(ops.size(), 2u);
    const double d = 0.2 * 400;  // the eye centres are 0.2 of the width apart
    // Both eyes move outwards by 0.08 of the 80 pixels between them, 6.4 pixels, so the gap grows
    // by 12.8.
    EXPECT_NEAR(ops[0].translation.x, -0.08 * d, 1e-9);
    EXPECT_NEAR(ops[1].translation.x, 0.08 * d, 1e-9);
    EXPECT_EQ(ops[1].feature, "rightEye");
    EXPECT_EQ(ops[0].scale, (Point{1, 1}));

    PhotoFaceLiquifySettings smile;
    smile.smile = 1;
    ops = operationsFor(smile);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].feature, "mouth");
    EXPECT_EQ(ops[0].scale, (Point{1, 1}));
    EXPECT_EQ(ops[0].upperScale, 1);
    const double mouthHeight = 2 * 0.05 * 0.6 * 400 * std::sin(std::numbers::pi / 2);
    // The limit from the face's height wins here: the mouth is 24 pixels high and 0.4 × 24 = 9.6,
    // but 0.024 × 240 = 5.76 is smaller.
    EXPECT_NEAR(ops[0].smile, std::min(0.4 * mouthHeight, 0.024 * 0.6 * 400), 1e-9);
}

TEST(PhotoFaceLiquifyEngine, MissingLandmarksDropTheFaceOrTheFeature) {
    PhotoFaceLiquifySettings all;
    all.leftEyeSize = 0.5;
    all.noseWidth = 0.5;
    all.smile = 0.5;
    VideoFaceLandmarks face = syntheticFace(0.25, 0.2, 0.5, 0.6);
    // Two points are too few for a feature. A short nose costs only the nose operation, while a
    // short eye below drops the whole face.
    face.nose.resize(2);
    auto ops = Liquify::operations(face, all, kExtent);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1].feature, "mouth");
    face.leftEye.resize(2);
    EXPECT_TRUE(Liquify::operations(face, all, kExtent).empty());
    face = syntheticFace(0.25, 0.2, 0.5, 0.6);
    face.rightEye = face.leftEye;
    EXPECT_TRUE(Liquify::operations(face, all, kExtent).empty()) << "eye distance 0";
}

TEST(PhotoFaceLiquifyEngine, EyesAreNamedByTheirSideOfThePicture) {
    VideoFaceLandmarks face = syntheticFace(0.25, 0.2, 0.5, 0.6);
    std::swap(face.leftEye, face.rightEye);
    PhotoFaceLiquifySettings size;
    size.leftEyeSize = 1;
    auto ops = Liquify::operations(face, size, kExtent);
    ASSERT_EQ(ops.size(), 1u);
    // Even with the lists swapped, leftEyeSize acts on the eye at x = 160, the left one in the
    // picture.
    EXPECT_NEAR(ops[0].center.x, 0.4 * 400, 1e-9);
}

TEST(PhotoFaceLiquifyEngine, PixelsOutsideTheFaceNeverMove) {
    PhotoFaceLiquifySettings big;
    big.leftEyeSize = 1;
    big.eyeDistance = 1;
    for (const Liquify::Operation& o : operationsFor(big)) {
        // One pixel beyond each side of the face box, where points must come back exactly.
        for (Point p : {Point{99, 200}, Point{301, 200}, Point{200, 79}, Point{200, 321}})
            EXPECT_EQ(Liquify::warpedSample(o, p), p);
        // Offset from the centre, because a pure scale leaves the centre itself in place.
        EXPECT_NE(Liquify::warpedSample(o, {o.center.x + 3, o.center.y + 2}), (Point{o.center.x + 3, o.center.y + 2}));
    }
}

TEST(PhotoFaceLiquifyEngine, ApplyReturnsItsInputWhenThereIsNothingToDo) {
    const Image ramp = imaging::testing::rampImage(64, 64);
    PhotoFaceLiquifySettings unlinked;
    unlinked.linkEyeSize = unlinked.linkEyeTilt = false;
    const std::vector<VideoFaceLandmarks> faces = {syntheticFace(0.25, 0.2, 0.5, 0.6)};
    // Comparing nodes shows that the input itself is handed back, not an equal picture with extra
    // work attached.
    EXPECT_EQ(Liquify::apply(ramp, faces, unlinked).node(), ramp.node());
    PhotoFaceLiquifySettings size;
    size.leftEyeSize = 1;
    // Clamping makes the extent infinite, and such an image is returned unchanged.
    const Image endless = ramp.clampedToExtent();
    EXPECT_EQ(Liquify::apply(endless, faces, size).node(), endless.node());
    const Image none = Liquify::apply(ramp, {}, size);
    EXPECT_EQ(none.extent(), ramp.extent());
    const Image moved = Liquify::apply(ramp, faces, size);
    // The picture-left eye sits at (25.6, 27.4) in rows running down.
    EXPECT_GT(std::abs(imaging::testing::pixelAt(moved, 28, 29).r - imaging::testing::pixelAt(ramp, 28, 29).r), 0.001f);
}

}  // namespace
}  // namespace kavri
