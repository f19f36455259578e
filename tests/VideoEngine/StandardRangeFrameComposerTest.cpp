#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "VideoEngine/StandardRangeFrameComposer.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"

namespace kavri::videoengine {
namespace {

// A picture with gradients in every channel, so that sampling and blending errors show.
av::PixelBuffer gradient(int width, int height, av::ColorTags tags, std::uint8_t alpha = 255) {
    av::PixelBuffer frame(width, height, av::PixelFormat::bgra8, tags);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = frame.row(0, y) + 4 * x;
            const auto premultiplied = [alpha](int v) { return std::uint8_t(v * alpha / 255); };
            p[0] = premultiplied(255 * y / (height - 1));
            p[1] = premultiplied((37 * x + 11 * y) % 256);
            p[2] = premultiplied(255 * x / (width - 1));
            p[3] = alpha;
        }
    return frame;
}

VideoRenderLayer layerOn(av::TrackID id, int track) {
    VideoRenderLayer layer;
    layer.trackID = id;
    layer.clip.name = "clip";
    layer.clip.track = track;
    layer.clip.duration = 10;
    return layer;
}

int largestDifference(const av::PixelBuffer& a, const av::PixelBuffer& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < 4 * a.width(); ++x) largest = std::max(largest, std::abs(a.row(0, y)[x] - b.row(0, y)[x]));
    return largest;
}

// The SDR path must show what the exact float path shows, to within one code value.
TEST(StandardRangeFrameComposer, MatchesTheExactPathForMovieLayers) {
    struct Case {
        const char* why;
        std::function<void(VideoRenderLayer& bottom, VideoRenderLayer& top)> edit;
        av::ColorTags topTags = av::ColorTags::rec709();
        std::uint8_t topAlpha = 255;
    };
    const Case cases[] = {
        {"full frame under half size with opacity and fade",
         [](VideoRenderLayer&, VideoRenderLayer& t) {
             t.clip.scale = 0.5;
             t.clip.opacity = 0.8;
             t.clip.fadeIn = 2;
         }},
        {"fractional offset and zoom", [](VideoRenderLayer&, VideoRenderLayer& t) {
             t.clip.x = 3.25;
             t.clip.y = -1.5;
             t.clip.scale = 1.3;
         }},
        {"whole-pixel offset", [](VideoRenderLayer&, VideoRenderLayer& t) {
             t.clip.x = 5;
             t.clip.y = 2;
         }},
        {"quarter-turned phone clip", [](VideoRenderLayer&, VideoRenderLayer& t) {
             t.sourceTransform = AffineTransform::quarterTurns(1, 48, 24);
         }},
        {"sRGB source", [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.scale = 0.7; },
         av::ColorTags{av::ColorPrimaries::bt709, av::TransferFunction::srgb, av::YCbCrMatrix::bt709, av::ColorRange::full}},
        {"see-through source pixels", [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.scale = 0.9; },
         av::ColorTags::rec709(), 128},
        {"bottom layer faded out", [](VideoRenderLayer& b, VideoRenderLayer&) { b.clip.opacity = 0; }},
    };
    const av::VideoRenderContext canvas{.width = 48, .height = 24};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        VideoRenderLayer bottom = layerOn(1, 0), top = layerOn(2, 1);
        c.edit(bottom, top);
        const std::map<av::TrackID, av::PixelBuffer> frames{{1, gradient(48, 24, av::ColorTags::rec709())},
                                                            {2, gradient(48, 24, c.topTags, c.topAlpha)}};
        auto instruction = makeInstruction({bottom, top}, VideoColorMode::rec709, StudioProject{}, 0, 10);
        const auto lookup = [&](av::TrackID id) { return frames.at(id); };
        const av::PixelBuffer fast = renderTimelineFrame(*instruction, lookup, 1, canvas, {}, FramePath::fastest);
        const av::PixelBuffer exact = renderTimelineFrame(*instruction, lookup, 1, canvas, {}, FramePath::exact);
        EXPECT_LE(largestDifference(fast, exact), 1);
        EXPECT_EQ(fast.colorTags, exact.colorTags);
    }
}

TEST(StandardRangeFrameComposer, TakesOnlyEightBitFramesWithAnSDRTransfer) {
    struct Case {
        av::PixelFormat format;
        av::ColorTags tags;
        bool taken;
    };
    for (const Case& c : {Case{av::PixelFormat::bgra8, av::ColorTags::rec709(), true},
                          Case{av::PixelFormat::bgra8, av::ColorTags{}, true},
                          Case{av::PixelFormat::bgra8, av::ColorTags::pq(), false},
                          Case{av::PixelFormat::bgra8, av::ColorTags::hlg(), false},
                          Case{av::PixelFormat::rgbaHalf, av::ColorTags::rec709(), false}}) {
        SCOPED_TRACE(int(c.format));
        EXPECT_EQ(isStandardRangeFrame(av::PixelBuffer(4, 4, c.format, c.tags)), c.taken);
    }
    EXPECT_FALSE(isStandardRangeFrame(av::PixelBuffer()));
}

}  // namespace
}  // namespace kavri::videoengine
