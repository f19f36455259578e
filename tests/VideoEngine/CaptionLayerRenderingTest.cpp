/*
 * Renders a single caption layer into a small frame and checks its pixels, the reuse of the drawn
 * picture and the refusal of invalid styles. One helper builds a valid high-contrast layer, which
 * each test then alters, and another wraps it in an instruction and renders it one second in. The
 * renderer is passed in because it holds the drawn pictures between frames, and its build count
 * shows whether one was reused.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"

namespace kavri::videoengine {
namespace {

constexpr av::VideoRenderContext kFrame{.width = 320, .height = 180};

struct Pixel {
    int r, g, b;
};
// Pixels are four bytes in blue, green, red, alpha order, so red is read from index 2.
Pixel pixelAt(const av::PixelBuffer& frame, int x, int y) {
    const std::uint8_t* p = frame.row(0, y) + 4 * x;
    return {p[2], p[1], p[0]};
}

// A caption clip whose picture asset is never read: the compositor draws the style itself. A
// white, opaque box behind large dark letters sits low in the frame.
VideoRenderLayer captionLayer(const std::string& text) {
    VideoRenderLayer layer;
    layer.trackID = 1;
    layer.clip.name = "자막 1";
    layer.clip.duration = 3;
    MediaAsset picture;
    picture.name = "자막 1.png";
    // No such file exists, so an attempt to load the picture could not supply the pixels the test
    // looks for.
    picture.path = "/nonexistent/자막 1.png";
    picture.kind = MediaKind::image;
    picture.purpose = MediaAssetPurpose::captionRender;
    layer.stillAsset = picture;
    CaptionStyle style;
    style.text = Text(text);
    style.size = 120;
    style.bottom = 0.2;
    style.background = true;
    CaptionTypography look;
    look.fill = {0, 0, 0};
    // Stroke and shadow are off so that the layer contributes just two colours, black letters and
    // a white box, which simple thresholds can tell apart.
    look.strokeEnabled = false;
    look.shadowEnabled = false;
    look.backgroundColor = {1, 1, 1};
    look.backgroundOpacity = 1;
    look.backgroundPadding = 40;
    style.typography = look;
    layer.clip.caption = style;
    return layer;
}

av::PixelBuffer render(TimelineFrameRenderer& renderer, const VideoRenderLayer& layer) {
    // The instruction spans 0 to 3 s and the frame is taken at 1 s. The source callback has no
    // video frame to offer, so what is drawn comes from the layer.
    auto instruction = makeInstruction({layer}, VideoColorMode::rec709, StudioProject{}, 0, 3);
    return renderer.render(*instruction, [](av::TrackID) { return std::nullopt; }, 1, kFrame);
}

TEST(CaptionLayerRendering, DrawsTheCaptionFromItsStyleAndRedrawsOnlyWhenTheStyleChanges) {
    TimelineFrameRenderer renderer;
    VideoRenderLayer layer = captionLayer("가나다라");
    const av::PixelBuffer frame = render(renderer, layer);
    // The box's padding left of the first letter is white; the top of the frame stays black.
    bool sawWhite = false, sawDark = false;
    for (int x = 40; x < 280; ++x) {
        // The bottom margin is int(0.2 * 180) = 36 rows, so this scans row 180 - 36 - 4 = 140,
        // just above the margin.
        const Pixel p = pixelAt(frame, x, 180 - int(0.2 * 180) - 4);
        sawWhite = sawWhite || (p.r > 240 && p.g > 240 && p.b > 240);
        sawDark = sawDark || p.r < 60;
    }
    EXPECT_TRUE(sawWhite) << "the line's box";
    EXPECT_TRUE(sawDark) << "the letters";
    EXPECT_LT(pixelAt(frame, 160, 10).r, 5);
    EXPECT_EQ(renderer.stillBuildCount(), 1u);

    render(renderer, layer);
    EXPECT_EQ(renderer.stillBuildCount(), 1u) << "same style, same size: the drawn picture is reused";
    // Only the last syllable differs, so the reuse has to depend on the full text and not on its
    // length or beginning.
    layer.clip.caption->text = Text("가나다마");
    render(renderer, layer);
    EXPECT_EQ(renderer.stillBuildCount(), 2u) << "one letter changed";
}

TEST(CaptionLayerRendering, FailsTheFrameWithTheStylesOwnMessage) {
    struct Case {
        const char* why;
        std::function<void(VideoRenderLayer&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {"blank text", [](VideoRenderLayer& l) { l.clip.caption->text = Text(" \n "); }, kCaptionStyleMessage},
        {"caption size above the caption limit", [](VideoRenderLayer& l) { l.clip.caption->size = 300; },
         kCaptionStyleMessage},
        {"typography out of range", [](VideoRenderLayer& l) { l.clip.caption->typography->lineSpacing = 9; },
         kCaptionTypographyMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets a fresh valid layer and a fresh renderer, so one edit is the only cause
        // of failure and no earlier drawing can hide it.
        VideoRenderLayer layer = captionLayer("자막");
        c.edit(layer);
        TimelineFrameRenderer renderer;
        try {
            render(renderer, layer);
            ADD_FAILURE() << "rendered";
        } catch (const StudioError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // A title is held to the text-layer limits: the same size draws.
    VideoRenderLayer title = captionLayer("제목");
    title.clip.caption->size = 300;
    // The flag alone separates this layer from the refused caption of size 300 above.
    title.clip.isTitle = true;
    TimelineFrameRenderer renderer;
    EXPECT_NO_THROW(render(renderer, title));
}

}  // namespace
}  // namespace kavri::videoengine
