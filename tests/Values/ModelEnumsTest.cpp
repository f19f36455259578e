/*
 * Checks the text forms of several model enums and the flags derived from them. Parsing is by
 * exact, case-sensitive spelling, and unknown text gives nullopt instead of an exception.
 */
#include <gtest/gtest.h>

#include "Values/ModelEnums.hpp"

namespace kavri {
namespace {

TEST(ModelEnums, RawValuesAndDerivedFlags) {
    struct Case { Workspace workspace; const char* raw; bool usesTimeline; bool editsVideo; };
    // Each row goes to text and back, so a renamed value fails in both directions. Audio is the
    // row that tells the two flags apart: it uses the timeline but edits no video.
    for (const Case& c : {Case{Workspace::video, "video", true, true}, Case{Workspace::motion, "motion", true, true},
                          Case{Workspace::image, "image", false, false}, Case{Workspace::raw, "raw", false, false},
                          Case{Workspace::audio, "audio", true, false}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(toString(c.workspace), c.raw);
        EXPECT_EQ(fromString<Workspace>(c.raw), c.workspace);
        EXPECT_EQ(usesTimeline(c.workspace), c.usesTimeline);
        EXPECT_EQ(editsVideo(c.workspace), c.editsVideo);
    }
    // An asset without a purpose counts as not rendered.
    EXPECT_FALSE(isRendered(std::nullopt));
    EXPECT_FALSE(isRendered(MediaAssetPurpose::media));
    EXPECT_TRUE(isRendered(MediaAssetPurpose::captionRender));
    EXPECT_TRUE(isRendered(MediaAssetPurpose::textRender));
    for (const char* wrong : {"Video", "AUDIO", "photo", ""}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(fromString<Workspace>(wrong), std::nullopt);
        EXPECT_EQ(fromString<TimelineMediaRole>(wrong), std::nullopt);
    }
    EXPECT_EQ(fromString<BlendMode>("softLight"), BlendMode::softLight);
    // One letter in the wrong case is enough to miss: "softLight" parses and "softlight" does not.
    EXPECT_EQ(fromString<BlendMode>("softlight"), std::nullopt);
    EXPECT_EQ(fromString<LiquifyMode>("Pinch"), std::nullopt);
}

}  // namespace
}  // namespace kavri
