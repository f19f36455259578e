/*
 * Checks what retouch strokes and eye settings do to a picture's pixels, and when they must leave
 * it alone. Each render takes the source picture, the eye settings, the stroke list and an
 * optional preview key; eyes come from a detector function given to the constructor, which lets
 * the tests supply or count detections. Copying strokes read from the picture as it was before the
 * strokes, so the list order does not change what they copy. Invalid strokes are skipped one by
 * one, and the last test sends a stroke through the full image engine with the application
 * services attached.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImageEngine/ApplicationImageServices.hpp"
#include "ImageEngine/DetailRetouchEngine.hpp"
#include "ImageEngineTestSupport.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using namespace imaging::testing;
using namespace kavri::testing;

// An empty optional stands for a failed detection, which differs from an empty list of eyes.
// Stroke tests use it because they do not depend on eyes.
DetailRetouchEngine noEyes() {
    return DetailRetouchEngine([](const imaging::Bitmap&) { return std::optional<std::vector<DetailEyeRegion>>{}; });
}

// Hardness stays below 1, so the rim is soft and tests read the centre, where the brush has its
// full effect. The default radius of 0.05 is 5 pixels on the 100 × 100 pictures.
RetouchStroke stroke(RetouchBrushMode mode, NormalizedPoint centre, double radius = 0.05, double strength = 1) {
    RetouchStroke s;
    s.mode = mode;
    s.center = centre;
    s.radius = radius;
    s.strength = strength;
    s.hardness = 0.9;
    return s;
}

// Stroke positions run up from the bottom edge: normalised y becomes row (1 − y) × height.
Color at(const Image& image, NormalizedPoint p) {
    // On a 100 × 100 picture {0.2, 0.2} reads column 20, row 80. The point must be below 1 in x
    // and above 0 in y to stay inside the picture.
    const imaging::Rect e = image.extent();
    return pixelAt(image, int(e.x + p.x * e.width), int(e.y + (1 - p.y) * e.height));
}

const Image kGrey = makeImage(100, 100, [](int, int) { return Color{0.3f, 0.3f, 0.3f, 1}; });

TEST(DetailRetouchEngine, NothingToDoOrAnUnusablePictureComesBackAsItWent) {
    DetailRetouchEngine engine = noEyes();
    // Comparing nodes asks for the very same image object, which is stricter than equal pixels: no
    // render step may be added.
    EXPECT_EQ(engine.render(kGrey, {}, {}, std::nullopt).node(), kGrey.node());
    const std::vector<RetouchStroke> dodge = {stroke(RetouchBrushMode::dodge, {0.5, 0.5})};
    DetailRetouchSettings eyes;
    // A setting away from neutral, together with a valid stroke, gives the engine work to do, so
    // the unchanged result comes from the picture being empty or unbounded.
    eyes.irisSaturation = 0;
    for (const Image& bad : {Image::empty(), kGrey.clampedToExtent()})
        EXPECT_EQ(engine.render(bad, eyes, dodge, std::nullopt).node(), bad.node());
}

TEST(DetailRetouchEngine, StrokesOutsideTheirRangesHaveNoEffectAndLaterOnesStillApply) {
    DetailRetouchEngine engine = noEyes();
    const NormalizedPoint spot{0.5, 0.5};
    const RetouchStroke good = stroke(RetouchBrushMode::dodge, {0.2, 0.2});
    // Each edit spoils one field of an otherwise valid stroke. A radius of 0.002 is 0.2 pixels
    // here, just below the quarter-pixel limit.
    struct Case {
        const char* why;
        std::function<void(RetouchStroke&)> edit;
    } cases[] = {{"radius 0.6", [](RetouchStroke& s) { s.radius = 0.6; }},
                 {"strength 0", [](RetouchStroke& s) { s.strength = 0; }},
                 {"centre beyond the right edge", [](RetouchStroke& s) { s.center.x = 1.2; }},
                 {"hardness 1.5", [](RetouchStroke& s) { s.hardness = 1.5; }},
                 {"radius below a quarter pixel", [](RetouchStroke& s) { s.radius = 0.002; }},
                 {"radius not finite", [](RetouchStroke& s) { s.radius = NAN; }}};
    for (const Case& c : cases) {
        RetouchStroke bad = stroke(RetouchBrushMode::dodge, spot);
        c.edit(bad);
        // The bad stroke goes first, so an engine that stopped at it would lose the good one too.
        const Image out = engine.render(kGrey, {}, {bad, good}, std::nullopt);
        expectNear(at(out, spot), at(kGrey, spot), 0, c.why);
        // A full dodge lifts 0.3 to about 0.50, so 0.4 separates a working stroke from a skipped
        // one with room to spare.
        EXPECT_GT(at(out, {0.2, 0.2}).r, 0.4f) << c.why;
    }
    // This is the middle of column 50, row 50. So small a brush has to sit on a pixel centre to
    // have a visible effect.
    const NormalizedPoint pixelCentre{0.505, 0.495};
    RetouchStroke tiny = stroke(RetouchBrushMode::dodge, pixelCentre, 0.0025);  // 0.25 px on the shorter side
    EXPECT_GT(at(engine.render(kGrey, {}, {tiny}, std::nullopt), pixelCentre).r, 0.31f);
}

TEST(DetailRetouchEngine, DodgeAndBurnMixByStrengthAndStrengthAboveOneActsAsOne) {
    DetailRetouchEngine engine = noEyes();
    const NormalizedPoint spot{0.5, 0.5};
    // Full strength is three quarters of a stop either way: 0.3 becomes about 0.505 or 0.178.
    // Strength 0.5 then lands halfway between the original and the dodged value, at about 0.402.
    const float brighter = 0.3f * std::exp2(0.75f), darker = 0.3f * std::exp2(-0.75f);
    EXPECT_NEAR(at(engine.render(kGrey, {}, {stroke(RetouchBrushMode::dodge, spot, 0.05, 0.5)}, std::nullopt), spot).r,
                (brighter + 0.3f) / 2, 1e-4f);
    EXPECT_NEAR(at(engine.render(kGrey, {}, {stroke(RetouchBrushMode::burn, spot)}, std::nullopt), spot).r, darker, 1e-4f);
    const Image one = engine.render(kGrey, {}, {stroke(RetouchBrushMode::dodge, spot, 0.05, 1)}, std::nullopt);
    const Image three = engine.render(kGrey, {}, {stroke(RetouchBrushMode::dodge, spot, 0.05, 3)}, std::nullopt);
    expectNear(at(one, spot), at(three, spot), 0);
    // This point is 20 pixels below the centre of a 5-pixel brush, so it must match exactly.
    expectNear(at(one, {0.5, 0.3}), at(kGrey, {0.5, 0.3}), 0, "outside the brush");
}

// Columns carry their own value, so a copied pixel tells where it came from.
const Image kColumns = makeImage(100, 100, [](int i, int) { return Color{i / 100.0f, 0.5f, 0.2f, 1}; });

TEST(DetailRetouchEngine, CloneCopiesFromASourceSquareInsideThePicture) {
    DetailRetouchEngine engine = noEyes();
    RetouchStroke clone = stroke(RetouchBrushMode::clone, {0.5, 0.5}, 0.1);
    // The radius is 10 pixels and the source centre is at column 10, so the square starts exactly
    // at column 0, which is still allowed. The copied red of 0.1 identifies that column.
    clone.source = NormalizedPoint{0.1, 0.5};  // the source square touches the left edge
    EXPECT_NEAR(at(engine.render(kColumns, {}, {clone}, std::nullopt), {0.5, 0.5}).r, 0.1f, 1e-4f);
    // The square would now start at column −1. The whole stroke is dropped instead of being
    // clipped or moved inside.
    clone.source = NormalizedPoint{0.09, 0.5};  // pokes out by a pixel
    expectNear(at(engine.render(kColumns, {}, {clone}, std::nullopt), {0.5, 0.5}), at(kColumns, {0.5, 0.5}), 0);
    clone.source.reset();
    expectNear(at(engine.render(kColumns, {}, {clone}, std::nullopt), {0.5, 0.5}), at(kColumns, {0.5, 0.5}), 0);
    RetouchStroke heal = stroke(RetouchBrushMode::heal, {0.5, 0.5});
    // With no source and no automatic search there is nothing to copy from, so the heal stroke
    // must change nothing.
    heal.autoSource = false;
    expectNear(at(engine.render(kColumns, {}, {heal}, std::nullopt), {0.5, 0.5}), at(kColumns, {0.5, 0.5}), 0);
}

TEST(DetailRetouchEngine, EveryStrokeCopiesFromThePictureBeforeTheStrokes) {
    DetailRetouchEngine engine = noEyes();
    RetouchStroke first = stroke(RetouchBrushMode::clone, {0.5, 0.5}, 0.05);
    first.source = NormalizedPoint{0.2, 0.5};
    RetouchStroke second = stroke(RetouchBrushMode::clone, {0.8, 0.5}, 0.05);
    second.source = NormalizedPoint{0.5, 0.5};  // where the first stroke painted
    const Image out = engine.render(kColumns, {}, {first, second}, std::nullopt);
    EXPECT_NEAR(at(out, {0.5, 0.5}).r, 0.2f, 1e-4f);
    // Column 50 held 0.5 before any stroke. Had the second stroke read the first one's result,
    // this would be 0.2.
    EXPECT_NEAR(at(out, {0.8, 0.5}).r, 0.5f, 1e-4f);
}

TEST(DetailRetouchEngine, HealShiftsTheCopyTowardsTheSurroundingsByAtMostAQuarter) {
    DetailRetouchEngine engine = noEyes();
    const Image halves = makeImage(100, 100, [](int i, int) { return i < 50 ? Color{0.1f, 0.1f, 0.1f, 1} : Color{0.5f, 0.5f, 0.5f, 1}; });
    RetouchStroke heal = stroke(RetouchBrushMode::heal, {0.75, 0.5});
    heal.source = NormalizedPoint{0.2, 0.5};
    // The surroundings are 0.5 and the source 0.1, a difference of 0.4. The shift is held to 0.25,
    // so the result is 0.1 + 0.25 = 0.35.
    EXPECT_NEAR(at(engine.render(halves, {}, {heal}, std::nullopt), {0.75, 0.5}).r, 0.35f, 1e-3f);

    // The left half is fully transparent, so the source has no colour from which a correction
    // could be worked out.
    const Image holed = makeImage(100, 100, [](int i, int) { return i < 50 ? Color{} : Color{0.5f, 0.5f, 0.5f, 1}; });
    const Color copied = at(engine.render(holed, {}, {heal}, std::nullopt), {0.75, 0.5});
    EXPECT_NEAR(copied.a, 0, 1e-4f) << "a transparent source still copies, without correction";

    // The same geometry with another mode shows that a reflection stroke skips the colour shift:
    // 0.1 stays 0.1 where healing gave 0.35.
    RetouchStroke reflection = heal;
    reflection.mode = RetouchBrushMode::reflection;
    const Image reflected = engine.render(halves, {}, {reflection}, std::nullopt);
    EXPECT_NEAR(at(reflected, {0.75, 0.5}).r, 0.1f, 1e-3f) << "the core keeps the source's own colour";
}

TEST(DetailRetouchEngine, SelectionsLimitStrokes) {
    DetailRetouchEngine engine = noEyes();
    RetouchStroke dodge = stroke(RetouchBrushMode::dodge, {0.5, 0.5}, 0.2);
    // Two points do not enclose an area. An unusable selection cancels the stroke; painting
    // without the limit would change pixels the selection was meant to protect.
    dodge.selection = RetouchSelectionCoverage{PhotoSelectionTool::polygon, {{0.1, 0.1}, {0.9, 0.9}}, false};
    expectNear(at(engine.render(kGrey, {}, {dodge}, std::nullopt), {0.5, 0.5}), at(kGrey, {0.5, 0.5}), 0, "invalid");
    dodge.selection = RetouchSelectionCoverage{PhotoSelectionTool::rectangle, {{0.5, 0.5}, {0.55, 0.55}}, true};
    const Image out = engine.render(kGrey, {}, {dodge}, std::nullopt);
    expectNear(at(out, {0.5, 0.5}), at(kGrey, {0.5, 0.5}), 0, "inside the inverted rectangle");
    // This point is 12 pixels from the centre, within the 20-pixel brush, so the inverted
    // selection lets the dodge through.
    EXPECT_GT(at(out, {0.5, 0.62}).r, 0.35f) << "outside it";
}

TEST(DetailRetouchEngine, FrequencyStrokesNeedASeparationRadiusInRange) {
    DetailRetouchEngine engine = noEyes();
    const Image noisy = makeImage(100, 100, [](int i, int j) { return (i + j) % 2 ? Color{0.6f, 0.4f, 0.3f, 1} : Color{0.2f, 0.4f, 0.3f, 1}; });
    RetouchStroke tone = stroke(RetouchBrushMode::frequencyTone, {0.5, 0.5}, 0.2);
    // A separation radius of 0.2 is out of range. The refused stroke must hand on the picture as
    // it was.
    tone.separationRadius = 0.2;
    expectNear(at(engine.render(noisy, {}, {tone}, std::nullopt), {0.5, 0.5}), at(noisy, {0.5, 0.5}), 0);
}

// One open eye in the middle of a 200 × 200 picture, its iris 10 pixels across.
DetailEyeRegion middleEye() {
    DetailEyeRegion eye;
    for (int i = 0; i < 8; ++i) {
        // Eight points form an ellipse reaching 30 pixels sideways and 14 up and down on the
        // 200-pixel picture. The iris radius of 0.05 is 10 pixels, which leaves room for white on
        // both sides.
        const double a = 2 * M_PI * i / 8;
        eye.contour.push_back({0.5 + 0.15 * std::cos(a), 0.5 + 0.07 * std::sin(a)});
    }
    eye.pupil = {0.5, 0.5};
    eye.irisRadius = {0.05, 0.05};
    return eye;
}

TEST(DetailRetouchEngine, IrisSaturationGreysTheRingAndSparesPupilAndWhite) {
    DetailRetouchEngine engine([](const imaging::Bitmap&) { return std::optional<std::vector<DetailEyeRegion>>{{middleEye()}}; });
    const Image warm = makeImage(200, 200, [](int, int) { return Color{0.6f, 0.3f, 0.2f, 1}; });
    DetailRetouchSettings settings;
    settings.irisSaturation = 0;
    const Image out = engine.render(warm, settings, {}, std::nullopt);
    // The three weights add up to 1, so at zero saturation each channel becomes the same weighted
    // mean, here about 0.361.
    const float grey = 0.22897456f * 0.6f + 0.69173852f * 0.3f + 0.07928691f * 0.2f;
    // Measured from the pupil centre at column 100, column 107 lies within the 10-pixel iris and
    // column 122 between the iris and the outline at 30.
    expectNear(pixelAt(out, 107, 100), Color{grey, grey, grey, 1}, 1e-3f, "the iris ring");
    expectNear(pixelAt(out, 100, 100), pixelAt(warm, 100, 100), 1e-4f, "the pupil");
    expectNear(pixelAt(out, 122, 100), pixelAt(warm, 122, 100), 1e-4f, "the white");
}

TEST(DetailRetouchEngine, ScleraKernelRemovesRedAndWhitens) {
    // The last two arguments are the strengths of redness removal and whitening, tested one at a
    // time. Here red's lead over the other channels shrinks from 0.3 to 0.03.
    expectNear(DetailRetouchEngine::scleraPixel({0.9f, 0.6f, 0.6f, 1}, 1, 0), Color{0.855f, 0.825f, 0.825f, 1}, 1e-6f);
    expectNear(DetailRetouchEngine::scleraPixel({0.5f, 0.5f, 0.5f, 1}, 0, 1), Color{0.58f, 0.58f, 0.58f, 1}, 1e-6f);
    // Values already above 1 must pass through whitening unchanged; clipping them to 1 would
    // darken bright highlights.
    expectNear(DetailRetouchEngine::scleraPixel({1.2f, 1.2f, 1.2f, 1}, 0, 1), Color{1.2f, 1.2f, 1.2f, 1}, 1e-6f);
}

TEST(DetailRetouchEngine, EyeDetectionsAreCachedPerSourcePicture) {
    int calls = 0;
    bool fail = true;
    // The detector captures the counter and the switch by reference, so the test can change its
    // answer between renders. Both are declared before the engine and so outlive it.
    DetailRetouchEngine engine([&](const imaging::Bitmap&) -> std::optional<std::vector<DetailEyeRegion>> {
        ++calls;
        if (fail) return std::nullopt;
        return std::vector<DetailEyeRegion>{};
    });
    DetailRetouchSettings settings;
    // An eye setting away from neutral is what makes a render need a detection at all.
    settings.eyeWhites = 0.5;
    const RetouchPreviewKey identity{kGrey, "detections", "adjustments"};
    engine.render(kGrey, settings, {}, identity);
    engine.render(kGrey, settings, {}, identity);
    EXPECT_EQ(calls, 2) << "a failed detection is tried again";
    fail = false;
    engine.render(kGrey, settings, {}, identity);
    engine.render(kGrey, settings, {}, identity);
    EXPECT_EQ(calls, 3) << "no eyes found is remembered too";
    // The picture is the same, but a different second part of the key counts as another source and
    // asks for a new detection.
    engine.render(kGrey, settings, {}, RetouchPreviewKey{kGrey, "other strokes", "adjustments"});
    EXPECT_EQ(calls, 4);
    engine.render(kGrey, settings, {}, std::nullopt);
    engine.render(kGrey, settings, {}, std::nullopt);
    EXPECT_EQ(calls, 6) << "without an identity nothing is cached";
}

TEST(DetailRetouchEngine, EyesThatDoNotHoldTogetherGetNoMasks) {
    const imaging::Rect E{0, 0, 200, 200};
    // The unedited eye must produce masks; otherwise the refusals below could have causes other
    // than the edits.
    EXPECT_TRUE(DetailRetouchEngine::masksForEye(middleEye(), E));
    struct Case {
        const char* why;
        std::function<void(DetailEyeRegion&)> edit;
    } cases[] = {{"three outline points", [](DetailEyeRegion& e) { e.contour.resize(3); }},
                 {"pupil outside the outline", [](DetailEyeRegion& e) { e.pupil = {0.9, 0.9}; }},
                 {"iris radius 0.3", [](DetailEyeRegion& e) { e.irisRadius.width = 0.3; }},
                 {"a point outside the picture", [](DetailEyeRegion& e) { e.contour[0].x = 1.01; }}};
    for (const Case& c : cases) {
        // Every case starts from a fresh valid eye, so edits do not add up.
        DetailEyeRegion eye = middleEye();
        c.edit(eye);
        EXPECT_FALSE(DetailRetouchEngine::masksForEye(eye, E)) << c.why;
    }
}

TEST(DetailRetouchEngine, ApplicationServicesRenderALayersStrokes) {
    TemporaryFolder folder;
    MediaAsset asset = photoAsset(writePicture(folder / "grey.png", 40, 40, [](int, int) { return solidColor(0.3f, 0.3f, 0.3f); }), 40, 40);
    StudioProject project = photoProject(40, 40, {asset});
    // The brush covers 8 pixels around the middle of the 40 × 40 canvas, which leaves the corner
    // read at the end well outside it.
    project.layers.mutableAt(0).retouchStrokes = CowList<RetouchStroke>{stroke(RetouchBrushMode::dodge, {0.5, 0.5}, 0.2)};
    ImageEngine::Options options;
    // The engine gets its retouch rendering through these services, so this test covers the
    // connection and not just the arithmetic.
    options.services = ApplicationImageServices::make();
    auto engine = ImageEngine::make(std::move(options));
    const Image layer = engine->layerImage(project, project.layers[0].id, std::nullopt, true, false, std::nullopt);
    // A full dodge gives about 0.50, so the limit of 0.45 demands nearly the whole effect after
    // writing and reading the file.
    EXPECT_GT(pixelAt(layer, 20, 20).r, 0.45f);
    EXPECT_LT(pixelAt(layer, 1, 1).r, 0.31f);
}

}  // namespace
}  // namespace kavri
