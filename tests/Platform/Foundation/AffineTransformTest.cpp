/*
 * Checks the affine map's inverse, composition and axis tests against tables of worked cases. The
 * inverse cases go there and back through points and allow 1e-9 for rounding, while the
 * quarter-turn cases compare the moved corner directly. Each row leaves a trace text or number, so
 * a failure inside a loop names its row.
 */
#include "Platform/Foundation/AffineTransform.hpp"
#include "support/QuarterTurns.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

using kavri::AffineTransform;
using kavri::Point;

TEST(AffineTransform, InvertedUndoesTheMapAndComposesToTheIdentity) {
    struct Case {
        AffineTransform t;
        const char* why;
    };
    const std::vector<Case> cases = {
        {AffineTransform::scale(2, 3).then(AffineTransform::translation(1, -4)), "scale then move"},
        {AffineTransform::rotation(0.3).then(AffineTransform::translation(5, 2)), "turn then move"},
        {kavri::testing::quarterTurns(1, 64, 48), "a portrait track transform"},
        {AffineTransform{1, 0.5, -0.25, 1, 3, 7}, "a shear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const AffineTransform back = c.t.inverted();
        for (const Point p : {Point{0, 0}, Point{1.5, -2}, Point{64, 48}}) {
            const Point round = back.apply(c.t.apply(p));
            EXPECT_NEAR(round.x, p.x, 1e-9);
            EXPECT_NEAR(round.y, p.y, 1e-9);
        }
        // Composing with the inverse must give a and d equal to 1 and the other four 0. Taking 1
        // off a and d lets a single tolerance test cover all six numbers.
        const AffineTransform identity = c.t.then(back);
        for (double v : {identity.a - 1, identity.b, identity.c, identity.d - 1, identity.tx, identity.ty}) EXPECT_NEAR(v, 0, 1e-9);
    }
}

TEST(AffineTransform, QuarterTurnsLandInThePositiveQuadrantAndSwapTheAxesWhenOdd) {
    struct Case {
        int turns;
        Point topLeftGoesTo;
        bool swaps;
    };
    // A 64 × 48 picture: its top-left corner after the turn, and whether width and height trade places.
    for (const Case& c : {Case{0, {0, 0}, false}, Case{1, {48, 0}, true}, Case{2, {64, 48}, false}, Case{3, {0, 64}, true},
                          Case{-1, {0, 64}, true}, Case{5, {48, 0}, true}}) {
        SCOPED_TRACE(c.turns);
        // One turn of the 64 × 48 picture sends the corner to x = 48, the old height. Counts wrap
        // by four: -1 must act like 3 and 5 like 1.
        const AffineTransform t = kavri::testing::quarterTurns(c.turns, 64, 48);
        EXPECT_EQ(t.apply(Point{0, 0}), c.topLeftGoesTo);
        EXPECT_EQ(t.swapsAxes(), c.swaps);
        EXPECT_TRUE(t.isRightAngle());
    }
}

TEST(AffineTransform, OnlyQuarterTurnsSwapTheAxesAndOnlyGridMapsAreRightAngles) {
    struct Case {
        AffineTransform t;
        bool swaps;
        bool rightAngle;
        const char* why;
    };
    // The two answers are independent. {0, 2, -2, 0} swaps the axes yet is no right angle because
    // it doubles lengths, and {0, 1, 0, 1} has a zero diagonal entry but determinant 0, so it is
    // neither.
    const std::vector<Case> cases = {
        {AffineTransform::identity(), false, true, "the identity"},
        {AffineTransform::scale(-1, 1), false, true, "a mirror"},
        {AffineTransform{0, 1, 1, 0, 0, 0}, true, true, "a mirror across the diagonal"},
        {AffineTransform::rotation(std::numbers::pi / 4), false, false, "an eighth turn"},
        {AffineTransform::scale(2, 2), false, false, "an enlargement"},
        {AffineTransform{0, 2, -2, 0, 0, 0}, true, false, "a quarter turn that enlarges"},
        {AffineTransform{0, 1, 0, 1, 0, 0}, false, false, "a singular map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.t.swapsAxes(), c.swaps);
        EXPECT_EQ(c.t.isRightAngle(), c.rightAngle);
    }
}
