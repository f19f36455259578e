#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/Sha256.hpp"
#include "Platform/Vision/NeuralNetwork.hpp"
#include "support/TemporaryFolder.hpp"

using namespace kavri;

namespace {

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

std::string fileDigest(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return sha256Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

// The install-time converter on a network written table by table: float16 weights behind
// DEQUANTIZE, a 1 × 1 convolution with bias and fused ReLU, then a depthwise scaling. The ONNX it
// writes must run in OpenCV with NCHW planes and give the TensorFlow Lite answer exactly.
TEST(TfliteConversion, WritesAnOnnxNetworkThatComputesWhatTheTfliteOneDoes) {
    kavri::testing::TemporaryFolder folder;
    const std::filesystem::path source = KAVRI_SOURCE_DIR;
    const std::filesystem::path tflite = folder / "tiny.tflite", onnx = folder / "tiny.onnx";
    ASSERT_EQ(std::system(("python3 " + quoted(source / "tests/LocalAI/fixtures/make_tiny_tflite.py") + " " + quoted(tflite)).c_str()), 0);
    ASSERT_EQ(std::system(("python3 " + quoted(source / "scripts/tflite_to_onnx.py") + " " + quoted(tflite) + " " + quoted(onnx)).c_str()), 0);
    auto net = vision::NeuralNetwork::load(onnx, fileDigest(onnx));

    // NHWC input x[h][w][c] = (h · 3 + w) − 2 for c = 0 and its half for c = 1, fed as NCHW planes.
    vision::Tensor input{{1, 2, 2, 3}, std::vector<float>(12)};
    for (int h = 0; h < 2; ++h)
        for (int w = 0; w < 3; ++w) {
            const float x0 = float(h * 3 + w) - 2.0f;
            input.values[std::size_t(0 * 6 + h * 3 + w)] = x0;
            input.values[std::size_t(1 * 6 + h * 3 + w)] = x0 / 2.0f;
        }
    auto out = net->run({{"input", input}}, {"segmentation"});
    const vision::Tensor& y = out.at("segmentation");
    ASSERT_EQ(y.shape, (std::vector<int>{1, 2, 2, 3}));
    for (int h = 0; h < 2; ++h)
        for (int w = 0; w < 3; ++w) {
            const float x0 = float(h * 3 + w) - 2.0f, x1 = x0 / 2.0f;
            const float o0 = std::max(0.0f, 1.0f * x0 - 0.5f * x1 + 0.5f) * 2.0f;
            const float o1 = std::max(0.0f, 0.25f * x0 + 2.0f * x1 - 1.0f) * 3.0f;
            EXPECT_EQ(y.values[std::size_t(0 * 6 + h * 3 + w)], o0) << h << "," << w;
            EXPECT_EQ(y.values[std::size_t(1 * 6 + h * 3 + w)], o1) << h << "," << w;
        }
}

TEST(TfliteConversion, RefusesAFileThatIsNotANetwork) {
    kavri::testing::TemporaryFolder folder;
    const std::filesystem::path source = KAVRI_SOURCE_DIR;
    folder.write("broken.tflite", std::string("\x08\x00\x00\x00 not a flatbuffer", 24));
    const int status = std::system(("python3 " + quoted(source / "scripts/tflite_to_onnx.py") + " " + quoted(folder / "broken.tflite") + " " +
                                    quoted(folder / "out.onnx") + " 2>/dev/null")
                                       .c_str());
    EXPECT_NE(status, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.onnx"));
}

namespace {

// A TensorFlow.js graph laid out as the detector's is: NCHW planes transposed to NHWC for a
// 1 × 1 convolution (float16 weights), a bias added per channel, transposed back and put through
// a leaky ReLU of slope 0.1.
constexpr const char* kGraph = R"({
  "format": "graph-model",
  "modelTopology": {"node": [
    {"name": "input_1", "op": "Placeholder", "attr": {"shape": {"shape": {"dim": [{"size": "1"}, {"size": "2"}, {"size": "2"}, {"size": "3"}]}}}},
    {"name": "perm_a", "op": "Const"}, {"name": "perm_b", "op": "Const"}, {"name": "w", "op": "Const"}, {"name": "b", "op": "Const"},
    {"name": "t1", "op": "Transpose", "input": ["input_1", "perm_a"]},
    {"name": "conv", "op": "Conv2D", "input": ["t1", "w"],
     "attr": {"padding": {"s": "VkFMSUQ="}, "data_format": {"s": "TkhXQw=="}, "strides": {"list": {"i": ["1", "1", "1", "1"]}}}},
    {"name": "add", "op": "Add", "input": ["conv", "b"]},
    {"name": "t2", "op": "Transpose", "input": ["add", "perm_b"]},
    {"name": "relu", "op": "LeakyRelu", "input": ["t2"], "attr": {"alpha": {"f": 0.1}}},
    {"name": "Identity", "op": "Identity", "input": ["relu"]}
  ]},
  "weightsManifest": [{"paths": ["tiny.bin"], "weights": [
    {"name": "perm_a", "shape": [4], "dtype": "int32"}, {"name": "perm_b", "shape": [4], "dtype": "int32"},
    {"name": "w", "shape": [1, 1, 2, 2], "dtype": "float32", "quantization": {"dtype": "float16", "original_dtype": "float32"}},
    {"name": "b", "shape": [2], "dtype": "float32"}
  ]}]
})";

std::string weights() {
    std::string bytes;
    const auto put = [&](const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); };
    for (const std::int32_t v : {0, 2, 3, 1, 0, 3, 1, 2}) put(&v, 4);
    // HWIO: in 0 → out 0, 1; in 1 → out 0, 1: 1, 0.25, −0.5, 2 as float16.
    for (const std::uint16_t v : {std::uint16_t(0x3C00), std::uint16_t(0x3400), std::uint16_t(0xB800), std::uint16_t(0x4000)}) put(&v, 2);
    for (const float v : {0.5f, -1.0f}) put(&v, 4);
    return bytes;
}

}  // namespace

