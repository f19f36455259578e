#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "LocalAI/OwnAIEngine.hpp"
#include "Masks/MaskRaster.hpp"
#include "Masks/SubjectMaskEngine.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/PortraitFixture.hpp"
#include "support/TemporaryFolder.hpp"

using namespace kavri;
using namespace kavri::testing;

namespace {

// A segmentation network that never sees a person: its answer is 0 everywhere.
std::shared_ptr<OwnAIEngine> nobodyEngine(const TemporaryFolder& folder) {
    // A 1 × 1 convolution with three zero weights and no bias sums the colour channels to 0 at
    // each pixel, while keeping the 256 × 256 input and one-channel output shapes declared here.
    OnnxGraph g;
    g.inputs = {{"input", {1, 3, 256, 256}, {}}};
    g.outputs = {{"segmentation", {1, 1, 256, 256}, {}}};
    g.initializers = {{"w", {1, 3, 1, 1}, {0.0f, 0.0f, 0.0f}}};
    g.nodes = {{"Conv", {"input", "w"}, {"segmentation"}, {OnnxAttribute::ofInts("kernel_shape", {1, 1})}}};
    writeStandInPeopleModels(folder.path(), g);
    return std::make_shared<OwnAIEngine>(folder.path());
}

// The installed network, or none when scripts/install-models.sh has not run.
std::shared_ptr<OwnAIEngine> installedEngine() {
    auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
    // The manifest alone is not enough: the model file beside it is checked too, so that the
    // caller can fail with an install hint.
    if (!manifest || !std::filesystem::exists(manifest->parent_path() / "selfie_segmentation.onnx")) return nullptr;
    return std::make_shared<OwnAIEngine>(manifest->parent_path());
}

imaging::Bitmap bitmapOf(const OwnRGBA8& p) {
    imaging::Bitmap b;
    // The bytes are passed on unchanged and declared premultiplied, so a picture given here must
    // not hold a colour channel above its alpha. Opaque pictures meet this by themselves.
    b.width = p.width, b.height = p.height, b.format = imaging::PixelFormat::rgba8, b.premultiplied = true;
    b.data = p.bytes;
    return b;
}

OwnRGBA8 discOnWall(int w, int h) {
    OwnRGBA8 p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distances run from pixel centres to the picture's centre, and the radius is a
            // quarter of the height: 45 pixels for a picture 180 high. Red is 200 on the disc
            // alone, which lets a test read the true outline back from the bytes.
            const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            const bool disc = dx * dx + dy * dy <= (h * 0.25) * (h * 0.25);
            std::uint8_t* px = &p.bytes[(std::size_t(y) * w + x) * 4];
            px[0] = disc ? 200 : 120, px[1] = disc ? 40 : 125, px[2] = disc ? 30 : 130, px[3] = 255;
        }
    return p;
}

// Gives the raster as values from 0 to 1, row by row, or an empty list when the PNG does not
// decode.
std::vector<float> rasterValues(const MaskRaster& raster) {
    auto decoded = imaging::decodeGreyscalePng(raster.pngData().data.data(), raster.pngData().size(), MaskRaster::kMaxSide);
    std::vector<float> values;
    if (decoded)
        for (std::uint8_t v : decoded->pixels) values.push_back(float(v) / 255.0f);
    return values;
}

}  // namespace

TEST(SubjectMaskEngine, AnalysesPicturesReducedToTheClampedTarget) {
    struct Case { int w, h, maxDimension; SubjectMaskWorkingSize expected; };
    // The target is held between 1024 and 2048: 500 acts as 1024 and 4096 as 2048. A picture
    // already under it is not enlarged, and a thin one keeps at least one row: 2 * 1536 / 3000 is
    // about 1.02, giving 1.
    for (const Case& c : {Case{4000, 3000, 1536, {1536, 1152}}, Case{4000, 3000, 500, {1024, 768}}, Case{4000, 3000, 4096, {2048, 1536}},
                          Case{1200, 900, 1536, {1200, 900}}, Case{3000, 2, 1536, {1536, 1}}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.maxDimension));
        EXPECT_EQ(subjectMaskWorkingSize(c.w, c.h, c.maxDimension), c.expected);
    }
}

