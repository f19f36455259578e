/*
 * Tests switching a cut between synchronised cameras while the picture stays at the same moment.
 * The switch moves the source start by the difference of the sync offsets and shifts the effect
 * and mask clocks the opposite way, so animation keeps its place in the cut. It is refused, with a
 * separate message for each reason, when the reference no longer matches the project, the source
 * is too short, something depends on the present picture or a clock would leave its limits. Each
 * test starts from a fresh Cut and changes one thing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Timeline/MulticamAngleChange.hpp"
#include "Timeline/TimelineFixtures.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri {
namespace {

// Three synchronised cameras of 60 s each (sync offsets 2, -1.5 and 0 s) and one cut of
// camera A on V1: 5 s from source 12 s, named after its asset.
struct Cut {
    // The order of these members matters, because they are initialised as declared: camera() and
    // f.clip() need f, and the clip needs the asset a.
    TimelineFixture f{30};
    Uuid a = camera("카메라 A");
    Uuid b = camera("카메라 B");
    Uuid c = camera("카메라 C");
    Uuid id = f.clip(a, TimelineMediaRole::video, 0, 10, 5, 12);

    Cut() {
        MulticamClipReference reference;
        reference.sessionID = Uuid::random();
        reference.angles = {angle(a, 2), angle(b, -1.5), angle(c, 0)};
        clip().multicam = reference;
        clip().name = "카메라 A";
    }
    Uuid camera(const char* name) {
        Uuid asset = f.asset(MediaKind::video, 60);
        // Names the last asset in the list, which relies on f.asset having just appended it.
        f.project.assets.mutableAt(f.project.assets.size() - 1).name = name;
        return asset;
    }
    static MulticamReferenceAngle angle(const Uuid& asset, double offset) {
        // The duration and picture size repeated here have to agree with the assets that camera()
        // creates, because a switch is refused when either asset differs from its reference.
        return {asset, offset, 0, 60, 60, 1920, 1080, MulticamFileSignature{4096, Date(700000000)}};
    }
    // Looks the clip up on every call, so no reference is held while a test adds clips to the
    // project.
    TimelineClip& clip() { return f.edit(id); }
    MulticamReferenceAngle& referenceAngle(std::size_t i) { return clip().multicam->angles[i]; }
    // Returns the changed clip and leaves the cut as it was; a test that wants to go on from the
    // result has to assign it back.
    TimelineClip switched(const Uuid& to) { return changingMulticamAngle(clip(), to, f.project); }
};

TEST(MulticamAngleChange, MovesTheSourceByTheOffsetsAndShiftsTheClocksBack) {
    Cut cut;
    cut.clip().audioProcessingRange = AudioProcessingRange{cut.a, 12, 5};
    const TimelineClip toB = cut.switched(cut.b);
    EXPECT_EQ(toB.assetID, cut.b);
    // The source moves by the target offset minus the current one: 12 + (-1.5 - 2) = 8.5. The
    // clocks gain the same 3.5 s that the source lost.
    EXPECT_DOUBLE_EQ(toB.sourceIn, 8.5);
    EXPECT_DOUBLE_EQ(toB.multicam->effectTimeOffset, 3.5);
    ASSERT_TRUE(toB.maskTimeOffset);
    EXPECT_DOUBLE_EQ(*toB.maskTimeOffset, 3.5);
    EXPECT_FALSE(toB.audioProcessingRange) << "the processed sound belonged to the old source";
    EXPECT_EQ(toB.name, "카메라 B") << "a clip named after its asset follows the asset";
    EXPECT_EQ(toB.start, 10);
    EXPECT_EQ(toB.duration, 5);
    EXPECT_EQ(toB.id, cut.id);

    // Makes camera B the current angle, so the next switch measures from B and has to undo both
    // shifts.
    cut.clip() = toB;
    const TimelineClip back = cut.switched(cut.a);
    EXPECT_DOUBLE_EQ(back.sourceIn, 12);
    EXPECT_NEAR(back.multicam->effectTimeOffset, 0, 1e-12);
    EXPECT_FALSE(back.maskTimeOffset) << "a mask offset that returns to zero is dropped";

    cut.clip().name = "인터뷰";
    EXPECT_EQ(cut.switched(cut.c).name, "인터뷰") << "a name the user gave stays";
}

TEST(MulticamAngleChange, TheAngleOnScreenChangesNothing) {
    Cut cut;
    EXPECT_EQ(cut.switched(cut.a), cut.clip());
}

TEST(MulticamAngleChange, NeedsUsableSourceForTheWholeCutInBothAngles) {
    struct Case {
        double sourceIn;
        double rate;
        // At double speed the cut reads 10 s, so B, starting at 8.5, needs source up to 18.5 and
        // 18.4 is too little. In the last case B would fit, from 52.5 to 57.5 s, but the current
        // angle A would need 56 + 5 = 61 s of its 60.
        double targetUpper;
        bool fits;
        const char* why;
    };
    // Target B starts reading at sourceIn - 3.5 s.
    const Case cases[] = {
        {3.4999995, 1, 60, true, "a start half a microsecond before 0 is taken as 0"},
        {3.499998, 1, 60, false, "two microseconds before 0 is too early"},
        {12, 2, 18.5, true, "at double speed 5 s of cut read 10 s of source"},
        {12, 2, 18.4, false, "the target ends before the cut does"},
        {56, 1, 60, false, "the current angle ends before the cut does"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Cut cut;
        cut.clip().sourceIn = c.sourceIn;
        cut.clip().playbackRate = c.rate;
        cut.referenceAngle(1).upper = c.targetUpper;
        if (c.fits) {
            const TimelineClip toB = cut.switched(cut.b);
            EXPECT_GE(toB.sourceIn, 0);
            // Where the start was raised from just below 0 to 0, the source moved by 3.4999995 and
            // not 3.5. The clocks must follow the real movement, or they would drift from the
            // picture by the difference.
            EXPECT_NEAR(toB.sourceIn + *toB.maskTimeOffset, c.sourceIn, 1e-9) << "the clocks shift by what moved";
        } else {
            EXPECT_EQ(refusal([&] { cut.switched(cut.b); }), kMulticamAngleRangeMessage);
        }
    }
}

TEST(MulticamAngleChange, RefusesAReferenceOrAssetsThatNoLongerMatch) {
    using Edit = std::function<void(Cut&)>;
    struct Case {
        Edit edit;
        const char* why;
    };
    // Assets 0 and 1 are cameras A and B, in the order in which Cut creates them. Both are
    // compared with the reference, so a replaced current asset blocks the switch as much as a
    // replaced target.
    const Case cases[] = {
        {[](Cut& c) { c.clip().multicam.reset(); }, "no reference"},
        {[](Cut& c) { c.clip().mediaRole.reset(); }, "the reference needs an explicit picture role"},
        {[](Cut& c) { c.clip().multicam->angles.erase(c.clip().multicam->angles.begin() + 1); }, "not an angle"},
        {[](Cut& c) { c.f.project.assets.mutableAt(1).duration = 61; }, "the target was replaced"},
        {[](Cut& c) { c.f.project.assets.mutableAt(0).width = 1280; }, "the current asset was replaced"},
        {[](Cut& c) { c.f.project.assets.mutableAt(1).kind = MediaKind::image; }, "no longer a video"},
        {[](Cut& c) { c.f.project.assets.erase(c.f.project.assets.begin() + 1); }, "the target left the project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Cut cut;
        c.edit(cut);
        EXPECT_EQ(refusal([&] { cut.switched(cut.b); }), kMulticamAngleSourceMessage);
    }
}

TEST(MulticamAngleChange, RefusesACutThatTrackingOrPictureBoundMasksDependOn) {
    MaskComponent keyframed = MaskComponent::defaultVideoShape(MaskTool::rectangle);
    // An animation without added keyframes is enough here: its presence holds the cut, not its
    // content.
    keyframed.animation = MaskAnimation{};
    MaskComponent painted;
    painted.raster = MaskRaster::fromPNG(tinyGreyscalePng(), SubjectMaskSelection::subject);
    LayerMask animatedMask;
    animatedMask.components = {keyframed};
    LayerMask selectionMask;
    // The painted component comes second, after a plain shape, so looking only at the first
    // component of a mask would miss it.
    selectionMask.components = {MaskComponent::defaultVideoShape(MaskTool::radial), painted};

    using Edit = std::function<void(Cut&)>;
    struct Case {
        Edit edit;
        const char* why;
    };
    const Case cases[] = {
        {[](Cut& c) { c.clip().layerTracking = LayerTracking{}; }, "it follows another clip"},
        {[](Cut& c) {
             // The dependence is recorded on the other clip and not on the cut, so the whole
             // project has to be searched for clips that follow this one.
             Uuid other = c.f.clip(c.c, TimelineMediaRole::video, 1, 10, 5);
             c.f.edit(other).layerTracking = LayerTracking{};
             c.f.edit(other).layerTracking->source.clipID = c.id;
         },
         "another clip follows it"},
        {[&](Cut& c) { c.clip().masks = CowList<LayerMask>{animatedMask}; }, "a keyframed or tracked mask"},
        {[&](Cut& c) { c.clip().masks = CowList<LayerMask>{selectionMask}; }, "a selection mask"},
        {[&](Cut& c) {
             VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(c.clip().adjustments, false);
             for (VideoColorNode& node : graph.nodes)
                 if (node.kind == VideoColorNodeKind::correction) {
                     node.mask = animatedMask;
                     // The node is switched off but can be switched on again later, and its mask
                     // would then no longer fit the picture, so it holds the cut all the same.
                     node.isEnabled = false;
                 }
             c.clip().colorGraph = graph;
         },
         "a colour node's animated mask, enabled or not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Cut cut;
        c.edit(cut);
        EXPECT_EQ(refusal([&] { cut.switched(cut.b); }), kMulticamAngleDependentsMessage);
    }

    Cut plain;
    LayerMask still;
    still.components = {MaskComponent::defaultVideoShape(MaskTool::polygon)};
    plain.clip().masks = CowList<LayerMask>{still};
    EXPECT_EQ(plain.switched(plain.b).assetID, plain.b) << "a still shape mask does not hold the cut";
}

TEST(MulticamAngleChange, RefusesAnEffectClockBeyondItsLimit) {
    Cut cut;
    // The switch to B adds 3.5 and would bring this clock to 241.5. It is refused rather than held
    // at the limit, which would put the effects out of step with the picture.
    cut.clip().multicam->effectTimeOffset = 238;
    EXPECT_EQ(refusal([&] { cut.switched(cut.b); }), kMulticamAngleTimingMessage);
}

}  // namespace
}  // namespace kavri
