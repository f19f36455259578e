/*
 * Runs a table of area heights, wished scopes heights and workspaces through
 * MonitorScopesLayout::make and compares the split and the scopes range with figures worked out by
 * hand. The rows cover ordinary splits, clamped wishes, areas too small for both minimums, and
 * heights or wishes that are no usable number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "App/MonitorScopesLayout.hpp"

namespace kavri {
namespace {

TEST(MonitorScopesLayout, SplitsTheAreaAndShrinksBothInProportionBelowTheirMinimums) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double height;
        double wanted;
        Workspace workspace;
        double monitor, scopes, divider, minScopes, maxScopes;
        const char* why;
    };
    for (const Case& c : {
             // The divider takes its 8 first: 1000 leaves 992, and scopes of 220 leave the monitor
             // 772. In the image row only 92 is left for minimums of 300 and 220, so the scopes
             // get 92 * 220 / 520, about 38.9, and the monitor about 53.1.
             Case{1000, 220, Workspace::video, 772, 220, 8, 220, 320, "room for both"},
             Case{1000, 500, Workspace::video, 672, 320, 8, 220, 320, "a taller wish stops at the maximum"},
             Case{100, 220, Workspace::video, 46, 46, 8, 46, 46, "below both minimums they shrink together"},
             Case{100, 220, Workspace::image, 92 - 220 * 92.0 / 520, 220 * 92.0 / 520, 8, 220 * 92.0 / 520,
                  220 * 92.0 / 520, "photos keep a larger monitor"},
             Case{600, 400, Workspace::raw, 300, 292, 8, 220, 292, "raw: the monitor keeps 300"},
             Case{600, 100, Workspace::raw, 372, 220, 8, 220, 292, "a smaller wish stops at the minimum"},
             Case{0, 220, Workspace::video, 0, 0, 0, 0, 0, "no height"},
             Case{-5, 220, Workspace::video, 0, 0, 0, 0, 0, "a negative height counts as none"},
             Case{inf, 220, Workspace::video, 0, 0, 0, 0, 0, "a non-finite height counts as none"},
             Case{1000, std::nan(""), Workspace::audio, 772, 220, 8, 220, 320, "a non-finite wish takes the minimum"},
         }) {
        SCOPED_TRACE(c.why);
        MonitorScopesLayout l = MonitorScopesLayout::make(c.height, c.wanted, c.workspace);
        EXPECT_NEAR(l.monitorHeight, c.monitor, 1e-9);
        EXPECT_NEAR(l.scopesHeight, c.scopes, 1e-9);
        EXPECT_NEAR(l.dividerHeight, c.divider, 1e-9);
        EXPECT_NEAR(l.minScopesHeight, c.minScopes, 1e-9);
        EXPECT_NEAR(l.maxScopesHeight, c.maxScopes, 1e-9);
        // A wish can be clamped only when lower does not exceed upper, so this has to hold for the
        // tiny and zero heights too.
        EXPECT_LE(l.minScopesHeight, l.maxScopesHeight);
    }
}

}  // namespace
}  // namespace kavri
