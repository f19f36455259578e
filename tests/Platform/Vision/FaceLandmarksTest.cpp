/*
 * Tests face detection in two layers. The geometry tests feed hand-made points to the roll, yaw,
 * region and plausibility functions and need neither model nor photograph. The detector tests
 * render a sample photograph, detect its face upright, then place the picture turned or scaled on
 * a canvas and compare the new result with the upright one carried through the same transform.
 * They fail, rather than skip, when the photograph or model is not installed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Vision/FaceLandmarks.hpp"

using namespace kavri;
using namespace kavri::vision;

namespace {

// The sample photograph shipped by Debian's opencv-doc package.
constexpr const char* kSamplePhoto = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

// The edges start inverted at ±1e9, so the first point sets all four. An empty list leaves them
// inverted, so callers need at least one point.
Rect boundsOf(const std::vector<Point>& pts) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Point& p : pts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    return Rect::fromEdges(x0, y0, x1, y1);
}

// This is the middle of the points' vertical extent, not their average: heights 0, 0 and 10 give
// 5.
double meanY(const std::vector<Point>& pts) { return boundsOf(pts).y + boundsOf(pts).height / 2; }

// Here each point counts equally, unlike in a bounding box's middle. An empty list skips the loop
// and returns the default point.
Point centreOf(const std::vector<Point>& pts) {
    Point c;
    for (const Point& p : pts) c.x += p.x / double(pts.size()), c.y += p.y / double(pts.size());
    return c;
}

// The sample photograph, and its face as found upright.
struct Sample {
    imaging::Image photo;
    FaceObservation face;
};

// Returns nothing if the photograph, the model or a detected face is lacking, which the callers
// turn into a failure. The face's coordinates are pixels of the photograph rendered over its full
// extent, so transforms applied to the photograph apply to them too.
std::optional<Sample> sample(DlibFaceLandmarkProvider& provider) {
    if (!std::filesystem::exists(kSamplePhoto) || !provider.isModelAvailable()) return std::nullopt;
    imaging::DecodedImage photo = imaging::readImage(kSamplePhoto);
    imaging::ImageContext ctx;
    imaging::Bitmap bm = ctx.render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    std::vector<FaceObservation> faces = provider.detectFaces(bm);
    if (faces.empty()) return std::nullopt;
    return Sample{photo.image, faces.front()};
}

// The picture t makes of the photograph, on a grey canvas of the given size.
imaging::Bitmap placed(const imaging::Image& photo, const AffineTransform& t, int width, int height) {
    // The constant colour is cropped to the canvas size and fills whatever the transformed
    // photograph leaves uncovered.
    imaging::Image canvas = imaging::Image::constant({0.2f, 0.2f, 0.2f, 1}).cropped(Rect{0, 0, double(width), double(height)});
    imaging::ImageContext ctx;
    return ctx.render(photo.transformed(t).composited(canvas), Rect{0, 0, double(width), double(height)}, imaging::PixelFormat::rgba8,
                      imaging::ColorSpace::sRGB);
}

}  // namespace

TEST(FaceGeometry, RollAndYawFromLandmarks) {
    // Roll is the angle of the line from the first eye to the second, with y growing downwards:
    // from (0, 0) to (10, 10) it is 45°.
    EXPECT_NEAR(estimateRoll({0, 0}, {10, 0}), 0, 1e-12);
    EXPECT_NEAR(estimateRoll({0, 0}, {10, 10}), M_PI / 4, 1e-12);  // right eye lower: clockwise
    EXPECT_NEAR(estimateYaw({0, 50}, {100, 50}, {50, 60}), 0, 1e-12);
    // The eyes' middle is x = 50 and half their distance is 50, so a nose at 75 gives asin(25 /
    // 50), or 30°. A nose at 500 would give 9, outside asin's domain, so the ratio must be limited
    // to 1, which yields 90°.
    EXPECT_NEAR(estimateYaw({0, 50}, {100, 50}, {75, 60}), std::asin(0.5), 1e-12);
    EXPECT_NEAR(estimateYaw({0, 50}, {100, 50}, {500, 60}), M_PI / 2, 1e-12);
}

TEST(FaceGeometry, RegionsFollowThe68PointLayout) {
    std::array<Point, 68> pts;
    // Each point encodes its own index, so a region that takes a wrong point cannot compare equal.
    for (int i = 0; i < 68; ++i) pts[i] = {double(i), double(2 * i)};
    FaceObservation f = faceFrom68Points(pts, Rect{1, 2, 3, 4});
    EXPECT_EQ(f.boundingBox, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(f.landmarks.faceContour.size(), 17u);
    EXPECT_EQ(f.landmarks.leftEyebrow.front(), pts[17]);
    EXPECT_EQ(f.landmarks.noseCrest.back(), pts[30]);
    // The nose outline takes the top of the bridge and the row of points 31 to 35, leaving out 28
    // to 30, which belong to the crest.
    EXPECT_EQ(f.landmarks.nose, (std::vector<Point>{pts[27], pts[31], pts[32], pts[33], pts[34], pts[35]}));
    EXPECT_EQ(f.landmarks.leftEye.size(), 6u);
    EXPECT_EQ(f.landmarks.rightEye.front(), pts[42]);
    EXPECT_EQ(f.landmarks.outerLips.size(), 12u);
    EXPECT_EQ(f.landmarks.innerLips.size(), 8u);
    EXPECT_EQ(f.landmarks.medianLine.back(), pts[8]);
    EXPECT_NEAR(f.landmarks.leftPupil.x, 38.5, 1e-12);  // centre of points 36...41
}

TEST(FaceGeometry, FitsWhoseLandmarksContradictTheirBoxAreRefused) {
    // A plain upright face in a 100 × 100 box: eyes level in the upper half, nose, then mouth.
    std::array<Point, 68> face;
    for (int i = 0; i < 68; ++i) face[i] = {50, 90};  // jaw and the rest at the chin
    // The eyes span x 30 to 35 and 65 to 70, so their centres are 35 apart, about a third of the
    // box's width. Each case below spoils one relation of this face.
    for (int i = 36; i <= 41; ++i) face[i] = {30.0 + (i - 36), 38};
    for (int i = 42; i <= 47; ++i) face[i] = {65.0 + (i - 42), 38};
    face[30] = {50, 60};
    for (int i = 48; i <= 59; ++i) face[i] = {40.0 + (i - 48) * 2, 75};
    Rect box{0, 0, 100, 100};
    EXPECT_TRUE(landmarksAgreeWithBox(face, box));
    // Turns the points about the box's centre (50, 50): that centre has to move to the origin
    // before the rotation and back after it. The box itself stays unturned.
    auto turned = [&](double degrees) {
        std::array<Point, 68> t;
        auto r = AffineTransform::translation(-50, -50).then(AffineTransform::rotation(degrees * M_PI / 180)).then(
            AffineTransform::translation(50, 50));
        for (int i = 0; i < 68; ++i) t[i] = r.apply(face[i]);
        return t;
    };
    struct Case { std::array<Point, 68> points; Rect box; bool agrees; const char* why; };
    std::array<Point, 68> eyesOnCheeks = face;
    // The eyes move from y = 38 to 68, past the nose tip at 60.
    for (int i = 36; i <= 47; ++i) eyesOnCheeks[i].y += 30;  // below the nose tip
    std::array<Point, 68> crossed = face;
    for (int i = 36; i <= 41; ++i) std::swap(crossed[i], crossed[i + 6]);
    // In the 400-wide box the eye distance is 35 / 400, under 9% of the width instead of 35%. The
    // box starting at x = 60 leaves the left eye, at 30 to 35, outside.
    for (const Case& c : {Case{turned(20), box, true, "a slight roll"}, Case{turned(44), box, false, "turned 44°"},
                          Case{eyesOnCheeks, box, false, "eyes below the nose"}, Case{crossed, box, false, "eyes swapped"},
                          Case{face, Rect{0, 0, 400, 400}, false, "eyes far too close for the box"},
                          Case{face, Rect{60, 0, 100, 100}, false, "eyes outside the box"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(landmarksAgreeWithBox(c.points, c.box), c.agrees);
    }
}

TEST(DlibFaces, FindsTheFaceInTheSamplePhotographWithPlausibleLandmarks) {
    if (!std::filesystem::exists(kSamplePhoto)) FAIL() << "opencv-doc sample photograph not installed";
    DlibFaceLandmarkProvider provider;
    if (!provider.isModelAvailable()) FAIL() << "dlib 68-point model not installed";
    imaging::DecodedImage photo = imaging::readImage(kSamplePhoto);
    imaging::ImageContext ctx;
    imaging::Bitmap bm = ctx.render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    std::vector<FaceObservation> faces = provider.detectFaces(bm);
    ASSERT_FALSE(faces.empty());
    const FaceObservation& f = faces.front();
    // The intersection equals the box only if the box lies wholly inside the picture.
    EXPECT_TRUE(Rect(0, 0, bm.width, bm.height).intersection(f.boundingBox) == f.boundingBox);
    EXPECT_GT(f.boundingBox.width, 20);
    EXPECT_GT(f.confidence, 0.5);
    EXPECT_LE(f.confidence, 1.0);
    const FaceLandmarks& l = f.landmarks;
    // Brows above eyes above the nose tip above the mouth above the chin.
    EXPECT_LT(meanY(l.leftEyebrow), meanY(l.leftEye));
    EXPECT_LT(meanY(l.rightEye), l.noseCrest.back().y);
    EXPECT_LT(l.noseCrest.back().y, meanY(l.outerLips));
    EXPECT_LT(meanY(l.outerLips), l.faceContour[8].y);
    EXPECT_LT(boundsOf(l.leftEye).maxX(), boundsOf(l.rightEye).x);
    // Pupils lie in their eye's box (with a pixel of slack); the face is roughly upright.
    for (auto [pupil, eye] : {std::pair{l.leftPupil, l.leftEye}, std::pair{l.rightPupil, l.rightEye}}) {
        Rect b = boundsOf(eye).insetBy(-1, -1);
        EXPECT_TRUE(b.contains(pupil));
    }
    EXPECT_LT(std::abs(f.roll), 0.6);
    EXPECT_LT(std::abs(f.yaw), 1.2);
    // The minimum size option leaves out faces smaller than asked.
    FaceDetectionOptions big;
    big.minimumWidthFraction = 0.9;
    EXPECT_TRUE(provider.detectFaces(bm, big).empty());
}

TEST(DlibFaces, TurnedFacesAreFoundWithTheirEyesInPlace) {
    // At about 44° the upright search fits eye points to the nose and cheeks; that fit must be
    // refused and the face found in a turned copy, its eyes where the turn puts them.
    DlibFaceLandmarkProvider provider;
    std::optional<Sample> s = sample(provider);
    if (!s) FAIL() << "sample photograph or model not installed";
    Rect box = s->face.boundingBox;
    // A negative inset grows the box by its own size on each side, so the crop is three faces wide
    // and high and leaves out the rest of the photograph.
    imaging::Image face = s->photo.cropped(box.insetBy(-box.width, -box.height));
    for (double degrees : {40.0, 44.0, -44.0, 60.0}) {
        SCOPED_TRACE(degrees);
        // The order matters: the face's centre goes to the origin first, so that scaling and
        // turning leave it in place, and then to (200, 200), the middle of the 400 × 400 canvas.
        auto turn = AffineTransform::translation(-(box.x + box.width / 2), -(box.y + box.height / 2))
                        .then(AffineTransform::scale(2.5, 2.5))
                        .then(AffineTransform::rotation(degrees * M_PI / 180))
                        .then(AffineTransform::translation(200, 200));
        imaging::Bitmap bm = placed(face, turn, 400, 400);
        // The expected eyes are the upright result carried through the turn, so the test measures
        // agreement between two detections, not against hand-marked positions.
        Point left = turn.apply(centreOf(s->face.landmarks.leftEye)), right = turn.apply(centreOf(s->face.landmarks.rightEye));
        double eyeDistance = std::hypot(right.x - left.x, right.y - left.y);
        std::vector<FaceObservation> faces = provider.detectFaces(bm);
        ASSERT_FALSE(faces.empty());
        const FaceObservation& f = faces.front();
        Point foundLeft = centreOf(f.landmarks.leftEye), foundRight = centreOf(f.landmarks.rightEye);
        // The tolerance follows the face's size: with eyes 40 px apart it is 12 px. Swapped eyes
        // would be off by a whole eye distance and fail.
        EXPECT_LT(std::hypot(foundLeft.x - left.x, foundLeft.y - left.y), 0.3 * eyeDistance);
        EXPECT_LT(std::hypot(foundRight.x - right.x, foundRight.y - right.y), 0.3 * eyeDistance);
        // Roll must be given relative to the picture passed in, even if the face was found in a
        // turned copy. The slack of 0.25 rad is about 14°.
        EXPECT_NEAR(f.roll, s->face.roll + degrees * M_PI / 180, 0.25);
        EXPECT_TRUE(f.boundingBox.contains(Point{(left.x + right.x) / 2, (left.y + right.y) / 2}));
    }
}

TEST(DlibFaces, SmallFacesAreFoundInLargePictures) {
    // A face of about 45 px in pictures either side of the size where the whole-picture search
    // stops being upsampled.
    DlibFaceLandmarkProvider provider;
    std::optional<Sample> s = sample(provider);
    if (!s) FAIL() << "sample photograph or model not installed";
    // Brings the face's box to 45 px wide; a box of 90 px, for example, would give a scale of 0.5.
    double scale = 45.0 / s->face.boundingBox.width;
    for (auto [width, height] : {std::pair{1200, 800}, std::pair{1201, 800}, std::pair{2400, 1700}}) {
        SCOPED_TRACE(width);
        auto t = AffineTransform::scale(scale, scale).then(AffineTransform::translation(width * 0.6, height * 0.55));
        imaging::Bitmap bm = placed(s->photo, t, width, height);
        std::vector<FaceObservation> faces = provider.detectFaces(bm);
        // Exactly one result is required, so the same face reported twice by overlapping searches
        // fails here.
        ASSERT_EQ(faces.size(), 1u);
        Rect expected = s->face.boundingBox.transformed(t);
        EXPECT_NEAR(faces.front().boundingBox.x + faces.front().boundingBox.width / 2, expected.x + expected.width / 2, 10);
        EXPECT_NEAR(faces.front().boundingBox.y + faces.front().boundingBox.height / 2, expected.y + expected.height / 2, 10);
    }
}

TEST(DlibFaces, AMissingModelFailsWithAMessage) {
    // Construction with a bad path must succeed; the error comes from detection.
    DlibFaceLandmarkProvider provider("/nonexistent/model.dat");
    EXPECT_FALSE(provider.isModelAvailable());
    // A well-formed picture, 4 × 4 pixels of one byte each, so the exception is not owed to a
    // mismatched buffer size.
    imaging::Bitmap bm{4, 4, imaging::PixelFormat::gray8, imaging::ColorSpace::sRGB, true, std::vector<std::uint8_t>(16, 0)};
    EXPECT_THROW(provider.detectFaces(bm), StudioError);
}
