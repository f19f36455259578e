/*
 * Pins which colour pages each workspace offers and in what order, and checks that a page is
 * recovered from its Korean raw value only on an exact match.
 */
#include <gtest/gtest.h>

#include "Inspector/InspectorColorPage.hpp"

namespace kavri {
namespace {

TEST(InspectorColorPage, WorkspacesOfferTheirPagesAndRawValuesAreExact) {
    using P = InspectorColorPage;
    std::vector<P> timeline{P::light, P::balance, P::mixer, P::curves, P::grading, P::perceptual, P::detail, P::look};
    EXPECT_EQ(offeredColorPages(Workspace::raw).size(), 10u);
    EXPECT_EQ(offeredColorPages(Workspace::raw).back(), P::batch);
    EXPECT_EQ(offeredColorPages(Workspace::image).size(), 9u);
    EXPECT_EQ(offeredColorPages(Workspace::image).back(), P::look);
    for (Workspace w : {Workspace::video, Workspace::motion, Workspace::audio}) EXPECT_EQ(offeredColorPages(w), timeline);
    EXPECT_EQ(fromString<P>("빛"), P::light);
    // A trailing space, or missing spaces around the middle dot, yields nullopt: the lookup
    // neither trims nor normalizes.
    EXPECT_EQ(fromString<P>("빛 "), std::nullopt);
    EXPECT_EQ(fromString<P>("화이트밸런스 · 채도"), P::balance);
    EXPECT_EQ(fromString<P>("화이트밸런스·채도"), std::nullopt);
}

}  // namespace
}  // namespace kavri
