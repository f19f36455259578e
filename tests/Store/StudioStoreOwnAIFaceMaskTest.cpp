/*
 * These tests run the face-part masking of a photo layer from start to finish on a small network
 * whose answer can be worked out by hand, then check the texts that describe the models in use.
 * The fixture writes the network and a picture, opens a project on them, and pumps the store's
 * main queue until an operation reports back. The model folder is process-wide state in
 * OwnAIInput::shared(): it has to be set before anything asks for a model and cleared afterwards,
 * or the next test would inherit it. The last two tests need no store and switch that folder
 * themselves for each case.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnAIError.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Store/StudioStoreOwnAIFaceMask.hpp"
#include "StoreHarness.hpp"
#include "support/OnnxModelBuilder.hpp"

namespace kavri::test {
namespace {

using testing::OnnxAttribute;
using testing::OnnxGraph;
using testing::writeOnnxModelWithManifest;

// Layer A of the photo project shows a red disc on a blue-green wall (400 × 200, a real PNG file,
// or the wall alone). The face-parts model is one whose every answer is known: the class is
// 7 × red, so the disc is the lips and the wall (red 0) the background.
struct FaceMaskStore {
    StoreHarness h;
    testing::TemporaryFolder models;
    StudioStore& s() { return *h.store; }

    explicit FaceMaskStore(bool withDisc = true) {
        OnnxGraph g;
        // Squeeze below takes its axes as an attribute, a form ONNX allows up to opset 12; from 13
        // on the axes are an input.
        g.opset = 11;
        g.inputs = {{"image", {1, 3, 320, 320}, {}}};
        g.outputs = {{"class_ids", {1, 320, 320}, {}}};
        // One weight per channel of a 1 × 1 convolution: each pixel becomes 7·R + 0·G + 0·B, so
        // green and blue cannot influence the class.
        g.initializers = {{"w", {1, 3, 1, 1}, {7.0f, 0.0f, 0.0f}}};
        // Conv folds the three channels into one plane, 1 × 1 × 320 × 320, and Squeeze drops axis
        // 1 to give the 1 × 320 × 320 declared for class_ids.
        g.nodes = {{"Conv", {"image", "w"}, {"planes"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}},
                   {"Squeeze", {"planes"}, {"class_ids"}, {OnnxAttribute::ofInts("axes", {1})}}};
        writeOnnxModelWithManifest(models.path(), OwnAIEngine::kFacePartsModel, "parts.onnx", g);
        OwnAIInput::shared().useModelFolder(models.path());

        StudioProject p = makePhotoProject();
        MediaAsset& a = p.assets.mutableAt(0);
        // The path is replaced before the project is opened, and the picture is drawn at the
        // asset's own size so that file and asset agree.
        a.path = writePicture(h.folder / "disc.png", int(a.width), int(a.height), withDisc);
        h.open(p);
        h.store->selectedLayer = h.store->project->layers[0].id;
        h.settle();
    }
    // The body runs before the members are destroyed, so the shared input stops pointing at the
    // models folder before that folder goes.
    ~FaceMaskStore() { OwnAIInput::shared().useModelFolder(std::nullopt); }

    static std::string writePicture(const std::filesystem::path& path, int w, int h, bool withDisc) {
        imaging::Bitmap b;
        b.width = w, b.height = h, b.format = imaging::PixelFormat::rgba8, b.premultiplied = true;
        b.data.resize(std::size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Distances are taken from pixel centres. At 400 × 200 the radius is 0.3 × 200 =
                // 60 about (200, 100): pixel (200, 100) is 0.5 off on both axes and inside, pixel
                // (10, 10) is 189.5 off in x and outside.
                const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
                const bool disc = withDisc && dx * dx + dy * dy <= (h * 0.3) * (h * 0.3);
                std::uint8_t* px = b.row(y) + x * 4;
                // Alpha is 255 throughout, so the colours are valid premultiplied values as
                // written.
                px[0] = disc ? 255 : 0, px[1] = disc ? 40 : 125, px[2] = disc ? 30 : 130, px[3] = 255;
            }
        imaging::ImageContext context;
        imaging::writeImage(context.image(b), context, path.string(), {});
        return path.string();
    }

    // A layer without a mask list and one with an empty list both give an empty vector, so callers
    // need not tell them apart.
    std::vector<LayerMask> masks() const {
        const ImageLayer& l = h.store->project->layers[0];
        return l.masks ? l.masks->toVector() : std::vector<LayerMask>{};
    }

    // Starts the operation and runs the main queue until it reports back.
    std::optional<std::optional<std::string>> run(OwnAIRegion region, MaskOperation operation, bool asNewMask,
                                                  const std::function<void()>& meanwhile = {}) {
        // Two levels: the outer optional stays empty if the operation never reports, the inner one
        // is empty when it reports no failure, and otherwise holds the message.
        std::optional<std::optional<std::string>> result;
        addOwnAIFaceMask(s(), region, operation, asNewMask, {}, [&](std::optional<std::string> failure) { result = failure; });
        // Runs after the start but before this function pumps the queue, which lets a test change
        // the project under a pending operation.
        if (meanwhile) meanwhile();
        // An operation that has already reported skips the loop. The round limit and the break
        // when no work arrives turn a lost report into an empty result instead of a hang.
        for (int round = 0; round < 1000 && !result; ++round) {
            h.queue->runUntilIdle();
            if (!result && !h.queue->waitForWork()) break;
        }
        return result;
    }
};

// A failed decode is recorded here without ending the test, and the 0 returned would satisfy a
// check for background; the recorded failure still makes the test fail.
std::uint8_t rasterAt(const MaskRaster& raster, int x, int y) {
    auto pixels = imaging::decodeGreyscalePng(raster.pngData().data.data(), raster.pngData().size(), MaskRaster::kMaxSide);
    EXPECT_TRUE(pixels);
    return pixels ? pixels->pixels[std::size_t(y) * pixels->width + x] : 0;
}

TEST(StudioStoreOwnAIFaceMask, AddsTheRegionAsANamedMaskInOneUndoStepAndThenIntoTheSelectedMask) {
    FaceMaskStore t;
    const std::size_t undoBefore = t.h.undoCount(Workspace::image);
    auto result = t.run(OwnAIRegion::lips, MaskOperation::add, true);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
    ASSERT_EQ(t.masks().size(), 1u);
    // A copy, because masks() returns a temporary vector; the component reference below and the
    // later id comparisons rely on it outliving further edits.
    const LayerMask mask = t.masks()[0];
    EXPECT_EQ(mask.name.str(), "AI 입술");
    EXPECT_TRUE(mask.isEnabled);
    EXPECT_EQ(mask.effect, MaskEffect::adjustments);
    ASSERT_EQ(mask.components.size(), 1u);
    const MaskComponent& c = mask.components[0];
    EXPECT_EQ(c.label, std::optional<Text>(Text("AI 입술")));
    EXPECT_EQ(c.operation, MaskOperation::add);
    EXPECT_EQ(c.tool, MaskTool::brush);
    EXPECT_EQ(c.radius, 0.05);
    EXPECT_EQ(c.hardness, 0.6);
    ASSERT_TRUE(c.raster);
    EXPECT_EQ(c.raster->source(), SubjectMaskSelection::subject);
    // The raster has the picture's size, not the network's 320 × 320, so the samples below use
    // picture coordinates.
    EXPECT_EQ(c.raster->width(), 400);
    EXPECT_EQ(c.raster->height(), 200);
    EXPECT_EQ(rasterAt(*c.raster, 200, 100), 255) << "the disc is the lips";
    EXPECT_EQ(rasterAt(*c.raster, 10, 10), 0) << "the wall is not";
    EXPECT_EQ(*t.s().selectedMask, mask.id);
    EXPECT_EQ(*t.s().selectedMaskComponent, c.id);
    EXPECT_FALSE(*t.s().maskEditingEnabled);
    EXPECT_TRUE(*t.s().showMaskOverlay);
    EXPECT_EQ(t.h.undoCount(Workspace::image), undoBefore + 1);

    // The person, subtracted from the selected mask: a second component, the mask stays selected.
    ASSERT_TRUE(t.run(OwnAIRegion::person, MaskOperation::subtract, false));
    ASSERT_EQ(t.masks().size(), 1u);
    ASSERT_EQ(t.masks()[0].components.size(), 2u);
    EXPECT_EQ(t.masks()[0].components[1].operation, MaskOperation::subtract);
    EXPECT_EQ(t.masks()[0].components[1].label, std::optional<Text>(Text("AI 인물")));
    EXPECT_EQ(*t.s().selectedMask, mask.id);
    EXPECT_EQ(*t.s().selectedMaskComponent, t.masks()[0].components[1].id);
    EXPECT_EQ(t.h.undoCount(Workspace::image), undoBefore + 2);

    t.s().applyUndoRedo(false);
    t.h.settle();
    ASSERT_EQ(t.masks().size(), 1u);
    EXPECT_EQ(t.masks()[0].components.size(), 1u) << "one undo step takes the whole second addition away";
}

TEST(StudioStoreOwnAIFaceMask, StopsSilentlyOrDropsAStaleResultAndReportsFailures) {
    FaceMaskStore t;
    // The new project has no mask and asNewMask is false, so there is nothing to add to.
    auto noTarget = t.run(OwnAIRegion::brows, MaskOperation::add, false);
    ASSERT_TRUE(noTarget) << "no selected mask to add to: stops at once";
    EXPECT_EQ(*noTarget, std::nullopt);
    EXPECT_TRUE(t.masks().empty());

    // Counted before the edit made during the run: neither that direct assignment to the project
    // nor the dropped result may add an undo step.
    const std::size_t undoBefore = t.h.undoCount(Workspace::image);
    auto changed = t.run(OwnAIRegion::lips, MaskOperation::add, true, [&] {
        StudioProject p = *t.s().project;
        p.layers.mutableAt(0).opacity = 0.5;
        t.s().project = p;
    });
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, std::nullopt) << "a dropped result is silent";
    EXPECT_TRUE(t.masks().empty());
    EXPECT_EQ(t.h.undoCount(Workspace::image), undoBefore);

    // A model folder without a face-parts model (nor the network that stands in for it).
    testing::TemporaryFolder other;
    OnnxGraph g;
    g.inputs = {{"x", {1, 1, 1, 1}, {}}};
    g.outputs = {{"y", {1, 1, 1, 1}, {}}};
    g.nodes = {{"Relu", {"x"}, {"y"}, {}}};
    // The manifest is valid but names only "Other", so the failure comes from the missing name and
    // not from an unreadable folder.
    writeOnnxModelWithManifest(other.path(), "Other", "other.onnx", g);
    OwnAIInput::shared().useModelFolder(other.path());
    auto missing = t.run(OwnAIRegion::eyes, MaskOperation::add, true);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, std::optional<std::string>(OwnAIError::description(OwnAIError::Case::missingModels)));
    EXPECT_TRUE(t.masks().empty());
}

TEST(StudioStoreOwnAIFaceMask, ARegionTheModelDoesNotFindIsSaidNotAddedAsAnEmptyMask) {
    // Without the disc red is 0 everywhere, so every pixel is class 0 and no lips exist.
    FaceMaskStore wall(false);
    auto none = wall.run(OwnAIRegion::lips, MaskOperation::add, true);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, std::optional<std::string>("입술을 찾지 못했습니다. 브러시나 그라디언트로 영역을 직접 선택해 주세요."));
    EXPECT_TRUE(wall.masks().empty());
    EXPECT_EQ(ownAIRegionNotFoundMessage(OwnAIRegion::skin), "얼굴 피부를 찾지 못했습니다. 브러시나 그라디언트로 영역을 직접 선택해 주세요.");
}


TEST(StudioStoreOwnAIFaceMask, TheEntriesNameAFacePartsNetworkTheManifestNamesWhenItIsLacking) {
    // The first case expects no reason although this graph has neither the names nor the shapes of
    // the fixture's network.
    OnnxGraph g;
    g.inputs = {{"x", {1, 1, 1, 1}, {}}};
    g.outputs = {{"y", {1, 1, 1, 1}, {}}};
    g.nodes = {{"Relu", {"x"}, {"y"}, {}}};
    const std::string check = " 모델 폴더의 manifest.json이 가리키는 파일을 확인하세요.";
    struct Case {
        const char* why;
        std::function<void(const std::filesystem::path&)> spoil;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"the file the manifest names", [](const std::filesystem::path&) {}, std::nullopt},
        {"a damaged file", [](const std::filesystem::path& m) { std::ofstream(m, std::ios::binary) << "damaged"; },
         "카브리 AI 얼굴 부위 모델 파일이 손상되었습니다." + check},
        {"no file", [](const std::filesystem::path& m) { std::filesystem::remove(m); },
         "카브리 AI 얼굴 부위 모델이 설치되어 있지 않습니다." + check},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testing::TemporaryFolder folder;
        writeOnnxModelWithManifest(folder.path(), OwnAIEngine::kFacePartsModel, "parts.onnx", g);
        OwnAIInput::shared().useModelFolder(folder.path());
        // Spoiled only after the manifest is written and the folder chosen: the manifest goes on
        // naming the file, and the expected reason depends on the file's later state.
        c.spoil(folder.path() / "parts.onnx");
        EXPECT_EQ(ownFacePartsUnavailableReason(), c.reason) << "the network takes the person models' place";
        OwnAIInput::shared().useModelFolder(std::nullopt);
    }
}

TEST(StudioStoreOwnAIFaceMask, ItsHelpSaysWhatTheFacePartsAreDrawnFrom) {
    // The same graph is stored under each model name, so the cases differ only in what the
    // manifest names.
    OnnxGraph g;
    g.inputs = {{"x", {1, 1, 1, 1}, {}}};
    g.outputs = {{"y", {1, 1, 1, 1}, {}}};
    g.nodes = {{"Relu", {"x"}, {"y"}, {}}};
    struct Case {
        const char* model;  // the one model the folder's manifest names
        const char* says;
        const char* never;
    };
    // The searched words do not overlap: "468점" contains "68점" but not "68개", so the mesh's text
    // cannot trip the check for the 68 landmarks.
    for (const Case& c : {Case{OwnAIEngine::kFacePartsModel, "카브리 AI 얼굴 부위 모델", "윤곽"},
                          Case{OwnAIEngine::kFaceMeshModel, "468점 얼굴 메시의 윤곽", "68개"},
                          Case{OwnAIEngine::kSegmentationModel, "68개 얼굴 특징점의 윤곽", "468점"}}) {
        SCOPED_TRACE(c.model);
        testing::TemporaryFolder folder;
        writeOnnxModelWithManifest(folder.path(), c.model, "model.onnx", g);
        // The mesh draws only beside its face detector.
        if (std::string(c.model) == OwnAIEngine::kFaceMeshModel)
            testing::addOnnxModelToManifest(folder.path(), OwnAIEngine::kFaceDetectionModel, "detection.onnx", g);
        OwnAIInput::shared().useModelFolder(folder.path());
        const std::string help = ownFacePartsHelp();
        EXPECT_NE(help.find(c.says), std::string::npos) << help;
        EXPECT_EQ(help.find(c.never), std::string::npos) << help;
        // Cleared in each round before the temporary folder is removed; after the last round this
        // also leaves the application's own manifest in force for the final check.
        OwnAIInput::shared().useModelFolder(std::nullopt);
    }
    // The application's own manifest names the face mesh.
    EXPECT_NE(ownFacePartsHelp().find("468점"), std::string::npos);
}

}  // namespace
}  // namespace kavri::test
