/*
 * Feeds made-up faces through video face retouching and checks each stage by itself before running
 * them together. Detections become normalised landmarks, implausible ones are dropped, the
 * remaining faces give a skin mask and an eye mask, and the retouch works inside those masks. Most
 * engine tests inject a detector lambda, so the faces are known in advance and the number of
 * detections can be counted. The engine carries state from one apply call to the next, so the
 * order and the times of those calls are part of what is tested. Whether a picture was left alone
 * is judged by its node and not by its pixels.
 */
#include <gtest/gtest.h>

#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Retouch/FaceFixtures.hpp"
#include "Retouch/VideoFaceRetouchEngine.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using imaging::testing::makeImage;
using imaging::testing::pixelAt;
using testing::syntheticFace;

// A skin-coloured picture with a little noise, so that smoothing has something to do.
Image noisySkin(int w, int h) {
    // The remainder runs from 0 to 16, so n stays within ±0.08 and depends on the position alone,
    // which makes every run see the same picture. Pixel (0, 0) gets -0.08 and a red of 0.52, while
    // its right neighbour has remainder 14, so n is 0.06 and red is 0.66. All three channels shift
    // together, so the noise changes brightness by the same step in each.
    return makeImage(w, h, [](int i, int j) {
        const float n = float(((i * 7919 + j * 104729) % 17) - 8) * 0.01f;
        return Color{0.6f + n, 0.42f + n, 0.33f + n, 1};
    });
}

// Starts from one face that passes and spoils it in a different way per case. The size limit is
// strict: a box of exactly 0.04 × 0.06 is already refused. Moving the good box to x 0.7 puts its
// right edge at 0.7 + 0.4 = 1.1, outside the picture.
TEST(VideoFaceLandmarks, PlausibilityHoldsOnlyForFaceShapedLandmarks) {
    const VideoFaceLandmarks good = syntheticFace(0.3, 0.2, 0.4, 0.5);
    EXPECT_TRUE(good.isPlausible());
    struct Case {
        const char* why;
        std::function<void(VideoFaceLandmarks&)> edit;
    } cases[] = {
        {"box exactly 0.04 × 0.06", [](VideoFaceLandmarks& f) { f = syntheticFace(0.3, 0.2, 0.04, 0.06); }},
        {"box beyond the right edge", [](VideoFaceLandmarks& f) { f.bounds.x = 0.7; }},
        {"four contour points", [](VideoFaceLandmarks& f) { f.contour.resize(4); }},
        {"two lip points", [](VideoFaceLandmarks& f) { f.lips.resize(2); }},
        {"a point far outside", [](VideoFaceLandmarks& f) { f.nose[0].x = 1.1; }},
        {"a point not finite", [](VideoFaceLandmarks& f) { f.leftBrow[1].y = NAN; }},
        {"eyes on top of each other", [](VideoFaceLandmarks& f) { f.rightEye = f.leftEye; }},
        {"mouth above the eyes", [](VideoFaceLandmarks& f) { std::swap(f.lips, f.leftEye); f.rightEye = f.leftEye; }},
    };
    for (const Case& c : cases) {
        // Every case edits its own copy, so one spoiled face does not carry over into the next
        // case.
        VideoFaceLandmarks f = good;
        c.edit(f);
        EXPECT_FALSE(f.isPlausible()) << c.why;
    }
}

// Detections count pixels with rows running down, while landmarks are fractions with y running up.
// The box spans rows 50 to 300 of 500, so its lower edge lies at 1 - 300 / 500 = 0.4, and the eye
// at row 100 lands at 1 - 100 / 500 = 0.8. A confidence of 0.65 is just enough and 0.64 is not.
TEST(VideoFaceLandmarks, ConversionFromDetectionsFlipsRowsAndRefusesWeakOrSmallFaces) {
    vision::FaceObservation o;
    o.boundingBox = {100, 50, 200, 250};  // in a 400 × 500 picture
    o.confidence = 0.65;
    o.landmarks.leftEye = {{150, 100}};
    o.landmarks.faceContour = {{100, 300}};
    o.roll = 0.1;
    o.yaw = -0.2;
    std::optional<VideoFaceLandmarks> f = faceLandmarks(o, 400, 500, 0.075, 0.1);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bounds, (NormalizedRect{0.25, 0.4, 0.5, 0.5}));
    EXPECT_EQ(f->leftEye, (std::vector<Point>{{0.375, 0.8}}));
    EXPECT_TRUE(f->frontal);

    // A strong turn does not refuse the face. It only clears the frontal flag, which later keeps
    // the jaw from being warped.
    o.yaw = 0.35;
    EXPECT_FALSE(faceLandmarks(o, 400, 500, 0.075, 0.1)->frontal);
    o.confidence = 0.64;
    EXPECT_FALSE(faceLandmarks(o, 400, 500, 0.075, 0.1));
    // Confidence is raised again so that width is what decides: the face takes 200 / 400 = 0.5 of
    // the picture and the minimum is now 0.6.
    o.confidence = 0.9;
    EXPECT_FALSE(faceLandmarks(o, 400, 500, 0.6, 0.1)) << "narrower than the minimum width";
}

