#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Vision/FaceLandmarks.hpp"
#include "Retouch/VideoFaceLandmarks.hpp"

namespace kavri {

// The face-analysis model behind the face retouch, described as data: what runs it, what it
// delivers, and where its code and weights come from under which terms. The manifest records
// provenance; it gates nothing.
enum class FaceModelRuntime { nativeVision, coreML, onnx };
KAVRI_ENUM(FaceModelRuntime, {FaceModelRuntime::nativeVision, "nativeVision"}, {FaceModelRuntime::coreML, "coreML"},
           {FaceModelRuntime::onnx, "onnx"})

enum class FaceModelCapability { landmarks2D, faceMesh3D, semanticSkinMask, temporalTracking };
KAVRI_ENUM(FaceModelCapability, {FaceModelCapability::landmarks2D, "landmarks2D"}, {FaceModelCapability::faceMesh3D, "faceMesh3D"},
           {FaceModelCapability::semanticSkinMask, "semanticSkinMask"},
           {FaceModelCapability::temporalTracking, "temporalTracking"})

enum class DistributionReview { platformProvided, unreviewed, approvedForDistribution, prohibited };
KAVRI_ENUM(DistributionReview, {DistributionReview::platformProvided, "platformProvided"},
           {DistributionReview::unreviewed, "unreviewed"}, {DistributionReview::approvedForDistribution, "approvedForDistribution"},
           {DistributionReview::prohibited, "prohibited"})

struct FaceModelLicenseManifest {
    std::string codeLicense;
    std::string weightsLicense;
    std::optional<std::string> sourceURL;
    std::optional<std::string> termsURL;
    std::optional<std::string> weightsSHA256;
    std::optional<std::string> noticesPath;
    DistributionReview review = DistributionReview::unreviewed;
    friend bool operator==(const FaceModelLicenseManifest&, const FaceModelLicenseManifest&) = default;
};

struct FaceModelDescriptor {
    std::string id;
    std::string version;
    FaceModelRuntime runtime = FaceModelRuntime::nativeVision;
    std::set<FaceModelCapability> capabilities;
    FaceModelLicenseManifest license;
    friend bool operator==(const FaceModelDescriptor&, const FaceModelDescriptor&) = default;

    // The built-in model: the 68-point landmark model that the operating system's dlib data
    // package installs, run by our Vision module. Nothing of it is shipped with the application.
    static FaceModelDescriptor visionFaceLandmarks();
};

// The face-landmark source of the image engines: its model description and one detection.
class NativeVisionFaceLandmarkProvider {
public:
    // `vision` defaults to the dlib provider of Platform/Vision.
    explicit NativeVisionFaceLandmarkProvider(FaceModelDescriptor descriptor,
                                              std::shared_ptr<vision::FaceLandmarkProvider> vision = nullptr);
    const FaceModelDescriptor& descriptor() const { return descriptor_; }
    // Faces at least 0.075 wide and 0.1 high of the picture; none when detection failed.
    std::optional<std::vector<VideoFaceLandmarks>> detectLandmarks(const imaging::Bitmap& picture) const;
    vision::FaceLandmarkProvider& vision() const { return *vision_; }

private:
    FaceModelDescriptor descriptor_;
    std::shared_ptr<vision::FaceLandmarkProvider> vision_;
};

void to_json(Json& j, const FaceModelLicenseManifest& v);
void from_json(const Json& j, FaceModelLicenseManifest& v);
void to_json(Json& j, const FaceModelDescriptor& v);
void from_json(const Json& j, FaceModelDescriptor& v);

}  // namespace kavri
