#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kavri::testing {

// Writes small ONNX models in code (the protobuf wire format by hand), so that tests run models
// whose every output is known.
struct OnnxAttribute {
    enum class Type { floatValue = 1, intValue = 2, stringValue = 3, floats = 6, ints = 7 };
    std::string name;
    Type type = Type::intValue;
    float f = 0;
    std::int64_t i = 0;
    std::string s;
    std::vector<float> floatList;
    std::vector<std::int64_t> intList;

    static OnnxAttribute ofInt(std::string name, std::int64_t v) { return {std::move(name), Type::intValue, 0, v, {}, {}, {}}; }
    static OnnxAttribute ofFloat(std::string name, float v) { return {std::move(name), Type::floatValue, v, 0, {}, {}, {}}; }
    static OnnxAttribute ofString(std::string name, std::string v) { return {std::move(name), Type::stringValue, 0, 0, std::move(v), {}, {}}; }
    static OnnxAttribute ofInts(std::string name, std::vector<std::int64_t> v) { return {std::move(name), Type::ints, 0, 0, {}, {}, std::move(v)}; }
    static OnnxAttribute ofFloats(std::string name, std::vector<float> v) { return {std::move(name), Type::floats, 0, 0, {}, std::move(v), {}}; }
};

struct OnnxNode {
    std::string opType;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<OnnxAttribute> attributes;
};

struct OnnxTensor {
    std::string name;
    std::vector<std::int64_t> dims;
    std::vector<float> values;  // initialisers only
};

// An initialiser of 64-bit integers, such as the shape a Reshape takes.
struct OnnxIntegerTensor {
    std::string name;
    std::vector<std::int64_t> dims;
    std::vector<std::int64_t> values;
};

struct OnnxGraph {
    std::vector<OnnxNode> nodes;
    std::vector<OnnxTensor> initializers;
    std::vector<OnnxTensor> inputs;   // name and dims
    std::vector<OnnxTensor> outputs;  // name and dims
    std::vector<OnnxIntegerTensor> integerInitializers;
    std::int64_t opset = 13;
};

std::string encodeOnnxModel(const OnnxGraph& graph);

// A stand-in for the person segmentation network with its input and output names and sizes,
// whose answer is known: red · r + green · g + blue · b of each input pixel (values 0…1).
OnnxGraph pixelMixSegmentationGraph(float red, float green, float blue);

// Writes the model and a "manifest.json" naming it with its digest into the folder; returns the
// model's path.
std::filesystem::path writeOnnxModelWithManifest(const std::filesystem::path& folder, const std::string& name,
                                                 const std::string& fileName, const OnnxGraph& graph);

}  // namespace kavri::testing
