#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "Platform/Vision/ForegroundCut.hpp"

using namespace kavri;

namespace {

// A red disc in the middle of a grey wall, RGB bytes.
std::vector<std::uint8_t> discOnWall(int w, int h) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            const bool disc = dx * dx + dy * dy <= (h * 0.3) * (h * 0.3);
            std::uint8_t* px = &rgb[(std::size_t(y) * w + x) * 3];
            px[0] = disc ? 200 : 120, px[1] = disc ? 40 : 125, px[2] = disc ? 30 : 130;
        }
    return rgb;
}

}  // namespace

// A cut made in case it is needed is given up before its next round once its stop is set, and a
// stop left unset changes nothing.
TEST(ForegroundCut, GivesUpBetweenRoundsOnlyOnceStopped) {
    const int w = 160, h = 120;
    const std::vector<std::uint8_t> rgb = discOnWall(w, h);
    const std::vector<std::uint8_t> plain = vision::grabCutForeground(rgb, w, h, 16, 12, w - 32, h - 24);
    ASSERT_EQ(plain.size(), std::size_t(w) * h);
    const std::size_t inside = std::size_t(std::count(plain.begin(), plain.end(), std::uint8_t(255)));
    EXPECT_GT(inside, std::size_t(w) * h / 5);
    EXPECT_LT(inside, std::size_t(w) * h / 2);

    std::atomic<bool> stop{false};
    EXPECT_EQ(vision::grabCutForeground(rgb, w, h, 16, 12, w - 32, h - 24, 4, &stop), plain);
    stop = true;
    EXPECT_TRUE(vision::grabCutForeground(rgb, w, h, 16, 12, w - 32, h - 24, 4, &stop).empty());
}
