#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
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

// The cut follows a subject on a textured wall at the sizes it is made at: the size the subject
// mask cuts at (first cut halved, then at its own size) and a small picture cut at its size only.
TEST(ForegroundCut, CutsATexturedSubjectOffAGrainyWallAtEitherSize) {
    for (const auto& [w, h] : {std::pair{200, 150}, std::pair{80, 60}}) {
        SCOPED_TRACE(std::to_string(w) + " × " + std::to_string(h));
        std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
        std::vector<bool> truth(std::size_t(w) * h);
        std::uint32_t state = 12345;
        const auto grain = [&] {
            state = state * 1664525u + 1013904223u;
            return int(state >> 28) - 8;
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A striped orange vase, taller than wide, left of the middle, on a wall that darkens downwards.
                const double dx = (x + 0.5 - w * 0.45) / (w * 0.16), dy = (y + 0.5 - h * 0.5) / (h * 0.33);
                const bool vase = dx * dx + dy * dy <= 1;
                const std::size_t at = std::size_t(y) * w + x;
                truth[at] = vase;
                const bool stripe = (y / 4) % 2 == 0;
                const int base[3] = {vase ? (stripe ? 220 : 180) : 110 - y * 30 / h, vase ? (stripe ? 120 : 80) : 130 - y * 30 / h,
                                     vase ? 40 : 150 - y * 30 / h};
                for (int c = 0; c < 3; ++c) rgb[at * 3 + c] = std::uint8_t(std::clamp(base[c] + grain(), 0, 255));
            }
        const std::vector<std::uint8_t> cut = vision::grabCutForeground(rgb, w, h, w / 10, h / 10, w - 2 * (w / 10), h - 2 * (h / 10));
        ASSERT_EQ(cut.size(), truth.size());
        std::size_t both = 0, either = 0;
        for (std::size_t i = 0; i < cut.size(); ++i) {
            both += cut[i] && truth[i] ? 1 : 0;
            either += cut[i] || truth[i] ? 1 : 0;
        }
        EXPECT_GE(double(both) / double(either), 0.95);
    }
}

// Where the cut of the picture halved holds no foreground (a wall with nothing on it), the cut is
// made at the picture's own size from the rectangle, as a small picture's is: a mask, not a failure.
TEST(ForegroundCut, CutsAPictureWhoseHalvedCutHoldsNothingAtItsOwnSize) {
    const int w = 200, h = 150;
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) rgb[(std::size_t(y) * w + x) * 3 + c] = std::uint8_t(120 + ((x / 7 + y / 5 + c) % 3));
    EXPECT_EQ(vision::grabCutForeground(rgb, w, h, 20, 15, w - 40, h - 30).size(), std::size_t(w) * h);
}
