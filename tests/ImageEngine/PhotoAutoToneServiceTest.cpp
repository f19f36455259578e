/*
 * Checks automatic tone values at three levels: a flat array of premultiplied RGBA floats, an
 * image, and a photo layer in a project. The table pins exact results for small brightness
 * distributions, and the later tests reuse two of those mixes, so a failure there but not in the
 * table points at sampling or at finding the photo. Input with nothing to measure gives the
 * default result, whereas a missing photo or a cancelled token throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ImageEngine/PhotoAutoToneService.hpp"
#include "ImageEngineTestSupport.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using imaging::Color;

// Premultiplied linear pixels: `count` pixels of grey luminance y at alpha a, one group after another.
struct Group {
    int count;
    float y;
    float a = 1;
};
// Colour is multiplied by alpha here, so {5, 0.02, 0.5} becomes five pixels of 0.01, 0.01, 0.01,
// 0.5. A group with alpha 0 loses its brightness altogether.
std::vector<float> pixels(const std::vector<Group>& groups) {
    std::vector<float> out;
    for (const Group& g : groups)
        for (int i = 0; i < g.count; ++i) out.insert(out.end(), {g.y * g.a, g.y * g.a, g.y * g.a, g.a});
    return out;
}

// Highlights are compared with the literal 1, so each result, the default one included, must leave
// them neutral. The other values allow only rounding noise.
void expectResult(const PhotoAutoToneResult& actual, const PhotoAutoToneResult& expected) {
    EXPECT_NEAR(actual.exposure, expected.exposure, 1e-12);
    EXPECT_NEAR(actual.contrast, expected.contrast, 1e-12);
    EXPECT_EQ(actual.highlights, 1);
    EXPECT_NEAR(actual.shadows, expected.shadows, 1e-12);
}

TEST(PhotoAutoToneService, DerivesToneValuesFromTheBrightnessDistribution) {
    struct Case {
        const char* why;
        std::vector<Group> groups;
        PhotoAutoToneResult expected;
    };
    // Exposure is in stops, so 3 % less light is log2(0.97), about -0.044.
    const double slightlyDarker = std::log2(0.97);
    const std::vector<Case> cases = {
        {"nothing to measure", {}, {}},
        {"fully transparent", {{4, 0.3f, 0}}, {}},
        {"one flat grey: no tonal range, no confidence", {{10, 0.2f}}, {0, 1, 1, 0}},
        {"a midtone key within 0.12…0.45 keeps the exposure", {{5, 0.1f}, {5, 0.3f}}, {0, 1.0190170171907089, 1, 0}},
        {"a dark photo with good midtones is brightened by almost the whole half stop",
         {{4, 0.03f}, {4, 0.06f}, {2, 0.12f}}, {0.49804687499999994, 1.0326444871851681, 1, 0}},
        {"a dark photo with open low tones also gets a shadow lift",
         {{3, 0.028f}, {4, 0.06f}, {3, 0.15f}}, {0.5, 1.030248258682158, 1, 0.04}},
        {"half the weight near black: exposure within ±0.15 and contrast kept",
         {{5, 0.02f}, {5, 0.08f}}, {0.15, 1, 1, 0}},
        {"premultiplied pixels count by their colour, not their alpha",
         {{5, 0.02f, 0.5f}, {5, 0.08f, 0.5f}}, {0.15, 1, 1, 0}},
        {"a fifth of the weight near white: never darkened, at most +0.2",
         {{8, 0.05f}, {2, 0.9f}}, {0.13100990434048337, 1, 1, 0}},
        {"a bright photo is darkened a little", {{7, 0.6f}, {3, 0.3f}}, {-0.056170681936715268, 1.0080771350987354, 1, 0}},
        {"a photo that just reaches white is darkened by 3 %",
         {{8, 0.6f}, {1, 0.3f}, {1, 0.95f}}, {slightlyDarker, 1.0080771350987354, 1, 0}},
        {"brightening stops where the brightest percent would clip",
         {{8, 0.04f}, {1, 0.1f}, {1, 0.7f}}, {0.33203125, 1.0233709633426491, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        expectResult(PhotoAutoToneService::toneResult(pixels(c.groups)), c.expected);
    }
    // Three floats are less than one RGBA pixel, so the result must equal that of an empty array.
    SCOPED_TRACE("an incomplete pixel is ignored");
    expectResult(PhotoAutoToneService::toneResult(std::vector<float>{0.2f, 0.2f, 0.2f}), {});
}

TEST(PhotoAutoToneService, MeasuresThePictureWhereverItsExtentLies) {
    const imaging::ImageContext context;
    // Ten rows at 0.02 and ten at 0.08, away from the origin: the half-dark case above.
    imaging::Image picture = imaging::testing::makeImage(
        20, 20, [](int, int j) { return j < 10 ? Color{0.02f, 0.02f, 0.02f, 1} : Color{0.08f, 0.08f, 0.08f, 1}; }, 5, 7);
    // The picture covers x 5 to 25 and y 7 to 27. Sampling a 20 by 20 area from the origin would
    // miss part of it and upset the even split that gives 0.15.
    expectResult(PhotoAutoToneService::measure(picture, context), {0.15, 1, 1, 0});
    // An empty picture and an unbounded constant one both return the defaults instead of throwing.
    expectResult(PhotoAutoToneService::measure(imaging::Image::empty(), context), {});
    expectResult(PhotoAutoToneService::measure(imaging::Image::constant({0.5f, 0.5f, 0.5f, 1}), context), {});
}

TEST(PhotoAutoToneService, MeasuresTheLayersPhotoIgnoringItsToneValues) {
    testing::TemporaryFolder folder;
    const float dark = 0.03f;
    auto path = kavri::testing::writePicture(folder / "dark.png", 300, 200, [&](int i, int) {
        // Of 300 columns, 120 are at 0.03, 120 at 0.06 and 60 at 0.12. That is the 4 : 4 : 2 mix
        // of the table's dark photo, whose exposure is about 0.498.
        const float y = i < 120 ? dark : i < 240 ? dark * 2 : dark * 4;
        return Color{y, y, y, 1};
    });
    StudioProject project = kavri::testing::photoProject(300, 200, {kavri::testing::photoAsset(path, 300, 200)});
    PhotoAutoToneService service(ImageEngine::make());
    const Uuid layerID = project.layers[0].id;
    PhotoAutoToneResult first = service.autoTone(project, layerID, {});
    EXPECT_GT(first.exposure, 0.3) << "a dark photo is brightened";
    EXPECT_LE(first.exposure, 0.5);

    // Two stops would make the photo four times as bright. If the layer's own adjustments were
    // measured too, the second run would no longer see a dark photo and the exact comparison would
    // fail.
    project.layers.mutableAt(0).adjustments.exposure = 2;
    project.layers.mutableAt(0).adjustments.contrast = 1.5;
    EXPECT_EQ(service.autoTone(project, layerID, {}), first) << "a second run gives the same values";

    EXPECT_EQ(kavri::testing::messageOf([&] { service.autoTone(project, Uuid::random(), {}); }),
              PhotoAutoToneService::kNoPhotoMessage);
    // The layer is still there but its asset is gone, which must be reported just like an unknown
    // layer.
    StudioProject orphan = project;
    orphan.assets = {};
    EXPECT_EQ(kavri::testing::messageOf([&] { service.autoTone(orphan, layerID, {}); }), PhotoAutoToneService::kNoPhotoMessage);
    // The token is cancelled before the call, so a valid project and layer must still end in the
    // exception.
    dispatch::CancellationSource cancelled;
    cancelled.cancel();
    EXPECT_THROW(service.autoTone(project, layerID, cancelled.token()), dispatch::Cancelled);
}

}  // namespace
}  // namespace kavri
