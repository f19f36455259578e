#include <gtest/gtest.h>

#include "LocalAI/OwnAIEngine.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Store/StudioStoreSubjectMask.hpp"
#include "StoreHarness.hpp"
#include "support/OnnxModelBuilder.hpp"

namespace kavri::test {
namespace {

using testing::OnnxAttribute;
using testing::OnnxGraph;
using testing::writeOnnxModelWithManifest;

// Layer A of the photo project shows a red disc on a grey wall (400 × 200, a real PNG file); the
// segmentation network is one that never sees a person, so the middle subject is selected.
struct SubjectStore {
    StoreHarness h;
    testing::TemporaryFolder models;
    StudioStore& s() { return *h.store; }

    SubjectStore() {
        OnnxGraph g;
        g.inputs = {{"input", {1, 3, 256, 256}, {}}};
        g.outputs = {{"segmentation", {1, 1, 256, 256}, {}}};
        g.initializers = {{"w", {1, 3, 1, 1}, {0.0f, 0.0f, 0.0f}}};
        g.nodes = {{"Conv", {"input", "w"}, {"segmentation"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}}};
        writeOnnxModelWithManifest(models.path(), OwnAIEngine::kSegmentationModel, "nobody.onnx", g);
        OwnAIInput::shared().useModelFolder(models.path());

        StudioProject p = makePhotoProject();
        MediaAsset& a = p.assets.mutableAt(0);
        a.path = writeDiscPicture(h.folder / "disc.png", int(a.width), int(a.height));
        h.open(p);
        h.store->selectedLayer = h.store->project->layers[0].id;
        h.settle();
    }
    ~SubjectStore() { OwnAIInput::shared().useModelFolder(std::nullopt); }

    static std::string writeDiscPicture(const std::filesystem::path& path, int w, int h) {
        imaging::Bitmap b;
        b.width = w, b.height = h, b.format = imaging::PixelFormat::rgba8, b.premultiplied = true;
        b.data.resize(std::size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
                const bool disc = dx * dx + dy * dy <= (h * 0.3) * (h * 0.3);
                std::uint8_t* px = b.row(y) + x * 4;
                px[0] = disc ? 200 : 120, px[1] = disc ? 40 : 125, px[2] = disc ? 30 : 130, px[3] = 255;
            }
        imaging::ImageContext context;
        imaging::writeImage(context.image(b), context, path.string(), {});
        return path.string();
    }

    std::vector<LayerMask> masks() const {
        const ImageLayer& l = h.store->project->layers[0];
        return l.masks ? l.masks->toVector() : std::vector<LayerMask>{};
    }

    // Starts the selection and runs the main queue until it reports back.
    std::optional<std::optional<std::string>> run(MaskOperation operation, bool newMask, const std::function<void()>& meanwhile = {}) {
        std::optional<std::optional<std::string>> result;
        createSubjectMask(s(), SubjectMaskSelection::subject, operation, newMask, {}, [&](std::optional<std::string> failure) {
            result = failure;
        });
        if (meanwhile) meanwhile();
        for (int round = 0; round < 1000 && !result; ++round) {
            h.queue->runUntilIdle();
            if (!result && !h.queue->waitForWork()) break;
        }
        return result;
    }
};

TEST(StudioStoreSubjectMask, AddsTheSubjectAsANewMaskInOneUndoStep) {
    SubjectStore t;
    const std::size_t undoBefore = t.h.undoCount(Workspace::image);
    auto result = t.run(MaskOperation::subtract, true);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
    ASSERT_EQ(t.masks().size(), 1u);
    const LayerMask mask = t.masks()[0];
    EXPECT_EQ(mask.name.str(), "피사체");
    ASSERT_EQ(mask.components.size(), 1u);
    const MaskComponent& c = mask.components[0];
    EXPECT_EQ(c.operation, MaskOperation::subtract);
    ASSERT_TRUE(c.raster);
    EXPECT_EQ(c.raster->width(), 400);
    EXPECT_EQ(c.raster->height(), 200);
    EXPECT_EQ(*t.s().selectedMask, mask.id);
    EXPECT_EQ(*t.s().selectedMaskComponent, c.id);
    EXPECT_FALSE(*t.s().maskEditingEnabled);
    EXPECT_TRUE(*t.s().showMaskOverlay);
    EXPECT_EQ(t.h.undoCount(Workspace::image), undoBefore + 1);

    // Into the selected mask: a second component.
    ASSERT_TRUE(t.run(MaskOperation::add, false));
    ASSERT_EQ(t.masks().size(), 1u);
    EXPECT_EQ(t.masks()[0].components.size(), 2u);
}

TEST(StudioStoreSubjectMask, ChangesNothingWithoutATargetOrWhenTheLayerChangedMeanwhile) {
    SubjectStore t;
    auto noTarget = t.run(MaskOperation::add, false);
    ASSERT_TRUE(noTarget) << "stops at once";
    EXPECT_EQ(*noTarget, std::nullopt);
    EXPECT_TRUE(t.masks().empty());

    auto changed = t.run(MaskOperation::add, true, [&] {
        StudioProject p = *t.s().project;
        p.layers.mutableAt(0).opacity = 0.5;
        t.s().project = p;
    });
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, std::nullopt) << "a dropped result is silent";
    EXPECT_TRUE(t.masks().empty());
}

}  // namespace
}  // namespace kavri::test
