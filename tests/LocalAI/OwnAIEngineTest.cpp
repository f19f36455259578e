#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <functional>
#include <stop_token>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"
#include "Platform/Foundation/Sha256.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/PortraitFixture.hpp"
#include "support/TemporaryFolder.hpp"

using namespace kavri;
using namespace kavri::testing;

namespace {

// A stand-in for the segmentation network with its input and output names and sizes, whose
// answer is known: 0.25 · red + 0.5 · green + 0.125 · blue of each input pixel.
OnnxGraph channelMixGraph() { return pixelMixSegmentationGraph(0.25f, 0.5f, 0.125f); }

OwnAIError::Case failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const OwnAIError& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "no OwnAIError";
    return OwnAIError::Case::encoding;
}

OwnRGBA8 picture(int w, int h, const std::function<std::array<std::uint8_t, 3>(int x, int y)>& colour) {
    OwnRGBA8 p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto c = colour(x, y);
            std::uint8_t* px = &p.bytes[(std::size_t(y) * w + x) * 4];
            px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = 255;
        }
    return p;
}

}  // namespace

TEST(OwnAIEngine, LoadsAModelOnceAndKeepsIt) {
    TemporaryFolder folder;
    writeOnnxModelWithManifest(folder.path(), OwnAIEngine::kSegmentationModel, "mix.onnx", channelMixGraph());
    OwnAIEngine engine(folder.path());
    auto first = engine.model(OwnAIEngine::kSegmentationModel);
    // The files may go: the loaded model stays.
    std::filesystem::remove_all(folder.path() / "mix.onnx");
    EXPECT_EQ(engine.model(OwnAIEngine::kSegmentationModel), first);
    EXPECT_EQ(failureOf([&] { engine.model("KavriFaceParts"); }), OwnAIError::Case::missingModels) << "a name the manifest lacks";
}

TEST(OwnAIEngine, ReportsTheErrorsOfItsModelsInKorean) {
    TemporaryFolder folder;
    EXPECT_EQ(failureOf([&] { OwnAIEngine(folder.path()).model(OwnAIEngine::kSegmentationModel); }), OwnAIError::Case::missingModels)
        << "no manifest";
    writeOnnxModelWithManifest(folder.path(), OwnAIEngine::kSegmentationModel, "mix.onnx", channelMixGraph());
    folder.write("mix.onnx", "changed after the manifest was written");
    OwnAIEngine engine(folder.path());
    EXPECT_EQ(failureOf([&] { engine.model(OwnAIEngine::kSegmentationModel); }), OwnAIError::Case::invalidModel) << "digest differs";
    // A failed load leaves nothing behind: once the right file is back, the next request loads it.
    writeOnnxModelWithManifest(folder.path(), OwnAIEngine::kSegmentationModel, "mix.onnx", channelMixGraph());
    EXPECT_NE(engine.model(OwnAIEngine::kSegmentationModel), nullptr);
    EXPECT_EQ(failureOf([&] { engine.predict(OwnAIEngine::kSegmentationModel, {{"input", vision::Tensor{{1, 3, 2, 2}, {1, 2}}}}, {"segmentation"}); }),
              OwnAIError::Case::invalidModel)
        << "an input that does not fill its shape";

    EXPECT_EQ(failureOf([] { makeOwnMultiArray(std::vector<float>(36863), {1, 9, 64, 64}); }), OwnAIError::Case::invalidModel);
    EXPECT_EQ(makeOwnMultiArray(std::vector<float>(36864, 1.0f), {1, 9, 64, 64}).shape, (std::vector<int>{1, 9, 64, 64}));
    EXPECT_EQ(OwnAIError(OwnAIError::Case::missingModels).message(), "카브리 AI 모델을 찾을 수 없습니다.");
    EXPECT_EQ(OwnAIError(OwnAIError::Case::invalidModel).message(), "카브리 AI 모델 형식을 읽을 수 없습니다.");
}

