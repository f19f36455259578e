/*
 * Loads neural networks by name, runs them, and tells which model files are missing or damaged. An
 * OwnAIEngine is tied to one model folder and keeps each network it has loaded, behind a mutex;
 * predict fetches the network through model and runs it after that lock is released. OwnAIInput
 * holds the shared engine and builds it on first use. Model errors in loading and running are
 * logged in detail and rethrown as OwnAIError, while the file checks report them as values.
 */
#include "LocalAI/OwnAIEngine.hpp"

#include <algorithm>
#include <string_view>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "LocalAI/OwnAIError.hpp"
#include "Platform/Foundation/Log.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"

namespace kavri {

namespace {

constexpr const char* kManifestResource = "OwnAI/manifest.json";

// The log names the model the failure is of; the user reads the Korean sentence only.
[[noreturn]] void rethrowAsOwnAIError(const std::string& name, const vision::ModelError& e) {
    logError("OwnAIEngine", name + ": " + e.detail());
    // Every kind other than missing is reported as an invalid model.
    throw OwnAIError(e.kind() == vision::ModelError::Kind::missing ? OwnAIError::Case::missingModels
                                                                   : OwnAIError::Case::invalidModel);
}

}  // namespace

OwnAIEngine::OwnAIEngine(std::filesystem::path resourceDirectory) : resourceDirectory_(std::move(resourceDirectory)) {}

std::shared_ptr<vision::NeuralNetwork> OwnAIEngine::model(const std::string& name, const dispatch::CancellationToken& cancellation) {
    // The lock is held through the load, so a second caller asking for the same model waits and
    // then gets the stored network instead of loading it again. Callers for other models wait too.
    std::lock_guard lock(mutex_);
    if (auto it = models_.find(name); it != models_.end()) return it->second;
    // Cancellation is tested only when a load is due; a stored network is returned even to a
    // cancelled caller.
    cancellation.throwIfCancelled();
    // Models are asked for from tasks on the shared cores; isolated, a thread that waits inside the
    // load for work it shared out takes no other task meanwhile (one that would ask for this lock).
    return tbb::this_task_arena::isolate([&] {
        try {
            auto net = vision::NeuralNetwork::loadNamed(resourceDirectory_, name);
            // Stored only after a successful load, so a failed one is tried again at the next
            // call.
            models_[name] = net;
            return net;
        } catch (const vision::ModelError& e) {
            rethrowAsOwnAIError(name, e);
        }
    });
}

void OwnAIEngine::forPassesSideBySide(std::size_t count, const std::function<void(std::size_t)>& pass) {
    // The lane count caps how many passes run at once. Zero passes give zero lanes, and the loop
    // body with its step of lanes never runs.
    const std::size_t lanes = std::min<std::size_t>(count, vision::NeuralNetwork::kPassesSideBySide);
    tbb::parallel_for(std::size_t(0), lanes, [&](std::size_t lane) {
        // Lane k takes every lanes-th pass: five passes on two lanes split into 0, 2, 4 and 1, 3.
        // Passes in one lane run in order, but those of different lanes may overlap, so pass must
        // allow concurrent calls.
        for (std::size_t i = lane; i < count; i += lanes) pass(i);
    });
}

std::map<std::string, vision::Tensor> OwnAIEngine::predict(const std::string& name, const std::map<std::string, vision::Tensor>& inputs,
                                                           const std::vector<std::string>& outputs,
                                                           const dispatch::CancellationToken& cancellation) {
    auto net = model(name, cancellation);
    // Tested again because model skips the test for a stored network and a load may have taken
    // long. The run itself does not get the token, so it is not interrupted.
    cancellation.throwIfCancelled();
    try {
        return net->run(inputs, outputs);
    } catch (const vision::ModelError& e) {
        rethrowAsOwnAIError(name, e);
    }
}

bool OwnAIEngine::hasIntactModel(const std::string& name) const {
    return vision::NeuralNetwork::isIntact(resourceDirectory_, name);
}

bool OwnAIEngine::hasPersonModels() const {
    // The pose detection model counts only when the manifest names it; a model folder without that
    // entry can still be complete.
    return hasIntactModel(kSegmentationModel) && hasIntactModel(kPeopleDetectionModel) && hasIntactModel(kPoseLandmarkModel) &&
           (!namesModel(kPoseDetectionModel) || hasIntactModel(kPoseDetectionModel));
}

std::vector<OwnAIEngine::ModelShortfall> OwnAIEngine::personModelShortfalls() const {
    std::vector<ModelShortfall> lacking;
    for (const char* name : {kSegmentationModel, kPeopleDetectionModel, kPoseLandmarkModel, kPoseDetectionModel}) {
        if (name == kPoseDetectionModel && !namesModel(name)) continue;
        // No problem means the file is usable. An invalid file is listed as damaged, another
        // problem as missing.
        if (const auto problem = vision::NeuralNetwork::fileProblem(resourceDirectory_, name))
            lacking.push_back({name, *problem == vision::ModelError::Kind::invalid});
    }
    return lacking;
}

namespace {

// The models by the names users know them by; each ends in "모델", so the particles are fixed.
std::string modelTitle(const std::string& name) {
    if (name == OwnAIEngine::kSegmentationModel) return "인물 분할 모델";
    if (name == OwnAIEngine::kPeopleDetectionModel) return "사람 감지 모델";
    if (name == OwnAIEngine::kPoseLandmarkModel) return "사람 윤곽 모델";
    if (name == OwnAIEngine::kPoseDetectionModel) return "사람 자세 감지 모델";
    if (name == OwnAIEngine::kFaceDetectionModel) return "얼굴 감지 모델";
    if (name == OwnAIEngine::kFaceMeshModel) return "얼굴 메시 모델";
    if (name == OwnAIEngine::kFacePartsModel) return "카브리 AI 얼굴 부위 모델";
    if (name == OwnAIEngine::kLandmarkModel) return "68개 얼굴 특징점 모델";
    // An unknown name is shown as it is, with the ending that the fixed particles need.
    return name + " 모델";
}

// "A", "A과 B", "A, B과 C".
std::string titleList(const std::vector<std::string>& titles) {
    std::string text;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i > 0) text += i + 1 == titles.size() ? "과 " : ", ";
        text += titles[i];
    }
    return text;
}

}  // namespace

