/*
 * Derives the geometry value of one mask and compares it with that of edited copies, so equality
 * shows which edits leave the picture alone, then writes the same value to JSON to see which keys
 * appear.
 */
#include <gtest/gtest.h>

#include "Masks/MaskThumbnailGeometry.hpp"

namespace kavri {
namespace {

TEST(MaskThumbnailGeometry, KeepsWhatShapesThePictureAndWritesOnlyPresentOptionals) {
    MaskComponent c;
    c.tool = MaskTool::linear;
    c.points = {{0.1, 0.2}, {0.3, 0.4}};
    c.label = Text("하늘");
    LayerMask m;
    m.components = {c};
    m.feather = 0.1;
    const MaskThumbnailGeometry g(m);

    LayerMask renamed = m;
    renamed.name = Text("다른 이름");
    renamed.effect = MaskEffect::visibility;
    renamed.adjustments.exposure = 1;
    renamed.isEnabled = false;
    renamed.components[0].label = Text("바다");
    renamed.components[0].id = Uuid::random();
    EXPECT_EQ(MaskThumbnailGeometry(renamed), g);

    LayerMask moved = m;
    moved.components[0].points[1].x = 0.35;
    EXPECT_NE(MaskThumbnailGeometry(moved), g);
    // The component's own flag counts, unlike the mask's isEnabled above. It is unset in m and
    // false here, so an unset flag must not be read as false.
    LayerMask hidden = m;
    hidden.components[0].isEnabled = false;
    EXPECT_NE(MaskThumbnailGeometry(hidden), g) << "an absent flag differs from a present one";

    Json j;
    to_json(j, g);
    const Json& component = j.at("components").at(0);
    EXPECT_EQ(component.at("tool"), "linear");
    for (const char* absent : {"flow", "inverted", "isEnabled", "rasterDigest", "colorRange", "luminanceRange"})
        EXPECT_FALSE(component.contains(absent)) << absent;
    EXPECT_EQ(j.at("feather"), 0.1);
}

}  // namespace
}  // namespace kavri