TEST(OwnAIEngine, RefusesAMalformedModelFileByNameWithoutHandingItToAnotherReader) {
    // Each file is the one its manifest names (the digest holds): only its contents are wrong.
    const std::string whole = encodeOnnxModel(channelMixGraph());
    auto mixWithWeights = [](std::vector<std::int64_t> dims, std::vector<float> values) {
        OnnxGraph g = channelMixGraph();
        g.initializers = {{"w", std::move(dims), std::move(values)}};
        return encodeOnnxModel(g);
    };
    OnnxGraph unmadeInput = channelMixGraph();
    unmadeInput.nodes[0].inputs[1] = "weights";
    struct Case {
        const char* why;
        std::string bytes;
    };
    const Case cases[] = {
        {"a file cut short", whole.substr(0, whole.size() / 2)},
        {"weights of fewer values than their shape holds", mixWithWeights({1, 3, 1, 1}, {0.25f})},
        {"weights whose shape would hold gigabytes", mixWithWeights({1, 3, 1 << 15, 1 << 15}, {0.25f, 0.5f, 0.125f})},
        {"weights of a negative size", mixWithWeights({1, 3, -1, 1}, {0.25f, 0.5f, 0.125f})},
        {"a node's input that nothing makes", encodeOnnxModel(unmadeInput)},
        {"a text file", "not a model at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TemporaryFolder folder;
        folder.write("mix.onnx", c.bytes);
        const std::string digest = sha256Hex(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        folder.write("manifest.json", R"({"version": 1, "models": [{"name": "SelfieSegmentation", "file": "mix.onnx", "sha256": ")" +
                                          digest + R"("}]})");
        OwnAIEngine engine(folder.path());
        ::testing::internal::CaptureStderr();
        const OwnAIError::Case failure = failureOf([&] { engine.model(OwnAIEngine::kSegmentationModel); });
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(failure, OwnAIError::Case::invalidModel);
        EXPECT_NE(log.find("SelfieSegmentation: "), std::string::npos) << "the log names the model: " << log;
        EXPECT_NE(log.find("malformed"), std::string::npos) << "refused as malformed, not by another reader: " << log;
        EXPECT_THROW(vision::NeuralNetwork::load(folder.path() / "mix.onnx", digest, vision::NeuralNetwork::Engine::general),
                     vision::ModelError)
            << "the engine that reads any graph is not given it either";
    }
}

