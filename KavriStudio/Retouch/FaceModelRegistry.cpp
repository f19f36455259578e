/*
 * Describes a face landmark model with its licence terms, converts such descriptions to and from
 * JSON, and runs landmark detection through a vision provider. A descriptor's converters hand the
 * nested licence to the manifest's own pair, so the keys of each type are kept in one place.
 * Writer and reader must use the same keys, or a stored description no longer reads back.
 */
#include "Retouch/FaceModelRegistry.hpp"

#include "Retouch/VideoFaceRetouchEngine.hpp"

namespace kavri {

// Sets neither weightsSHA256 nor noticesPath: the weights come from a system package and are not
// distributed with the application.
FaceModelDescriptor FaceModelDescriptor::visionFaceLandmarks() {
    FaceModelDescriptor d;
    d.id = "dlib.face-landmarks-68";
    d.version = "shape-predictor-68";
    d.runtime = FaceModelRuntime::nativeVision;
    d.capabilities = {FaceModelCapability::landmarks2D};
    d.license.codeLicense = "Boost Software License 1.0 (dlib)";
    d.license.weightsLicense = "Provided by the operating system package libdlib-data; no model weights distributed by KAVRI";
    d.license.sourceURL = "https://packages.debian.org/bookworm/libdlib-data";
    d.license.termsURL = "https://metadata.ftp-master.debian.org/changelogs/main/d/dlib/stable_copyright";
    d.license.review = DistributionReview::platformProvided;
    return d;
}

// A null provider is replaced by the dlib one, so vision_ always points to something and
// detectLandmarks can dereference it without a check.
NativeVisionFaceLandmarkProvider::NativeVisionFaceLandmarkProvider(FaceModelDescriptor descriptor,
                                                                   std::shared_ptr<vision::FaceLandmarkProvider> vision)
    : descriptor_(std::move(descriptor)),
      vision_(vision ? std::move(vision) : std::make_shared<vision::DlibFaceLandmarkProvider>()) {}

// Applies the retouch engine's own minimum face size, so faces are held to the same limits here as
// the engine's constants set.
std::optional<std::vector<VideoFaceLandmarks>> NativeVisionFaceLandmarkProvider::detectLandmarks(const imaging::Bitmap& picture) const {
    return VideoFaceRetouchEngine::detectFaces(*vision_, picture, VideoFaceRetouchEngine::kMinimumFaceWidth,
                                               VideoFaceRetouchEngine::kMinimumFaceHeight);
}

void to_json(Json& j, const FaceModelLicenseManifest& v) {
    j = Json::object();
    json::put(j, "codeLicense", v.codeLicense);
    json::put(j, "weightsLicense", v.weightsLicense);
    json::put(j, "sourceURL", v.sourceURL);
    json::put(j, "termsURL", v.termsURL);
    json::put(j, "weightsSHA256", v.weightsSHA256);
    json::put(j, "noticesPath", v.noticesPath);
    json::put(j, "review", v.review);
}

// Both licence names and the review state must be present, while the addresses, digest and notices
// path may be missing. Fields are assigned one by one, so a failure part-way leaves the earlier
// ones already changed.
void from_json(const Json& j, FaceModelLicenseManifest& v) {
    json::requireObject(j);
    v.codeLicense = json::required<std::string>(j, "codeLicense");
    v.weightsLicense = json::required<std::string>(j, "weightsLicense");
    v.sourceURL = json::optional<std::string>(j, "sourceURL");
    v.termsURL = json::optional<std::string>(j, "termsURL");
    v.weightsSHA256 = json::optional<std::string>(j, "weightsSHA256");
    v.noticesPath = json::optional<std::string>(j, "noticesPath");
    v.review = json::required<DistributionReview>(j, "review");
}

void to_json(Json& j, const FaceModelDescriptor& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "version", v.version);
    json::put(j, "runtime", v.runtime);
    Json capabilities = Json::array();
    // Capabilities are written by name rather than by number, so reordering the enum does not
    // change the meaning of stored data.
    for (FaceModelCapability c : v.capabilities) capabilities.push_back(std::string(toString(c)));
    j["capabilities"] = std::move(capabilities);
    json::put(j, "license", v.license);
}

void from_json(const Json& j, FaceModelDescriptor& v) {
    json::requireObject(j);
    v.id = json::required<std::string>(j, "id");
    v.version = json::required<std::string>(j, "version");
    v.runtime = json::required<FaceModelRuntime>(j, "runtime");
    std::vector<FaceModelCapability> capabilities = json::required<std::vector<FaceModelCapability>>(j, "capabilities");
    // Read as a list and then gathered into a set, so a capability listed twice counts once and
    // the order in the JSON does not matter.
    v.capabilities = std::set<FaceModelCapability>(capabilities.begin(), capabilities.end());
    v.license = json::required<FaceModelLicenseManifest>(j, "license");
}

}  // namespace kavri
