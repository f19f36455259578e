#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "LocalAI/OwnPeopleDetection.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"

using namespace kavri;

namespace {

// An answer of the detector for one square with one person at the coarsest grid's cell (column,
// row), each side `steps` strides from the cell's middle (whole steps: all the weight on one).
struct Answer {
    std::vector<float> scores[3], boxes[3];
};

Answer answerWith(int column, int row, double score, const int (&steps)[4]) {
    Answer a;
    for (int level = 0; level < 3; ++level) {
        const std::size_t g = std::size_t(kOwnPeopleDetectorSide / (8 << level));
        a.scores[level].assign(g * g * 80, 0.0f);
        a.boxes[level].assign(g * g * 44, -30.0f);
    }
    // Planes of 13 × 13 cells: a person's scores first, then the other kinds; each side's steps.
    const std::size_t cell = std::size_t(row) * 13 + std::size_t(column), plane = 13 * 13;
    a.scores[2][cell] = float(score);
    a.scores[2][plane + cell] = 0.3f;                   // another kind of thing at the same place: the person's rival
    a.scores[2][40 * plane + cell] = 0.45f;             // the best other kind there
    a.scores[2][5 * plane + cell + 1] = 0.99f;          // another kind in the next cell is none of theirs
    a.scores[1][7 * 26 * 26 + 2 * 13 * 2] = 0.99f;      // nor one on a finer grid
    for (int side = 0; side < 4; ++side) a.boxes[2][(std::size_t(side) * 11 + std::size_t(steps[side])) * plane + cell] = 0.0f;
    return a;
}

}  // namespace

