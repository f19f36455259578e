/*
 * Loads ONNX models by digest and hands their passes to the engine the vision library picks. A
 * manifest read from a folder gives each model's file and SHA-256; load() reads the bytes once,
 * compares their digest, then has readNetwork build a network, which run() and outputNames()
 * forward to. Failures to find, read or verify a model surface as ModelError, whose kind separates
 * an absent file from one with wrong content. fileProblem() walks the same path but stops after
 * the digest, so a folder can be checked without building a network.
 */
#include "Platform/Vision/NeuralNetwork.hpp"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Sha256.hpp"
#include "Platform/Vision/VisionLibrary.hpp"

namespace kavri::vision {

namespace {

constexpr const char* kMissingModelMessage = "모델 파일을 찾을 수 없습니다.";
constexpr const char* kInvalidModelMessage = "모델 파일 형식을 읽을 수 없습니다.";

// Keeps folder / file inside the folder: "pose.onnx" passes, while "../pose.onnx" and
// "sub\pose.onnx" are refused for their separators. An embedded NUL is refused because a C file
// call would end the path there.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Digests are compared as text, so only one spelling is accepted: 64 characters, no capitals.
bool isLowerHexDigest(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A regular file's bytes; ModelError missing for an absent or non-regular file.
Bytes readModelBytes(const std::filesystem::path& file, std::int64_t limit) {
    std::error_code ec;
    // With an error code passed, a path that cannot be examined gives false instead of throwing,
    // and so counts as missing.
    if (!std::filesystem::is_regular_file(file, ec)) throw ModelError(ModelError::Kind::missing, file.string());
    try {
        return readRegularFile(file.string(), limit, kInvalidModelMessage);
    } catch (const PosixError& e) {
        // The file can go away or become unreadable between the check above and the read; that is
        // reported as missing as well.
        throw ModelError(ModelError::Kind::missing, file.string() + ": " + e.what());
    } catch (const StudioError& e) {
        throw ModelError(ModelError::Kind::invalid, file.string() + ": " + e.what());
    }
}

}  // namespace

std::size_t Tensor::elementCount() const {
    // An empty shape counts as no elements, not as a scalar's one. {2, 3, 4} gives 24; a zero or
    // negative dimension gives 0.
    if (shape.empty()) return 0;
    std::size_t n = 1;
    for (int d : shape) {
        if (d < 0) return 0;
        n *= std::size_t(d);
    }
    return n;
}

ModelError::ModelError(Kind kind, std::string detail)
    : StudioError(kind == Kind::missing ? kMissingModelMessage : kInvalidModelMessage), kind_(kind), detail_(std::move(detail)) {}

ModelManifest ModelManifest::read(const std::filesystem::path& file) {
    Bytes bytes = readModelBytes(file, kByteLimit);
    return parse(bytes.view(), file.string());
}

ModelManifest ModelManifest::parse(std::string_view bytes, const std::string& where) {
    auto invalid = [&](const std::string& why) { return ModelError(ModelError::Kind::invalid, where + ": " + why); };
    // read() already limits the file's size; this repeats the limit for callers that pass bytes
    // directly.
    if (std::int64_t(bytes.size()) > kByteLimit) throw invalid("manifest too large");
    // With exceptions turned off, bad JSON comes back as a discarded value, so it leaves through
    // invalid() like the other refusals.
    nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw invalid("not a JSON object");
    if (!j.contains("version") || !j["version"].is_number_integer() || j["version"].get<std::int64_t>() != 1)
        throw invalid("unsupported version");
    if (!j.contains("models") || !j["models"].is_array()) throw invalid("no model list");
    ModelManifest manifest;
    std::set<std::string> names;
    for (const nlohmann::json& m : j["models"]) {
        if (!m.is_object()) throw invalid("model entry is not an object");
        ModelManifestEntry e;
        for (auto [key, field] : {std::pair{"name", &e.name}, std::pair{"file", &e.file}, std::pair{"sha256", &e.sha256}}) {
            if (!m.contains(key) || !m[key].is_string()) throw invalid(std::string("model entry without ") + key);
            *field = m[key].get<std::string>();
        }
        // insert() reports false for a name already seen, which keeps entry() from having two
        // candidates.
        if (e.name.empty() || !names.insert(e.name).second) throw invalid("empty or repeated model name");
        if (!isPlainFileName(e.file)) throw invalid("model file outside the folder: " + e.file);
        if (!isLowerHexDigest(e.sha256)) throw invalid("malformed digest of " + e.name);
        manifest.models.push_back(std::move(e));
    }
    return manifest;
}

// The pointer leads into models: it holds while the manifest lives and its list is unchanged.
const ModelManifestEntry* ModelManifest::entry(std::string_view name) const {
    for (const ModelManifestEntry& e : models)
        if (e.name == name) return &e;
    return nullptr;
}

struct NeuralNetwork::State {
    std::unique_ptr<detail::NetworkRun> network;
};

NeuralNetwork::NeuralNetwork(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because destroying the unique_ptr needs State complete, and the header only
// declares it.
NeuralNetwork::~NeuralNetwork() = default;

std::shared_ptr<NeuralNetwork> NeuralNetwork::load(const std::filesystem::path& file, std::string_view sha256, Engine engine) {
    Bytes bytes = readModelBytes(file, kByteLimit);
    // Compared before readNetwork, so bytes with another digest do not reach a model parser.
    if (sha256Hex(bytes.data.data(), bytes.size()) != sha256)
        throw ModelError(ModelError::Kind::invalid, file.string() + ": digest differs from the manifest");
    auto state = std::make_unique<State>();
    state->network = detail::visionLibrary().readNetwork(bytes.data.data(), bytes.size(), file.string(), engine == Engine::general);
    // The constructor is private, which std::make_shared could not call.
    return std::shared_ptr<NeuralNetwork>(new NeuralNetwork(std::move(state)));
}

std::shared_ptr<NeuralNetwork> NeuralNetwork::loadNamed(const std::filesystem::path& folder, std::string_view name) {
    ModelManifest manifest = ModelManifest::read(folder / "manifest.json");
    const ModelManifestEntry* e = manifest.entry(name);
    if (!e) throw ModelError(ModelError::Kind::missing, std::string(name) + " is not in the manifest of " + folder.string());
    return load(folder / e->file, e->sha256);
}

bool NeuralNetwork::isIntact(const std::filesystem::path& folder, std::string_view name) { return !fileProblem(folder, name); }

std::optional<ModelError::Kind> NeuralNetwork::fileProblem(const std::filesystem::path& folder, std::string_view name) {
    try {
        const ModelManifest manifest = ModelManifest::read(folder / "manifest.json");
        const ModelManifestEntry* e = manifest.entry(name);
        if (!e) return ModelError::Kind::missing;
        const Bytes bytes = readModelBytes(folder / e->file, kByteLimit);
        if (sha256Hex(bytes.data.data(), bytes.size()) != e->sha256) return ModelError::Kind::invalid;
        return std::nullopt;
    } catch (const ModelError& e) {
        return e.kind();
    }
}

std::map<std::string, Tensor> NeuralNetwork::run(const std::map<std::string, Tensor>& inputs,
                                                 const std::vector<std::string>& outputNames) {
    return state_->network->run(inputs, outputNames);
}

std::vector<std::string> NeuralNetwork::outputNames() const { return state_->network->outputNames(); }

}  // namespace kavri::vision
