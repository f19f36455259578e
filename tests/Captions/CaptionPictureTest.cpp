/*
 * Checks that the caption PNG written to disk holds exactly the pixels of a drawing made over the
 * full frame. Each case takes two routes from one style: writeCaptionPNG straight to a file, and
 * layout() followed by draw() over all 640 × 360 pixels, saved with writeImage. Both files are
 * then decoded by pixelsOf and compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Captions/CaptionPicture.hpp"
#include "Captions/CaptionRenderer.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

// The file's pixels as 8-bit sRGB with straight alpha, as the file stores them.
imaging::Bitmap pixelsOf(const std::string& path) {
    const imaging::DecodedImage decoded = imaging::readImage(path);
    const imaging::ImageContext context;
    return context.render(decoded.image, decoded.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB,
                          false);
}

TEST(CaptionPicture, WritesTheWholeFrameAsDrawingItWholeWould) {
    struct Case {
        const char* why;
        std::function<void(CaptionStyle&)> edit;
    };
    const Case cases[] = {
        {"a centred line", [](CaptionStyle&) {}},
        {"two lines in a box", [](CaptionStyle& s) {
             s.text = Text("첫 줄입니다\n둘째 줄");
             s.background = true;
         }},
        {"at the left edge, low", [](CaptionStyle& s) {
             s.alignment = Text("left");
             s.positionX = 0.0;
             s.bottom = 0;
         }},
        {"a wide shadow near the top", [](CaptionStyle& s) {
             CaptionTypography t;
             t.shadowEnabled = true;
             t.shadowBlur = 12;
             t.shadowX = 8;
             t.shadowY = 8;
             s.typography = t;
             s.bottom = 0.8;
         }},
    };
    testing::TemporaryFolder folder;
    const imaging::ImageContext context;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CaptionStyle style;
        style.text = Text("오늘의 자막 Caption");
        // The edit runs after the sample text is set, so a case may replace that text too.
        c.edit(style);
        const std::string written = (folder / "written.png").string();
        writeCaptionPNG(style, 640, 360, written, false);

        const CaptionRenderer::Layout layout = CaptionRenderer::layout(style, 640, 360, false);
        const imaging::Bitmap whole = CaptionRenderer::draw(layout, style.background, CaptionRect{0, 0, 640, 360});
        // The reference also goes through a file, so whatever the PNG coding does to the pixels
        // happens on both sides.
        const std::string reference = (folder / "whole.png").string();
        imaging::writeImage(context.image(whole), context, reference, {});

        const imaging::Bitmap a = pixelsOf(written), b = pixelsOf(reference);
        ASSERT_EQ(a.width, 640);
        ASSERT_EQ(a.height, 360);
        // There is no tolerance: one shadow pixel cut off at the edge of the drawn area fails the
        // case.
        EXPECT_TRUE(a.data == b.data);
    }
}

}  // namespace
}  // namespace kavri