TEST(OwnPeopleDetection, LooksAtTheWholePictureAndAlongAWideOrTallOne) {
    struct Case {
        int width, height;
        std::vector<OwnDetectorSquare> squares;
    };
    const Case cases[] = {
        {1536, 864, {{0, -336, 1536, false}, {0, 0, 864, true}, {672, 0, 864, true}}},
        {1000, 800, {{0, -100, 1000, false}}},  // 1.25 : 1, seen well enough whole
        {600, 1000, {{-200, 0, 1000, false}, {0, 0, 600, true}, {0, 400, 600, true}}},
        // A wide group photograph: five squares of its height, so that the people of its middle
        // are seen as large as those at its ends.
        {1317, 342,
         {{0, -487.5, 1317, false}, {0, 0, 342, true}, {243.75, 0, 342, true}, {487.5, 0, 342, true}, {731.25, 0, 342, true},
          {975, 0, 342, true}}},
        // Longer still: the five squares grow to reach across, and stay five.
        {4000, 300,
         {{0, -1850, 4000, false}, {0, -326.1904761904762, 952.3809523809524, true}, {761.9047619047619, -326.1904761904762, 952.3809523809524, true},
          {1523.8095238095239, -326.1904761904762, 952.3809523809524, true}, {2285.714285714286, -326.1904761904762, 952.3809523809524, true},
          {3047.6190476190477, -326.1904761904762, 952.3809523809524, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<OwnDetectorSquare> squares = ownDetectorSquares(c.width, c.height);
        ASSERT_EQ(squares.size(), c.squares.size());
        for (std::size_t i = 0; i < squares.size(); ++i) {
            EXPECT_NEAR(squares[i].x, c.squares[i].x, 1e-9) << i;
            EXPECT_NEAR(squares[i].y, c.squares[i].y, 1e-9) << i;
            EXPECT_NEAR(squares[i].side, c.squares[i].side, 1e-9) << i;
            EXPECT_EQ(squares[i].tile, c.squares[i].tile) << i;
        }
    }
}

// The finer squares: a grid of the share of the shorter side overlapping as asked, spread from edge
// to edge so that a mirrored picture's grid is the mirror of this one; looked at everywhere, never
// more squares than the bound; and for a closer look, the square holding most of each small unsure
// detection, the best detection's first, no more than the bound.
TEST(OwnPeopleDetection, LaysFinerSquaresOverThePictureAndPicksThoseOfSmallUnsurePeople) {
    OwnFinerSquares finer{0.6, 0.3, 8, 0.2, 0.55, 0.25, 0.55, true};
    // 1536 × 864: squares of 518.4, at most 0.7 of that apart: four across, two down.
    const std::vector<OwnDetectorSquare> grid = ownFinerGrid(1536, 864, finer);
    ASSERT_EQ(grid.size(), 8u);
    const double side = 0.6 * 864;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(grid[i].side, side);
        EXPECT_TRUE(grid[i].tile);
        EXPECT_NEAR(grid[i].x, double(i % 4) * (1536 - side) / 3, 1e-9);
        EXPECT_NEAR(grid[i].y, double(i / 4) * (864 - side), 1e-9);
        // The mirror image of each square is a square of the grid.
        EXPECT_TRUE(std::ranges::any_of(grid, [&](const OwnDetectorSquare& m) { return std::abs(m.x - (1536 - grid[i].x - side)) < 1e-9 && m.y == grid[i].y; }));
    }
    // A long picture would take twelve: the squares grow until eight (four across, two down) reach.
    const std::vector<OwnDetectorSquare> long_ = ownFinerGrid(2400, 1000, finer);
    ASSERT_EQ(long_.size(), 8u);
    EXPECT_GT(long_[0].side, 2400 / 3.1);
    EXPECT_LT(long_[0].side, 1000);
    EXPECT_NEAR(long_.back().x + long_.back().side, 2400, 1e-9);
    EXPECT_NEAR(long_.back().y + long_.back().side, 1000, 1e-9);
    EXPECT_TRUE(ownFinerGrid(1536, 864, {0, 0.3, 8}).empty()) << "no share, no finer squares";
    EXPECT_TRUE(ownFinerGrid(20000, 200, finer).empty()) << "squares no smaller than the shorter side";

    finer.everywhere = false, finer.most = 2;
    const std::vector<OwnPersonBox> found = {
        {100, 100, 140, 200, 0.45, 0},   // small and unsure: looked at again
        {1400, 600, 1450, 700, 0.3, 0},  // the same, less sure
        {700, 300, 740, 400, 0.25, 0},   // the same, least sure: past the bound
        {300, 100, 350, 200, 0.8, 0},    // sure already
        {900, 100, 1100, 800, 0.4, 0},   // too tall to need it
        {500, 500, 530, 560, 0.1, 0},    // under the least score
    };
    const std::vector<OwnDetectorSquare> closer = ownFinerSquares(found, 1536, 864, finer);
    ASSERT_EQ(closer.size(), 2u);
    EXPECT_EQ(closer[0], grid[0]);
    EXPECT_EQ(closer[1], grid[7]);
}

TEST(OwnPeopleDetection, ReadsEachPersonsBoxFromTheAnswerInThePicturesPixels) {
    // Cell (6, 6) is the middle of the square, (6.5 × 32) = 208 input pixels across and down.
    const Answer a = answerWith(6, 6, 0.8, {2, 1, 3, 5});
    const OwnDetectorSquare whole{0, -336, 1536, false};
    const double scale = 1536.0 / 416;
    const std::vector<OwnPersonBox> found = ownPeopleInAnswer(a.scores, a.boxes, whole, false, 1536, 864, 0.45);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].x0, (208 - 64) * scale, 1e-6);
    EXPECT_NEAR(found[0].y0, (208 - 32) * scale - 336, 1e-6);
    EXPECT_NEAR(found[0].x1, (208 + 96) * scale, 1e-6);
    EXPECT_NEAR(found[0].y1, std::min((208 + 160) * scale - 336, 864.0), 1e-6) << "cut at the picture's bottom edge";
    EXPECT_DOUBLE_EQ(found[0].score, 0.8f);
    EXPECT_DOUBLE_EQ(found[0].rival, 0.45f) << "the best score another kind of thing has in the person's cell";

    // Shown mirrored, the same answer is the mirrored person.
    const std::vector<OwnPersonBox> mirrored = ownPeopleInAnswer(a.scores, a.boxes, whole, true, 1536, 864, 0.45);
    ASSERT_EQ(mirrored.size(), 1u);
    EXPECT_NEAR(mirrored[0].x0, 1536 - found[0].x1, 1e-6);
    EXPECT_NEAR(mirrored[0].x1, 1536 - found[0].x0, 1e-6);
    EXPECT_EQ(mirrored[0].y0, found[0].y0);

    EXPECT_TRUE(ownPeopleInAnswer(a.scores, a.boxes, whole, false, 1536, 864, 0.85).empty()) << "under the score asked for";
    // In a tile the person reaching its edge inside the picture goes on past it: the other views
    // see them whole. At the picture's own edge they are kept.
    const Answer reaching = answerWith(11, 6, 0.8, {2, 2, 2, 2});  // right side at 11.5 + 2 = 13.5 strides: past the tile
    EXPECT_TRUE(ownPeopleInAnswer(reaching.scores, reaching.boxes, {0, 0, 864, true}, false, 1536, 864, 0.45).empty());
    EXPECT_EQ(ownPeopleInAnswer(reaching.scores, reaching.boxes, {672, 0, 864, true}, false, 1536, 864, 0.45).size(), 1u);
}

