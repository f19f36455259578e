#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <latch>
#include <thread>

#include "Platform/Foundation/Sha256.hpp"
#include "Platform/Vision/NeuralNetwork.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/TemporaryFolder.hpp"

using namespace kavri;
using namespace kavri::vision;
using namespace kavri::testing;

namespace {

// y = conv1x1(x; w = [0.5, 0.25], b = 1) over a 1 × 2 × 2 × 3 input: every value is exact in floats.
OnnxGraph weightedSumGraph() {
    OnnxGraph g;
    g.inputs = {{"x", {1, 2, 2, 3}, {}}};
    g.outputs = {{"y", {1, 1, 2, 3}, {}}};
    g.initializers = {{"w", {1, 2, 1, 1}, {0.5f, 0.25f}}, {"b", {1}, {1.0f}}};
    g.nodes = {{"Conv", {"x", "w", "b"}, {"y"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}}};
    return g;
}

// Grouped convolution, hard swish and logistic: the operator kinds of the segmentation network.
OnnxGraph activationGraph() {
    OnnxGraph g;
    g.inputs = {{"x", {1, 2, 1, 2}, {}}};
    g.outputs = {{"s", {1, 2, 1, 2}, {}}};
    g.initializers = {{"w", {2, 1, 1, 1}, {2.0f, -1.0f}}};
    g.nodes = {{"Conv", {"x", "w"}, {"c"}, {OnnxAttribute::ofInt("group", 2), OnnxAttribute::ofInts("kernel_shape", {1, 1})}},
               {"HardSwish", {"c"}, {"h"}, {}},
               {"Sigmoid", {"h"}, {"s"}, {}}};
    g.opset = 14;
    return g;
}

Tensor weightedSumInput() { return {{1, 2, 2, 3}, {0, 1, 2, 3, 4, 5, 8, 4, 2, 0, -4, -8}}; }

}  // namespace

TEST(NeuralNetwork, RunsAModelFromItsManifestFolderExactly) {
    TemporaryFolder folder;
    writeOnnxModelWithManifest(folder.path(), "WeightedSum", "sum.onnx", weightedSumGraph());
    auto net = NeuralNetwork::loadNamed(folder.path(), "WeightedSum");
    auto out = net->run({{"x", weightedSumInput()}}, {"y"});
    ASSERT_EQ(out.count("y"), 1u);
    EXPECT_EQ(out["y"].shape, (std::vector<int>{1, 1, 2, 3}));
    // 0.5·a + 0.25·b + 1 for the two planes a = 0…5 and b = 8, 4, 2, 0, −4, −8.
    EXPECT_EQ(out["y"].values, (std::vector<float>{3.0f, 2.5f, 2.5f, 2.5f, 2.0f, 1.5f}));
    // A second pass over the same network gives the same bytes.
    EXPECT_EQ(net->run({{"x", weightedSumInput()}}, {"y"})["y"], out["y"]);
}

// Passes started on one network from several threads at once (the plain and mirrored views of
// a picture, the people of one picture) each get the answer for their own input: none sees
// another's input or intermediate values, and none waits for ever on the copies in use.
TEST(NeuralNetwork, GivesEachOfPassesStartedAtOnceTheAnswerForItsOwnInput) {
    TemporaryFolder folder;
    writeOnnxModelWithManifest(folder.path(), "WeightedSum", "sum.onnx", weightedSumGraph());
    auto net = NeuralNetwork::loadNamed(folder.path(), "WeightedSum");
    constexpr int kThreads = 8, kPasses = 40;
    std::latch start(kThreads);
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int pass = 0; pass < kPasses; ++pass) {
                // Plane a holds k, plane b holds 4·k: every output is 0.5·k + k + 1.
                const float k = float(t * kPasses + pass);
                Tensor x{{1, 2, 2, 3}, {k, k, k, k, k, k, 4 * k, 4 * k, 4 * k, 4 * k, 4 * k, 4 * k}};
                const std::vector<float> y = net->run({{"x", x}}, {"y"})["y"].values;
                if (y != std::vector<float>(6, 1.5f * k + 1)) ++wrong[std::size_t(t)];
            }
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[std::size_t(t)], 0) << "thread " << t;
}

