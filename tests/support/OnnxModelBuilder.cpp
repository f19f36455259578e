/*
 * Builds ONNX files byte by byte in the protobuf wire format and registers them in a JSON manifest
 * with their SHA-256 digests. Small writers append a field to a string. Nested messages are
 * encoded into strings of their own first, because a protobuf submessage is preceded by its
 * length, so encoding runs from attributes, nodes and tensors up to the graph and then the model.
 * The graph functions describe networks with known answers as plain data, and the folder functions
 * encode such graphs and write them to disk. No state is kept between calls except the manifest on
 * disk, which makes the order of the folder functions matter.
 */
#include "support/OnnxModelBuilder.hpp"

#include <cstring>
#include <algorithm>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Sha256.hpp"

namespace kavri::testing {

namespace {

// Emits seven bits per byte, lowest group first, with the top bit set on each byte but the last.
// 300 becomes 0xAC 0x02, and 0 still yields one byte.
void varint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

// The low three bits hold the wire type and the rest the field number, so field 20 with type 0
// gives 160, which itself takes two bytes.
void key(std::string& out, int field, int wireType) { varint(out, std::uint64_t(field) << 3 | std::uint64_t(wireType)); }
// The cast to unsigned keeps the two's complement bits, so a negative value takes the full ten
// bytes that protobuf expects for an int64.
void intField(std::string& out, int field, std::int64_t v) { key(out, field, 0), varint(out, std::uint64_t(v)); }
// Wire type 2 serves strings, raw data and nested messages alike. The length comes from the
// finished string, so a nested message must be complete before it is passed here.
void bytesField(std::string& out, int field, const std::string& bytes) {
    key(out, field, 2);
    varint(out, bytes.size());
    out += bytes;
}
// Wire type 5 is four little-endian bytes. The memory is copied as it lies, which relies on a
// little-endian host.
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

// Writes just the value field that matches the type; the other members of the attribute are
// ignored. Lists are written unpacked, with a key before each element, so {1, 1} becomes two
// entries of field 8.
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
    // The enumerators carry ONNX's own attribute type numbers, so the cast is the encoding.
    // Renumbering them would mislabel the values.
    intField(m, 20, int(a.type));
    return m;
}

// Inputs and outputs keep their order because ONNX operators take them by position. The index in
// the name keeps two nodes of the same operator apart, such as Conv_0 and Conv_1.
std::string node(const OnnxNode& n, int index) {
    std::string m;
    for (const std::string& i : n.inputs) bytesField(m, 1, i);
    for (const std::string& o : n.outputs) bytesField(m, 2, o);
    bytesField(m, 3, n.opType + "_" + std::to_string(index));
    bytesField(m, 4, n.opType);
    for (const OnnxAttribute& a : n.attributes) bytesField(m, 5, attribute(a));
    return m;
}

// The number of values must equal the product of the dims; nothing here checks it.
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
    // Shifting out the bytes lowest first gives little-endian data whatever the host's order: 256
    // becomes 00 01 and then six zero bytes.
    std::string raw;
    for (std::int64_t v : t.values)
        for (int b = 0; b < 8; ++b) raw.push_back(char(std::uint64_t(v) >> (8 * b) & 0xFF));
    bytesField(m, 9, raw);
    return m;
}

// Describes a graph input or output by name, element type and fixed dims, built from the innermost
// message outwards. The tensor's values are not written.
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

// Nodes are written in the order given, and ONNX wants them sorted so that a node comes after
// those whose outputs it reads. The caller's list must already be in that order.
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

// Replaces any manifest already in the folder with one that names this model alone, so it has to
// come before calls that add further models.
std::filesystem::path writeOnnxModelWithManifest(const std::filesystem::path& folder, const std::string& name,
                                                 const std::string& fileName, const OnnxGraph& graph) {
    std::filesystem::create_directories(folder);
    std::string bytes = encodeOnnxModel(graph);
    std::filesystem::path file = folder / fileName;
    std::ofstream(file, std::ios::binary) << bytes;
    // The digest is taken from the same bytes that went to the file. The extra braces round the
    // entry make "models" an array of one object rather than an object.
    nlohmann::json manifest = {{"version", 1},
                               {"models", {{{"name", name}, {"file", fileName},
                                            {"sha256", sha256Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())}}}}};
    std::ofstream(folder / "manifest.json") << manifest.dump(2);
    return file;
}

