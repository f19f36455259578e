#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LocalAI/OwnColorRecipe.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Vision/NeuralNetwork.hpp"

namespace kavri {

enum class OwnAIRegion;
class OwnFacePartsModel;

// The on-device models of one folder: its "manifest.json" names each model's ONNX file and the
// SHA-256 of its bytes. A model is read, checked and parsed on its first use and then kept until
// the engine goes; one call runs at a time. Failures are OwnAIError: missingModels for an absent
// manifest or model, invalidModel for a file that is not the one the manifest names or that the
// engine cannot read.
class OwnAIEngine {
public:
    static constexpr const char* kSegmentationModel = "SelfieSegmentation";
    static constexpr const char* kFacePartsModel = "KavriFaceParts";
    static constexpr const char* kFaceDetectionModel = "FaceDetection";
    static constexpr const char* kFaceMeshModel = "FaceMesh";
    // The detector of everyday things that says who is a person for the people masks (OwnPeopleDetection.hpp).
    static constexpr const char* kPeopleDetectionModel = "PeopleDetection";
    // A person's outline in a square round them, for the people masks (OwnPersonSegmentation.hpp).
    static constexpr const char* kPoseLandmarkModel = "PoseLandmark";
    // The people masks' second pass, which finds people by their faces whatever their pose
    // (OwnPoseDetection.hpp); run when the manifest names it.
    static constexpr const char* kPoseDetectionModel = "PoseDetection";
    static constexpr const char* kColorModel = "KavriColorV3";

    explicit OwnAIEngine(std::filesystem::path resourceDirectory);

    const std::filesystem::path& resourceDirectory() const { return resourceDirectory_; }

    // The loaded model; the same object on every later call.
    std::shared_ptr<vision::NeuralNetwork> model(const std::string& name,
                                                 const dispatch::CancellationToken& cancellation = {});
    // Calls `pass(i)` for every i below `count`, as many side by side as a network runs passes
    // (vision::NeuralNetwork::kPassesSideBySide): a thread waiting for a copy of the network would
    // sit idle instead of helping the passes under way. Each lane takes every lane-th i in order.
    static void forPassesSideBySide(std::size_t count, const std::function<void(std::size_t)>& pass);
    // Runs a loaded model, reporting the engine's refusals as invalidModel.
    std::map<std::string, vision::Tensor> predict(const std::string& name, const std::map<std::string, vision::Tensor>& inputs,
                                                  const std::vector<std::string>& outputs,
                                                  const dispatch::CancellationToken& cancellation = {});

    // One part of a portrait as a grey PNG (OwnFaceParts.hpp), one request at a time. The model is
    // the manifest's "KavriFaceParts" when it names one, else the segmentation network with the
    // 468-point face mesh when the manifest names its networks, else with the 68 dlib landmarks
    // (missingModels when what is chosen is absent).
    std::vector<std::uint8_t> facePartMask(const imaging::Bitmap& picture, OwnAIRegion region, int maxDimension,
                                           const dispatch::CancellationToken& cancellation = {});
    // Whether facePartMask has a model to run, each file with its manifest's digest.
    bool hasFacePartsModel() const;
    // What facePartMask draws the parts from, as chosen above.
    enum class FacePartsSource { network, faceMesh, landmarks };
    FacePartsSource facePartsSource() const;
    // Whether the manifest names that model and its file is the one it names.
    bool hasIntactModel(const std::string& name) const;
    // Whether the people masks have their models: the segmentation network, the people detector and
    // the pose landmark network, and the pose detector when the manifest names it.
    bool hasPersonModels() const;

    // A model that cannot be had as it is: its manifest name (kLandmarkModel for dlib's 68-point
    // model, which the system's packages install), and whether its file is there but damaged.
    struct ModelShortfall {
        std::string name;
        bool damaged = false;
        bool operator==(const ModelShortfall&) const = default;
    };
    static constexpr const char* kLandmarkModel = "FaceLandmarks68";
    // What hasPersonModels lacks, in that order; empty when it has them all.
    std::vector<ModelShortfall> personModelShortfalls() const;
    // What hasFacePartsModel lacks: the face-parts network when the manifest names one, else the
    // person models and, when neither the face mesh nor the landmark model can draw the parts,
    // those; empty when facePartMask has a model to run.
    std::vector<ModelShortfall> facePartsShortfalls() const;
    // The size and modification time of the manifest and of the files of those models, as one
    // text: a failure to load them stands while this stays the same.
    std::string modelFilesStamp(const std::vector<std::string>& names) const;
    // Whether the folder's manifest names that model (its file is checked only when it loads).
    bool namesModel(const std::string& name) const;

    // The automatic colour recipe of a photo (OwnColorPrediction.hpp): the "KavriColorV3" network
    // when the manifest names one, else the estimate from the photo's own colours.
    OwnColorRecipe predictColorRecipe(const imaging::Bitmap& picture, const dispatch::CancellationToken& cancellation = {});

private:
    OwnFacePartsModel& facePartsModel(const dispatch::CancellationToken& cancellation);

    std::filesystem::path resourceDirectory_;
    std::map<std::string, std::shared_ptr<vision::NeuralNetwork>> models_;
    std::mutex mutex_;
    std::mutex facePartsRequest_;
    std::shared_ptr<OwnFacePartsModel> faceParts_;
};

// Why some models cannot be had, in Korean: which are missing or damaged, and how to install them.
std::string ownAIModelShortfallMessage(const std::vector<OwnAIEngine::ModelShortfall>& shortfalls);

// A model input: the values in order with that shape; invalidModel when the counts differ.
vision::Tensor makeOwnMultiArray(std::vector<float> values, std::vector<int> shape);

// The one engine of the application over the resource folder "OwnAI" (the folder holding
// "OwnAI/manifest.json"), or over a folder the user chose.
class OwnAIInput {
public:
    static OwnAIInput& shared();

    // The engine, created on first success and kept; missingModels while no manifest is found
    // (each call looks again).
    std::shared_ptr<OwnAIEngine> loadEngine();
    // Uses the models of that folder from now on (a folder without a manifest is refused with
    // missingModels and changes nothing); nullopt returns to the application's own models.
    void useModelFolder(const std::optional<std::filesystem::path>& folder);

private:
    OwnAIInput() = default;
    std::mutex mutex_;
    std::optional<std::filesystem::path> chosenFolder_;
    std::shared_ptr<OwnAIEngine> engine_;
};

}  // namespace kavri