// Builds one sentence for the missing models, one for the damaged, and one closing hint on how to
// get them. An empty list leaves only the manifest hint.
std::string ownAIModelShortfallMessage(const std::vector<OwnAIEngine::ModelShortfall>& shortfalls) {
    std::vector<std::string> missing, damaged;
    // Only the strongest hint is given. The landmark model asks for make deps, which covers the
    // script's models too; the face parts model sets neither flag, so alone it leads to the
    // manifest hint.
    bool fromScript = false, fromPackages = false;
    for (const OwnAIEngine::ModelShortfall& s : shortfalls) {
        (s.damaged ? damaged : missing).push_back(modelTitle(s.name));
        if (s.name == OwnAIEngine::kLandmarkModel) fromPackages = true;
        else if (s.name != OwnAIEngine::kFacePartsModel) fromScript = true;
    }
    std::string text;
    if (!missing.empty()) text += titleList(missing) + "이 설치되어 있지 않습니다.";
    if (!damaged.empty()) text += (text.empty() ? "" : " ") + titleList(damaged) + " 파일이 손상되었습니다.";
    // make deps installs the system's packages and then runs the model script.
    if (fromPackages) text += " make deps로 설치하세요.";
    else if (fromScript) text += " scripts/install-models.sh 또는 make deps로 설치하세요.";
    else text += " 모델 폴더의 manifest.json이 가리키는 파일을 확인하세요.";
    return text;
}

// Describes the files by name, size and modification time without reading model contents, so
// comparing two stamps shows whether a file was replaced. The order of names is part of the text.
std::string OwnAIEngine::modelFilesStamp(const std::vector<std::string>& names) const {
    auto stampOf = [](const std::filesystem::path& file) {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        // A missing file still leaves a mark, such as "manifest.json:-", so its later arrival
        // changes the stamp.
        if (error) return file.filename().string() + ":-";
        const auto time = std::filesystem::last_write_time(file, error).time_since_epoch().count();
        return file.filename().string() + ":" + std::to_string(size) + ":" + std::to_string(time);
    };
    std::string stamp = stampOf(resourceDirectory_ / "manifest.json");
    std::optional<vision::ModelManifest> manifest;
    try {
        manifest = vision::ModelManifest::read(resourceDirectory_ / "manifest.json");
    } catch (const vision::ModelError&) {
        // Without a readable manifest the model files are unknown, and the manifest's own stamp
        // has to do.
        return stamp;
    }
    // Names the manifest does not list add nothing to the stamp.
    for (const std::string& name : names)
        if (const auto* entry = manifest->entry(name)) stamp += "|" + stampOf(resourceDirectory_ / entry->file);
    return stamp;
}

bool OwnAIEngine::namesModel(const std::string& name) const {
    try {
        return vision::ModelManifest::read(resourceDirectory_ / "manifest.json").entry(name) != nullptr;
    } catch (const vision::ModelError&) {
        // An unreadable manifest names no models, so callers treat an optional model as not
        // required.
        return false;
    }
}

vision::Tensor makeOwnMultiArray(std::vector<float> values, std::vector<int> shape) {
    vision::Tensor t{std::move(shape), std::move(values)};
    // The shape must account for every value: {2, 3} needs exactly six. A shape with no elements
    // is refused too.
    if (t.elementCount() == 0 || t.elementCount() != t.values.size()) throw OwnAIError(OwnAIError::Case::invalidModel);
    return t;
}

OwnAIInput& OwnAIInput::shared() {
    // Never deleted, so code running while the program exits can still use it.
    static OwnAIInput* instance = new OwnAIInput();
    return *instance;
}

std::shared_ptr<OwnAIEngine> OwnAIInput::loadEngine() {
    std::lock_guard lock(mutex_);
    // The folder is settled when the engine is built; a failed attempt stores nothing, so the next
    // call looks again.
    if (engine_) return engine_;
    std::optional<std::filesystem::path> folder = chosenFolder_;
    if (!folder) {
        auto manifest = StudioResourceAnchor::resourceURL(kManifestResource);
        if (!manifest) throw OwnAIError(OwnAIError::Case::missingModels);
        // Model files are found relative to the manifest, so its folder becomes the engine's
        // folder.
        folder = manifest->parent_path();
    }
    engine_ = std::make_shared<OwnAIEngine>(*folder);
    return engine_;
}

void OwnAIInput::useModelFolder(const std::optional<std::filesystem::path>& folder) {
    std::error_code ec;
    // Checked before anything changes, so a refused folder leaves the current choice and engine in
    // place. No folder means going back to the installed resources.
    if (folder && !std::filesystem::is_regular_file(*folder / "manifest.json", ec))
        throw OwnAIError(OwnAIError::Case::missingModels);
    std::lock_guard lock(mutex_);
    chosenFolder_ = folder;
    // The next loadEngine builds a new engine. Callers that still hold the old one keep it and its
    // loaded networks alive.
    engine_.reset();
}

}  // namespace kavri