TEST(OwnPeopleDetection, KeepsTheBetterOfOverlappingBoxesAndTheMirroredOnesForAMirroredPicture) {
    const std::vector<OwnPersonBox> found = {
        {100, 100, 200, 400, 0.6, 0}, {110, 90, 205, 410, 0.8, 0},  // one person seen twice
        {150, 120, 260, 420, 0.7, 0},                              // someone overlapping them, less than half
        {700, 100, 800, 400, 0.6, 0},
    };
    const std::vector<OwnPersonBox> kept = ownMergedPeople(found, 1000);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], found[1]);
    EXPECT_EQ(kept[1], found[2]);
    std::vector<OwnPersonBox> mirrored;
    for (const OwnPersonBox& b : found) mirrored.push_back({1000 - b.x1, b.y0, 1000 - b.x0, b.y1, b.score, 0});
    const std::vector<OwnPersonBox> keptMirrored = ownMergedPeople(mirrored, 1000);
    ASSERT_EQ(keptMirrored.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_DOUBLE_EQ(keptMirrored[i].x0, 1000 - kept[i].x1);
        EXPECT_DOUBLE_EQ(keptMirrored[i].score, kept[i].score);
    }
    EXPECT_NEAR(ownBoxOverlap(found[0], found[1]), 27000.0 / (30000 + 30400 - 27000), 1e-9);  // 90 × 300 in common
}

// A part of a picture and the same part of its mirror image reduce to the same bytes, shown one
// way round: also where the reduction averages blocks of columns that do not fill the part's width
// (765 columns in pairs, the last one alone), which on its own is not the mirror image of itself.
TEST(OwnPeopleDetection, FitsAPartOfAPictureAndOfItsMirrorImageToTheSameBytes) {
    const int width = 900, height = 1100;
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3), mirrored(rgb.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t v = std::uint8_t((x * 7 + y * 13 + c * 50 + (x * y) % 23) % 256);
                rgb[(std::size_t(y) * width + x) * 3 + std::size_t(c)] = v;
                mirrored[(std::size_t(y) * width + std::size_t(width - 1 - x)) * 3 + std::size_t(c)] = v;
            }
    struct Case {
        int x, y, w, h, fw, fh;
    };
    for (const Case& c : {Case{40, 20, 765, 1080, 158, 223}, Case{0, 0, 900, 1100, 256, 256}, Case{101, 0, 333, 999, 100, 300}}) {
        SCOPED_TRACE(c.w);
        const OwnFittedPart a = ownFittedOneWayRound(rgb, width, c.x, c.y, c.w, c.h, c.fw, c.fh);
        const OwnFittedPart b = ownFittedOneWayRound(mirrored, width, width - c.x - c.w, c.y, c.w, c.h, c.fw, c.fh);
        EXPECT_NE(a.mirrored, b.mirrored);
        EXPECT_EQ(a.rgb, b.rgb);
        EXPECT_EQ(a.rgb.size(), std::size_t(c.fw) * c.fh * 3);
    }
}

