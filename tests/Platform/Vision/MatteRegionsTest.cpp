#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "Platform/Vision/MatteRefinement.hpp"

using namespace kavri;

namespace {

// A matte drawn as rows of text: '#' is 0.9, '+' is 0.6, '-' is 0.4 and '.' is 0.
std::vector<float> drawn(const std::vector<std::string>& rows) {
    std::vector<float> v;
    for (const std::string& row : rows)
        for (const char c : row) v.push_back(c == '#' ? 0.9f : c == '+' ? 0.6f : c == '-' ? 0.4f : 0.0f);
    return v;
}

// The regions found the plain way: each pixel at or above 0.5 flooded through its eight
// neighbours, the regions numbered by their first 2 × 2 block in the order of the blocks' rows.
vision::MatteRegions flooded(const std::vector<float>& values, int width, int height) {
    std::vector<int> component(values.size(), 0);
    std::vector<std::size_t> firstBlock;
    for (std::size_t start = 0; start < values.size(); ++start) {
        if (!(values[start] >= 0.5f) || component[start]) continue;
        const int id = int(firstBlock.size()) + 1;
        firstBlock.push_back(SIZE_MAX);
        std::deque<std::size_t> open{start};
        component[start] = id;
        while (!open.empty()) {
            const std::size_t at = open.front();
            open.pop_front();
            const int x = int(at % width), y = int(at / width);
            firstBlock.back() = std::min(firstBlock.back(), std::size_t(y / 2) * std::size_t((width + 1) / 2) + std::size_t(x / 2));
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const std::size_t n = std::size_t(ny) * width + nx;
                    if (values[n] >= 0.5f && !component[n]) component[n] = id, open.push_back(n);
                }
        }
    }
    std::vector<int> order(firstBlock.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::ranges::sort(order, {}, [&](int i) { return firstBlock[std::size_t(i)]; });
    std::vector<int> label(firstBlock.size());
    for (std::size_t k = 0; k < order.size(); ++k) label[std::size_t(order[k])] = int(k) + 1;
    vision::MatteRegions out;
    out.labels.assign(values.size(), 0);
    out.regions.resize(firstBlock.size());
    for (vision::MatteRegion& r : out.regions) r.minX = width, r.minY = height, r.maxX = -1, r.maxY = -1;
    std::vector<double> sums(firstBlock.size(), 0.0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!component[i]) continue;
        const int l = label[std::size_t(component[i] - 1)];
        out.labels[i] = l;
        vision::MatteRegion& r = out.regions[std::size_t(l - 1)];
        const int x = int(i % width), y = int(i / width);
        ++r.area;
        sums[std::size_t(l - 1)] += values[i];
        r.minX = std::min(r.minX, x), r.maxX = std::max(r.maxX, x), r.minY = std::min(r.minY, y), r.maxY = std::max(r.maxY, y);
    }
    for (std::size_t k = 0; k < sums.size(); ++k) out.regions[k].meanValue = sums[k] / double(out.regions[k].area);
    return out;
}

void expectSameRegions(const vision::MatteRegions& found, const vision::MatteRegions& expected) {
    ASSERT_EQ(found.regions.size(), expected.regions.size());
    EXPECT_EQ(found.labels, expected.labels);
    for (std::size_t k = 0; k < expected.regions.size(); ++k) {
        SCOPED_TRACE("region " + std::to_string(k + 1));
        EXPECT_EQ(found.regions[k].area, expected.regions[k].area);
        EXPECT_NEAR(found.regions[k].meanValue, expected.regions[k].meanValue, 1e-9);
        EXPECT_EQ(found.regions[k].minX, expected.regions[k].minX);
        EXPECT_EQ(found.regions[k].maxX, expected.regions[k].maxX);
        EXPECT_EQ(found.regions[k].minY, expected.regions[k].minY);
        EXPECT_EQ(found.regions[k].maxY, expected.regions[k].maxY);
    }
}

}  // namespace

// Small mattes with what their regions must be: corners join, under half never counts, and the
// regions are numbered by their first 2 × 2 block, so a region starting on the second row left of
// one on the first row comes first.
TEST(MatteRegions, JoinsCornersAndNumbersRegionsByTheirFirstBlock) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<int> labels;
    };
    const std::vector<Case> cases = {
        {"corners join", {"#..", ".#.", "..#"}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"under half apart", {"#-#", "---", "+-+"}, {1, 0, 2, 0, 0, 0, 3, 0, 4}},
        {"second row first", {"....#", "#....", "#...."}, {0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"a ring and its middle", {"####.", "#..#.", "#.##.", "####."}, {1, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 0}},
        {"nothing", {"-.-", ".-."}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = int(c.rows.front().size()), height = int(c.rows.size());
        const std::vector<float> values = drawn(c.rows);
        const vision::MatteRegions found = vision::matteRegions(values, width, height);
        EXPECT_EQ(found.labels, c.labels);
        expectSameRegions(found, flooded(values, width, height));
    }
    const vision::MatteRegions ring = vision::matteRegions(drawn(cases[3].rows), 5, 4);
    ASSERT_EQ(ring.regions.size(), 1u);
    EXPECT_EQ(ring.regions[0].area, 13u);
    EXPECT_EQ(ring.regions[0].maxX, 3);
    EXPECT_EQ(ring.regions[0].maxY, 3);
}

// At a frame's size the regions are those of the plain flood: a soft answer of a few figures with
// thin arms and touching corners (few runs a row), the same answer speckled along its edges, and
// under heavy grain (runs of a pixel or two all over), on sides odd and even.
TEST(MatteRegions, MatchesAFloodOfTheMatteOnSmoothAndGrainyAnswers) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> grain(-0.45f, 0.45f), speck(-0.1f, 0.1f);
    for (const auto& [width, height] : {std::pair{1536, 864}, std::pair{1023, 767}}) {
        std::vector<float> smooth(std::size_t(width) * height, 0.0f);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float v = 0;
                for (int figure = 0; figure < 4; ++figure) {
                    const double cx = width * (0.15 + 0.23 * figure), cy = height * 0.55;
                    const double dx = (x - cx) / (width * 0.06), dy = (y - cy) / (height * 0.3);
                    v = std::max(v, float(1.2 - std::hypot(dx, dy)));
                    // An arm one pixel wide, reaching to the next figure's corner.
                    if (y == int(cy) - figure * 7 && x > cx && x < cx + width * 0.2) v = std::max(v, 0.7f);
                }
                smooth[std::size_t(y) * width + x] = std::clamp(v, 0.0f, 1.0f);
            }
        std::vector<float> speckled = smooth, grainy = smooth;
        for (float& v : speckled) v = std::clamp(v + speck(random), 0.0f, 1.0f);
        for (float& v : grainy) v = std::clamp(v + grain(random), 0.0f, 1.0f);
        for (const std::vector<float>* values : {&smooth, &speckled, &grainy}) {
            SCOPED_TRACE(std::to_string(width) + (values == &smooth ? " smooth" : values == &speckled ? " speckled" : " grainy"));
            const vision::MatteRegions found = vision::matteRegions(*values, width, height);
            expectSameRegions(found, flooded(*values, width, height));
            if (values == &smooth) EXPECT_LE(found.regions.size(), 4u);
            else EXPECT_GT(found.regions.size(), values == &grainy ? 1000u : 20u);
        }
    }
}