// The install-time converter of TensorFlow.js graphs: the ONNX it writes runs with NCHW planes
// and gives the graph's answer, the transposes round the convolution gone.
TEST(TfjsConversion, WritesAnOnnxNetworkThatComputesWhatTheGraphDoes) {
    kavri::testing::TemporaryFolder folder;
    const std::filesystem::path source = KAVRI_SOURCE_DIR;
    folder.write("tiny.json", kGraph);
    folder.write("tiny.bin", weights());
    const std::filesystem::path onnx = folder / "tiny.onnx";
    ASSERT_EQ(std::system(("python3 " + quoted(source / "scripts/tfjs_to_onnx.py") + " " + quoted(folder / "tiny.json") + " " +
                           quoted(folder / "tiny.bin") + " " + quoted(onnx) + " y")
                              .c_str()),
              0);
    auto net = vision::NeuralNetwork::load(onnx, fileDigest(onnx));
    vision::Tensor input{{1, 2, 2, 3}, std::vector<float>(12)};
    for (std::size_t i = 0; i < 6; ++i) input.values[i] = float(i) - 2.0f, input.values[6 + i] = (float(i) - 2.0f) / 2.0f;
    const vision::Tensor y = net->run({{"input", input}}, {"y"}).at("y");
    ASSERT_EQ(y.shape, (std::vector<int>{1, 2, 2, 3}));
    const auto leaky = [](float v) { return v < 0 ? 0.1f * v : v; };
    for (std::size_t i = 0; i < 6; ++i) {
        const float x0 = input.values[i], x1 = input.values[6 + i];
        EXPECT_NEAR(y.values[i], leaky(1.0f * x0 - 0.5f * x1 + 0.5f), 1e-6) << i;
        EXPECT_NEAR(y.values[6 + i], leaky(0.25f * x0 + 2.0f * x1 - 1.0f), 1e-6) << i;
    }
}

