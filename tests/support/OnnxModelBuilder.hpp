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

// One person a stand-in detector reports, in fractions of the picture's width (x and sizes)
// and height (y).
struct StandInPerson {
    double faceX = 0.5, faceY = 0.3, faceSize = 0.1;
    double hipsX = 0.5, hipsY = 0.7, bodyRadius = 0.4;
};

// Someone whose body area holds the whole picture: every region the segmentation network marks
// stands where a person was detected.
inline StandInPerson standInPersonEverywhere() { return {0.5, 0.3, 0.1, 0.5, 0.5, 2.0}; }

// Writes the model and a "manifest.json" naming it with its digest into the folder; returns the
// model's path.
std::filesystem::path writeOnnxModelWithManifest(const std::filesystem::path& folder, const std::string& name,
                                                 const std::string& fileName, const OnnxGraph& graph);

// Writes the model beside the folder's manifest and adds it there (replacing an entry of that name).
std::filesystem::path addOnnxModelToManifest(const std::filesystem::path& folder, const std::string& name,
                                             const std::string& fileName, const OnnxGraph& graph);

// A stand-in for the people detector with its input and output names and sizes, which reports
// the same people whatever it sees: in its view of a whole picture of that width : height, each
// person's area (the square of the body circle widened by a quarter, and the face) as their box,
// and the same at the mirrored place (the detector may be shown the picture mirrored). Each scores
// `score` plus `scorePerBlue` times the mean of the detector's blue input plane (values (blue −
// 103.53) / 57.375), so that a frame's colour can raise or lower it.
OnnxGraph standInPeopleDetectionGraph(int width, int height, const std::vector<StandInPerson>& people, float score = 0.95f,
                                      float scorePerBlue = 0.0f);

// A stand-in for the pose landmark network with its input and output names and sizes, whose
// outline is empty whatever it sees (so that the segmentation network's answer alone decides) and
// which is sure a person is in every square.
OnnxGraph standInPoseLandmarkGraph();

// The person models of the tests: the segmentation network, a people detector that reports
// `people` in pictures of width : height and the landmark network above, with their manifest;
// returns the segmentation model's path.
std::filesystem::path writeStandInPeopleModels(const std::filesystem::path& folder, const OnnxGraph& segmentation, int width = 1,
                                               int height = 1, const std::vector<StandInPerson>& people = {standInPersonEverywhere()});

}  // namespace kavri::testing