TEST(SubjectMaskEngine, FallsBackToTheMiddleSubjectWhereNobodyIsSeen) {
    // Declared before the engine, so the folder holding the model files is destroyed after it.
    TemporaryFolder folder;
    SubjectMaskEngine engine(nobodyEngine(folder));
    OwnRGBA8 disc = discOnWall(240, 180);
    MaskComponent subject = engine.generate(bitmapOf(disc), SubjectMaskSelection::subject, 1536);
    ASSERT_TRUE(subject.raster);
    // At 240 pixels wide the picture is below the target, so the raster keeps its size and can be
    // compared with the truth pixel for pixel.
    EXPECT_EQ(subject.raster->width(), 240);
    EXPECT_EQ(subject.raster->source(), SubjectMaskSelection::subject);
    EXPECT_EQ(subject.label, std::optional<Text>(Text("피사체")));
    EXPECT_EQ(subject.tool, MaskTool::brush);
    EXPECT_EQ(subject.operation, MaskOperation::add);
    EXPECT_TRUE(subject.isValid());
    std::vector<bool> truth(std::size_t(240) * 180);
    for (std::size_t i = 0; i < truth.size(); ++i) truth[i] = disc.bytes[i * 4] == 200;
    std::vector<float> values = rasterValues(*subject.raster);
    EXPECT_GE(intersectionOverUnion(values, truth), 0.9);

    // The background raster is the subject's inverse.
    MaskComponent background = engine.generate(bitmapOf(disc), SubjectMaskSelection::background, 1536);
    EXPECT_EQ(background.label, std::optional<Text>(Text("배경")));
    std::vector<float> inverse = rasterValues(*background.raster);
    ASSERT_EQ(inverse.size(), values.size());
    // The step of 97 shares no factor with the width of 240, so the samples drift across the
    // columns instead of testing the same few.
    for (std::size_t i = 0; i < values.size(); i += 97) EXPECT_FLOAT_EQ(inverse[i], 1.0f - values[i]) << i;
}

TEST(SubjectMaskEngine, ReportsAPictureWithoutSubject) {
    TemporaryFolder folder;
    SubjectMaskEngine engine(nobodyEngine(folder));
    // Each byte is 128, alpha included, so the picture has no edge or colour difference to cut
    // along and is still valid as premultiplied.
    OwnRGBA8 flat{160, 120, std::vector<std::uint8_t>(std::size_t(160) * 120 * 4, 128)};
    try {
        engine.generate(bitmapOf(flat), SubjectMaskSelection::subject, 1536);
        // Reached only when generate returns; without it a call that throws nothing would pass.
        ADD_FAILURE() << "found a subject";
    } catch (const SubjectMaskError& e) {
        EXPECT_EQ(e.errorCase(), SubjectMaskError::Case::noSubject);
        EXPECT_STREQ(e.what(), "피사체를 찾지 못했습니다. 브러시나 그라디언트로 영역을 직접 선택해 주세요.");
    }
    std::stop_source stop;
    // Stopped before the call starts. The picture has a clear disc, so a missing subject is no
    // reason to throw here, and the cancellation must surface as its own type, not as a
    // SubjectMaskError.
    stop.request_stop();
    EXPECT_THROW(engine.generate(bitmapOf(discOnWall(64, 48)), SubjectMaskSelection::subject, 1536,
                                 dispatch::CancellationToken(stop.get_token())),
                 dispatch::Cancelled);
}

TEST(SubjectMaskEngine, SelectsThePersonOfAPortraitWithTheInstalledModel) {
    auto models = installedEngine();
    if (!models) FAIL() << "the segmentation model is not installed (scripts/install-models.sh)";
    // The figure stands whole on a wall: drawn close up it is a drawing to the people detector.
    PortraitFixture portrait = makePortraitOnAWall(1536, 864);
    // The target equals the portrait's width, so nothing is reduced and the raster lines up with
    // the fixture's person outline.
    MaskComponent c = SubjectMaskEngine(models).generate(bitmapOf(portrait.picture), SubjectMaskSelection::subject, 1536);
    ASSERT_TRUE(c.raster);
    EXPECT_EQ(c.raster->width(), 1536);
    EXPECT_EQ(c.raster->height(), 864);
    EXPECT_GE(intersectionOverUnion(rasterValues(*c.raster), portrait.person), 0.95);
}

// GrabCut's colour models start from a random draw: a photograph with nobody in it still gets the
// same subject every time it is selected, on whichever thread the selection runs.
TEST(SubjectMaskEngine, CutsTheSameSubjectOfAPhotographEveryTime) {
    constexpr const char* kFruits = "/usr/share/doc/opencv-doc/examples/data/fruits.jpg";
    if (!std::filesystem::exists(kFruits)) FAIL() << "opencv-doc is not installed";
    const imaging::DecodedImage photo = imaging::readImage(kFruits);
    const imaging::ImageContext context;
    const imaging::Bitmap picture =
        context.render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    TemporaryFolder folder;
    SubjectMaskEngine engine(nobodyEngine(folder));
    // One engine serves all the selections, so anything it carried over from an earlier call would
    // show as a different digest.
    const std::string first = engine.generate(picture, SubjectMaskSelection::subject, 1536).raster->sha256();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(engine.generate(picture, SubjectMaskSelection::subject, 1536).raster->sha256(), first) << i;
    std::string elsewhere;
    // OpenCV keeps its default random generator per thread, so a new thread starts from a state
    // the earlier selections have not advanced. The join comes before elsewhere is read, so the
    // two threads never touch it at once.
    std::thread([&] { elsewhere = engine.generate(picture, SubjectMaskSelection::subject, 1536).raster->sha256(); }).join();
    EXPECT_EQ(elsewhere, first) << "on another thread";
}
