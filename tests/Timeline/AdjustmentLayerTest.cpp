/*
 * Builds small 30 fps timelines from a table and checks where adjustmentLayerAt puts a new layer,
 * or which message it refuses with. A case's lambda places clips in a new fixture, and the layer
 * is then made inside refusal, which turns a thrown message into a string and gives an empty one
 * on success. The expected track is one above the highest picture clip that overlaps the layer's
 * span.
 */
#include <gtest/gtest.h>

#include "Timeline/AdjustmentLayer.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

TEST(AdjustmentLayer, StartsAtThePlayheadsFrameAndSitsAboveTheCoveredPictures) {
    struct Case {
        const char* name;
        double playhead;
        std::function<void(TimelineFixture&, const Uuid& video, const Uuid& sound)> clips;
        double start, duration;
        std::int64_t track;
        const char* message;
    };
    // At 30 fps, 1.02 s is frame 30.6 and snaps to 31/30, while 1.016 s is frame 30.48 and snaps
    // to 1. The layer then runs to the 10 s end of the clips, or lasts 5 s when nothing lies after
    // its start.
    const Case cases[] = {
        {"rounds to the nearest frame", 1.02, [](auto& f, auto v, auto) { f.clip(v, TimelineMediaRole::video, 0, 0, 10); },
         31.0 / 30, 10 - 31.0 / 30, 1, ""},
        {"rounds down", 1.016, [](auto& f, auto v, auto) { f.clip(v, TimelineMediaRole::video, 0, 0, 10); }, 1, 9, 1, ""},
        {"empty timeline", 2, [](auto&, auto, auto) {}, 2, 5, 0, ""},
        {"at the end", 10, [](auto& f, auto v, auto) { f.clip(v, TimelineMediaRole::video, 0, 0, 10); }, 10, 5, 0, ""},
        {"before zero", -3, [](auto&, auto, auto) {}, 0, 5, 0, ""},
        {"tracks 0 and 2 covered, 5 outside",
         2,
         [](auto& f, auto v, auto) {
             f.clip(v, TimelineMediaRole::video, 0, 0, 10);
             f.clip(v, TimelineMediaRole::video, 2, 3, 2);
             // This clip ends at 1 s, before the layer's span of 2 to 10 s, so track 5 is ignored
             // and the highest covered track is 2.
             f.clip(v, TimelineMediaRole::video, 5, 0, 1);
         },
         2, 8, 3, ""},
        {"ending exactly at the start does not count",
         2,
         [](auto& f, auto v, auto) {
             f.clip(v, TimelineMediaRole::video, 0, 0, 10);
             f.clip(v, TimelineMediaRole::video, 6, 0, 2);
         },
         2, 8, 1, ""},
        {"sound never counts",
         2,
         [](auto& f, auto v, auto s) {
             f.clip(v, TimelineMediaRole::video, 0, 0, 10);
             f.clip(s, TimelineMediaRole::audio, 9, 0, 10);
         },
         2, 8, 1, ""},
        {"no track above the sixteenth",
         2, [](auto& f, auto v, auto) { f.clip(v, TimelineMediaRole::video, 15, 0, 10); }, 0, 0, 0, kNoTrackAboveMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f(30);
        const Uuid video = f.asset(MediaKind::video, 60);
        const Uuid sound = f.asset(MediaKind::audio, 60);
        c.clips(f, video, sound);
        TimelineClip layer;
        EXPECT_EQ(refusal([&] { layer = adjustmentLayerAt(f.project, c.playhead); }), c.message);
        // A refused case never assigns layer, so its fields would only show defaults.
        if (*c.message) continue;
        EXPECT_DOUBLE_EQ(layer.start, c.start);
        EXPECT_NEAR(layer.duration, c.duration, 1e-12);
        EXPECT_EQ(layer.track, c.track);
        EXPECT_EQ(layer.isAdjustmentLayer, std::optional(true));
        EXPECT_EQ(layer.name, "조정 레이어");
        EXPECT_EQ(layer.mediaRole, std::optional(TimelineMediaRole::video));
        EXPECT_FALSE(f.project.asset(layer.assetID));
    }
}

}  // namespace
}  // namespace kavri
