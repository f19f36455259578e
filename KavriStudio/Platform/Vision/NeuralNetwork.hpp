#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Errors.hpp"

namespace kavri::vision {

// A dense array of 32-bit floats in row-major order (the last dimension varies fastest).
struct Tensor {
    std::vector<int> shape;
    std::vector<float> values;

    bool operator==(const Tensor&) const = default;
    std::size_t elementCount() const;
};

// Why a model could not be had: no such model or file (`missing`), or a file that is not the
// model the manifest names, or that the engine cannot read or run as asked (`invalid`).
class ModelError : public StudioError {
public:
    enum class Kind { missing, invalid };
    ModelError(Kind kind, std::string detail);
    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    std::string detail_;
};

// One model named by a folder's "manifest.json":
//   {"version": 1, "models": [{"name": "…", "file": "….onnx", "sha256": "<64 hex digits>"}]}
struct ModelManifestEntry {
    std::string name;
    std::string file;    // a plain file name inside the manifest's folder
    std::string sha256;  // lower-case hexadecimal digest of the file's bytes

    bool operator==(const ModelManifestEntry&) const = default;
};

struct ModelManifest {
    static constexpr std::int64_t kByteLimit = 1'000'000;
    std::vector<ModelManifestEntry> models;

    // Reads and checks a manifest file: ModelError missing when it is absent, invalid when it is
    // larger than kByteLimit, not of the form above, names a file with a folder part, or names a
    // model twice.
    static ModelManifest read(const std::filesystem::path& file);
    // The same checks on a manifest's bytes; `where` names it in the error's detail.
    static ModelManifest parse(std::string_view bytes, const std::string& where);
    const ModelManifestEntry* entry(std::string_view name) const;
};

// An ONNX model run on the CPU: by XNNPACK's kernels where they take every operator of the graph
// and the inputs have the shapes it declares, otherwise by OpenCV's DNN module. Passes may be
// started from several threads at once: up to kPassesSideBySide run side by side, each on its own
// copy of the network (intermediate values are kept per copy), and a further one waits for a copy
// to be free. A copy is made only when a pass finds every copy busy. The small networks use few
// cores a pass, so that a batch of their passes (the outlines of eight people) keeps every core
// busy only when most of it runs at once.
class NeuralNetwork {
public:
    static constexpr int kPassesSideBySide = 8;
    static constexpr std::int64_t kByteLimit = 256 * 1024 * 1024;
    // `general` runs every pass on OpenCV's module, the engine that reads any graph.
    enum class Engine { fastest, general };

    // Reads the file once (at most kByteLimit bytes), checks its SHA-256 against `sha256` and
    // parses those same bytes. ModelError missing when the file is absent or not a regular file;
    // invalid when it is too large, its digest differs or the engine refuses it.
    static std::shared_ptr<NeuralNetwork> load(const std::filesystem::path& file, std::string_view sha256,
                                               Engine engine = Engine::fastest);
    // The model of that name in a manifest's folder, checked as load() does.
    static std::shared_ptr<NeuralNetwork> loadNamed(const std::filesystem::path& folder, std::string_view name);
    // Whether the folder's manifest names that model and its file has the manifest's digest
    // (the file is read and hashed, not parsed).
    static bool isIntact(const std::filesystem::path& folder, std::string_view name);
    // Why it is not, as load() would say it: missing (no manifest, no such model, no file) or
    // invalid (a damaged manifest, a file of other bytes); none when it is intact.
    static std::optional<ModelError::Kind> fileProblem(const std::filesystem::path& folder, std::string_view name);

    ~NeuralNetwork();
    NeuralNetwork(const NeuralNetwork&) = delete;
    NeuralNetwork& operator=(const NeuralNetwork&) = delete;

    // Feeds the named inputs and returns the named outputs. ModelError invalid when an input or
    // output name is unknown, a tensor's values do not fill its shape, or the pass fails.
    std::map<std::string, Tensor> run(const std::map<std::string, Tensor>& inputs,
                                      const std::vector<std::string>& outputNames);
    std::vector<std::string> outputNames() const;

private:
    struct State;
    explicit NeuralNetwork(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace kavri::vision
