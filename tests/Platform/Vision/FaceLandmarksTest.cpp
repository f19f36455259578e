#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Vision/FaceLandmarks.hpp"

using namespace kavri;
using namespace kavri::vision;

namespace {

// The sample photograph shipped by Debian's opencv-doc package.
constexpr const char* kSamplePhoto = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

Rect boundsOf(const std::vector<Point>& pts) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Point& p : pts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    return Rect::fromEdges(x0, y0, x1, y1);
}

double meanY(const std::vector<Point>& pts) { return boundsOf(pts).y + boundsOf(pts).height / 2; }

}  // namespace

TEST(FaceGeometry, RollAndYawFromLandmarks) {
    EXPECT_NEAR(estimateRoll({0, 0}, {10, 0}), 0, 1e-12);
    EXPECT_NEAR(estimateRoll({0, 0}, {10, 10}), M_PI / 4, 1e-12);  // right eye lower: clockwise
    EXPECT_NEAR(estimateYaw({0, 50}, {100, 50}, {50, 60}), 0, 1e-12);
    EXPECT_NEAR(estimateYaw({0, 50}, {100, 50}, {75, 60}), std::asin(0.5), 1e-12);
    EXPECT_NEAR(estimateYaw({0, 50}, {100, 50}, {500, 60}), M_PI / 2, 1e-12);
}

TEST(FaceGeometry, RegionsFollowThe68PointLayout) {
    std::array<Point, 68> pts;
    for (int i = 0; i < 68; ++i) pts[i] = {double(i), double(2 * i)};
    FaceObservation f = faceFrom68Points(pts, Rect{1, 2, 3, 4});
    EXPECT_EQ(f.boundingBox, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(f.landmarks.faceContour.size(), 17u);
    EXPECT_EQ(f.landmarks.leftEyebrow.front(), pts[17]);
    EXPECT_EQ(f.landmarks.noseCrest.back(), pts[30]);
    EXPECT_EQ(f.landmarks.nose, (std::vector<Point>{pts[27], pts[31], pts[32], pts[33], pts[34], pts[35]}));
    EXPECT_EQ(f.landmarks.leftEye.size(), 6u);
    EXPECT_EQ(f.landmarks.rightEye.front(), pts[42]);
    EXPECT_EQ(f.landmarks.outerLips.size(), 12u);
    EXPECT_EQ(f.landmarks.innerLips.size(), 8u);
    EXPECT_EQ(f.landmarks.medianLine.back(), pts[8]);
    EXPECT_NEAR(f.landmarks.leftPupil.x, 38.5, 1e-12);  // centre of points 36...41
}

TEST(DlibFaces, FindsTheFaceInTheSamplePhotographWithPlausibleLandmarks) {
    if (!std::filesystem::exists(kSamplePhoto)) GTEST_SKIP() << "opencv-doc sample photograph not installed";
    DlibFaceLandmarkProvider provider;
    if (!provider.isModelAvailable()) GTEST_SKIP() << "dlib 68-point model not installed";
    imaging::DecodedImage photo = imaging::readImage(kSamplePhoto);
    imaging::ImageContext ctx;
    imaging::Bitmap bm = ctx.render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    std::vector<FaceObservation> faces = provider.detectFaces(bm);
    ASSERT_FALSE(faces.empty());
    const FaceObservation& f = faces.front();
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

TEST(DlibFaces, AMissingModelFailsWithAMessage) {
    DlibFaceLandmarkProvider provider("/nonexistent/model.dat");
    EXPECT_FALSE(provider.isModelAvailable());
    imaging::Bitmap bm{4, 4, imaging::PixelFormat::gray8, imaging::ColorSpace::sRGB, true, std::vector<std::uint8_t>(16, 0)};
    EXPECT_THROW(provider.detectFaces(bm), StudioError);
}
