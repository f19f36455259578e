/*
 * Checks the tone curve twice: as a function evaluated at one x, and as the cached polyline drawn
 * for it. Both share the rule that a point list which cannot form a curve behaves as the identity.
 */
#include <gtest/gtest.h>

#include "Color/ToneCurvePathCache.hpp"

namespace kavri {
namespace {

TEST(ToneCurveValue, FollowsAMonotoneCurveThroughItsPointsAndFallsBackToIdentity) {
    const std::vector<CurvePoint> s{{0, 0}, {0.25, 0.1}, {0.75, 0.9}, {1, 1}};
    for (const CurvePoint& p : s) EXPECT_NEAR(toneCurveValue(s, p.x), p.y, 1e-12);
    double last = -1;
    for (int i = 0; i <= 100; ++i) {
        double v = toneCurveValue(s, i / 100.0);
        EXPECT_GE(v, last) << "monotone where the points are";
        last = v;
    }
    // A straight segment from (0.2, 0.5) to (1, 1) would give 0.75 at 0.6, so this value tells the
    // smooth curve from linear interpolation.
    EXPECT_NEAR(toneCurveValue({{0, 0}, {0.2, 0.5}, {1, 1}}, 0.6), 0.80114, 1e-4) << "on the drawn curve";
    struct Case { std::vector<CurvePoint> points; const char* why; };
    for (const Case& c : {Case{{{0, 0.3}}, "one point"}, Case{{{0, 0}, {0.5, 1}, {0.5, 0}, {1, 1}}, "x not increasing"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(toneCurveValue(c.points, 0.4), 0.4);
    }
}

TEST(ToneCurvePathCache, BuildsAPathOncePerPointListAndDrawsBrokenListsAsTheDiagonal) {
    ToneCurvePathCache cache;
    const std::vector<CurvePoint> identity{{0, 0}, {1, 1}};
    std::vector<CurvePoint> path = cache.path(identity);
    // 161 points make 160 equal steps in x, so index 80 is x = 0.5 and index 40 is x = 0.25.
    ASSERT_EQ(path.size(), 161u);
    EXPECT_NEAR(path.front().y, 1, 1e-12) << "y points down";
    EXPECT_NEAR(path[80].x, 0.5, 1e-12);
    EXPECT_NEAR(path[80].y, 0.5, 1e-12);
    cache.path(identity);
    EXPECT_EQ(cache.preparations(), 1);
    const std::vector<CurvePoint> lifted{{0, 0.2}, {1, 1}};
    // Drawn y is 1 minus the curve's value: 1 - 0.2 = 0.8.
    EXPECT_NEAR(cache.path(lifted).front().y, 0.8, 1e-12);
    EXPECT_EQ(cache.preparations(), 2);

    const std::vector<CurvePoint> broken{{0, 0}, {0.5, 0.9}, {0.5, 0.1}, {1, 1}};
    path = cache.path(broken);
    // At x = 0.25 the diagonal gives 1 - 0.25 = 0.75.
    EXPECT_NEAR(path[40].y, 0.75, 1e-12) << "the identity stands in";
    cache.path(broken);
    EXPECT_EQ(cache.preparations(), 3) << "the given list is the key, not its stand-in";
}

}  // namespace
}  // namespace kavri