// A detection is taken for another kind of thing where that kind scores at least the rule's share
// of its person score in its cell, and only under the score the rule limits this to.
TEST(OwnPeopleDetection, TakesADetectionForAnotherKindWhereThatKindScoresTheRulesShareOfItsScore) {
    OwnPeopleRule rule;
    rule.rivalShare = 0.7;
    rule.rivalBelow = 2;
    const struct {
        double score, rival, below;
        bool rivalled;
    } cases[] = {
        {0.5, 0.36, 2, true},     // 0.72 of its score
        {0.5, 0.35, 2, true},     // just its share
        {0.5, 0.34, 2, false},    // under it
        {0.9, 0.7, 2, true},      // a sure score too
        {0.9, 0.7, 0.55, false},  // not above the score it is limited to
        {0.5, 0.4, 0.55, true},
        {0.5, 0.0, 2, false},     // nothing else there (or found by another detector)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "score " << c.score << ", rival " << c.rival << ", below " << c.below);
        rule.rivalBelow = c.below;
        EXPECT_EQ(ownRivalled({0, 0, 10, 20, c.score, 0, c.rival}, rule, 100), c.rivalled);
    }
    rule.rivalShare = 0;
    EXPECT_TRUE(ownRivalled({0, 0, 10, 20, 0.4, 0, 0.99}, rule, 100)) << "another kind scoring over its person score";
    EXPECT_FALSE(ownRivalled({0, 0, 10, 20, 0.4, 0, 0.39}, rule, 100)) << "the share off, another kind under its person score";
    rule.outscoredShare = 0;
    EXPECT_FALSE(ownRivalled({0, 0, 10, 20, 0.4, 0, 0.99}, rule, 100)) << "off";
}

// Someone filling the picture is not taken for another kind of thing (what they hold or wear
// scores there too): only a detection lower than the rule's share (0.95) of the picture's height is.
TEST(OwnPeopleDetection, TakesNobodyFillingThePictureForAnotherKind) {
    const OwnPeopleRule rule;
    const struct {
        double top, bottom;
        bool rivalled;
    } cases[] = {
        {0, 100, false},  // the whole height
        {3, 98, false},   // just the share
        {3, 97, true},    // under it
        {40, 60, true},   // someone small
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rows " << c.top << " to " << c.bottom);
        EXPECT_EQ(ownRivalled({0, c.top, 50, c.bottom, 0.4, 0, 0.39}, rule, 100), c.rivalled);
    }
}

namespace {

// A picture of `width` × `height` with a busy part [x0, x1) × [y0, y1) (every pixel unlike its
// neighbours) on plain borders: `left` to its left, `right` to its right, `ground` above and
// below; `noise` levels of alternating grain on the borders.
std::vector<std::uint8_t> onPlainGround(int width, int height, int x0, int y0, int x1, int y1, std::uint8_t left, std::uint8_t right,
                                        std::uint8_t ground, int noise) {
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int grain = (x + y + c) % 2 == 0 ? noise : -noise;
                const int plain = x < x0 ? left : x >= x1 ? right : ground;
                const int v = x >= x0 && x < x1 && y >= y0 && y < y1 ? (x * 37 + y * 91 + c * 50 + (x * y) % 29) % 256 : plain + grain;
                rgb[(std::size_t(y) * width + x) * 3 + std::size_t(c)] = std::uint8_t(std::clamp(v, 0, 255));
            }
    return rgb;
}

}  // namespace