// A 1 × 1 convolution with three input planes, one output plane and no bias is exactly a weighted
// sum per pixel. Weights 0.5, 0.25, 0.25 turn the pixel (1, 0, 1) into 0.75. Nothing clamps the
// result.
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
    // This empty manifest stands when the folder has none yet; otherwise the parsed one replaces
    // it, and its other top-level keys survive the rewrite. The input stream closes at the end of
    // the if, before the file is opened again for writing.
    nlohmann::json manifest = {{"version", 1}, {"models", nlohmann::json::array()}};
    if (std::ifstream in(folder / "manifest.json"); in) manifest = nlohmann::json::parse(in);
    // Leaving out entries of this name before appending keeps the name unique, and a replaced
    // model moves to the end of the list.
    nlohmann::json models = nlohmann::json::array();
    for (const nlohmann::json& entry : manifest.at("models"))
        if (entry.at("name") != name) models.push_back(entry);
    models.push_back({{"name", name}, {"file", fileName},
                      {"sha256", sha256Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())}});
    manifest["models"] = models;
    std::ofstream(folder / "manifest.json") << manifest.dump(2);
    return file;
}

OnnxGraph standInPoseLandmarkGraph() {
    constexpr int side = 256;
    OnnxGraph g;
    g.inputs = {{"input", {1, 3, side, side}, {}}};
    g.outputs = {{"segmentation", {1, 1, side, side}, {}}, {"presence", {1, 1, 1, 1}, {}}};
    // The zero weights cancel the input, so each convolution outputs its bias everywhere. The
    // segmentation is −20 at each pixel, a logit whose sigmoid is about 2e-9. The 20 is averaged
    // over the full square into a single value, which the sigmoid brings to almost exactly 1.
    g.initializers = {{"w", {1, 3, 1, 1}, {0.0f, 0.0f, 0.0f}}, {"b", {1}, {-20.0f}}, {"sure", {1}, {20.0f}}};
    g.nodes = {{"Conv", {"input", "w", "b"}, {"segmentation"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}},
               {"Conv", {"input", "w", "sure"}, {"sureEverywhere"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}},
               {"AveragePool", {"sureEverywhere"}, {"presenceLogit"},
                {OnnxAttribute::ofInts("kernel_shape", {side, side}), OnnxAttribute::ofInts("strides", {side, side})}},
               {"Sigmoid", {"presenceLogit"}, {"presence"}, {}}};
    return g;
}

