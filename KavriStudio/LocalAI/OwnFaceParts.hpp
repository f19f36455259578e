#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Vision/FaceLandmarks.hpp"

namespace kavri {

// The part of a portrait a face-parts mask covers (kOwnAIRegionRawValues lists them in order).
enum class OwnAIRegion { person, skin, brows, eyes, lips };
KAVRI_ENUM(OwnAIRegion, {OwnAIRegion::person, "person"}, {OwnAIRegion::skin, "skin"}, {OwnAIRegion::brows, "brows"},
           {OwnAIRegion::eyes, "eyes"}, {OwnAIRegion::lips, "lips"})

// The Korean name: "인물", "얼굴 피부", "눈썹", "눈", "입술".
const char* ownAIRegionName(OwnAIRegion region);

// The classes of the face-parts model: 0 background, 1 the rest of the person (hair, body,
// clothes), 2 facial skin, 3 and 4 the brows, 5 and 6 the eyes, 7 the lips, 8 the inside of the
// mouth. Classes 1 and 8 belong only to the person.
inline constexpr int kOwnFacePartsClassCount = 9;
bool ownAIRegionContains(OwnAIRegion region, int classID);

// The face-parts model sees a 320 × 320 picture: "image" (1 × 3 × 320 × 320, R, G and B planes,
// bytes / 255) in, "class_ids" (exactly 1 × 320 × 320, whole numbers 0…8) out.
inline constexpr int kOwnFacePartsSide = 320;
inline constexpr const char* kOwnFacePartsInput = "image";
inline constexpr const char* kOwnFacePartsOutput = "class_ids";

class OwnFacePartsModel {
public:
    virtual ~OwnFacePartsModel() = default;
    // Errors: OwnAIError, or dispatch::Cancelled.
    virtual std::map<std::string, vision::Tensor> predict(const std::map<std::string, vision::Tensor>& inputs,
                                                          const dispatch::CancellationToken& cancellation) = 0;
};

// Where a w × h picture lies in the model's square: fitted to sw × sh (the longer side 320,
// halves rounded to even, at least 1) and centred at (xo, yo).
struct OwnFacePartsFit {
    int width = 0;
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;
    bool operator==(const OwnFacePartsFit&) const = default;
};
OwnFacePartsFit ownFacePartsFit(int width, int height);

// The model input of RGB bytes of the fitted size: the border repeats the outermost rows and
// columns instead of being black.
vision::Tensor ownFacePartsInput(const std::vector<std::uint8_t>& fittedRGB, const OwnFacePartsFit& fit);

// The size of the mask of a w × h picture: the longer side limited to maxDimension clamped to
// 1…2048, never above the picture's own size.
struct OwnFacePartMaskSize {
    int width = 0;
    int height = 0;
    bool operator==(const OwnFacePartMaskSize&) const = default;
};
OwnFacePartMaskSize ownFacePartMaskSize(int width, int height, int maxDimension);

// The region of the picture as a grey PNG of the mask size: white where the region is, black
// elsewhere, soft edges from resampling the fitted mask. `loadModel` is asked only after the
// picture has been read, so an unreadable picture reports invalidImage even without a model.
// Errors: OwnAIError (invalidImage, invalidModel, encoding, missingModels), dispatch::Cancelled.
std::vector<std::uint8_t> ownFacePartMask(const imaging::Bitmap& picture, OwnAIRegion region, int maxDimension,
                                          const std::function<OwnFacePartsModel&()>& loadModel,
                                          const dispatch::CancellationToken& cancellation = {});

// The face-parts model made of the models at hand, where no trained face-parts network is
// installed: the person segmentation network marks the person, and the 68 face landmarks, drawn
// as filled outlines, mark the facial skin (the jaw line closed over the brows lifted towards the
// hairline), the brows, the eyes, the lips and the inside of the mouth of every face found.
class OwnLandmarkFaceParts : public OwnFacePartsModel {
public:
    // The segmentation network is the engine's kSegmentationModel.
    OwnLandmarkFaceParts(OwnAIEngine& engine, vision::FaceLandmarkProvider& faces) : engine_(engine), faces_(faces) {}
    std::map<std::string, vision::Tensor> predict(const std::map<std::string, vision::Tensor>& inputs,
                                                  const dispatch::CancellationToken& cancellation) override;

    // The class of every position of a side × side grid from the faces' landmarks over the
    // person classes already there (row-major, top to bottom).
    static void drawFaces(std::vector<int>& classes, int side, const std::vector<vision::FaceObservation>& faces);

private:
    OwnAIEngine& engine_;
    vision::FaceLandmarkProvider& faces_;
};

// The face-parts model made of the 468-point face mesh (OwnFaceMesh.hpp), used in place of the
// landmark one when the mesh's networks are installed: the person segmentation network marks the
// person, and the mesh's outlines, filled, mark the facial skin (the face oval, which reaches the
// top of the forehead), the brows, the eyes, the lips and the inside of the mouth of every face.
class OwnMeshFaceParts : public OwnFacePartsModel {
public:
    explicit OwnMeshFaceParts(OwnAIEngine& engine) : engine_(engine) {}
    std::map<std::string, vision::Tensor> predict(const std::map<std::string, vision::Tensor>& inputs,
                                                  const dispatch::CancellationToken& cancellation) override;

    // The class of every position of a side × side grid from the faces' meshes (468 points each,
    // in grid pixels) over the person classes already there (row-major, top to bottom).
    static void drawFaces(std::vector<int>& classes, int side, const std::vector<std::vector<Point>>& meshes);

private:
    OwnAIEngine& engine_;
};

}  // namespace kavri