TEST(TfjsConversion, RefusesAGraphWithAnOperatorItDoesNotKnow) {
    kavri::testing::TemporaryFolder folder;
    const std::filesystem::path source = KAVRI_SOURCE_DIR;
    std::string graph = kGraph;
    const std::string leaky = "\"op\": \"LeakyRelu\"";
    graph.replace(graph.find(leaky), leaky.size(), "\"op\": \"Softplus\"");
    folder.write("tiny.json", graph);
    folder.write("tiny.bin", weights());
    const int status = std::system(("python3 " + quoted(source / "scripts/tfjs_to_onnx.py") + " " + quoted(folder / "tiny.json") + " " +
                                    quoted(folder / "tiny.bin") + " " + quoted(folder / "out.onnx") + " y 2>/dev/null")
                                       .c_str());
    EXPECT_NE(status, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.onnx"));
}

namespace {

// A graph of free size laid out as the pose network's is: NHWC input values less a mean and
// times a spread per channel, a 3 × 3 depthwise convolution with SAME padding, its bias and a
// ReLU6 fused in, and after it the network's own decoding (an operator the converter does not
// know), which an output named by its node leaves out.
constexpr const char* kDepthwiseGraph = R"({
  "format": "graph-model",
  "modelTopology": {"node": [
    {"name": "input", "op": "Placeholder", "attr": {"shape": {"shape": {"dim": [{"size": "1"}, {"size": "-1"}, {"size": "-1"}, {"size": "2"}]}}}},
    {"name": "mean", "op": "Const"}, {"name": "spread", "op": "Const"}, {"name": "f", "op": "Const"}, {"name": "b", "op": "Const"},
    {"name": "k", "op": "Const"},
    {"name": "cast", "op": "Cast", "input": ["input"]},
    {"name": "sub", "op": "Sub", "input": ["cast", "mean"]},
    {"name": "mul", "op": "Mul", "input": ["sub", "spread"]},
    {"name": "dw", "op": "FusedDepthwiseConv2dNative", "input": ["mul", "f", "b"],
     "attr": {"padding": {"s": "U0FNRQ=="}, "strides": {"list": {"i": ["1", "1", "1", "1"]}},
              "fused_ops": {"list": {"s": ["Qmlhc0FkZA==", "UmVsdTY="]}}}},
    {"name": "top", "op": "TopKV2", "input": ["dw", "k"]},
    {"name": "Identity", "op": "Identity", "input": ["top"]}
  ]},
  "weightsManifest": [{"paths": ["dw.bin"], "weights": [
    {"name": "mean", "shape": [1, 1, 1, 2], "dtype": "float32"}, {"name": "spread", "shape": [1, 1, 1, 2], "dtype": "float32"},
    {"name": "f", "shape": [3, 3, 2, 1], "dtype": "float32"}, {"name": "b", "shape": [2], "dtype": "float32"},
    {"name": "k", "shape": [], "dtype": "int32"}
  ]}]
})";

// Channel 0's filter sums the 3 × 3 neighbours, channel 1's takes the middle one alone.
std::string depthwiseWeights() {
    std::string bytes;
    const auto put = [&](float v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    for (const float v : {1.0f, 2.0f, 0.5f, 2.0f}) put(v);  // mean, spread
    for (int k = 0; k < 9; ++k) put(1.0f), put(k == 4 ? 1.0f : 0.0f);
    put(0.5f), put(-1.0f);
    const std::int32_t k = 1;
    bytes.append(reinterpret_cast<const char*>(&k), 4);
    return bytes;
}

}  // namespace

// The converter's output named by its node: only what it needs is converted, on the input's
// given size (NCHW planes in), the SAME padding of TensorFlow kept and the fused bias and ReLU6
// applied, the mean subtracted and the spread multiplied per channel.
TEST(TfjsConversion, ConvertsANamedNodeOfAGraphOfFreeSizeWithItsDepthwiseConvolution) {
    kavri::testing::TemporaryFolder folder;
    const std::filesystem::path source = KAVRI_SOURCE_DIR;
    folder.write("dw.json", kDepthwiseGraph);
    folder.write("dw.bin", depthwiseWeights());
    const std::filesystem::path onnx = folder / "dw.onnx";
    const std::string convert = "python3 " + quoted(source / "scripts/tfjs_to_onnx.py") + " " + quoted(folder / "dw.json") + " " +
                                quoted(folder / "dw.bin") + " " + quoted(onnx);
    EXPECT_NE(std::system((convert + " y 1,3,3,2 2>/dev/null").c_str()), 0) << "the graph's own outputs need the operator it does not know";
    EXPECT_NE(std::system((convert + " y=dw 2>/dev/null").c_str()), 0) << "free sizes without a shape given";
    ASSERT_EQ(std::system((convert + " y=dw 1,3,3,2").c_str()), 0);
    auto net = vision::NeuralNetwork::load(onnx, fileDigest(onnx));
    vision::Tensor input{{1, 2, 3, 3}, std::vector<float>(18)};
    for (std::size_t i = 0; i < 18; ++i) input.values[i] = float(i % 9) * 0.75f - float(i / 9);
    const vision::Tensor y = net->run({{"input", input}}, {"y"}).at("y");
    ASSERT_EQ(y.shape, (std::vector<int>{1, 2, 3, 3}));
    const auto clip6 = [](float v) { return std::clamp(v, 0.0f, 6.0f); };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0;  // zeros beyond the edges, after the normalisation
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    if (r + dr >= 0 && r + dr < 3 && c + dc >= 0 && c + dc < 3) sum += (input.values[std::size_t((r + dr) * 3 + c + dc)] - 1.0f) * 0.5f;
            const std::size_t at = std::size_t(r * 3 + c);
            EXPECT_NEAR(y.values[at], clip6(sum + 0.5f), 1e-5) << r << "," << c;
            EXPECT_NEAR(y.values[9 + at], clip6((input.values[9 + at] - 2.0f) * 2.0f - 1.0f), 1e-5) << r << "," << c;
        }
}
