#include "support/OnnxModelBuilder.hpp"

#include <cstring>
#include <algorithm>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Sha256.hpp"

namespace kavri::testing {

namespace {

void varint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

void key(std::string& out, int field, int wireType) { varint(out, std::uint64_t(field) << 3 | std::uint64_t(wireType)); }
void intField(std::string& out, int field, std::int64_t v) { key(out, field, 0), varint(out, std::uint64_t(v)); }
void bytesField(std::string& out, int field, const std::string& bytes) {
    key(out, field, 2);
    varint(out, bytes.size());
    out += bytes;
}
void floatField(std::string& out, int field, float v) {
    key(out, field, 5);
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

std::string floatBytes(const std::vector<float>& values) {
    std::string s(values.size() * 4, '\0');
    std::memcpy(s.data(), values.data(), s.size());
    return s;
}

std::string attribute(const OnnxAttribute& a) {
    std::string m;
    bytesField(m, 1, a.name);
    switch (a.type) {
        case OnnxAttribute::Type::floatValue: floatField(m, 2, a.f); break;
        case OnnxAttribute::Type::intValue: intField(m, 3, a.i); break;
        case OnnxAttribute::Type::stringValue: bytesField(m, 4, a.s); break;
        case OnnxAttribute::Type::floats:
            for (float f : a.floatList) floatField(m, 7, f);
            break;
        case OnnxAttribute::Type::ints:
            for (std::int64_t i : a.intList) intField(m, 8, i);
            break;
    }
    intField(m, 20, int(a.type));
    return m;
}

std::string node(const OnnxNode& n, int index) {
    std::string m;
    for (const std::string& i : n.inputs) bytesField(m, 1, i);
    for (const std::string& o : n.outputs) bytesField(m, 2, o);
    bytesField(m, 3, n.opType + "_" + std::to_string(index));
    bytesField(m, 4, n.opType);
    for (const OnnxAttribute& a : n.attributes) bytesField(m, 5, attribute(a));
    return m;
}

std::string initializer(const OnnxTensor& t) {
    std::string m;
    for (std::int64_t d : t.dims) intField(m, 1, d);
    intField(m, 2, 1);  // FLOAT
    bytesField(m, 8, t.name);
    bytesField(m, 9, floatBytes(t.values));
    return m;
}

std::string initializer(const OnnxIntegerTensor& t) {
    std::string m;
    for (std::int64_t d : t.dims) intField(m, 1, d);
    intField(m, 2, 7);  // INT64, little-endian raw data
    bytesField(m, 8, t.name);
    std::string raw;
    for (std::int64_t v : t.values)
        for (int b = 0; b < 8; ++b) raw.push_back(char(std::uint64_t(v) >> (8 * b) & 0xFF));
    bytesField(m, 9, raw);
    return m;
}

std::string valueInfo(const OnnxTensor& t) {
    std::string shape;
    for (std::int64_t d : t.dims) {
        std::string dim;
        intField(dim, 1, d);
        bytesField(shape, 1, dim);
    }
    std::string tensorType;
    intField(tensorType, 1, 1);
    bytesField(tensorType, 2, shape);
    std::string type;
    bytesField(type, 1, tensorType);
    std::string m;
    bytesField(m, 1, t.name);
    bytesField(m, 2, type);
    return m;
}

}  // namespace

std::string encodeOnnxModel(const OnnxGraph& g) {
    std::string graph;
    for (std::size_t i = 0; i < g.nodes.size(); ++i) bytesField(graph, 1, node(g.nodes[i], int(i)));
    bytesField(graph, 2, "test");
    for (const OnnxTensor& t : g.initializers) bytesField(graph, 5, initializer(t));
    for (const OnnxIntegerTensor& t : g.integerInitializers) bytesField(graph, 5, initializer(t));
    for (const OnnxTensor& t : g.inputs) bytesField(graph, 11, valueInfo(t));
    for (const OnnxTensor& t : g.outputs) bytesField(graph, 12, valueInfo(t));
    std::string opset;
    bytesField(opset, 1, "");
    intField(opset, 2, g.opset);
    std::string model;
    intField(model, 1, 8);  // IR version 8
    bytesField(model, 2, "kavri-tests");
    bytesField(model, 7, graph);
    bytesField(model, 8, opset);
    return model;
}

std::filesystem::path writeOnnxModelWithManifest(const std::filesystem::path& folder, const std::string& name,
                                                 const std::string& fileName, const OnnxGraph& graph) {
    std::filesystem::create_directories(folder);
    std::string bytes = encodeOnnxModel(graph);
    std::filesystem::path file = folder / fileName;
    std::ofstream(file, std::ios::binary) << bytes;
    nlohmann::json manifest = {{"version", 1},
                               {"models", {{{"name", name}, {"file", fileName},
                                            {"sha256", sha256Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())}}}}};
    std::ofstream(folder / "manifest.json") << manifest.dump(2);
    return file;
}

OnnxGraph pixelMixSegmentationGraph(float red, float green, float blue) {
    OnnxGraph g;
    g.inputs = {{"input", {1, 3, 256, 256}, {}}};
    g.outputs = {{"segmentation", {1, 1, 256, 256}, {}}};
    g.initializers = {{"w", {1, 3, 1, 1}, {red, green, blue}}};
    g.nodes = {{"Conv", {"input", "w"}, {"segmentation"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}}};
    return g;
}

std::filesystem::path addOnnxModelToManifest(const std::filesystem::path& folder, const std::string& name,
                                             const std::string& fileName, const OnnxGraph& graph) {
    std::filesystem::create_directories(folder);
    const std::string bytes = encodeOnnxModel(graph);
    const std::filesystem::path file = folder / fileName;
    std::ofstream(file, std::ios::binary) << bytes;
    nlohmann::json manifest = {{"version", 1}, {"models", nlohmann::json::array()}};
    if (std::ifstream in(folder / "manifest.json"); in) manifest = nlohmann::json::parse(in);
    nlohmann::json models = nlohmann::json::array();
    for (const nlohmann::json& entry : manifest.at("models"))
        if (entry.at("name") != name) models.push_back(entry);
    models.push_back({{"name", name}, {"file", fileName},
                      {"sha256", sha256Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())}});
    manifest["models"] = models;
    std::ofstream(folder / "manifest.json") << manifest.dump(2);
    return file;
}

