/*
 * Checks caption text drawn as a picture, written to a PNG and composited by the engine as a
 * layer. Positions are judged from the alpha channel: covered pixels are counted and their mean
 * column and lowest row are compared with ranges, so no exact glyph shapes are needed. Bad styles,
 * bad sizes and unwritable paths must each give their own message. The last test shows that the
 * engine needs the application's services to draw a text layer.
 */
#include <gtest/gtest.h>

#include "ImageEngine/ApplicationImageServices.hpp"
#include "ImageEngine/PhotoTextPicture.hpp"
#include "ImageEngineTestSupport.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using namespace imaging::testing;
using namespace kavri::testing;

// White letters without outline or shadow, so every covered pixel is the text itself.
CaptionStyle plainText(const std::string& text, const std::string& alignment) {
    CaptionStyle style;
    style.text = Text(text);
    // Size is relative to a frame 1080 high and bottom is a fraction of the height, so the same
    // style scales with the picture.
    style.size = 200;
    style.bottom = 0.1;
    style.alignment = Text(alignment);
    CaptionTypography t;
    t.strokeEnabled = false;
    t.shadowEnabled = false;
    style.typography = t;
    return style;
}

// With nothing covered, the mean stays 0 and the lowest row stays -1, which no real row can equal.
struct Coverage {
    int count = 0;
    double meanX = 0;
    int lowest = -1;  // the lowest covered row
};

Coverage coverageOf(const text::Picture& p) {
    Coverage c;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.pixels[(std::size_t(y) * p.width + x) * 4 + 3] > 128) {
                // Only pixels more than half opaque get here, so faint antialiased edges do not
                // shift the measurements. Rows count downwards, so the largest y is the lowest.
                ++c.count;
                c.meanX += x;
                c.lowest = std::max(c.lowest, y);
            }
    if (c.count) c.meanX /= c.count;
    return c;
}

TEST(PhotoTextPicture, PlacesTheLinesByAlignmentAboveTheBottomLine) {
    // 400 × 200: the size 200 of a 1080 frame is 37 pixels; the last baseline lies at y 180.
    const struct {
        // The ranges for left and right mirror each other in the 400 pixel width: 400 - 120 = 280
        // and 400 - 24 = 376.
        const char* alignment;
        double minX, maxX;
    } cases[] = {{"left", 24, 120}, {"center", 150, 250}, {"right", 280, 376}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        const text::Picture p = drawPhotoTextPicture(plainText("가나다", c.alignment), 400, 200);
        ASSERT_EQ(p.width, 400);
        ASSERT_EQ(p.height, 200);
        const Coverage cover = coverageOf(p);
        EXPECT_GT(cover.count, 100);
        EXPECT_GT(cover.meanX, c.minX);
        EXPECT_LT(cover.meanX, c.maxX);
        EXPECT_LE(cover.lowest, 190) << "nothing far below the baseline";
        EXPECT_GE(cover.lowest, 165) << "the letters stand on the baseline";
    }
    // A second line goes above the first; the box behind the lines covers more than the letters.
    const Coverage one = coverageOf(drawPhotoTextPicture(plainText("가나다", "center"), 400, 200));
    const Coverage two = coverageOf(drawPhotoTextPicture(plainText("가나다\n가나다", "center"), 400, 200));
    // The same line twice should cover about double; half as much again is enough to show that
    // both were drawn. The equal lowest row proves that the last line keeps its baseline and the
    // block grows upwards.
    EXPECT_GT(two.count, one.count * 3 / 2);
    EXPECT_EQ(two.lowest, one.lowest);
    CaptionStyle boxed = plainText("가나다", "center");
    // The box counts only where its own alpha is above 128, so this also requires it to be more
    // than half opaque.
    boxed.background = true;
    EXPECT_GT(coverageOf(drawPhotoTextPicture(boxed, 400, 200)).count, one.count * 2);
}

