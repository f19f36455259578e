/*
 * Defines the colour labels of clips together with a constant table of their menu titles and
 * colours. The lookups at the end use the enum value as the index into that table, so the enum and
 * the table must keep the same order. The JSON names are paired with the cases one by one and do
 * not depend on it.
 */
#pragma once

#include <string_view>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The sixteen colour labels of a timeline clip, in the order of the label menu; the raw value is
// the case name.
enum class TimelineClipLabel {
    // Values run from crimson 0 to slate 15. A case inserted in the middle shifts all later ones,
    // so its table row must go in at the same position.
    crimson, coral, orange, amber, olive, green, mint, teal,
    cyan, blue, indigo, violet, magenta, rose, brown, slate
};
// Documents hold these strings, so reordering the cases leaves stored labels intact, whereas
// renaming a string does not.
KAVRI_ENUM(TimelineClipLabel, {TimelineClipLabel::crimson, "crimson"}, {TimelineClipLabel::coral, "coral"},
           {TimelineClipLabel::orange, "orange"}, {TimelineClipLabel::amber, "amber"},
           {TimelineClipLabel::olive, "olive"}, {TimelineClipLabel::green, "green"},
           {TimelineClipLabel::mint, "mint"}, {TimelineClipLabel::teal, "teal"}, {TimelineClipLabel::cyan, "cyan"},
           {TimelineClipLabel::blue, "blue"}, {TimelineClipLabel::indigo, "indigo"},
           {TimelineClipLabel::violet, "violet"}, {TimelineClipLabel::magenta, "magenta"},
           {TimelineClipLabel::rose, "rose"}, {TimelineClipLabel::brown, "brown"},
           {TimelineClipLabel::slate, "slate"})

// An opaque sRGB colour, components 0…1.
struct TimelineClipLabelColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    // The table rows give three components, so this default makes each of them opaque.
    double opacity = 1;
    friend bool operator==(const TimelineClipLabelColor&, const TimelineClipLabelColor&) = default;
};

struct TimelineClipLabelInfo {
    TimelineClipLabel label;
    std::string_view title;  // shown as it stands
    TimelineClipLabelColor color;
};

// Row n must describe the case with value n: teal is 7, so its row is the eighth.
inline constexpr TimelineClipLabelInfo kTimelineClipLabels[] = {
    {TimelineClipLabel::crimson, "진홍", {0.52, 0.17, 0.23}},
    {TimelineClipLabel::coral, "코랄", {0.59, 0.28, 0.24}},
    {TimelineClipLabel::orange, "주황", {0.57, 0.33, 0.14}},
    {TimelineClipLabel::amber, "황금", {0.52, 0.43, 0.15}},
    {TimelineClipLabel::olive, "올리브", {0.39, 0.43, 0.19}},
    {TimelineClipLabel::green, "초록", {0.24, 0.43, 0.24}},
    {TimelineClipLabel::mint, "민트", {0.21, 0.46, 0.35}},
    {TimelineClipLabel::teal, "청록", {0.18, 0.43, 0.43}},
    {TimelineClipLabel::cyan, "하늘", {0.20, 0.43, 0.55}},
    {TimelineClipLabel::blue, "파랑", {0.25, 0.39, 0.61}},
    {TimelineClipLabel::indigo, "남색", {0.30, 0.31, 0.57}},
    {TimelineClipLabel::violet, "보라", {0.43, 0.30, 0.59}},
    {TimelineClipLabel::magenta, "자홍", {0.53, 0.26, 0.49}},
    {TimelineClipLabel::rose, "장미", {0.56, 0.28, 0.38}},
    {TimelineClipLabel::brown, "갈색", {0.43, 0.33, 0.26}},
    {TimelineClipLabel::slate, "회색", {0.37, 0.40, 0.45}},
};

// The label menu's name for "no label".
inline constexpr std::string_view kNoTimelineClipLabelTitle = "기본";

// The label must be one of the named cases, as the index is not checked against the table's
// length. The reference points into the constant table and stays valid for the whole run.
constexpr const TimelineClipLabelInfo& timelineClipLabelInfo(TimelineClipLabel label) {
    return kTimelineClipLabels[static_cast<int>(label)];
}
constexpr std::string_view title(TimelineClipLabel label) { return timelineClipLabelInfo(label).title; }
constexpr TimelineClipLabelColor color(TimelineClipLabel label) { return timelineClipLabelInfo(label).color; }

}  // namespace kavri