OnnxGraph standInPeopleDetectionGraph(int width, int height, const std::vector<StandInPerson>& people, float score, float scorePerBlue) {
    constexpr int side = 416, kinds = 80, steps = 11;
    constexpr int strides[3] = {8, 16, 32};
    // The picture letterboxed into the square, as the detector's view of the whole picture is.
    const double scale = double(side) / std::max(width, height);
    // Centres the scaled picture. At 1920 × 1080 the scale is 416 / 1920, the picture becomes 416
    // × 234, and yOffset is 91.
    const double xOffset = (side - width * scale) / 2, yOffset = (side - height * scale) / 2;
    // Entries 0 to 2 are the class scores at strides 8, 16 and 32, and 3 to 5 the box distances at
    // the same strides. Each is laid out plane by plane, one value per grid cell. The −30
    // background gives unused distance steps practically no weight under a softmax.
    std::vector<float> values[6];
    for (int level = 0; level < 3; ++level) {
        const std::size_t cells = std::size_t(side / strides[level]) * std::size_t(side / strides[level]);
        values[level].assign(cells * kinds, 0.0f);
        values[3 + level].assign(cells * 4 * steps, -30.0f);
    }
    // Each person on the coarsest grid, at the cell holding the middle of their area, each side's
    // distance split between the two steps round it.
    constexpr int stride = 32, cellsAcross = side / stride;
    std::vector<float>& scores = values[2];
    std::vector<std::size_t> scored;
    std::vector<float>& boxes = values[5];
    std::vector<StandInPerson> reported = people;
    for (const StandInPerson& p : people) {
        StandInPerson mirrored = p;
        mirrored.faceX = 1 - p.faceX, mirrored.hipsX = 1 - p.hipsX;
        reported.push_back(mirrored);
    }
    for (const StandInPerson& p : reported) {
        // Sizes are fractions of the width, so they are multiplied by the width for the vertical
        // extent too; only the positions use the height.
        const double half = p.bodyRadius * 1.25 * width;
        double x0 = std::min(p.hipsX * width - half, (p.faceX - p.faceSize) * width);
        double x1 = std::max(p.hipsX * width + half, (p.faceX + p.faceSize) * width);
        double y0 = std::min(p.hipsY * height - half, p.faceY * height - p.faceSize * width);
        double y1 = std::max(p.hipsY * height + half, p.faceY * height + p.faceSize * width);
        // The box is cut to the square, not to the picture inside it, so it may reach into the
        // letterbox bands.
        x0 = std::max(x0 * scale + xOffset, 0.0), x1 = std::min(x1 * scale + xOffset, double(side));
        y0 = std::max(y0 * scale + yOffset, 0.0), y1 = std::min(y1 * scale + yOffset, double(side));
        // The clamp matters for a middle on the far edge: 416 / 32 is 13, one past the last cell.
        const int cx = std::clamp(int((x0 + x1) / 2 / stride), 0, cellsAcross - 1);
        const int cy = std::clamp(int((y0 + y1) / 2 / stride), 0, cellsAcross - 1);
        const std::size_t cell = std::size_t(cy) * cellsAcross + std::size_t(cx), plane = std::size_t(cellsAcross) * cellsAcross;
        scores[cell] = score;  // the person's plane comes first
        scored.push_back(cell);
        // Distances are measured from the cell's centre to the left, top, right and bottom sides,
        // and this order picks the group of step planes each one fills.
        const double mx = (cx + 0.5) * stride, my = (cy + 0.5) * stride;
        const double distances[4] = {mx - x0, my - y0, x1 - mx, y1 - my};
        for (int k = 0; k < 4; ++k) {
            const double d = std::clamp(distances[k] / stride, 0.0, steps - 1.0);
            // Capping at steps − 2 keeps low + 1 a valid step: a distance of 10 becomes low 9 with
            // all the weight on step 10. For a box filling the square, the middle is 208, the cell
            // 6, its centre 208 and each distance 6.5, so steps 6 and 7 both get log(0.5), whose
            // softmax average is 6.5 again.
            const int low = std::min(int(d), steps - 2);
            const double upper = d - low;
            // Weights 1 − f and f for the steps round the distance (the rest all but nothing).
            boxes[(std::size_t(k) * steps + std::size_t(low)) * plane + cell] = float(std::log(std::max(1 - upper, 1e-9)));
            // The logarithm undoes the exponential of a softmax. The floor of 1e-9 avoids log(0)
            // when the distance falls exactly on a step.
            boxes[(std::size_t(k) * steps + std::size_t(low) + 1) * plane + cell] = float(std::log(std::max(upper, 1e-9)));
        }
    }
    const char* names[6] = {"scores8", "scores16", "scores32", "boxes8", "boxes16", "boxes32"};
    OnnxGraph g;
    g.inputs = {{"input", {1, 3, side, side}, {}}};
    // Pooling reduces the picture to three plane means. Each output is then a convolution with one
    // channel per value, whose bias is the fixed answer, reshaped into planes and grid.
    g.nodes = {{"GlobalAveragePool", {"input"}, {"pooled"}, {}}};
    for (int o = 0; o < 6; ++o) {
        const std::int64_t count = std::int64_t(values[o].size());
        const std::int64_t perCell = o < 3 ? kinds : 4 * steps, across = side / strides[o % 3];
        const std::string n = names[o];
        g.outputs.push_back({n, {1, perCell, across, across}, {}});
        std::vector<float> weights(std::size_t(count) * 3, 0.0f);
        // Assigning rather than adding keeps a cell listed twice, as for a centred person and
        // their mirror image, from counting the colour twice.
        if (o == 2)
            for (std::size_t at : scored) weights[at * 3] = scorePerBlue;  // the first plane is blue
        g.initializers.push_back({"w" + n, {count, 3, 1, 1}, std::move(weights)});
        g.initializers.push_back({"b" + n, {count}, values[o]});
        // The Reshape takes its target shape as an integer tensor input, not as an attribute. The
        // prefixes w, b, s and c keep the tensor names of the six outputs distinct.
        g.integerInitializers.push_back({"s" + n, {4}, {1, perCell, across, across}});
        g.nodes.push_back({"Conv", {"pooled", "w" + n, "b" + n}, {"c" + n}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}});
        g.nodes.push_back({"Reshape", {"c" + n, "s" + n}, {n}, {}});
    }
    return g;
}

std::filesystem::path writeStandInPeopleModels(const std::filesystem::path& folder, const OnnxGraph& segmentation, int width,
                                               int height, const std::vector<StandInPerson>& people) {
    // The first call starts a fresh manifest and the next two extend it, leaving three entries.
    // Run later, it would drop the ones already added.
    const std::filesystem::path model = writeOnnxModelWithManifest(folder, "SelfieSegmentation", "people.onnx", segmentation);
    addOnnxModelToManifest(folder, "PeopleDetection", "people_detection.onnx", standInPeopleDetectionGraph(width, height, people));
    addOnnxModelToManifest(folder, "PoseLandmark", "pose_landmark.onnx", standInPoseLandmarkGraph());
    return model;
}

}  // namespace kavri::testing