OnnxGraph standInPoseDetectionGraph(int width, int height, const std::vector<StandInPerson>& people) {
    constexpr int side = 224, anchorCount = 2254;
    std::vector<std::pair<double, double>> anchors;
    for (const auto& [cells, perCell] : {std::pair{28, 2}, std::pair{14, 2}, std::pair{7, 6}})
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
                for (int k = 0; k < perCell; ++k) anchors.emplace_back((x + 0.5) / cells, (y + 0.5) / cells);
    // The picture letterboxed into the square, as the detector's input is.
    const double scale = double(side) / std::max(width, height);
    const double xOffset = (side - std::max(1L, std::lround(width * scale))) / 2;
    const double yOffset = (side - std::max(1L, std::lround(height * scale))) / 2;
    auto u = [&](double fx) { return (fx * width * scale + xOffset) / side; };
    auto v = [&](double fy) { return (fy * height * scale + yOffset) / side; };

    std::vector<float> regressors(std::size_t(anchorCount) * 12, 0.0f), logits(anchorCount, -10.0f);
    for (const StandInPerson& p : people) {
        std::size_t best = 0;
        double nearest = 1e9;
        for (std::size_t i = 0; i < anchors.size(); ++i) {
            const double d = std::hypot(anchors[i].first - u(p.faceX), anchors[i].second - v(p.faceY));
            if (d < nearest && logits[i] < 0) nearest = d, best = i;
        }
        const auto [ax, ay] = anchors[best];
        float* r = &regressors[best * 12];
        const double px = width * scale;  // input pixels per picture width
        r[0] = float((u(p.faceX) - ax) * side), r[1] = float((v(p.faceY) - ay) * side);
        r[2] = r[3] = float(p.faceSize * px);
        r[4] = float((u(p.hipsX) - ax) * side), r[5] = float((v(p.hipsY) - ay) * side);
        r[6] = r[4], r[7] = float(r[5] - p.bodyRadius * px);
        logits[best] = 10.0f;
    }
    OnnxGraph g;
    g.inputs = {{"input", {1, 3, side, side}, {}}};
    g.outputs = {{"regressors", {1, anchorCount, 12}, {}}, {"classificators", {1, anchorCount, 1}, {}}};
    g.initializers = {{"wr", {anchorCount * 12, 3, 1, 1}, std::vector<float>(std::size_t(anchorCount) * 36, 0.0f)},
                      {"br", {anchorCount * 12}, regressors},
                      {"wc", {anchorCount, 3, 1, 1}, std::vector<float>(std::size_t(anchorCount) * 3, 0.0f)},
                      {"bc", {anchorCount}, logits}};
    g.integerInitializers = {{"sr", {3}, {1, anchorCount, 12}}, {"sc", {3}, {1, anchorCount, 1}}};
    g.nodes = {{"GlobalAveragePool", {"input"}, {"pooled"}, {}},
               {"Conv", {"pooled", "wr", "br"}, {"r"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}},
               {"Reshape", {"r", "sr"}, {"regressors"}, {}},
               {"Conv", {"pooled", "wc", "bc"}, {"c"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}},
               {"Reshape", {"c", "sc"}, {"classificators"}, {}}};
    return g;
}

std::filesystem::path writeStandInPeopleModels(const std::filesystem::path& folder, const OnnxGraph& segmentation, int width,
                                               int height, const std::vector<StandInPerson>& people) {
    const std::filesystem::path model = writeOnnxModelWithManifest(folder, "SelfieSegmentation", "people.onnx", segmentation);
    addOnnxModelToManifest(folder, "PoseDetection", "pose.onnx", standInPoseDetectionGraph(width, height, people));
    return model;
}

}  // namespace kavri::testing