// The part inside a picture's plain borders: a portrait shown on a grey ground in a wide frame, a
// letterboxed frame with grain on its black bars, borders of two colours; not borders too thin,
// nor grain past the levels allowed, nor a picture almost all plain; and the mirror image's part
// the mirror of the part.
TEST(OwnPeopleDetection, FindsThePartOfAPictureInsideItsPlainBorders) {
    const struct Case {
        const char* why;
        int width, height, x0, y0, x1, y1;
        std::uint8_t left, right, ground;
        int noise;
        OwnPictureArea inside;
    } cases[] = {
        {"a portrait on grey in a wide frame", 1920, 1080, 474, 53, 1446, 1027, 128, 128, 128, 0, {474, 0, 1446, 1080}},
        {"letterboxed, grain on the bars", 1536, 864, 0, 96, 1536, 768, 16, 16, 16, kOwnPlainLevels / 2, {0, 96, 1536, 768}},
        {"pillarboxed in two colours", 1536, 864, 200, 0, 1336, 864, 20, 200, 20, 1, {200, 0, 1336, 864}},
        {"borders under a tenth of the side", 1000, 800, 40, 30, 960, 770, 128, 128, 128, 0, {0, 0, 1000, 800}},
        {"grain past the levels", 1920, 1080, 474, 0, 1446, 1080, 128, 128, 128, kOwnPlainLevels, {0, 0, 1920, 1080}},
        {"almost all plain", 1920, 1080, 900, 0, 1100, 1080, 255, 255, 255, 0, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<std::uint8_t> rgb = onPlainGround(c.width, c.height, c.x0, c.y0, c.x1, c.y1, c.left, c.right, c.ground, c.noise);
        EXPECT_EQ(ownInsidePlainBorders(rgb, c.width, c.height, kOwnPlainBorder), c.inside);
        EXPECT_EQ(ownInsidePlainBorders(rgb, c.width, c.height, 2), (OwnPictureArea{0, 0, c.width, c.height})) << "never";
        std::vector<std::uint8_t> mirrored(rgb.size());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                std::copy_n(&rgb[(std::size_t(y) * c.width + x) * 3], 3, &mirrored[(std::size_t(y) * c.width + std::size_t(c.width - 1 - x)) * 3]);
        EXPECT_EQ(ownInsidePlainBorders(mirrored, c.width, c.height, kOwnPlainBorder),
                  (OwnPictureArea{c.width - c.inside.x1, c.inside.y0, c.width - c.inside.x0, c.inside.y1}));
    }
}

namespace {

// A 1080 × 1080 picture drawn by `colour(x, y)`, each pixel's grey.
template <class Colour>
std::vector<std::uint8_t> drawnPicture(int side, Colour colour) {
    std::vector<std::uint8_t> rgb(std::size_t(side) * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) std::fill_n(&rgb[(std::size_t(y) * side + x) * 3], 3, std::uint8_t(colour(x, y)));
    return rgb;
}

// The distance of a pixel's middle from the picture's middle, over half its side.
double fromMiddle(int side, int x, int y) {
    const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
    return std::sqrt(dx * dx + dy * dy) / (side / 2.0);
}

}  // namespace

// A round portrait on black, as avatars are shown: a grey ground (200) in a disc reaching the
// picture's edges, a darker head and shoulders (60 to 90) in it, the disc's edge smoothed over a
// few pixels. Its black corners and that edge (but where it meets the picture's edges) are
// painted the grey, the portrait left as it
// was; a mirrored portrait is painted as the mirror. Left as they are: a head and shoulders on a
// black backdrop and a disc whose dark hair runs into the black at the top (one corner's black
// reaches another's round the figure or through the hair), a letterboxed frame (along the bars),
// corners cut round by less than the share, corners of two colours, and any picture when
// painting is off.
TEST(OwnPeopleDetection, PaintsTheGroundOfARoundPortraitAsThePortraitsOwn) {
    constexpr int side = 1080;
    const auto head = [](int x, int y) {
        const double hx = (x - 540) / 180.0, hy = (y - 430) / 230.0;
        return hx * hx + hy * hy <= 1 || (y >= 700 && std::abs(x - 540) <= 380 - (y < 760 ? 760 - y : 0));
    };
    const auto disc = [&](double inside) {
        return [=](int x, int y) {
            const double r = fromMiddle(side, x, y);
            if (r > 1) return 0;
            if (r > 0.99) return int(200 * (1 - r) / 0.01);  // the smoothed edge
            return head(x, y) ? 60 + (x + y) % 31 : int(inside);
        };
    };
    const std::vector<std::uint8_t> portrait = drawnPicture(side, disc(200));
    std::vector<std::uint8_t> painted = portrait;
    ASSERT_TRUE(ownPaintFramedGround(painted, side, side, kOwnFramedGround));
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}, {100, 60}, {980, 980}})
        EXPECT_EQ(int(painted[(std::size_t(y) * side + x) * 3]), 200) << "a corner at " << x << ", " << y;
    int edgeLeft = 0, changed = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::size_t at = (std::size_t(y) * side + x) * 3;
            const double r = fromMiddle(side, x, y);
            const bool byPictureEdge = std::min({x, y, side - 1 - x, side - 1 - y}) < 40;  // where the disc meets it
            if (r > 0.99 && r <= 1 && !byPictureEdge && painted[at] != 200) ++edgeLeft;
            if (r < 0.9 && painted[at] != portrait[at]) ++changed;
        }
    EXPECT_EQ(edgeLeft, 0) << "pixels of the disc's smoothed edge left unpainted";
    EXPECT_EQ(changed, 0) << "pixels of the portrait changed";
    std::vector<std::uint8_t> mirrored = drawnPicture(side, [&](int x, int y) { return disc(200)(side - 1 - x, y); });
    ASSERT_TRUE(ownPaintFramedGround(mirrored, side, side, kOwnFramedGround));
    bool mirror = true;
    for (int y = 0; y < side && mirror; ++y)
        for (int x = 0; x < side; ++x) mirror = mirror && mirrored[(std::size_t(y) * side + x) * 3] == painted[(std::size_t(y) * side + (side - 1 - x)) * 3];
    EXPECT_TRUE(mirror) << "the mirrored portrait painted as the mirror";

    const struct Case {
        const char* why;
        std::vector<std::uint8_t> rgb;
        double least;
    } unpainted[] = {
        {"a head and shoulders on a black backdrop", drawnPicture(side, [&](int x, int y) { return head(x, y) ? 60 + (x + y) % 31 : 0; }),
         kOwnFramedGround},
        {"dark hair running into the black at the top",
         drawnPicture(side, [&](int x, int y) { return std::abs(x - 540) < 120 && y < 200 ? 3 : disc(200)(x, y); }), kOwnFramedGround},
        {"letterboxed", drawnPicture(side, [](int x, int y) { return y < 140 || y >= side - 140 ? 0 : 60 + (x * 7 + y) % 120; }),
         kOwnFramedGround},
        {"corners cut round by less than the share",
         drawnPicture(side, [](int x, int y) {
             const int cx = std::clamp(x, 40, side - 41), cy = std::clamp(y, 40, side - 41);
             return (x - cx) * (x - cx) + (y - cy) * (y - cy) > 40 * 40 ? 0 : 200;
         }),
         kOwnFramedGround},
        {"corners of two colours", drawnPicture(side, [&](int x, int y) { return x < side / 2 && y < side / 2 && fromMiddle(side, x, y) > 1 ? 40 : disc(200)(x, y); }),
         kOwnFramedGround},
        {"painting off", portrait, 2},
    };
    for (const Case& c : unpainted) {
        SCOPED_TRACE(c.why);
        std::vector<std::uint8_t> rgb = c.rgb;
        EXPECT_FALSE(ownPaintFramedGround(rgb, side, side, c.least));
        EXPECT_EQ(rgb, c.rgb) << "the picture changed";
    }
}

