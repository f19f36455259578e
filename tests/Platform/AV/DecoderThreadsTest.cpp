#include "Platform/AV/DecoderThreads.hpp"

#include <gtest/gtest.h>

using kavri::av::decoderThreadCount;

// Each frame thread holds a picture: UHD and larger are held to fewer threads, no decoder gets
// more than twelve, machines whose cores give fewer keep the decoder's own count (0), and no
// picture gets more threads than the decoder would give it.
TEST(DecoderThreads, FollowThePictureSizeAndStayWithinTwelve) {
    struct Case { int width, height; unsigned cores; int threads; const char* why; };
    for (const Case& c : {Case{1920, 1080, 15, 12, "HD on fifteen cores: twelve, not sixteen"},
                          Case{1920, 1080, 64, 12, "many cores: still twelve"},
                          Case{1920, 1080, 11, 0, "eleven cores: the decoder's twelve"},
                          Case{1920, 1080, 8, 0, "eight cores: the decoder's nine"},
                          Case{2560, 1440, 15, 12, "QHD alike"},
                          Case{3840, 2160, 15, 8, "UHD: eight pictures at once"},
                          Case{2160, 3840, 15, 8, "portrait UHD alike"},
                          Case{4096, 2160, 15, 7, "DCI 4K"},
                          Case{7680, 4320, 15, 2, "8K: two, never one"},
                          Case{16384, 16384, 64, 2, "the largest picture read"},
                          Case{3840, 2160, 4, 0, "four cores give fewer threads than the bound"},
                          Case{3840, 2160, 7, 0, "seven cores: eight threads either way"},
                          Case{1920, 1080, 1, 0, "one core: the decoder's one thread"},
                          Case{0, 0, 15, 12, "no size known yet: the bound on threads alone"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(decoderThreadCount(c.width, c.height, c.cores), c.threads);
    }
}
