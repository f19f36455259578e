#include <gtest/gtest.h>

#include <algorithm>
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
