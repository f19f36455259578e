/*
 * Holds the quick 8-bit compositor to its results in two ways. One test renders the same
 * instruction along the fastest and the exact path and allows one code value between them; another
 * compares digests of the fastest path's frames with stored values, so that a change of a single
 * bit shows. Both build a lower and an upper layer, let a case edit them, and feed synthetic
 * frames through a lookup by track ID. The last test covers which frames count as standard range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "VideoEngine/StandardRangeFrameComposer.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"
#include "support/QuarterTurns.hpp"

namespace kavri::videoengine {
namespace {

// A picture with gradients in every channel, so that sampling and blending errors show.
av::PixelBuffer gradient(int width, int height, av::ColorTags tags, std::uint8_t alpha = 255) {
    // Width and height must be at least 2, because the ramps below divide by height - 1 and width
    // - 1.
    av::PixelBuffer frame(width, height, av::PixelFormat::bgra8, tags);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = frame.row(0, y) + 4 * x;
            // Colour is stored already multiplied by alpha, with the integer division rounding
            // down: at alpha 128, 255 becomes 128 and 100 becomes 50. At alpha 255 the value is
            // unchanged.
            const auto premultiplied = [alpha](int v) { return std::uint8_t(v * alpha / 255); };
            // Bytes run blue, green, red, alpha. Blue rises down the picture and red across it, so
            // a shift along either axis changes a channel; green repeats quickly and shows
            // sampling between neighbours.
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
    // Covers the 0 to 10 span the tests pass to makeInstruction, so both layers are active at the
    // rendered time of 1.
    layer.clip.duration = 10;
    return layer;
}

int largestDifference(const av::PixelBuffer& a, const av::PixelBuffer& b) {
    int largest = 0;
    // Expects two frames of four bytes per pixel, with b at least as large as a, since the loops
    // follow a's size alone. Bytes are promoted to int before the subtraction, so 3 - 5 gives -2
    // and not a wrapped value. Alpha is compared like the colours.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < 4 * a.width(); ++x) largest = std::max(largest, std::abs(a.row(0, y)[x] - b.row(0, y)[x]));
    return largest;
}

// The SDR path must show what the exact float path shows, to within one code value.
TEST(StandardRangeFrameComposer, MatchesTheExactPathForMovieLayers) {
    // Only the upper frame's tags and alpha can vary; the lower one is always an opaque Rec. 709
    // gradient. Cases that leave the last two members out get the same for the upper.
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
             // The frame is rendered at time 1, inside this two-second fade, so the fade and the
             // fixed opacity act together.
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
             t.sourceTransform = kavri::testing::quarterTurns(1, 48, 24);
         }},
        {"sRGB source", [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.scale = 0.7; },
         av::ColorTags{av::ColorPrimaries::bt709, av::TransferFunction::srgb, av::YCbCrMatrix::bt709, av::ColorRange::full}},
        {"see-through source pixels", [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.scale = 0.9; },
         av::ColorTags::rec709(), 128},
        {"bottom layer faded out", [](VideoRenderLayer& b, VideoRenderLayer&) { b.clip.opacity = 0; }},
    };
    // The canvas has the size of both frames, so a layer that no case has edited covers it
    // exactly.
    const av::VideoRenderContext canvas{.width = 48, .height = 24};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        VideoRenderLayer bottom = layerOn(1, 0), top = layerOn(2, 1);
        // The edit has to come before makeInstruction, which is given the layers as they stand at
        // that point.
        c.edit(bottom, top);
        // The keys match the IDs given to layerOn. The lookup uses at(), so asking for any other
        // track would throw instead of yielding an empty frame.
        const std::map<av::TrackID, av::PixelBuffer> frames{{1, gradient(48, 24, av::ColorTags::rec709())},
                                                            {2, gradient(48, 24, c.topTags, c.topAlpha)}};
        auto instruction = makeInstruction({bottom, top}, VideoColorMode::rec709, StudioProject{}, 0, 10);
        const auto lookup = [&](av::TrackID id) { return frames.at(id); };
        // Both renders share the instruction, frames, time and canvas, so any difference comes
        // from the path chosen.
        const av::PixelBuffer fast = TimelineFrameRenderer().render(*instruction, lookup, 1, canvas, {}, FramePath::fastest);
        const av::PixelBuffer exact = TimelineFrameRenderer().render(*instruction, lookup, 1, canvas, {}, FramePath::exact);
        // One step of 255 is allowed in any byte, which leaves room for rounding but not for a
        // wrong sample or blend.
        EXPECT_LE(largestDifference(fast, exact), 1);
        EXPECT_EQ(fast.colorTags, exact.colorTags);
    }
}

// A movie frame whose every texel differs from its neighbours (ramps with a scramble on top), with
// `alpha` per texel: opaque frames are what decoders deliver, see-through ones what stills give.
av::PixelBuffer scrambled(int width, int height, av::ColorTags tags, const std::function<std::uint8_t(int, int)>& alpha) {
    av::PixelBuffer frame(width, height, av::PixelFormat::bgra8, tags);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = frame.row(0, y) + 4 * x;
            // The hash depends on the coordinates alone, and unsigned overflow wraps in a defined
            // way, so the same texel comes out everywhere; the stored digests rest on that. For x
            // = 1, y = 0 it is 73856093. In an opaque 61 × 37 frame this gives blue 0 + 11 = 11,
            // green 244 and red 4 + 24 = 28.
            const std::uint32_t h = (std::uint32_t(x) * 73856093u) ^ (std::uint32_t(y) * 19349663u);
            const std::uint8_t a = alpha(x, y);
            const auto premultiplied = [a](int v) { return std::uint8_t(v * a / 255); };
            // Ramp plus scramble can pass 255, so the sum is wrapped before it is multiplied by
            // alpha: 255 + 22 = 277 becomes 21. The max() keeps the division defined for a frame
            // one row high.
            p[0] = premultiplied((255 * y / std::max(1, height - 1) + int(h % 23)) % 256);
            p[1] = premultiplied(int((h >> 8) % 256));
            p[2] = premultiplied((255 * x / std::max(1, width - 1) + int((h >> 16) % 29)) % 256);
            p[3] = a;
        }
    return frame;
}

std::uint64_t frameDigest(const av::PixelBuffer& frame) {
    // A 64-bit FNV-1a hash: each byte is mixed in by xor and then multiplied, so its position
    // counts as well as its value. Only the 4 * width bytes of pixels in each row are read, which
    // keeps row padding out of the result. It expects four bytes per pixel.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int y = 0; y < frame.height(); ++y)
        for (int i = 0; i < 4 * frame.width(); ++i) h = (h ^ frame.row(0, y)[i]) * 0x100000001b3ull;
    return h;
}

// Exported 8-bit frames must not change by a bit whatever the compositor's loops become: each
// placement (whole-pixel, scaled down and up, off the canvas's edges, turned, see-through texels,
// sRGB, faded) must compose to these digests, at an odd small size and at the export's 1080p.
TEST(StandardRangeFrameComposer, ComposesEveryPlacementToTheSameBits) {
    const auto opaque = [](int, int) -> std::uint8_t { return 255; };
    // Cuts the frame into cells 5 wide and 3 high that cycle through clear, partly clear and two
    // opaque bands, so that scaling has to blend across hard alpha edges. In the top row x = 0
    // gives 0, x = 5 gives 40 + 35 = 75 and x = 10 gives 255. Partial values stay within 40 to
    // 239.
    const auto patchy = [](int x, int y) -> std::uint8_t {
        const int band = (x / 5 + y / 3) % 4;
        return band == 0 ? 0 : band == 1 ? std::uint8_t(40 + (x * 7 + y) % 200) : 255;
    };
    const av::ColorTags srgb{av::ColorPrimaries::bt709, av::TransferFunction::srgb, av::YCbCrMatrix::bt709,
                             av::ColorRange::full};
    // The two members for the lower layer come last and have defaults, so only the cases with a
    // see-through or sRGB lower layer need to spell them out. The initialisers are positional, so
    // a new member placed earlier would shift every case.
    struct Case {
        const char* why;
        int width, height;            // canvas
        int topWidth, topHeight;      // the upper movie's frame
        std::function<void(VideoRenderLayer& bottom, VideoRenderLayer& top)> edit;
        std::function<std::uint8_t(int, int)> topAlpha;
        av::ColorTags topTags;
        std::uint64_t digest;
        std::function<std::uint8_t(int, int)> bottomAlpha = [](int, int) -> std::uint8_t { return 255; };
        av::ColorTags bottomTags = av::ColorTags::rec709();
    };
    // Each digest depends on the test pattern as well as on the compositor: a change to scrambled,
    // patchy or frameDigest alters these values even if the blending stays the same. Sizes of 61 ×
    // 37 are odd both ways, so loops that work on several pixels at once also meet a remainder at
    // the end of a row.
    const Case cases[] = {
        {"the export's half-size layer at 70 %", 1920, 1080, 1920, 1080,
         [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.scale = 0.5, t.clip.opacity = 0.7; }, opaque,
         av::ColorTags::rec709(), 0xcecc55979a50f548},
        {"a 720p movie scaled up over 1080p, moved by whole pixels", 1920, 1080, 1280, 720,
         [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.x = -37, t.clip.y = 12, t.clip.opacity = 0.55; }, opaque,
         av::ColorTags::rec709(), 0x693873ab8ac5ac7f},
        {"full frame moved by whole pixels past two edges", 61, 37, 61, 37,
         [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.x = 13, t.clip.y = -6, t.clip.opacity = 0.8; }, opaque,
         av::ColorTags::rec709(), 0xfa1b51af07553378},
        {"moved past the other two edges, bottom half faded", 61, 37, 61, 37,
         [](VideoRenderLayer& b, VideoRenderLayer& t) { b.clip.opacity = 0.5, t.clip.x = -21, t.clip.y = 9; }, opaque,
         av::ColorTags::rec709(), 0x80dda2a8503673dd},
        {"scaled down off centre", 61, 37, 61, 37,
         [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.scale = 0.37, t.clip.x = 19.25, t.clip.y = -11.5; },
         opaque, av::ColorTags::rec709(), 0x5ff050badc812c2e},
        {"zoomed in past every edge", 61, 37, 61, 37,
         [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.scale = 1.3, t.clip.x = 3.25, t.clip.y = -1.5; }, opaque,
         av::ColorTags::rec709(), 0x14a823e0223a4d6f},
        {"a larger frame fitted down", 61, 37, 200, 90,
         [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.opacity = 0.9; }, opaque, av::ColorTags::rec709(), 0xe52d64e27deb1cbc},
        {"quarter-turned", 61, 37, 61, 37,
         [](VideoRenderLayer&, VideoRenderLayer& t) { t.sourceTransform = kavri::testing::quarterTurns(1, 61, 37); },
         opaque, av::ColorTags::rec709(), 0xf63a5ec338f30fdd},
        {"see-through texels, scaled", 61, 37, 61, 37,
         [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.scale = 0.9, t.clip.x = 2.5; }, patchy,
         av::ColorTags::rec709(), 0xeb9cb1529d25d11c},
        {"see-through texels, whole pixels", 61, 37, 61, 37,
         [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.x = 4, t.clip.y = 1; }, patchy, av::ColorTags::rec709(), 0x425d35f305e0aba5},
        {"sRGB, scaled", 61, 37, 61, 37, [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.scale = 0.7; }, opaque,
         srgb, 0xc489a9a10aa86c40},
        {"upper layer faded out", 61, 37, 61, 37,
         [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.opacity = 0, t.clip.scale = 0.5; }, opaque,
         av::ColorTags::rec709(), 0x5a9f24500ee4b8e6},
        {"the lower layer alone at 1080p, the upper one faded out", 1920, 1080, 1920, 1080,
         [](VideoRenderLayer&, VideoRenderLayer& t) { t.clip.opacity = 0; }, opaque, av::ColorTags::rec709(), 0x686341ab6b982f9f},
        {"a see-through lower layer moved by whole pixels under a half-size one", 61, 37, 61, 37,
         [](VideoRenderLayer& b, VideoRenderLayer& t) { b.clip.x = -3, b.clip.y = 2, t.clip.scale = 0.5, t.clip.x = 7; },
         opaque, av::ColorTags::rec709(), 0x308b4326a4ae1570, patchy},
        {"an sRGB lower layer moved past the edges under a whole-pixel one", 61, 37, 40, 20,
         [](VideoRenderLayer& b, VideoRenderLayer& t) { b.clip.x = 9, b.clip.y = -4, t.clip.x = -5, t.clip.opacity = 0.6; },
         opaque, av::ColorTags::rec709(), 0x2e8241d1b9dd9134, opaque, srgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        VideoRenderLayer bottom = layerOn(1, 0), top = layerOn(2, 1);
        c.edit(bottom, top);
        // The lower frame always has the canvas's size, while the upper has its own: 1280 × 720 on
        // a 1920 × 1080 canvas has to grow by 1.5 each way, and 200 × 90 on 61 × 37 has to shrink.
        const std::map<av::TrackID, av::PixelBuffer> frames{
            {1, scrambled(c.width, c.height, c.bottomTags, c.bottomAlpha)},
            {2, scrambled(c.topWidth, c.topHeight, c.topTags, c.topAlpha)}};
        auto instruction = makeInstruction({bottom, top}, VideoColorMode::rec709, StudioProject{}, 0, 10);
        const av::VideoRenderContext canvas{.width = c.width, .height = c.height};
        // Asks for the fastest path by name, since the digests describe its bits; the exact path
        // may differ from it by a code value.
        const av::PixelBuffer frame =
            TimelineFrameRenderer().render(*instruction, [&](av::TrackID id) { return frames.at(id); }, 1, canvas, {}, FramePath::fastest);
        // A mismatch prints the digest actually computed, in the form the table uses. Copying it
        // over the stored value accepts the changed output, so that is right only when the change
        // in pixels is intended.
        EXPECT_EQ(frameDigest(frame), c.digest) << std::hex << "0x" << frameDigest(frame);
    }
}

TEST(StandardRangeFrameComposer, TakesOnlyEightBitFramesWithAnSDRTransfer) {
    struct Case {
        av::PixelFormat format;
        av::ColorTags tags;
        bool taken;
    };
    // Both conditions are needed: PQ and HLG are turned down even at 8 bits, and half float is
    // turned down even with Rec. 709 tags. Default tags name no particular source but still count
    // as standard range.
    for (const Case& c : {Case{av::PixelFormat::bgra8, av::ColorTags::rec709(), true},
                          Case{av::PixelFormat::bgra8, av::ColorTags{}, true},
                          Case{av::PixelFormat::bgra8, av::ColorTags::pq(), false},
                          Case{av::PixelFormat::bgra8, av::ColorTags::hlg(), false},
                          Case{av::PixelFormat::rgbaHalf, av::ColorTags::rec709(), false}}) {
        SCOPED_TRACE(int(c.format));
        EXPECT_EQ(isStandardRangeFrame(av::PixelBuffer(4, 4, c.format, c.tags)), c.taken);
    }
    // A default-constructed buffer is turned down, so a caller that has no frame does not get sent
    // down the 8-bit path.
    EXPECT_FALSE(isStandardRangeFrame(av::PixelBuffer()));
}

}  // namespace
}  // namespace kavri::videoengine