TEST(PhotoTextPicture, RefusesBadStylesAndSizes) {
    const CaptionStyle good = plainText("봄", "center");
    CaptionStyle blank = good;
    blank.text = Text(" \n ");
    CaptionStyle tiny = good;
    tiny.size = 5;
    // Each case spoils one property of an otherwise good request, so the message can be tied to
    // that property. Text of only spaces and line breaks counts as blank.
    const struct {
        const char* name;
        CaptionStyle style;
        int w, h;
        const char* message;
    } cases[] = {
        {"blank text", blank, 100, 100, kCaptionStyleMessage},
        {"too small a size", tiny, 100, 100, kCaptionStyleMessage},
        {"no width", good, 0, 100, kTextPictureSizeMessage},
        {"too tall", good, 100, 16385, kTextPictureSizeMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOf([&] { drawPhotoTextPicture(c.style, c.w, c.h); }), c.message);
    }
}

TEST(PhotoTextPicture, WritesOnePngOrSaysItCannot) {
    TemporaryFolder folder;
    // The Korean file name also checks that a path outside ASCII survives both writing and
    // reading.
    const auto file = folder / "텍스트.png";
    writePhotoTextPicture(plainText("봄날", "center"), 120, 80, file);
    const imaging::Image read = imaging::readImage(file.string()).image;
    EXPECT_EQ(read.extent(), (imaging::Rect{0, 0, 120, 80}));
    // The parent folder does not exist and is not created, so the write has to fail with the
    // message.
    EXPECT_EQ(messageOf([&] { writePhotoTextPicture(plainText("봄날", "center"), 120, 80, folder / "missing" / "x.png"); }),
              kTextPictureWriteMessage);
}

TEST(PhotoTextPicture, TheEngineDrawsTextLayersOverThePhoto) {
    TemporaryFolder folder;
    const MediaAsset photo =
        photoAsset(writePicture(folder / "grey.png", 200, 100, [](int, int) { return solidColor(0.2f, 0.2f, 0.2f); }), 200, 100);
    StudioProject project = photoProject(200, 100, {photo});
    // No file is written at this path. The letters have to come from the layer's text recipe, not
    // from a stored picture.
    MediaAsset textAsset = photoAsset(folder / "unused.png", 200, 100);
    textAsset.purpose = MediaAssetPurpose::textRender;
    project.assets.push_back(textAsset);
    ImageLayer textLayer = layerOf(textAsset);
    CaptionStyle style = plainText("가가가가", "center");
    // On a canvas 100 high this is 500 * 100 / 1080, about 46 pixels, with the baseline at y 70.
    style.size = 500;
    style.bottom = 0.3;
    textLayer.textRecipe = style;
    // Added after the photo's layer, so the text is drawn on top of it.
    project.layers.push_back(textLayer);

    EXPECT_EQ(messageOf([&] { ImageEngine::make()->renderCanvas(project, {}); }),
              std::string(kUnsupportedEditMessage) + "텍스트 레이어")
        << "an engine without a text renderer refuses";

    ImageEngine::Options options;
    // These services supply the text renderer that the default engine above lacks.
    options.services = ApplicationImageServices::shared();
    const imaging::Image canvas = ImageEngine::make(std::move(options))->renderCanvas(project, {});
    const imaging::WorkingPixels pixels = renderPixels(canvas, imaging::PixelRect::covering(canvas.extent()));
    // A corner pixel is far from the letters and must keep the photo's grey, so the text layer has
    // to be transparent there.
    expectNear(pixels.at(2, 2), solidColor(0.2f, 0.2f, 0.2f), 0.01f, "the photo around the text");
    float brightest = 0;
    // Scans rows 30 to 69, where the letters stand. The photo is only 0.2, so a value above 0.9
    // can come only from the white text.
    for (int x = 0; x < 200; ++x)
        for (int y = 30; y < 70; ++y) brightest = std::max(brightest, pixels.at(x, y).g);
    EXPECT_GT(brightest, 0.9f) << "white letters across the middle";
}

}  // namespace
}  // namespace kavri
