#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Model/TimelineClipLabel.hpp"

namespace kavri {
namespace {

TEST(TimelineClipLabel, SixteenCasesInMenuOrderWithTheirTitlesAndColours) {
    ASSERT_EQ(std::size(kTimelineClipLabelRawValues), 16u);
    ASSERT_EQ(std::size(kTimelineClipLabels), 16u);
    std::set<std::string_view> titles;
    for (std::size_t i = 0; i < 16; ++i) {
        const auto label = kTimelineClipLabelRawValues[i].first;
        EXPECT_EQ(kTimelineClipLabels[i].label, label) << i;
        EXPECT_EQ(timelineClipLabelInfo(label).label, label);
        titles.insert(title(label));
        EXPECT_EQ(color(label).opacity, 1);
    }
    EXPECT_EQ(titles.size(), 16u);

    struct Case { TimelineClipLabel label; const char* raw; const char* title; double r, g, b; };
    const Case cases[] = {
        {TimelineClipLabel::crimson, "crimson", "진홍", 0.52, 0.17, 0.23},
        {TimelineClipLabel::amber, "amber", "황금", 0.52, 0.43, 0.15},
        {TimelineClipLabel::cyan, "cyan", "하늘", 0.20, 0.43, 0.55},
        {TimelineClipLabel::slate, "slate", "회색", 0.37, 0.40, 0.45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(toString(c.label), c.raw);
        EXPECT_EQ(title(c.label), c.title);
        EXPECT_EQ(color(c.label), (TimelineClipLabelColor{c.r, c.g, c.b, 1}));
    }
    EXPECT_EQ(kTimelineClipLabelRawValues[0].first, TimelineClipLabel::crimson);
    EXPECT_EQ(kTimelineClipLabelRawValues[15].first, TimelineClipLabel::slate);
}

TEST(TimelineClipLabel, CodesAsItsCaseName) {
    for (const auto& [label, raw] : kTimelineClipLabelRawValues) {
        const Json j = json::encode(label);
        EXPECT_EQ(j, std::string(raw));
        EXPECT_EQ(json::decode<TimelineClipLabel>(j), label);
    }
    EXPECT_THROW(json::decode<TimelineClipLabel>(Json("Crimson")), JsonDecodingError);
    EXPECT_THROW(json::decode<TimelineClipLabel>(Json("black")), JsonDecodingError);
    EXPECT_THROW(json::decode<TimelineClipLabel>(Json(3)), JsonDecodingError);
}

}  // namespace
}  // namespace kavri
