/*
 * Builds tiny ONNX graphs in memory, writes them with a manifest into temporary folders, and
 * checks what NeuralNetwork returns when it loads and runs them. Expected values come from
 * arithmetic done by hand, from the same network run one pass at a time, or from the general
 * engine set against the default one. Other tests check that failures surface as ModelError, and
 * that passes started from threads or TBB tasks keep their inputs apart. One test needs the
 * installed person models and fails without them; the others make all their files themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <latch>
#include <thread>

#include <tbb/parallel_for.h>

#include "Platform/Foundation/Sha256.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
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
    // The shape of w reads outputs, input channels, rows, columns: one output plane mixed from two
    // input planes, which is why an input of any other channel count has to be refused.
    g.initializers = {{"w", {1, 2, 1, 1}, {0.5f, 0.25f}}, {"b", {1}, {1.0f}}};
    g.nodes = {{"Conv", {"x", "w", "b"}, {"y"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}}};
    return g;
}

// Grouped convolution, hard swish and logistic: the operator kinds of the segmentation network.
OnnxGraph activationGraph() {
    OnnxGraph g;
    g.inputs = {{"x", {1, 2, 1, 2}, {}}};
    g.outputs = {{"s", {1, 2, 1, 2}, {}}};
    // With two groups each plane meets only its own weight: the first is doubled and the second
    // negated. No bias is given, so none is added.
    g.initializers = {{"w", {2, 1, 1, 1}, {2.0f, -1.0f}}};
    g.nodes = {{"Conv", {"x", "w"}, {"c"}, {OnnxAttribute::ofInt("group", 2), OnnxAttribute::ofInts("kernel_shape", {1, 1})}},
               {"HardSwish", {"c"}, {"h"}, {}},
               {"Sigmoid", {"h"}, {"s"}, {}}};
    // HardSwish joined the standard ONNX operators at version 14, so a graph using it must declare
    // at least that.
    g.opset = 14;
    return g;
}

// Planes first: the first six numbers are plane a, the last six plane b. The first output is 0.5·0
// + 0.25·8 + 1 = 3, the value later checks look for.
Tensor weightedSumInput() { return {{1, 2, 2, 3}, {0, 1, 2, 3, 4, 5, 8, 4, 2, 0, -4, -8}}; }

// A picture-like input in [0, 1]: smooth gradients, hard edges and grain, planes first.
Tensor pictureInput(int channels, int side) {
    Tensor t{{1, channels, side, side}, std::vector<float>(std::size_t(channels) * side * side)};
    // The fixed seed makes every call with the same arguments give the same picture, so two
    // engines, or two runs of the test, see identical input.
    std::uint32_t seed = 11;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Unsigned arithmetic wraps at 2^32 by definition, so the sequence is the same on
                // every platform. The seed carries on through rows and planes, giving each plane
                // its own grain.
                seed = seed * 1664525u + 1013904223u;
                // A disc a little off the centre: for a side of 256 its middle is (115.2, 102.4)
                // and its radius 71.68.
                const bool inside = std::hypot(x - side * 0.45, y - side * 0.4) < side * 0.28;
                // Inside the disc the planes hold 0.8, 0.6 and 0.4 for channels 0, 1 and 2.
                // Outside, a ramp slanted differently in each plane rises from 0 at the first
                // pixel and stays under 1 at the last, since x and y end at side − 1.
                const float base = inside ? 0.8f - 0.2f * float(c) : float(x + y * (c + 1)) / float(side * (c + 2));
                // The top eight bits of the seed become grain between −0.05 and +0.05. The clamp
                // is needed because the ramp starts at 0 and ends close to 1, where the grain
                // could leave the range.
                t.values[(std::size_t(c) * side + y) * side + x] = std::clamp(base + float(seed >> 24) / 255.0f * 0.1f - 0.05f, 0.0f, 1.0f);
            }
    return t;
}

}  // namespace

TEST(NeuralNetwork, RunsAModelFromItsManifestFolderExactly) {
    TemporaryFolder folder;
    writeOnnxModelWithManifest(folder.path(), "WeightedSum", "sum.onnx", weightedSumGraph());
    auto net = NeuralNetwork::loadNamed(folder.path(), "WeightedSum");
    auto out = net->run({{"x", weightedSumInput()}}, {"y"});
    // Checked before the subscripts below, because subscripting a map with an absent name would
    // insert an empty tensor instead of reporting that the output is missing.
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
    // Holds each thread until all eight have arrived, so that the passes really overlap; otherwise
    // the first threads could finish before the last are created.
    std::latch start(kThreads);
    // Each thread counts into its own element, so no lock is needed, and the counts are read only
    // after the joins.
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
                // Exact comparison is right here: k stays at or below 319 and the weights are
                // binary fractions. For thread 1, pass 1, k is 41 and the planes hold 41 and 164,
                // so each output is 20.5 + 41 + 1 = 62.5, the same as 1.5·41 + 1.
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
    // The convolution worked by hand: 2·1 and 2·(−2) for the first plane, −1·0.5 and −1·4 for the
    // second.
    const float conv[] = {2.0f, -4.0f, -0.5f, -4.0f};
    ASSERT_EQ(out["s"].values.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        double c = conv[i];
        // Hard swish is c·clamp(c + 3, 0, 6)/6. The values reach both of its bent parts: 2 gives
        // 2·5/6 ≈ 1.667, −0.5 gives about −0.208, and −4 is cut to 0, for which the logistic
        // answers 0.5. The tolerance below allows for the engine's single precision.
        double h = c * std::clamp(c + 3.0, 0.0, 6.0) / 6.0;
        EXPECT_NEAR(out["s"].values[i], 1.0 / (1.0 + std::exp(-h)), 1e-6) << i;
    }
}

TEST(NeuralNetwork, ReportsMissingAndInvalidModels) {
    TemporaryFolder folder;
    std::string model = encodeOnnxModel(weightedSumGraph());
    folder.write("sum.onnx", model);
    // Splices the file name and digest into a one-entry manifest for the model "M". Nothing is
    // escaped, so the arguments must not hold quotes or backslashes.
    auto manifestOf = [](const std::string& file, const std::string& digest) {
        return R"({"version": 1, "models": [{"name": "M", "file": ")" + file + R"(", "sha256": ")" + digest + R"("}]})";
    };
    // As long as a SHA-256 digest in hex and made of hex digits, so the rows using it are wrong
    // for the reason they name and not for the digest's form.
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
        // Clears the manifest of the row before, without which the "no manifest" case would depend
        // on its place in the table. Removing a file that does not exist is no error, so the first
        // round passes too.
        std::filesystem::remove(folder / "manifest.json");
        // An empty text stands for no manifest file at all, not for an empty file.
        if (!c.manifest.empty()) folder.write("manifest.json", c.manifest);
        try {
            NeuralNetwork::loadNamed(folder.path(), "M");
            // Reached only when loading did not throw, which is a failure for every row.
            ADD_FAILURE() << "loaded";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            // The message depends on the kind alone: one text says the model file cannot be found,
            // the other that its format cannot be read. Changing either wording means changing it
            // here as well.
            EXPECT_STREQ(e.what(), c.kind == ModelError::Kind::missing ? "모델 파일을 찾을 수 없습니다." : "모델 파일 형식을 읽을 수 없습니다.");
        }
    }
    // The last row left broken JSON behind. A readable manifest is written again so that the
    // absent name is what the load stumbles on.
    folder.write("manifest.json", manifestOf("sum.onnx", zeros));
    EXPECT_THROW(NeuralNetwork::loadNamed(folder.path(), "Other"), ModelError) << "a name the manifest lacks";
}

TEST(NeuralNetwork, RefusesBytesTheEngineCannotParseAndInputsThatDoNotFit) {
    TemporaryFolder folder;
    std::string garbage = "not a model";
    folder.write("garbage.onnx", garbage);
    // The digest is the true one for these bytes, so the load gets past that comparison and the
    // refusal has to come from parsing the model.
    std::string digest = sha256Hex(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size());
    try {
        NeuralNetwork::load(folder / "garbage.onnx", digest);
        ADD_FAILURE() << "parsed";
    } catch (const ModelError& e) {
        EXPECT_EQ(e.kind(), ModelError::Kind::invalid);
    }

    writeOnnxModelWithManifest(folder.path(), "WeightedSum", "sum.onnx", weightedSumGraph());
    auto net = NeuralNetwork::loadNamed(folder.path(), "WeightedSum");
    // The shape calls for 1·2·2·3 = 12 values and only three are given.
    Tensor shortInput{{1, 2, 2, 3}, {1, 2, 3}};
    EXPECT_THROW(net->run({{"x", shortInput}}, {"y"}), ModelError) << "values do not fill the shape";
    EXPECT_THROW(net->run({{"unknown", weightedSumInput()}}, {"y"}), ModelError) << "an unknown input";
    // Eighteen zeros do fill 1 × 3 × 2 × 3, so the only thing wrong is the three channels, where
    // the weights take two.
    EXPECT_THROW(net->run({{"x", Tensor{{1, 3, 2, 3}, std::vector<float>(18, 0)}}}, {"y"}), ModelError) << "a channel count the weights refuse";
    // The network still runs after the refusals.
    EXPECT_EQ(net->run({{"x", weightedSumInput()}}, {"y"})["y"].values.front(), 3.0f);
}

// The installed networks give on XNNPACK's kernels the answers OpenCV's module gives, output by
// output (images in the graph's channels-first order), to the last few digits of a float.
TEST(NeuralNetwork, GivesTheInstalledNetworksAnswersOnEitherEngine) {
    const auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
    // The manifest is tested first because the second half dereferences it. FAIL also leaves the
    // test, so the lines below can rely on the folder; missing models count as a failure, not as a
    // skipped test.
    if (!manifest || !std::filesystem::exists(manifest->parent_path() / "pose_landmark_lite.onnx"))
        FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::filesystem::path folder = manifest->parent_path();
    // Each row gives a manifest name, the side of the square input and the outputs to compare.
    // Every network is fed one three-channel image under the name "input".
    const struct {
        const char* model;
        int side;
        std::vector<std::string> outputs;
    } rows[] = {
        {"SelfieSegmentation", 256, {"segmentation"}},
        {"PoseLandmark", 256, {"landmarks", "presence", "segmentation", "t283", "t312"}},
        {"FaceDetection", 128, {"regressors", "classificators"}},
        {"FaceMesh", 192, {"landmarks", "face_flag"}},
    };
    const ModelManifest models = ModelManifest::read(folder / "manifest.json");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        const ModelManifestEntry* entry = models.entry(row.model);
        // Stops the test before the null entry would be dereferenced for its file and digest.
        ASSERT_NE(entry, nullptr);
        // Leaving the engine argument out takes the default choice, the one compared against the
        // general engine loaded from the same file below.
        auto fastest = NeuralNetwork::load(folder / entry->file, entry->sha256);
        auto general = NeuralNetwork::load(folder / entry->file, entry->sha256, NeuralNetwork::Engine::general);
        const Tensor input = pictureInput(3, row.side);
        auto got = fastest->run({{"input", input}}, row.outputs);
        auto want = general->run({{"input", input}}, row.outputs);
        for (const std::string& name : row.outputs) {
            SCOPED_TRACE(name);
            // Must stop the test on a mismatch, since the loop below indexes both value lists by
            // the length of one.
            ASSERT_EQ(got[name].shape, want[name].shape);
            double worst = 0, largest = 0;
            for (std::size_t i = 0; i < want[name].values.size(); ++i) {
                largest = std::max(largest, double(std::abs(want[name].values[i])));
                worst = std::max(worst, double(std::abs(got[name].values[i] - want[name].values[i])));
            }
            // The allowance grows with the output's scale: values reaching 200 may differ by 0.2,
            // while outputs that stay within 1, such as scores, may differ by 0.001.
            EXPECT_LE(worst, 1e-3 * std::max(1.0, largest)) << "largest value " << largest;
        }
        // Passes started at once on the fast engine's copies give the same answer.
        std::vector<std::thread> threads;
        // Sized before the threads start, so each writes to its own tensor and the vector never
        // reallocates under them.
        std::vector<Tensor> again(3);
        for (std::size_t t = 0; t < again.size(); ++t)
            threads.emplace_back([&, t] { again[t] = fastest->run({{"input", input}}, {row.outputs[0]})[row.outputs[0]]; });
        for (std::thread& t : threads) t.join();
        // Compared exactly, unlike the check between engines: repeated passes of one network must
        // agree to the last bit.
        for (const Tensor& t : again) EXPECT_EQ(t, got[row.outputs[0]]);
    }
}

// Passes started as tasks of the scheduler, more at once than a network has copies, on a network
// whose layers are shared out among the cores: each gets its own answer, and none waits for ever
// (a thread waiting for a pass's parts must not take up another pass that waits for a copy).
TEST(NeuralNetwork, GivesPassesStartedAsTasksTheirAnswers) {
    TemporaryFolder folder;
    OnnxGraph g;
    g.inputs = {{"x", {1, 8, 64, 64}, {}}};
    g.outputs = {{"y", {1, 8, 64, 64}, {}}};
    std::vector<float> w(8 * 8 * 9);
    // The weights cycle from −0.03 to 0.03. The 72 feeding one output have magnitudes summing to
    // at most about 1.26, so inputs up to 1 stay near 2 or less after three layers.
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = float(i % 7) * 0.01f - 0.03f;
    g.initializers = {{"w", {8, 8, 3, 3}, w}};
    // A padding of 1 around a 3 × 3 kernel keeps the planes at 64 × 64, and eight channels in and
    // out let all three layers share the one weight tensor.
    g.nodes = {{"Conv", {"x", "w"}, {"c"}, {OnnxAttribute::ofInts("kernel_shape", {3, 3}), OnnxAttribute::ofInts("pads", {1, 1, 1, 1})}},
               {"Conv", {"c", "w"}, {"d"}, {OnnxAttribute::ofInts("kernel_shape", {3, 3}), OnnxAttribute::ofInts("pads", {1, 1, 1, 1})}},
               {"Conv", {"d", "w"}, {"y"}, {OnnxAttribute::ofInts("kernel_shape", {3, 3}), OnnxAttribute::ofInts("pads", {1, 1, 1, 1})}}};
    writeOnnxModelWithManifest(folder.path(), "Deep", "deep.onnx", g);
    auto net = NeuralNetwork::loadNamed(folder.path(), "Deep");
    // Five different inputs, each filled with one value: 0, 0.25, 0.5, 0.75 or 1. Neighbouring
    // passes thus differ, and a mixed-up answer shows.
    auto input = [](int k) { return Tensor{{1, 8, 64, 64}, std::vector<float>(8 * 64 * 64, float(k % 5) * 0.25f)}; };
    std::vector<Tensor> want;
    // The reference answers are made one pass at a time, before any are run together.
    for (int k = 0; k < 5; ++k) want.push_back(net->run({{"x", input(k)}}, {"y"})["y"]);
    constexpr int kPasses = 384;
    std::vector<Tensor> got(kPasses);
    tbb::parallel_for(0, kPasses, [&](int k) { got[std::size_t(k)] = net->run({{"x", input(k)}}, {"y"})["y"]; });
    // Pass 7, for example, was fed 0.5 throughout and must equal reference 2 exactly. Checking
    // waits until parallel_for has returned, when all the results are in place.
    for (int k = 0; k < kPasses; ++k) EXPECT_EQ(got[std::size_t(k)], want[std::size_t(k % 5)]) << "pass " << k;
}

// A graph the fast engine does not take (an operator it lacks), and inputs of another shape than
// a graph declares, are run by the general one.
TEST(NeuralNetwork, RunsWhatTheFastEngineDoesNotTake) {
    TemporaryFolder folder;
    OnnxGraph g;
    g.inputs = {{"x", {1, 2, 1, 2}, {}}};
    g.outputs = {{"y", {1, 2, 1, 2}, {}}};
    g.nodes = {{"Neg", {"x"}, {"y"}, {}}};
    writeOnnxModelWithManifest(folder.path(), "Negative", "neg.onnx", g);
    auto net = NeuralNetwork::loadNamed(folder.path(), "Negative");
    // Negating 0 gives −0, which compares equal to the 0 expected here.
    EXPECT_EQ(net->run({{"x", Tensor{{1, 2, 1, 2}, {1, -2, 3, 0}}}}, {"y"})["y"].values, (std::vector<float>{-1, 2, -3, 0}));

    writeOnnxModelWithManifest(folder.path(), "WeightedSum", "sum.onnx", weightedSumGraph());
    auto sum = NeuralNetwork::loadNamed(folder.path(), "WeightedSum");
    // The graph declares 2 × 3 planes and gets 1 × 4 ones, still of two channels. The last output
    // is 0.5·6 + 0.25·8 + 1 = 6.
    const auto wider = sum->run({{"x", Tensor{{1, 2, 1, 4}, {0, 2, 4, 6, 4, 0, -4, 8}}}}, {"y"})["y"];
    EXPECT_EQ(wider.shape, (std::vector<int>{1, 1, 1, 4}));
    EXPECT_EQ(wider.values, (std::vector<float>{2.0f, 2.0f, 2.0f, 6.0f}));
}

// Small graphs of the operators the installed networks use, with the settings they may take
// (padding on every side and of the channels, strides, dilations, groups, more than one picture, a
// transposed convolution, blocks moved to space, an image read out flat and joined): the fast
// engine answers as the general one.
TEST(NeuralNetwork, GivesSmallGraphsOfEachOperatorTheGeneralEnginesAnswer) {
    using A = OnnxAttribute;
    auto ramp = [](std::size_t n, float step, float from = 0) {
        std::vector<float> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = from + step * float(i);
        return v;
    };
    std::vector<std::pair<const char*, OnnxGraph>> rows;
    {
        OnnxGraph g;
        // Sizes along the way: the convolution gives 4 planes of 7 × 2, the padding 6 of 8 × 3,
        // the pool 4 × 2, and the resize 3 × 3.
        g.inputs = {{"x", {1, 2, 6, 5}, {}}};
        g.outputs = {{"y", {1, 6, 3, 3}, {}}};
        g.initializers = {{"w", {4, 2, 3, 3}, ramp(72, 0.01f, -0.3f)}, {"b", {4}, {0.1f, -0.2f, 0.3f, 0.4f}}, {"k", {6, 1, 1}, ramp(6, 1.0f)}};
        // ONNX lists the paddings of all axes' starts, then of all their ends. These eight numbers
        // add two channels in front, one column on the left and one row at the bottom.
        g.integerInitializers = {{"p", {8}, {0, 2, 0, 1, 0, 0, 1, 0}}, {"sz", {4}, {1, 6, 3, 3}}};
        // Resize takes its inputs by position: image, region, scales, sizes. The two empty tensors
        // hold the middle places so that the sizes given in "sz" decide.
        g.initializers.push_back({"roi", {0}, {}});
        g.initializers.push_back({"sc", {0}, {}});
        g.nodes = {{"Conv", {"x", "w", "b"}, {"c"}, {A::ofInts("kernel_shape", {3, 3}), A::ofInts("pads", {1, 0, 2, 1}), A::ofInts("strides", {1, 2})}},
                   {"Clip", {"c"}, {"r"}, {A::ofFloat("min", 0.0f), A::ofFloat("max", 0.5f)}},
                   {"Pad", {"r", "p"}, {"q"}, {A::ofString("mode", "constant")}},
                   {"MaxPool", {"q"}, {"m"}, {A::ofInts("kernel_shape", {2, 2}), A::ofInts("strides", {2, 2}), A::ofInts("pads", {0, 0, 1, 1})}},
                   {"Resize", {"m", "roi", "sc", "sz"}, {"z"}, {A::ofString("mode", "linear"), A::ofString("coordinate_transformation_mode", "half_pixel")}},
                   {"Add", {"z", "k"}, {"y"}, {}}};
        rows.emplace_back("convolution, clip, padding of the channels, pool, resize, a constant added", g);
    }
    {
        OnnxGraph g;
        g.inputs = {{"x", {1, 2, 4, 4}, {}}};
        g.outputs = {{"y", {1, 32, 2}, {}}};
        // With inputs in [0, 1], the first plane's weights, from −0.8 to about 0, give results
        // that are not positive, so its slope of 0.25 is put to use. The second plane's weights
        // are positive and its values pass unchanged.
        g.initializers = {{"w", {2, 1, 3, 3}, ramp(18, 0.1f, -0.8f)}, {"s", {2, 1, 1}, {0.25f, 0.5f}}};
        g.integerInitializers = {{"shape", {3}, {1, 16, 2}}};
        // The transposition sets the two channels of a pixel side by side, so the reshape reads
        // pixel by pixel: entry 5 of the 16 is row 1, column 1. Joining the list to itself gives
        // the 32 entries declared.
        g.nodes = {{"Conv", {"x", "w"}, {"c"}, {A::ofInts("kernel_shape", {3, 3}), A::ofInts("pads", {1, 1, 1, 1}), A::ofInt("group", 2)}},
                   {"PRelu", {"c", "s"}, {"r"}, {}},
                   {"Transpose", {"r"}, {"t"}, {A::ofInts("perm", {0, 2, 3, 1})}},
                   {"Reshape", {"t", "shape"}, {"a"}, {}},
                   {"Concat", {"a", "a"}, {"y"}, {A::ofInt("axis", 1)}}};
        rows.emplace_back("depthwise convolution, parametric ReLU, read out flat and joined", g);
    }
    {
        OnnxGraph g;
        g.inputs = {{"x", {1, 2, 4, 4}, {}}};
        g.outputs = {{"y", {1, 2, 12, 12}, {}}};
        g.initializers = {{"w", {2, 8, 3, 3}, ramp(144, 0.01f, -0.7f)}, {"b", {8}, ramp(8, 0.05f)}};
        // The transposed convolution turns 4 × 4 into (4 − 1)·2 − 2 + 3 = 7 on a side. Its eight
        // planes then become two of 14 × 14, the average leaves 13 × 13, and the resize brings
        // that to 12 × 12.
        g.nodes = {{"ConvTranspose", {"x", "w", "b"}, {"d"}, {A::ofInts("kernel_shape", {3, 3}), A::ofInts("strides", {2, 2}), A::ofInts("pads", {1, 1, 1, 1})}},
                   {"DepthToSpace", {"d"}, {"e"}, {A::ofInt("blocksize", 2), A::ofString("mode", "DCR")}},
                   {"HardSwish", {"e"}, {"h"}, {}},
                   {"AveragePool", {"h"}, {"v"}, {A::ofInts("kernel_shape", {2, 2}), A::ofInts("strides", {1, 1})}},
                   {"Sigmoid", {"v"}, {"g"}, {}},
                   {"Resize", {"g", "roi", "sc", "sz"}, {"u"}, {A::ofString("mode", "linear"), A::ofString("coordinate_transformation_mode", "half_pixel")}},
                   {"Mul", {"u", "u"}, {"y"}, {}}};
        g.initializers.push_back({"roi", {0}, {}});
        g.initializers.push_back({"sc", {0}, {}});
        g.integerInitializers = {{"sz", {4}, {1, 2, 12, 12}}};
        rows.emplace_back("transposed convolution, depth to space, hard swish, average, logistic, product", g);
    }
    {
        // Two pictures, a dilated and strided convolution of more outputs than a block of the
        // kernel forms, then one of single taps, its result clamped.
        OnnxGraph g;
        g.inputs = {{"x", {2, 5, 9, 7}, {}}};
        g.outputs = {{"y", {2, 21, 5, 5}, {}}};
        g.initializers = {{"w", {19, 5, 3, 3}, ramp(855, 0.0007f, -0.3f)}, {"b", {19}, ramp(19, 0.02f, -0.2f)},
                          {"v", {21, 19, 1, 1}, ramp(399, 0.002f, -0.4f)}};
        // Dilation 2 spreads the 3 × 3 kernel over five pixels. Rows become (9 + 4 − 5)/2 + 1 = 5
        // and columns (7 + 2 − 5)/1 + 1 = 5.
        g.nodes = {{"Conv", {"x", "w", "b"}, {"c"},
                    {A::ofInts("kernel_shape", {3, 3}), A::ofInts("pads", {2, 1, 2, 1}), A::ofInts("strides", {2, 1}), A::ofInts("dilations", {2, 2})}},
                   {"Conv", {"c", "v"}, {"d"}, {A::ofInts("kernel_shape", {1, 1})}},
                   {"Relu", {"d"}, {"y"}, {}}};
        rows.emplace_back("a dilated, strided convolution of two pictures, one of single taps, rectified", g);
    }
    {
        // Paddings of the rows and columns taken into the convolutions reading them (one of five
        // outputs over 25 pixels, a depthwise one), then a convolution of a single output.
        OnnxGraph g;
        g.inputs = {{"x", {1, 3, 6, 5}, {}}};
        g.outputs = {{"y", {1, 1, 2, 2}, {}}};
        g.initializers = {{"w", {5, 3, 3, 3}, ramp(135, 0.003f, -0.2f)}, {"b", {5}, ramp(5, 0.1f, -0.2f)},
                          {"d", {5, 1, 3, 3}, ramp(45, 0.02f, -0.4f)}, {"v", {1, 5, 1, 1}, {0.5f, -0.25f, 0.75f, 1.0f, -0.5f}}};
        // The first padding adds a row on top and two columns on the right, making 6 × 5 into 7 ×
        // 7. The second adds a column on the left and a row below, making 5 × 5 into 6 × 6. Being
        // lopsided, they show up any exchange of sides.
        g.integerInitializers = {{"p", {8}, {0, 0, 1, 0, 0, 0, 0, 2}}, {"q", {8}, {0, 0, 0, 1, 0, 0, 1, 0}}};
        g.nodes = {{"Pad", {"x", "p"}, {"px"}, {A::ofString("mode", "constant")}},
                   {"Conv", {"px", "w", "b"}, {"c"}, {A::ofInts("kernel_shape", {3, 3})}},
                   {"Pad", {"c", "q"}, {"pc"}, {A::ofString("mode", "constant")}},
                   {"Conv", {"pc", "d"}, {"e"}, {A::ofInts("kernel_shape", {3, 3}), A::ofInts("strides", {2, 2}), A::ofInt("group", 5)}},
                   {"Conv", {"e", "v"}, {"y"}, {A::ofInts("kernel_shape", {1, 1})}}};
        rows.emplace_back("paddings taken into the convolutions after them, narrow convolutions", g);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [why, graph] = rows[i];
        SCOPED_TRACE(why);
        TemporaryFolder folder;
        const std::filesystem::path file = writeOnnxModelWithManifest(folder.path(), "Small", "small.onnx", graph);
        // Read back from the manifest just written, since loading a file directly needs its digest
        // as well as its path.
        const std::string digest = ModelManifest::read(folder / "manifest.json").entry("Small")->sha256;
        auto fastest = NeuralNetwork::load(file, digest);
        auto general = NeuralNetwork::load(file, digest, NeuralNetwork::Engine::general);
        // The input is picked by the row's place in the list, so adding or moving a graph above
        // means changing these indices too. Each ramp fills its shape exactly, as 2·5·9·7 = 630;
        // graphs 1 and 2 take the 4 × 4 picture of two channels.
        const Tensor input = i == 0   ? Tensor{{1, 2, 6, 5}, ramp(60, 0.02f)}
                             : i == 3 ? Tensor{{2, 5, 9, 7}, ramp(630, 0.0031f, -0.8f)}
                             : i == 4 ? Tensor{{1, 3, 6, 5}, ramp(90, 0.013f, -0.5f)}
                                      : pictureInput(2, 4);
        const Tensor got = fastest->run({{"x", input}}, {"y"})["y"];
        const Tensor want = general->run({{"x", input}}, {"y"})["y"];
        ASSERT_EQ(got.shape, want.shape);
        for (std::size_t k = 0; k < want.values.size(); ++k) ASSERT_NEAR(got.values[k], want.values[k], 1e-5) << "at " << k;
    }
}
