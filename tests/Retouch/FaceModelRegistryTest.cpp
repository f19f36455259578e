/*
 * Checks how face model descriptors survive a trip through JSON text, and how the landmark
 * provider filters what a detector reports. Descriptors are encoded, written compactly and decoded
 * again, then damaged one key at a time to see the decoder refuse them. The provider is driven
 * through a fake detector whose faces and failure the test controls.
 */
#include <gtest/gtest.h>

#include "Retouch/FaceModelRegistry.hpp"

namespace kavri {
namespace {

TEST(FaceModelDescriptor, BuiltInModelIsTheSystemsLandmarkModel) {
    const FaceModelDescriptor d = FaceModelDescriptor::visionFaceLandmarks();
    EXPECT_EQ(d.runtime, FaceModelRuntime::nativeVision);
    EXPECT_EQ(d.capabilities, std::set<FaceModelCapability>{FaceModelCapability::landmarks2D});
    EXPECT_EQ(d.license.review, DistributionReview::platformProvided);
    EXPECT_FALSE(d.license.weightsSHA256);
    EXPECT_EQ(json::decodeText<FaceModelDescriptor>(json::writeCompact(Json(d))), d);
}

TEST(FaceModelDescriptor, OptionalManifestKeysAreLeftOutAndUnknownNamesRefused) {
    FaceModelDescriptor d{"m", "1", FaceModelRuntime::onnx, {FaceModelCapability::faceMesh3D, FaceModelCapability::landmarks2D},
                          {"MIT", "CC-BY", std::nullopt, std::nullopt, std::nullopt, std::nullopt, DistributionReview::unreviewed}};
    const Json j = d;
    // Absent optionals must leave no key at all, not a null.
    for (const char* key : {"sourceURL", "termsURL", "weightsSHA256", "noticesPath"}) EXPECT_FALSE(j["license"].contains(key)) << key;
    EXPECT_EQ(json::decodeText<FaceModelDescriptor>(json::writeCompact(j)), d);

    const struct {
        const char* pointer;
        const char* value;
    } bad[] = {{"/runtime", "tflite"}, {"/capabilities/0", "depth"}, {"/license/review", "ok"}};
    for (const auto& c : bad) {
        // A fresh copy for each case, so exactly one value is wrong when the decoder throws.
        Json broken = j;
        broken[Json::json_pointer(c.pointer)] = c.value;
        EXPECT_ANY_THROW(json::decodeText<FaceModelDescriptor>(json::writeCompact(broken))) << c.pointer;
    }
    Json missing = j;
    missing["license"].erase("review");
    EXPECT_ANY_THROW(json::decodeText<FaceModelDescriptor>(json::writeCompact(missing)));
}

TEST(NativeVisionFaceLandmarkProvider, KeepsFacesLargeEnoughAndConfidentEnough) {
    struct Fake : vision::FaceLandmarkProvider {
        std::vector<vision::FaceObservation> faces;
        bool fail = false;
        std::vector<vision::FaceObservation> detectFaces(const imaging::Bitmap&, const vision::FaceDetectionOptions&) override {
            if (fail) throw std::runtime_error("model missing");
            return faces;
        }
        std::string modelIdentifier() const override { return "fake"; }
    };
    // Shared with the provider, so setting fail later also changes the detector the provider
    // already holds.
    auto fake = std::make_shared<Fake>();
    vision::FaceObservation big, small;
    big.boundingBox = {10, 10, 40, 40};
    big.confidence = 0.9;
    big.landmarks.leftEye = {{20, 20}};
    small = big;
    // Only the width differs from the big face. The height is still 0.4 of the picture, so one
    // narrow side is enough to drop a face.
    small.boundingBox = {10, 10, 7, 40};  // 0.07 of 100 pixels
    fake->faces = {big, small};
    NativeVisionFaceLandmarkProvider provider(FaceModelDescriptor::visionFaceLandmarks(), fake);
    imaging::Bitmap picture{100, 100, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB, true, std::vector<std::uint8_t>(40000)};
    auto found = provider.detectLandmarks(picture);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 1u);
    fake->fail = true;
    // The detector's exception turns into an empty optional, which callers can tell apart from a
    // list without faces.
    EXPECT_FALSE(provider.detectLandmarks(picture));
}

}  // namespace
}  // namespace kavri
