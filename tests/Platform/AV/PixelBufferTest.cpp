#include "Platform/AV/PixelBuffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace kavri::av;

// Pictures of frame size take memory that earlier frames let go: a black picture is black
// whatever was drawn there before.
TEST(PixelBuffer, IsBlackOnMemoryAnEarlierFrameLetGo) {
    struct Case { int width, height; PixelFormat format; const char* why; };
    for (const Case& c : {Case{3840, 2160, PixelFormat::bgra8, "UHD 8-bit"}, Case{1920, 1080, PixelFormat::rgbaHalf, "HD half float"},
                          Case{1920, 1080, PixelFormat::yuv420Biplanar10, "HD 10-bit planes"}, Case{64, 48, PixelFormat::bgra8, "small"}}) {
        SCOPED_TRACE(c.why);
        {
            PixelBuffer drawn = PixelBuffer::uninitialized(c.width, c.height, c.format);
            std::memset(drawn.data(0), 0xFF, drawn.byteCount());
        }
        const PixelBuffer black(c.width, c.height, c.format);
        EXPECT_TRUE(std::all_of(black.data(0), black.data(0) + black.byteCount(), [](std::uint8_t b) { return b == 0; }));
    }
}