TEST(OwnAIEngine, CountsAModelInstalledOnlyWhenItsFileHasTheManifestsDigest) {
    struct Case {
        const char* why;
        std::function<void(TemporaryFolder&)> spoil;
        bool installed;
    };
    const Case cases[] = {
        {"the file the manifest names", [](TemporaryFolder&) {}, true},
        {"no model file", [](TemporaryFolder& f) { std::filesystem::remove(f.path() / "mix.onnx"); }, false},
        {"a file changed after the manifest was written", [](TemporaryFolder& f) { f.write("mix.onnx", "damaged"); }, false},
        {"no manifest", [](TemporaryFolder& f) { std::filesystem::remove(f.path() / "manifest.json"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TemporaryFolder folder;
        writeOnnxModelWithManifest(folder.path(), OwnAIEngine::kSegmentationModel, "mix.onnx", channelMixGraph());
        c.spoil(folder);
        const OwnAIEngine engine(folder.path());
        EXPECT_EQ(engine.hasIntactModel(OwnAIEngine::kSegmentationModel), c.installed);
        EXPECT_FALSE(engine.hasIntactModel(OwnAIEngine::kFacePartsModel)) << "a name the manifest lacks";
        if (!c.installed) {
            EXPECT_FALSE(engine.hasFacePartsModel()) << "the face parts stand on the person model";
        }
    }
}

TEST(OwnAIEngine, StopsBeforeFileWorkWhenCancelled) {
    TemporaryFolder folder;
    writeOnnxModelWithManifest(folder.path(), OwnAIEngine::kSegmentationModel, "mix.onnx", channelMixGraph());
    std::stop_source stop;
    stop.request_stop();
    OwnAIEngine engine(folder.path());
    EXPECT_THROW(engine.model(OwnAIEngine::kSegmentationModel, dispatch::CancellationToken(stop.get_token())), dispatch::Cancelled);
    EXPECT_NE(engine.model(OwnAIEngine::kSegmentationModel), nullptr);
}

TEST(OwnAIInput, UsesAChosenModelFolderAndRefusesOneWithoutManifest) {
    TemporaryFolder folder;
    EXPECT_EQ(failureOf([&] { OwnAIInput::shared().useModelFolder(folder.path()); }), OwnAIError::Case::missingModels);
    writeOnnxModelWithManifest(folder.path(), OwnAIEngine::kSegmentationModel, "mix.onnx", channelMixGraph());
    OwnAIInput::shared().useModelFolder(folder.path());
    auto engine = OwnAIInput::shared().loadEngine();
    EXPECT_EQ(engine->resourceDirectory(), folder.path());
    EXPECT_EQ(OwnAIInput::shared().loadEngine(), engine) << "the engine is kept";
    OwnAIInput::shared().useModelFolder(std::nullopt);
    // Back on the application's resources: the build tree ships the manifest.
    if (StudioResourceAnchor::resourceURL("OwnAI/manifest.json")) {
        EXPECT_EQ(OwnAIInput::shared().loadEngine()->resourceDirectory().filename(), "OwnAI");
    }
}

TEST(OwnPersonSegmentation, FeedsPlanarUnitRGBAndResamplesTheAnswerBack) {
    TemporaryFolder folder;
    writeOnnxModelWithManifest(folder.path(), OwnAIEngine::kSegmentationModel, "mix.onnx", channelMixGraph());
    OwnAIEngine engine(folder.path());

    // At the network's own size nothing is resampled: every value is exact.
    OwnRGBA8 square = picture(256, 256, [](int x, int y) { return std::array<std::uint8_t, 3>{std::uint8_t(x), std::uint8_t(y), 40}; });
    OwnPersonMask mask = ownPersonAnswer(engine, square);
    ASSERT_EQ(mask.values.size(), 256u * 256u);
    for (int y : {0, 17, 255})
        for (int x : {0, 99, 255}) {
            float expected = 0.25f * (float(x) / 255.0f) + 0.5f * (float(y) / 255.0f) + 0.125f * (40.0f / 255.0f);
            EXPECT_FLOAT_EQ(mask.values[std::size_t(y) * 256 + x], expected) << x << "," << y;
        }

    // Another size: a flat picture stays flat through both resamplers; the answer is limited to 0…1.
    OwnRGBA8 wide = picture(640, 200, [](int, int) { return std::array<std::uint8_t, 3>{255, 255, 255}; });
    OwnPersonMask wideMask = ownPersonAnswer(engine, wide);
    EXPECT_EQ(wideMask.width, 640);
    EXPECT_EQ(wideMask.height, 200);
    for (float v : wideMask.values) ASSERT_FLOAT_EQ(v, 0.875f);
}

TEST(OwnPersonSegmentation, MovesTheMatteEdgesOntoThePictureAtTheAnalysedSize) {
    // The network sees a person exactly where the picture is red, so its 256 × 256 answer is the
    // drawn truth at that size: whatever steps or blurs at 1536 × 864 comes from the enlargement.
    TemporaryFolder folder;
    OnnxGraph g = channelMixGraph();
    g.initializers = {{"w", {1, 3, 1, 1}, {1.0f, 0.0f, 0.0f}}};
    writeStandInPeopleModels(folder.path(), g);
    OwnAIEngine engine(folder.path());

    constexpr int w = 1536, h = 864;
    std::vector<std::uint8_t> truth(std::size_t(w) * h);
    auto inEllipse = [](double x, double y, double cx, double cy, double rx, double ry) {
        return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1.0;
    };
    // A head and shoulders in front of a blue and white striped flag.
    const OwnRGBA8 scene = picture(w, h, [&](int x, int y) {
        const double px = x + 0.5, py = y + 0.5;
        const bool person = inEllipse(px, py, 700, 330, 120, 150) || (py > 470 && inEllipse(px, py, 700, 900, 360, 420));
        truth[std::size_t(y) * w + x] = person ? 1 : 0;
        if (person) return std::array<std::uint8_t, 3>{235, 70, 60};
        if (px > 900 && py < 600) return (int(py) / 40) % 2 ? std::array<std::uint8_t, 3>{30, 60, 200} : std::array<std::uint8_t, 3>{0, 240, 240};
        return std::array<std::uint8_t, 3>{20, 110, 130};
    });

    const double before = boundaryError(ownPersonAnswer(engine, scene).values, truth, w, h, 12);
    const OwnPersonMask refined = ownPersonMask(engine, scene);
    EXPECT_EQ(refined.people, 1);
    const double after = boundaryError(refined.values, truth, w, h, 12);
    RecordProperty("boundaryErrorBefore", std::to_string(before));
    RecordProperty("boundaryErrorAfter", std::to_string(after));
    std::printf("boundary error within 12 px of the outline: enlarged %.4f, refined %.4f\n", before, after);
    EXPECT_LT(after, before * 0.5);
    EXPECT_LT(after, 0.05);
}

// Someone the detector is unsure of (0.47) is a person where the landmark network is sure enough
// of them on its own (a presence of 0.9), where it sees them less surely (0.8) but the
// segmentation network marks most of their box with them, or, whatever it sees (0.6), where the
// segmentation network marks nearly all of their box; not where it sees them at 0.6 and two thirds
// of the box are marked, nor at 0.8 where the segmentation network marks little of the box.
TEST(OwnPersonSegmentation, KeepsAnUnsurePersonBothOtherNetworksAgreeOn) {
    constexpr int side = 1080;
    const StandInPerson seated{0.5, 0.3, 0.08, 0.5, 0.6, 0.25};
    enum class Marked { nearlyAll, twoThirds, band };  // how much of the box the segmentation network marks
    struct Case {
        double presence;
        Marked marked;
        int people;
    };
    for (const Case& c : {Case{0.95, Marked::nearlyAll, 1}, Case{0.8, Marked::nearlyAll, 1}, Case{0.6, Marked::nearlyAll, 1},
                          Case{0.6, Marked::twoThirds, 0}, Case{0.8, Marked::band, 0}}) {
        SCOPED_TRACE(::testing::Message() << "presence " << c.presence << ", box marked " << int(c.marked));
        TemporaryFolder folder;
        OnnxGraph red = channelMixGraph();
        red.initializers = {{"w", {1, 3, 1, 1}, {1.0f, 0.0f, 0.0f}}};
        writeStandInPeopleModels(folder.path(), red);
        addOnnxModelToManifest(folder.path(), "PeopleDetection", "people_detection.onnx",
                               standInPeopleDetectionGraph(side, side, {seated}, 0.47f));
        OnnxGraph landmark = standInPoseLandmarkGraph();
        for (OnnxTensor& i : landmark.initializers)
            if (i.name == "sure") i.values = {float(std::log(c.presence / (1 - c.presence)))};
        addOnnxModelToManifest(folder.path(), "PoseLandmark", "pose_landmark.onnx", landmark);
        OwnAIEngine engine(folder.path());
        // The person red over their box (x 202…877, y 238…985), over its upper two thirds, or only
        // a band across its middle.
        const OwnRGBA8 scene = picture(side, side, [&](int x, int y) {
            const bool person = c.marked == Marked::nearlyAll   ? (x >= 150 && x < 930 && y >= 200 && y < 1040)
                                : c.marked == Marked::twoThirds ? (x >= 150 && x < 930 && y >= 200 && y < 724)
                                                                : (x >= 400 && x < 680 && y >= 400 && y < 720);
            return person ? std::array<std::uint8_t, 3>{230, 40, 40} : std::array<std::uint8_t, 3>{20, 110, 130};
        });
        const OwnPersonMask mask = ownPersonMask(engine, scene);
        EXPECT_EQ(mask.people, c.people);
        ASSERT_EQ(mask.weighed.size(), 1u);
        EXPECT_NEAR(mask.weighed[0].presence, c.presence, 1e-3) << "the landmark network's word on them";
        EXPECT_EQ(mask.weighed[0].box.score, 0.47f) << "in the detector's unsure band";
    }
}