// Beside the views of the whole picture, a square of the part inside the borders: a portrait of
// 972 × 1080 in a 1920 × 1080 frame is seen whole in a square of its height round its middle
// (where the frame's two tiles each cut it); a part as long as the picture adds none (the whole
// view sees it so), nor does a picture already seen in the most views the bound allows.
TEST(OwnPeopleDetection, SeesThePartInsidePlainBordersInASquareOfItsOwn) {
    const std::vector<OwnDetectorSquare> frame = ownDetectorSquares(1920, 1080);
    const std::vector<OwnDetectorSquare> portrait = ownDetectorSquares(1920, 1080, {474, 0, 1446, 1080});
    ASSERT_EQ(portrait.size(), frame.size() + 1);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), portrait.begin()));
    EXPECT_EQ(portrait.back(), (OwnDetectorSquare{420, 0, 1080, false}));
    // A small picture shown on a grey ground, off the middle of the frame.
    EXPECT_EQ(ownDetectorSquares(1920, 1080, {100, 200, 700, 1000}).back(), (OwnDetectorSquare{0, 200, 800, false}));
    EXPECT_EQ(ownDetectorSquares(1920, 1080, {}), frame) << "no part";
    EXPECT_EQ(ownDetectorSquares(1920, 1080, {0, 0, 1920, 1080}), frame) << "the whole picture";
    EXPECT_EQ(ownDetectorSquares(1920, 1080, {0, 120, 1920, 960}), frame) << "letterboxed: as long as the frame";
    const std::vector<OwnDetectorSquare> longest = ownDetectorSquares(4000, 300);
    ASSERT_EQ(longest.size(), std::size_t(1 + kOwnMostTiles));
    EXPECT_EQ(ownDetectorSquares(4000, 300, {500, 0, 3500, 300}), longest) << "the bound of passes";
}