TEST(NeuralNetwork, RunsGroupedConvolutionHardSwishAndLogistic) {
    TemporaryFolder folder;
    writeOnnxModelWithManifest(folder.path(), "Act", "act.onnx", activationGraph());
    auto net = NeuralNetwork::loadNamed(folder.path(), "Act");
    Tensor x{{1, 2, 1, 2}, {1.0f, -2.0f, 0.5f, 4.0f}};
    auto out = net->run({{"x", x}}, {"s"});
    const float conv[] = {2.0f, -4.0f, -0.5f, -4.0f};
    ASSERT_EQ(out["s"].values.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        double c = conv[i];
        double h = c * std::clamp(c + 3.0, 0.0, 6.0) / 6.0;
        EXPECT_NEAR(out["s"].values[i], 1.0 / (1.0 + std::exp(-h)), 1e-6) << i;
    }
}

TEST(NeuralNetwork, ReportsMissingAndInvalidModels) {
    TemporaryFolder folder;
    std::string model = encodeOnnxModel(weightedSumGraph());
    folder.write("sum.onnx", model);
    auto manifestOf = [](const std::string& file, const std::string& digest) {
        return R"({"version": 1, "models": [{"name": "M", "file": ")" + file + R"(", "sha256": ")" + digest + R"("}]})";
    };
    std::string zeros(64, '0');
    struct Case { std::string manifest; ModelError::Kind kind; const char* why; };
    const Case cases[] = {
        {"", ModelError::Kind::missing, "no manifest"},
        {manifestOf("absent.onnx", zeros), ModelError::Kind::missing, "the named file is absent"},
        {manifestOf("sum.onnx", zeros), ModelError::Kind::invalid, "the digest differs"},
        {manifestOf("../sum.onnx", zeros), ModelError::Kind::invalid, "the file lies outside the folder"},
        {manifestOf("sum.onnx", "ABC"), ModelError::Kind::invalid, "a malformed digest"},
        {R"({"version": 2, "models": []})", ModelError::Kind::invalid, "an unknown manifest version"},
        {"[1, 2", ModelError::Kind::invalid, "text that is not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove(folder / "manifest.json");
        if (!c.manifest.empty()) folder.write("manifest.json", c.manifest);
        try {
            NeuralNetwork::loadNamed(folder.path(), "M");
            ADD_FAILURE() << "loaded";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_STREQ(e.what(), c.kind == ModelError::Kind::missing ? "모델 파일을 찾을 수 없습니다." : "모델 파일 형식을 읽을 수 없습니다.");
        }
    }
    folder.write("manifest.json", manifestOf("sum.onnx", zeros));
    EXPECT_THROW(NeuralNetwork::loadNamed(folder.path(), "Other"), ModelError) << "a name the manifest lacks";
}

TEST(NeuralNetwork, RefusesBytesTheEngineCannotParseAndInputsThatDoNotFit) {
    TemporaryFolder folder;
    std::string garbage = "not a model";
    folder.write("garbage.onnx", garbage);
    std::string digest = sha256Hex(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size());
    try {
        NeuralNetwork::load(folder / "garbage.onnx", digest);
        ADD_FAILURE() << "parsed";
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::invalid);
    }

    writeOnnxModelWithManifest(folder.path(), "WeightedSum", "sum.onnx", weightedSumGraph());
    auto net = NeuralNetwork::loadNamed(folder.path(), "WeightedSum");
    Tensor shortInput{{1, 2, 2, 3}, {1, 2, 3}};
    EXPECT_THROW(net->run({{"x", shortInput}}, {"y"}), ModelError) << "values do not fill the shape";
    EXPECT_THROW(net->run({{"unknown", weightedSumInput()}}, {"y"}), ModelError) << "an unknown input";
    EXPECT_THROW(net->run({{"x", Tensor{{1, 3, 2, 3}, std::vector<float>(18, 0)}}}, {"y"}), ModelError) << "a channel count the weights refuse";
    // The network still runs after the refusals.
    EXPECT_EQ(net->run({{"x", weightedSumInput()}}, {"y"})["y"].values.front(), 3.0f);
}