// The result is ordered from large to small, whatever order the faces came in. The areas are 0.03,
// 0.12, 0.06, 0.0875 and 0.0015, so faces 1, 3 and 2 are kept. Face 0 falls to the limit of three,
// and the last one is below the smallest plausible box.
TEST(VideoFaceRetouchEngine, PreparedFacesKeepTheThreeLargestPlausibleOnes) {
    std::vector<VideoFaceLandmarks> faces = {syntheticFace(0.05, 0.1, 0.15, 0.2), syntheticFace(0.25, 0.1, 0.3, 0.4),
                                             syntheticFace(0.6, 0.1, 0.2, 0.3), syntheticFace(0.6, 0.5, 0.25, 0.35),
                                             syntheticFace(0.1, 0.6, 0.03, 0.05)};
    std::vector<VideoFaceLandmarks> prepared = VideoFaceRetouchEngine::preparedFaces(faces);
    ASSERT_EQ(prepared.size(), 3u);
    EXPECT_EQ(prepared[0], faces[1]);
    EXPECT_EQ(prepared[1], faces[3]);
    EXPECT_EQ(prepared[2], faces[2]);
}

// Reads single mask pixels at known places of a face on a 200 × 200 extent. The left eye is
// centred on x 0.4, column 80, and the right eye is sampled at column 120.
TEST(VideoFaceRetouchEngine, MasksCoverTheSkinAndOpenEyesOnly) {
    const imaging::Rect E{0, 0, 200, 200};
    VideoFaceLandmarks face = syntheticFace(0.25, 0.2, 0.5, 0.6);
    auto masks = VideoFaceRetouchEngine::makeMasks({face}, E);
    ASSERT_TRUE(masks);
    // Rows run down: normalised y 0.35 (the cheek) is row 130; the eyes sit at y 0.572 (row 85.6).
    EXPECT_GT(pixelAt(masks->skin, 70, 130).r, 0.9f);
    EXPECT_LT(pixelAt(masks->skin, 5, 5).r, 0.01f);
    EXPECT_LT(pixelAt(masks->skin, 80, 86).r, 0.2f) << "the eyes are cut out of the skin";
    EXPECT_GT(pixelAt(masks->eyes, 80, 86).r, 0.5f);

    // With a half height of 0.0005, a tenth of a pixel here, the outline has next to no opening
    // and that eye leaves the mask. Eyes are judged one by one, so the other stays.
    face.leftEye = testing::ellipsePoints({0.4, 0.572}, 0.045, 0.0005, 6);  // closed
    masks = VideoFaceRetouchEngine::makeMasks({face}, E);
    ASSERT_TRUE(masks);
    EXPECT_LT(pixelAt(masks->eyes, 80, 86).r, 0.05f);
    EXPECT_GT(pixelAt(masks->eyes, 120, 86).r, 0.5f) << "the open eye stays";

    // One coordinate that is not finite makes the only face implausible, and no usable face means
    // no masks at all, just as for an empty list.
    face.contour[0].x = NAN;
    EXPECT_FALSE(VideoFaceRetouchEngine::makeMasks({face}, E));
    EXPECT_FALSE(VideoFaceRetouchEngine::makeMasks({}, E));
}

TEST(VideoFaceRetouchEngine, NothingToDoReturnsThePictureAndForgets) {
    int calls = 0;
    VideoFaceRetouchEngine engine([&](const imaging::Bitmap&) {
        ++calls;
        return std::optional<std::vector<VideoFaceLandmarks>>{{syntheticFace(0.25, 0.2, 0.5, 0.6)}};
    });
    const Image picture = noisySkin(64, 64);
    // A new node proves that a retouch took place and left state behind, without which the checks
    // for forgetting below would prove nothing.
    EXPECT_NE(engine.apply(picture, picture, std::nullopt, 0, 0.5, 0, 0).node(), picture.node());
    EXPECT_TRUE(engine.previous());
    PhotoFaceAdjustmentValues definitionOnly;
    definitionOnly.definition = 0.2;
    struct Case {
        const char* why;
        double skin, eyes, jaw, time;
        std::optional<PhotoFaceAdjustmentValues> portrait;
    } cases[] = {{"all zero", 0, 0, 0, 0, std::nullopt},
                 {"negative and not finite", -1, NAN, -INFINITY, 0, std::nullopt},
                 {"definition alone", 0, 0, 0, 0, definitionOnly},
                 {"negative time", 0.5, 0, 0, -1, std::nullopt}};
    for (const Case& c : cases) {
        // Fills the engine's memory anew for each case, so that the next call has something to
        // forget.
        engine.apply(picture, picture, std::nullopt, 0, 0.5, 0, 0);
        EXPECT_EQ(engine.apply(picture, picture, c.portrait, c.time, c.skin, c.eyes, c.jaw).node(), picture.node()) << c.why;
        EXPECT_FALSE(engine.previous()) << c.why;
        EXPECT_TRUE(engine.recent().empty()) << c.why;
    }
    // Clamping stretches the edge pixels without end, so this picture has no finite extent to work
    // on and comes back as it is, even at full amounts.
    const Image endless = picture.clampedToExtent();
    EXPECT_EQ(engine.apply(endless, picture, std::nullopt, 0, 1, 1, 1).node(), endless.node());
}

