#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "support/PortraitFixture.hpp"

using namespace kavri;
using namespace kavri::testing;

// The real network, converted and installed by scripts/install-models.sh into the resources.
TEST(OwnPersonSegmentationModel, FindsThePersonInAPortraitAndNobodyOnABareWall) {
    auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
    ASSERT_TRUE(manifest) << "the resource folder holds OwnAI/manifest.json";
    if (!std::filesystem::exists(manifest->parent_path() / "selfie_segmentation.onnx"))
        FAIL() << "the segmentation model is not installed (scripts/install-models.sh)";
    OwnAIEngine engine(manifest->parent_path());

    PortraitFixture s = makePortraitOnAWall(1536, 864);
    OwnPersonMask mask = ownPersonMask(engine, s.picture);
    ASSERT_EQ(mask.values.size(), s.person.size());
    double score = intersectionOverUnion(mask.values, s.person);
    RecordProperty("iou", std::to_string(score));
    EXPECT_GE(score, 0.95) << "IoU " << score;

    PortraitFixture wall = makePortraitOnAWall(1536, 864);
    for (std::size_t i = 0; i < wall.person.size(); ++i) {
        std::uint8_t* p = &wall.picture.bytes[i * 4];
        p[0] = 160, p[1] = 172, p[2] = 180;
    }
    OwnPersonMask empty = ownPersonMask(engine, wall.picture);
    std::size_t covered = 0;
    for (float v : empty.values) covered += v >= 0.5f;
    EXPECT_LT(double(covered) / double(empty.values.size()), 0.02);
}

// At a photo's and a video frame's size the network's 256 × 256 answer, enlarged, steps in blocks
// along the figure's outline; refined against the picture its edges follow the figure's.
TEST(OwnPersonSegmentationModel, RefinesTheEnlargedMatteOntoTheFiguresOutline) {
    auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
    ASSERT_TRUE(manifest);
    if (!std::filesystem::exists(manifest->parent_path() / "selfie_segmentation.onnx"))
        FAIL() << "the segmentation model is not installed (scripts/install-models.sh)";
    OwnAIEngine engine(manifest->parent_path());
    struct Case {
        int width, height;
    };
    // The figure stands whole in the frame: drawn close up it is a drawing to the people detector.
    for (const Case& c : {Case{1536, 864}, Case{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // A wide frame shows the figure in its own proportions on the wall (squeezed, it is no one).
        const PortraitFixture s = makePortraitOnAWall(c.width, c.height);
        const std::vector<std::uint8_t> truth(s.person.begin(), s.person.end());
        const int reach = c.width / 128;  // about a block of the enlarged answer
        const double before = boundaryError(ownPersonAnswer(engine, s.picture).values, truth, c.width, c.height, reach);
        const OwnPersonMask refined = ownPersonMask(engine, s.picture);
        EXPECT_EQ(refined.people, 1);
        const double after = boundaryError(refined.values, truth, c.width, c.height, reach);
        std::printf("%d x %d: boundary error within %d px of the outline: enlarged %.4f, refined %.4f\n", c.width, c.height,
                    reach, before, after);
        EXPECT_LT(after, before * 0.75);
        EXPECT_GE(intersectionOverUnion(refined.values, s.person), 0.95);
    }
}