// A detector that gives no answer and one whose only face is too small end the same way: the input
// node is returned, and the refused face is not remembered as a previous one.
TEST(VideoFaceRetouchEngine, DetectorFailuresAndImplausibleFacesLeaveThePicture) {
    const Image picture = noisySkin(64, 64);
    VideoFaceRetouchEngine failing([](const imaging::Bitmap&) { return std::nullopt; });
    EXPECT_EQ(failing.apply(picture, picture, std::nullopt, 0, 1, 1, 1).node(), picture.node());
    VideoFaceRetouchEngine tiny([](const imaging::Bitmap&) {
        return std::optional<std::vector<VideoFaceLandmarks>>{{syntheticFace(0.3, 0.3, 0.04, 0.06)}};
    });
    EXPECT_EQ(tiny.apply(picture, picture, std::nullopt, 0, 1, 1, 1).node(), picture.node());
    EXPECT_FALSE(tiny.previous());
}

// Faces are reused for the same frame at the same time, while masks are reused for as long as
// faces and extent are equal. The two counters therefore part at 1.5 s: detection runs a second
// time, yet nothing is drawn again.
TEST(VideoFaceRetouchEngine, ARepeatedFrameReusesItsFacesAndMasks) {
    int calls = 0;
    VideoFaceRetouchEngine engine([&](const imaging::Bitmap&) {
        ++calls;
        return std::optional<std::vector<VideoFaceLandmarks>>{{syntheticFace(0.25, 0.2, 0.5, 0.6)}};
    });
    const Image picture = noisySkin(64, 64);
    engine.apply(picture, picture, std::nullopt, 1.0, 0.5, 0, 0);
    engine.apply(picture, picture, std::nullopt, 1.0, 0.5, 0, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(engine.maskDrawCount(), 1);
    engine.apply(picture, picture, std::nullopt, 1.5, 0.5, 0, 0);  // a later time detects again
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(engine.maskDrawCount(), 1) << "the same faces on the same extent keep their masks";
}

// The detector reads next and faceCount by reference, so changing them between calls changes what
// the following frame shows. A break is recognised by recent() holding one entry again, where a
// continued run would hold two.
TEST(VideoFaceRetouchEngine, PlayingForwardSteadiesFacesAndACutStartsAfresh) {
    VideoFaceLandmarks next = syntheticFace(0.25, 0.2, 0.5, 0.6);
    std::size_t faceCount = 1;
    VideoFaceRetouchEngine engine([&](const imaging::Bitmap&) {
        std::vector<VideoFaceLandmarks> faces(faceCount, next);
        // Extra faces are smaller than the first, so sorting by size leaves the followed face at
        // index 0.
        for (std::size_t i = 1; i < faces.size(); ++i) faces[i] = syntheticFace(0.02, 0.02, 0.15, 0.2);
        return std::optional<std::vector<VideoFaceLandmarks>>{faces};
    });
    const Image picture = noisySkin(64, 64);
    engine.apply(picture, picture, std::nullopt, 0, 0.5, 0, 0);
    next = syntheticFace(0.27, 0.2, 0.5, 0.6);
    engine.apply(picture, picture, std::nullopt, 1 / 30.0, 0.5, 0, 0);
    ASSERT_TRUE(engine.previous());
    // The new position counts for 0.8 and the previous one for 0.2: 0.216 + 0.05 = 0.266.
    EXPECT_NEAR(engine.previous()->geometry[0].bounds.x, 0.8 * 0.27 + 0.2 * 0.25, 1e-12);
    EXPECT_EQ(engine.recent().size(), 2u);

    const Image dark = makeImage(64, 64, [](int, int) { return Color{0.02f, 0.02f, 0.02f, 1}; });
    struct Step {
        const char* why;
        double time;
        bool cut;
        std::size_t faces;
    } breaks[] = {{"a jump of more than 0.2 s", 0.75, false, 1},
                  {"a step backwards", 0.45, false, 1},
                  {"a cut to another picture", 0.55, true, 1},
                  {"another number of faces", 0.55, false, 2}};
    for (const Step& s : breaks) {
        engine.apply(picture, picture, std::nullopt, 0.5, 0.5, 0, 0);  // a fresh start at 0.5 s
        faceCount = s.faces;
        const Image frame = s.cut ? dark : picture;
        engine.apply(frame, frame, std::nullopt, s.time, 0.5, 0, 0);
        EXPECT_EQ(engine.recent().size(), 1u) << s.why;
        EXPECT_EQ(engine.previous()->geometry[0].bounds.x, 0.27) << s.why;
        faceCount = 1;
        // Zero amounts clear the engine's state. Without this the next round's frame at 0.5 s
        // would be compared with the one just shown and might not be a fresh start.
        engine.apply(picture, picture, std::nullopt, 0, 0, 0, 0);  // forget
    }
}

// Turns one amount up at a time so that each effect shows alone. The face covers columns 30 to 90
// and rows 24 to 96, so (2, 2) lies outside and must match exactly, while (45, 78) is on the
// cheek.
TEST(VideoFaceRetouchEngine, RetouchActsInsideTheMasksAndWarpsOnlyFrontalJaws) {
    const Image picture = noisySkin(120, 120);
    const imaging::Rect E = picture.extent();
    VideoFaceLandmarks face = syntheticFace(0.25, 0.2, 0.5, 0.6);
    auto masks = VideoFaceRetouchEngine::makeMasks({face}, E);
    ASSERT_TRUE(masks);
    const Image smooth = VideoFaceRetouchEngine::applyRetouch(picture, {face}, masks->skin, masks->eyes, 1, 0, 0);
    imaging::testing::expectNear(pixelAt(smooth, 2, 2), pixelAt(picture, 2, 2), 0, "outside the face");
    const Color inside = pixelAt(smooth, 45, 78), before = pixelAt(picture, 45, 78);
    EXPECT_GT(std::abs(inside.r - before.r) + std::abs(inside.g - before.g), 0.001f);

    // A warp moves pixels without recolouring them, so it needs a picture whose neighbours differ
    // steadily. On a ramp any shift shows as a changed value.
    const Image ramp = imaging::testing::rampImage(120, 120);
    const Image warped = VideoFaceRetouchEngine::applyRetouch(ramp, {face}, masks->skin, masks->eyes, 0, 0, 1);
    EXPECT_GT(std::abs(pixelAt(warped, 45, 85).r - pixelAt(ramp, 45, 85).r), 0.001f);
    face.frontal = false;
    const Image turned = VideoFaceRetouchEngine::applyRetouch(ramp, {face}, masks->skin, masks->eyes, 0, 0, 1);
    imaging::testing::expectNear(pixelAt(turned, 45, 85), pixelAt(ramp, 45, 85), 0, "a turned face keeps its jaw");
}

TEST(VideoFaceRetouchEngine, FingerprintsSignaturesAndAmounts) {
    // Fingerprints that cannot be compared, being empty or of unequal length, count as wholly
    // different. Otherwise the distance is the mean difference over 255: one of two bytes differs
    // fully, which gives 0.5.
    EXPECT_EQ(VideoFaceRetouchEngine::fingerprintDistance({}, {}), 1);
    EXPECT_EQ(VideoFaceRetouchEngine::fingerprintDistance({0, 255}, {255, 255}), 0.5);
    EXPECT_EQ(VideoFaceRetouchEngine::fingerprintDistance({0}, {0, 0}), 1);
    imaging::Bitmap a{2, 1, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB, true, {1, 2, 3, 4, 5, 6, 7, 8}};
    imaging::Bitmap b = a;
    // Only the last byte of the last pixel changes, so a signature that stopped short of the end
    // would miss it.
    b.data[7] = 9;
    EXPECT_NE(VideoFaceRetouchEngine::imageSignature(a), VideoFaceRetouchEngine::imageSignature(b));
    EXPECT_EQ(VideoFaceRetouchEngine::imageSignature(imaging::Bitmap{}), 0u);
    // Amounts are held to 0 to 1, and NaN becomes 0. A plain clamp would let NaN through, since
    // its comparisons are all false.
    const auto amounts = VideoFaceRetouchEngine::clampedAmounts(3, NAN, -1);
    EXPECT_EQ(amounts.skin, 1);
    EXPECT_EQ(amounts.eyes, 0);
    EXPECT_EQ(amounts.jaw, 0);
}

}  // namespace
}  // namespace kavri
