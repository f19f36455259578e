/*
 * Renders small made-up timelines and reads back pixels whose values can mostly be worked out by
 * hand. The usual path is a list of layers turned into an instruction by makeInstruction, a
 * callback that hands over each track's source frame, and a TimelineFrameRenderer that composes
 * the picture for one time. Blending is in linear light, so expected codes are often computed
 * there and encoded at the end. Tests of reuse keep one renderer across several frames, and
 * renderTimelineFrame gives a fresh one where earlier frames must not matter. The closing tests
 * drive TimelineVideoCompositor, by requests or through a player, and wait for its asynchronous
 * result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <memory>
#include <vector>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/HalfFloat.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Platform/AV/Player.hpp"
#include "Platform/AV/PlayerItem.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaRemux.hpp"
#include "support/DamagedMovieProject.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/ScopedMainQueue.hpp"
#include "LocalAI/OwnAIEngine.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/PortraitFixture.hpp"
#include "support/TemporaryFolder.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"
#include "VideoEngine/TimelineVideoCompositor.hpp"
#include "support/QuarterTurns.hpp"
#include "support/RedIsAPersonModels.hpp"

namespace kavri::videoengine {
namespace {

// One frame with a renderer of its own, nothing kept from an earlier frame.
av::PixelBuffer renderTimelineFrame(const VideoRenderInstruction& instruction, const SourceFrameLookup& sourceFrame, double time,
                                    const av::VideoRenderContext& context) {
    return TimelineFrameRenderer().render(instruction, sourceFrame, time, context);
}

// Takes red, green, blue but stores blue first, as bgra8 does. The Rec. 709 tags matter, because
// the renderer reads the bytes by the frame's tags, as the PQ source further down shows.
av::PixelBuffer solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    av::PixelBuffer frame(width, height, av::PixelFormat::bgra8, av::ColorTags::rec709());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = frame.row(0, y) + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    return frame;
}

struct Pixel {
    int r, g, b;
};
Pixel pixelAt(const av::PixelBuffer& frame, int x, int y) {
    const std::uint8_t* p = frame.row(0, y) + 4 * x;
    return {p[2], p[1], p[0]};
}

// Makes the layer of a movie clip: it has no still asset and isn't an adjustment layer, so the
// renderer asks the callback for a frame of this track ID. The clip's track number sets the
// stacking order, higher on top.
VideoRenderLayer videoLayer(av::TrackID id, int track, double start, double duration, const char* name) {
    VideoRenderLayer layer;
    layer.trackID = id;
    layer.clip.name = name;
    layer.clip.track = track;
    layer.clip.start = start;
    layer.clip.duration = duration;
    return layer;
}

// The same size as the 16 × 8 source pictures, so a clip at scale 1 covers the canvas pixel for
// pixel.
constexpr av::VideoRenderContext kCanvas{.width = 16, .height = 8};

// A red picture on track 0 under a white one on track 1, half size and fading in over 2 s.
struct TwoLayerTimeline {
    std::vector<VideoRenderLayer> layers{videoLayer(1, 0, 0, 10, "bottom"), videoLayer(2, 1, 0, 4, "top")};
    std::map<av::TrackID, av::PixelBuffer> frames{{1, solid(16, 8, 255, 0, 0)}, {2, solid(16, 8, 255, 255, 255)}};
    TwoLayerTimeline() {
        layers[1].clip.scale = 0.5;
        layers[1].clip.fadeIn = 2;
    }
    // The instruction is rebuilt on each call from the current layers, so a test may edit them
    // between renders. A track ID without an entry in frames makes at() throw.
    av::PixelBuffer render(double time, VideoColorMode mode = VideoColorMode::rec709) const {
        auto instruction = makeInstruction(layers, mode, StudioProject{}, 0, 4);
        return renderTimelineFrame(*instruction, [this](av::TrackID id) { return frames.at(id); }, time, kCanvas);
    }
};

// Turns a linear-light amount into the 8-bit code expected in the output, 0 for none and 255 for
// full. It uses the project's own curve, so these tests check the blending and not the curve.
int encoded709(double linear) {
    return static_cast<int>(std::lround(imaging::encodeTransfer(imaging::TransferFunction::bt709, float(linear)) * 255));
}

TEST(TimelineFrameRenderer, StacksLayersWithFadedOpacityOnAllFourChannels) {
    const TwoLayerTimeline timeline;
    struct Case {
        double time;
        int centreGreen;  // the white layer's share, in linear light
    };
    // A fade-in of 2 s gives the white layer an opacity of 0 at the start, 0.5 after 1 s and 1
    // from 2 s on. Both layers have full red, so red holds at 255 while green and blue show the
    // white layer's share.
    for (const Case& c : {Case{0, 0}, Case{1, encoded709(0.5)}, Case{3, 255}}) {
        SCOPED_TRACE(c.time);
        const av::PixelBuffer frame = timeline.render(c.time);
        ASSERT_EQ(frame.width(), 16);
        ASSERT_EQ(frame.height(), 8);
        // At half size the top layer covers columns 4 to 11 and rows 2 to 5, so (8, 4) lies inside
        // it and (0, 0) outside.
        const Pixel centre = pixelAt(frame, 8, 4);
        EXPECT_NEAR(centre.r, 255, 2);
        EXPECT_NEAR(centre.g, c.centreGreen, 2);
        EXPECT_NEAR(centre.b, c.centreGreen, 2);
        const Pixel corner = pixelAt(frame, 0, 0);  // outside the half-size top layer
        EXPECT_NEAR(corner.r, 255, 2);
        EXPECT_NEAR(corner.g, 0, 2);
        EXPECT_EQ(frame.colorTags, av::ColorTags::rec709());
    }
}

// The white layer is keyed from 4 px left of centre to 4 px right over 2 s at half size (its own
// scale of 1 is replaced by the keys) and fades in over its first second by a quick motion.
TEST(TimelineFrameRenderer, PlacesClipsByTheirKeyframesWithTheQuickMotionOnTop) {
    TwoLayerTimeline timeline;
    TimelineClip& top = timeline.layers[1].clip;
    // Clears the fixture's own 2 s fade, so that the quick motion alone decides the opacity.
    top.fadeIn = 0;
    top.scale = 1;
    MotionKeyframe from;
    from.x = -4;
    from.scale = 0.5;
    // Copying keeps the scale of 0.5, but also the ID, which therefore has to be replaced.
    MotionKeyframe to = from;
    to.id = Uuid::random();
    to.time = 2;
    to.x = 4;
    top.keyframes = {to, from};  // stored out of order on purpose
    QuickMotionEffect fadeIn{MotionPresetKind::fade, 1, 0, 16, 8, false, MotionTimingCurve::linear};
    top.quickMotion = ClipQuickMotion{.entrance = fadeIn};
    struct Case {
        double time;
        int whiteX, redX;  // a pixel inside the white box and one beside it
        int whiteGreen;
    };
    // The keys put the box's centre at x = 8 after 1 s and at 12 after 2 s. It is 8 wide, so it
    // covers columns 4 to 11 and then 8 to 15. The fade is linear over 1 s, hence half opacity at
    // 0.5 s.
    for (const Case& c : {Case{0.5, 4, 11, encoded709(0.5)}, Case{1, 6, 2, 255}, Case{2, 13, 5, 255}}) {
        SCOPED_TRACE(c.time);
        const av::PixelBuffer frame = timeline.render(c.time);
        EXPECT_NEAR(pixelAt(frame, c.whiteX, 4).g, c.whiteGreen, 2);
        EXPECT_NEAR(pixelAt(frame, c.redX, 4).g, 0, 2);
        EXPECT_NEAR(pixelAt(frame, c.whiteX, 0).g, 0, 2) << "half height: the top row stays red";
    }
}

TEST(TimelineFrameRenderer, TagsFramesForTheHDRModes) {
    const TwoLayerTimeline timeline;
    EXPECT_EQ(timeline.render(1, VideoColorMode::pq).colorTags, av::ColorTags::pq());
    EXPECT_EQ(timeline.render(1, VideoColorMode::hlg).colorTags, av::ColorTags::hlg());
}

TEST(TimelineFrameRenderer, ComposesHalfFloatFramesForADeepContextThatMatchTheEightBitOnes) {
    const TwoLayerTimeline timeline;
    av::VideoRenderContext deep = kCanvas;
    deep.pixelFormat = av::PixelFormat::rgbaHalf;
    for (VideoColorMode mode : {VideoColorMode::rec709, VideoColorMode::hlg, VideoColorMode::pq}) {
        SCOPED_TRACE(std::string(toString(mode)));
        auto instruction = makeInstruction(timeline.layers, mode, StudioProject{}, 0, 4);
        const auto frameOf = [&](av::TrackID id) { return timeline.frames.at(id); };
        const av::PixelBuffer eight = renderTimelineFrame(*instruction, frameOf, 1, kCanvas);
        const av::PixelBuffer half = renderTimelineFrame(*instruction, frameOf, 1, deep);
        ASSERT_EQ(eight.format(), av::PixelFormat::bgra8);
        ASSERT_EQ(half.format(), av::PixelFormat::rgbaHalf);
        EXPECT_EQ(half.colorTags, eight.colorTags);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                // Half-float pixels are four 16-bit values with red first, unlike the blue-first
                // bytes, so the codes are put in that order before comparing. Scaled by 255, a
                // channel may differ from the 8-bit code by one; alpha is not compared.
                const auto* h = reinterpret_cast<const std::uint16_t*>(half.row(0, y)) + 4 * x;
                const Pixel p = pixelAt(eight, x, y);
                const int codes[3] = {p.r, p.g, p.b};
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(halfToFloat(h[c]) * 255, codes[c], 1.0) << x << "," << y << " channel " << c;
            }
    }
}

// A half-float frame of the decoder's tags: colour ramps that run past 0 and 1, and (top) alpha
// falling towards the right edge, premultiplied, down to fully transparent.
av::PixelBuffer halfRamp(int width, int height, bool fading) {
    av::PixelBuffer frame(width, height, av::PixelFormat::rgbaHalf, av::ColorTags::rec709());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(frame.row(0, y));
        for (int x = 0; x < width; ++x) {
            // u and v run from 0 to 1 inclusive, so width and height must be at least 2, or this
            // divides by zero.
            const float u = float(x) / float(width - 1), v = float(y) / float(height - 1);
            // Alpha reaches 0 at u = √0.8, about 0.894, and is held there: at u = 1 the formula
            // alone would give -0.25.
            const float a = fading ? std::max(0.0f, 1.0f - u * u * 1.25f) : 1.0f;
            const float rgb[3] = {-0.1f + 1.3f * u, v, fading ? 1.0f - 0.5f * u * v : 0.5f + 0.7f * u * (1 - v)};
            for (int c = 0; c < 3; ++c) row[4 * x + c] = floatToHalf(rgb[c] * a);
            row[4 * x + 3] = floatToHalf(a);
        }
    }
    return frame;
}

// FNV-1a over every byte of the frame's rows, their padding included.
std::uint64_t frameDigest(const av::PixelBuffer& frame) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The padding takes part, so two frames with equal pixels but other bytes after a row's end
    // have different digests.
    for (int y = 0; y < frame.height(); ++y)
        for (std::size_t i = 0; i < frame.bytesPerRow(0); ++i) h = (h ^ frame.row(0, y)[i]) * 0x100000001b3ull;
    return h;
}

// The half floats of a deep frame are what the 10-bit encoders' codes are made from: a lower movie
// under a half-size upper one at 70 % opacity must compose to these very bits, at a size whose rows
// carry padding and at the export's 1080p.
TEST(TimelineFrameRenderer, ComposesDeepFramesOfTwoMovieLayersToTheSameBitsAtEveryColourMode) {
    struct Case {
        int width, height;
        VideoColorMode mode;
        std::uint64_t digest;
    };
    // The digests belong to these exact inputs: changing halfRamp, the opacity, the scale or the
    // time calls for new ones, and so does a change in rounding too small to see. The lower movie
    // is opaque and the upper one fades, so uncovered, partly covered and clear areas all take
    // part.
    for (const Case& c : {Case{90, 52, VideoColorMode::hlg, 0x5ffb00bd61aae711}, Case{90, 52, VideoColorMode::pq, 0x12928d98c2e35c7c},
                          Case{90, 52, VideoColorMode::rec709, 0xa282a9657667f00a},
                          Case{1920, 1080, VideoColorMode::hlg, 0xe2ecbe5e94bd99b3},
                          Case{1920, 1080, VideoColorMode::rec709, 0x6df312cc3188dbbe}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::string(toString(c.mode)));
        std::vector<VideoRenderLayer> layers{videoLayer(1, 0, 0, 10, "bottom"), videoLayer(2, 1, 0, 10, "top")};
        layers[1].clip.scale = 0.5;
        layers[1].clip.opacity = 0.7;
        const std::map<av::TrackID, av::PixelBuffer> frames{{1, halfRamp(c.width, c.height, false)},
                                                            {2, halfRamp(c.width, c.height, true)}};
        auto instruction = makeInstruction(layers, c.mode, StudioProject{}, 0, 10);
        const av::VideoRenderContext deep{.width = c.width, .height = c.height, .pixelFormat = av::PixelFormat::rgbaHalf};
        const av::PixelBuffer frame = renderTimelineFrame(*instruction, [&](av::TrackID id) { return frames.at(id); }, 1, deep);
        ASSERT_EQ(frame.format(), av::PixelFormat::rgbaHalf);
        EXPECT_EQ(frameDigest(frame), c.digest) << std::hex << frameDigest(frame);
    }
}

TEST(TimelineFrameRenderer, ToneMapsAnHDRSourceInAnSDRTimelineOnly) {
    // Grey columns of a PQ source at 203, 1,000 and 4,000 cd/m² (linear 1.0 is 100 cd/m²).
    const double nits[] = {203, 1000, 4000};
    av::PixelBuffer source(3, 1, av::PixelFormat::bgra8, av::ColorTags::pq());
    int codes[3];
    for (int x = 0; x < 3; ++x) {
        // The three columns are encoded from linear 2.03, 10 and 40. The codes are kept for the
        // HDR check at the end, where they must come back.
        codes[x] = static_cast<int>(std::lround(imaging::encodeTransfer(imaging::TransferFunction::pq, float(nits[x] / 100)) * 255));
        std::uint8_t* p = source.row(0, 0) + 4 * x;
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(codes[x]);
        p[3] = 255;
    }
    const av::VideoRenderContext size{.width = 3, .height = 1};
    const auto render = [&](VideoColorMode mode) {
        auto instruction = makeInstruction({videoLayer(1, 0, 0, 5, "hdr")}, mode, StudioProject{}, 0, 5);
        return renderTimelineFrame(*instruction, [&](av::TrackID) { return source; }, 1, size);
    };

    const av::PixelBuffer sdr = render(VideoColorMode::rec709);
    const Pixel white = pixelAt(sdr, 0, 0), bright = pixelAt(sdr, 1, 0), brighter = pixelAt(sdr, 2, 0);
    // The order matters more than the values: the three greys must stay distinct and rising, which
    // a plain clip at SDR white would break by making each of them 255.
    EXPECT_GT(white.g, 200) << "reference white stays near SDR white";
    EXPECT_LT(white.g, bright.g) << "highlights roll off instead of clipping together";
    EXPECT_LT(bright.g, brighter.g);
    EXPECT_LT(bright.g, 255) << "1,000 cd/m² is below the SDR peak";
    EXPECT_EQ(white.r, white.g);
    EXPECT_EQ(white.b, white.g);

    const av::PixelBuffer hdr = render(VideoColorMode::pq);  // kept as it is in an HDR timeline
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(pixelAt(hdr, x, 0).g, codes[x], 2) << nits[x];
}

TEST(TimelineFrameRenderer, PlacesAQuarterTurnedPhoneClipUpright) {
    // Stored 16 × 8 with green on the left and blue on the right; a clockwise quarter turn shows it
    // 8 × 16 with green on top.
    av::PixelBuffer stored = solid(16, 8, 0, 0, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) stored.row(0, y)[4 * x + 0] = 0, stored.row(0, y)[4 * x + 1] = 255;
    VideoRenderLayer layer = videoLayer(1, 0, 0, 5, "phone");
    layer.sourceTransform = kavri::testing::quarterTurns(1, 16, 8);
    const OrientedSize shown = orientedSize(layer.sourceTransform, 16, 8);
    EXPECT_EQ(shown.width, 8);
    EXPECT_EQ(shown.height, 16);

    const av::VideoRenderContext portrait{.width = 8, .height = 16};
    auto instruction = makeInstruction({layer}, VideoColorMode::rec709, StudioProject{}, 0, 5);
    const av::PixelBuffer frame = renderTimelineFrame(*instruction, [&](av::TrackID) { return stored; }, 1, portrait);
    // Green filled columns 0 to 7 and now fills rows 0 to 7. Rows 3 and 12 are each well inside
    // their half, and the wide limits leave room for colour conversion.
    const Pixel top = pixelAt(frame, 4, 3), bottom = pixelAt(frame, 4, 12);
    EXPECT_GT(top.g, 200);
    EXPECT_LT(top.b, 50);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.g, 50);
}

using kavri::testing::peopleVisibilityMask;
using kavri::testing::RedIsAPersonModels;

TEST(TimelineFrameRenderer, ShowsOnlyThePeopleOfAMovieLayerMaskedByItsAutomaticMatte) {
    // Held by a name for the whole test: nothing below refers to it, and a temporary would be
    // destroyed before the first render.
    const RedIsAPersonModels models;
    // 32 × 16, teal (no red at all) with a red block over columns 8…23 and rows 4…11.
    av::PixelBuffer frame = solid(32, 16, 0, 90, 90);
    for (int y = 4; y < 12; ++y)
        for (int x = 8; x < 24; ++x) frame.row(0, y)[4 * x + 0] = 0, frame.row(0, y)[4 * x + 1] = 0, frame.row(0, y)[4 * x + 2] = 255;
    VideoRenderLayer layer = videoLayer(1, 0, 0, 5, "clip");
    layer.clip.masks = std::vector<LayerMask>{peopleVisibilityMask()};
    // Derived from the clip's masks, so it has to follow the line that sets them.
    layer.automaticComponents = automaticMaskComponents(layer.clip);
    // The random part keeps this source ID apart from that of any other test or run.
    layer.automaticSourceID = Text("renderer-test|" + Uuid::random().toString());
    constexpr av::VideoRenderContext canvas{.width = 32, .height = 16};
    auto instruction = makeInstruction({layer}, VideoColorMode::rec709, StudioProject{}, 0, 5);
    TimelineFrameRenderer renderer;
    const av::PixelBuffer shown = renderer.render(*instruction, [&](av::TrackID) { return frame; }, 1, canvas);
    EXPECT_GT(pixelAt(shown, 16, 8).r, 230) << "the person shows";
    // Uncut, this pixel would show the teal's green of 90, so a value under 10 proves the matte
    // removed it.
    EXPECT_LT(pixelAt(shown, 2, 2).g, 10) << "the rest is cut away to the black canvas";
    EXPECT_LT(pixelAt(shown, 29, 13).g, 10);

    struct Case {
        const char* why;
        std::function<void(VideoRenderLayer&)> edit;
        std::string message;
    };
    const Case refusals[] = {
        {"an adjustment layer has no frames of its own",
         [](VideoRenderLayer& l) { l.clip.isAdjustmentLayer = true; }, std::string(kUnsupportedLayerMessage) + "clip"},
        {"a layer not prepared from its file", [](VideoRenderLayer& l) { l.automaticSourceID.reset(); },
         kAutomaticMaskFrameMessage},
    };
    // Each case changes one thing in a copy of the layer that has just rendered, so that change
    // alone makes the frame fail and no edit carries over to the next case.
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.why);
        VideoRenderLayer refused = layer;
        c.edit(refused);
        auto refusedInstruction = makeInstruction({refused}, VideoColorMode::rec709, StudioProject{}, 0, 5);
        try {
            renderTimelineFrame(*refusedInstruction, [&](av::TrackID) { return frame; }, 1, canvas);
            // Reached only if nothing was thrown. ADD_FAILURE records this and goes on, so the
            // remaining cases still run.
            ADD_FAILURE() << "rendered";
        } catch (const StudioError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(TimelineFrameRenderer, CutsTheInstalledModelsPersonOutOfAPortraitFrame) {
    auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
    // Missing models fail the test instead of skipping it. The manifest is checked first because
    // its parent folder is needed to build the engine.
    if (!manifest || !OwnAIEngine(manifest->parent_path()).hasPersonModels())
        FAIL() << "the person models are not installed";
    const kavri::testing::PortraitFixture portrait = kavri::testing::makePortraitOnAWall(320, 180);
    av::PixelBuffer frame(320, 180, av::PixelFormat::bgra8, av::ColorTags::rec709());
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* s = &portrait.picture.bytes[(std::size_t(y) * 320 + x) * 4];
            std::uint8_t* d = frame.row(0, y) + 4 * x;
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
        }
    VideoRenderLayer layer = videoLayer(1, 0, 0, 5, "portrait");
    layer.clip.masks = std::vector<LayerMask>{peopleVisibilityMask()};
    layer.automaticSourceID = Text("portrait-test|" + Uuid::random().toString());
    constexpr av::VideoRenderContext canvas{.width = 320, .height = 180};
    auto instruction = makeInstruction({layer}, VideoColorMode::rec709, StudioProject{}, 0, 5);
    const av::PixelBuffer shown = renderTimelineFrame(*instruction, [&](av::TrackID) { return frame; }, 1, canvas);
    std::size_t personShown = 0, person = 0, wallHidden = 0, wall = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            const Pixel p = pixelAt(shown, x, y);
            // A sum of 30 out of 765 leaves room for the faint remains of a soft matte. A very
            // dark pixel of the person would count as hidden too.
            const bool visible = p.r + p.g + p.b > 30;
            if (portrait.person[std::size_t(y) * 320 + x]) ++person, personShown += visible;
            else ++wall, wallHidden += !visible;
        }
    // Shares rather than exact pixels, since the matte's outline need not match the fixture's.
    // With no person pixels at all, 0 / 0 is NaN and the check fails.
    EXPECT_GT(double(personShown) / double(person), 0.85);
    EXPECT_GT(double(wallHidden) / double(wall), 0.85);
}

// Gives a track that stands still: the same points at both ends of the time range, with the anchor
// at the middle of the picture. Position mode is given one point in these tests and screen mode
// four, the corners in order round the quadrilateral.
LayerTracking trackingThrough(LayerTrackingMode mode, std::vector<NormalizedPoint> points, double from, double to) {
    LayerTracking tracking;
    tracking.mode = mode;
    tracking.anchor = {0.5, 0.5};
    tracking.samples = {LayerTrackingSample{from, points, 1, std::nullopt}, LayerTrackingSample{to, points, 0.9, std::nullopt}};
    return tracking;
}

TEST(TimelineFrameRenderer, MovesWarpsOrHidesATrackedClipAndPlacesADisabledOnePlainly) {
    constexpr av::VideoRenderContext canvas{.width = 32, .height = 16};
    struct Case {
        const char* why;
        std::optional<LayerTracking> tracking;
        double scale;
        std::vector<std::pair<int, int>> white, black;
    };
    LayerTracking disabled = trackingThrough(LayerTrackingMode::position, {{0.75, 0.25}}, 0, 10);
    disabled.isEnabled = false;
    // On the 32 × 16 canvas these corners enclose columns 8 to 23 and rows 4 to 11.
    const std::vector<NormalizedPoint> quad{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};
    // Each case lists pixels that must be white or black at 1 s. The plain quarter-size picture
    // covers columns 12 to 19 and rows 6 to 9. A point at (0.75, 0.25) lies 8 columns right of the
    // anchor and 4 rows up, which moves the middle from (16, 8) to (24, 4). Doubling the
    // quadrilateral makes it 32 × 16, so it fills the canvas and no pixel is left to be black.
    const Case cases[] = {
        {"plain: a quarter-size picture in the middle", std::nullopt, 0.25, {{16, 8}}, {{24, 4}, {4, 2}}},
        {"disabled tracking places it plainly", disabled, 0.25, {{16, 8}}, {{24, 4}}},
        {"moved by the point's displacement from the anchor",
         trackingThrough(LayerTrackingMode::position, {{0.75, 0.25}}, 0, 10), 0.25, {{24, 4}}, {{16, 8}}},
        {"hidden before the first observation", trackingThrough(LayerTrackingMode::position, {{0.75, 0.25}}, 5, 10), 0.25,
         {}, {{16, 8}, {24, 4}}},
        {"warped onto the tracked corners", trackingThrough(LayerTrackingMode::screen, quad, 0, 10), 1,
         {{9, 5}, {22, 11}}, {{4, 2}, {28, 14}}},
        {"scale 2 doubles the quadrilateral about its centre", trackingThrough(LayerTrackingMode::screen, quad, 0, 10), 2,
         {{2, 1}, {29, 14}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        VideoRenderLayer layer = videoLayer(1, 0, 0, 10, "tracked");
        layer.clip.scale = c.scale;
        layer.clip.layerTracking = c.tracking;
        auto instruction = makeInstruction({layer}, VideoColorMode::rec709, StudioProject{}, 0, 10);
        const av::PixelBuffer frame =
            renderTimelineFrame(*instruction, [](av::TrackID) { return solid(32, 16, 255, 255, 255); }, 1, canvas);
        for (auto [x, y] : c.white) EXPECT_GT(pixelAt(frame, x, y).g, 240) << x << "," << y;
        for (auto [x, y] : c.black) EXPECT_LT(pixelAt(frame, x, y).g, 15) << x << "," << y;
    }
}

TEST(TimelineFrameRenderer, FailsAFrameWhoseMovieLayerGotNoSourceFrameEvenOverFineLayers) {
    // The top clip's frame is not delivered: its layer must not leave the one below showing.
    struct Case {
        const char* why;
        // There are two ways to have nothing, no buffer at all and a buffer without pixels, and
        // both must be refused.
        std::optional<av::PixelBuffer> topFrame;
        VideoColorMode mode;
        bool topAdjusted;  // takes the exact path instead of the 8-bit one
    };
    const Case cases[] = {
        {"no frame, 8-bit path", std::nullopt, VideoColorMode::rec709, false},
        {"no frame, adjusted", std::nullopt, VideoColorMode::rec709, true},
        {"no frame, HDR output", std::nullopt, VideoColorMode::pq, false},
        {"an empty frame", av::PixelBuffer{}, VideoColorMode::rec709, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<VideoRenderLayer> layers{videoLayer(1, 0, 0, 5, "below"), videoLayer(2, 1, 0, 5, "top clip")};
        if (c.topAdjusted) layers[1].clip.adjustments.exposure = 1;
        auto instruction = makeInstruction(layers, c.mode, StudioProject{}, 0, 5);
        const auto frames = [&c](av::TrackID id) -> std::optional<av::PixelBuffer> {
            return id == 1 ? std::optional(solid(16, 8, 255, 0, 0)) : c.topFrame;
        };
        try {
            renderTimelineFrame(*instruction, frames, 1, kCanvas);
            ADD_FAILURE() << "rendered";
        } catch (const StudioError& e) {
            // The message ends in the name of the clip that lacks its frame, so the two layers
            // need different names for this to tell them apart.
            EXPECT_EQ(e.message(), "필요한 영상 프레임을 디코딩할 수 없습니다: top clip");
        }
    }
}

// A hard rectangle over the left (or right) half of a picture; mask y counts up from the bottom.
MaskComponent halfRectangle(bool left) {
    // Both shapes have an edge at x = 0.5, between columns 7 and 8 of a 16-wide picture. Hardness
    // 1 keeps that edge sharp, so columns 3 and 12, which the tests read, are clearly in or out.
    MaskComponent c;
    c.tool = MaskTool::rectangle;
    c.hardness = 1;
    c.points = left ? std::vector<NormalizedPoint>{{0, 0.5}, {0.5, 1.5}} : std::vector<NormalizedPoint>{{1, 0.5}, {0.5, 1.5}};
    return c;
}

TEST(TimelineFrameRenderer, DrawsAClipThroughItsMasksOnTheMaskClock) {
    // The clip starts at 0, so its source time is the render time plus sourceIn; a non-zero
    // sourceIn sets the two clocks apart.
    auto render = [](std::vector<LayerMask> masks, double time, double sourceIn = 0) {
        VideoRenderLayer layer = videoLayer(1, 0, 0, 5, "clip");
        layer.clip.sourceIn = sourceIn;
        layer.clip.masks = std::move(masks);
        auto instruction = makeInstruction({layer}, VideoColorMode::rec709, StudioProject{}, 0, 5);
        return renderTimelineFrame(*instruction, [](av::TrackID) { return solid(16, 8, 200, 40, 40); }, time, kCanvas);
    };
    LayerMask cut;
    // The visibility effect cuts away what the mask doesn't cover; a mask without it, like the
    // brightening one below, applies its adjustments where it covers.
    cut.effect = MaskEffect::visibility;
    cut.components = {halfRectangle(true)};
    const av::PixelBuffer visible = render({cut}, 1);
    EXPECT_GT(pixelAt(visible, 3, 4).r, 190) << "the selected half shows";
    EXPECT_LT(pixelAt(visible, 12, 4).r, 5) << "the rest is cut to the black below";

    LayerMask brighten;
    brighten.components = {halfRectangle(false)};
    brighten.adjustments.exposure = 1;
    const av::PixelBuffer brightened = render({brighten}, 1);
    EXPECT_GT(pixelAt(brightened, 12, 4).g, pixelAt(brightened, 3, 4).g + 10) << "brighter inside the mask";
    EXPECT_NEAR(pixelAt(brightened, 3, 4).r, 200, 2);

    // The shape moves from the left half at mask time 0 to the right half at mask time 2.
    MaskComponent moving = halfRectangle(true);
    moving.animation = MaskAnimation{{{0, halfRectangle(true).points}, {2, halfRectangle(false).points}}, {}, std::nullopt};
    cut.components = {moving};
    EXPECT_GT(pixelAt(render({cut}, 0), 3, 4).r, 190);
    EXPECT_LT(pixelAt(render({cut}, 0), 12, 4).r, 5);
    // Timeline 1 s plus a sourceIn of 1 s makes source time 2, where the shape is wholly on the
    // right. Read on the timeline clock, at 1 s, it would still be on its way.
    const av::PixelBuffer later = render({cut}, 1, 1);  // source time 2
    EXPECT_LT(pixelAt(later, 3, 4).r, 5);
    EXPECT_GT(pixelAt(later, 12, 4).r, 190);

    cut.isEnabled = false;
    EXPECT_GT(pixelAt(render({cut}, 0), 12, 4).r, 190) << "a disabled mask does nothing";
}

TEST(TimelineFrameRenderer, AMaskedColourNodeGradesOnlyInsideItsMaskOnTheMaskClock) {
    Adjustments brighter;
    brighter.exposure = 1;
    // Starts a graph from the +1 EV correction and puts the mask on its correction nodes; nodes of
    // other kinds stay unmasked.
    auto render = [&](const LayerMask& mask, double time) {
        VideoRenderLayer layer = videoLayer(1, 0, 0, 5, "clip");
        layer.clip.colorGraph = VideoColorGraph::startingFromClipCorrection(brighter, false);
        for (VideoColorNode& node : layer.clip.colorGraph->nodes)
            if (node.kind == VideoColorNodeKind::correction) node.mask = mask;
        auto instruction = makeInstruction({layer}, VideoColorMode::rec709, StudioProject{}, 0, 5);
        return renderTimelineFrame(*instruction, [](av::TrackID) { return solid(16, 8, 90, 90, 90); }, time, kCanvas);
    };
    LayerMask right;
    right.components = {halfRectangle(false)};
    const av::PixelBuffer frame = render(right, 1);
    EXPECT_NEAR(pixelAt(frame, 3, 4).g, 90, 2) << "outside the mask the node's input shows";
    EXPECT_GT(pixelAt(frame, 12, 4).g, 110) << "inside it the node grades";

    // A luminance range reads the node's input: the grey picture lies inside 0.05…0.95.
    MaskComponent range;
    // A component without points: the selection comes from the picture's brightness, so column 3,
    // which the right-half shape leaves out, is graded too.
    range.luminanceRange = LuminanceRangeMask{0.05, 0.95, 0};
    LayerMask tones;
    tones.components = {range};
    EXPECT_GT(pixelAt(render(tones, 1), 3, 4).g, 110);

    MaskComponent moving = halfRectangle(false);
    moving.animation = MaskAnimation{{{0, halfRectangle(false).points}, {2, halfRectangle(true).points}}, {}, std::nullopt};
    LayerMask animated;
    animated.components = {moving};
    const av::PixelBuffer later = render(animated, 2);
    EXPECT_GT(pixelAt(later, 3, 4).g, 110) << "at mask time 2 the shape covers the left half";
    EXPECT_NEAR(pixelAt(later, 12, 4).g, 90, 2);
}

TEST(TimelineFrameRenderer, DrawsAClipsBuiltInEffectsOnItsClockAndRefusesTheOthersInKorean) {
    auto render = [](std::vector<EditorEffect> effects, double time) {
        VideoRenderLayer layer = videoLayer(1, 0, 0, 5, "clip");
        layer.clip.effects = std::move(effects);
        auto instruction = makeInstruction({layer}, VideoColorMode::rec709, StudioProject{}, 0, 5);
        return renderTimelineFrame(*instruction, [](av::TrackID) { return solid(16, 8, 250, 10, 10); }, time, kCanvas);
    };
    // The same picture without effects is the yardstick, so the checks don't depend on the exact
    // codes an effect gives.
    const Pixel plain = pixelAt(render({}, 1), 8, 4);
    EditorEffect invert(EffectKind::invert);
    invert.amount = 1;
    const Pixel inverted = pixelAt(render({invert}, 1), 8, 4);
    EXPECT_LT(inverted.r, plain.r);
    EXPECT_GT(inverted.g, plain.g);

    // The time range runs on the clip's source clock: 0.5…1.5 s of the source.
    invert.timeRange = EffectTimeRange{0.5, 1.5};
    // The clip starts at timeline 0 with its source in-point left at the default, so the render
    // times are read as source times: 1 s falls inside the range and 2 s outside.
    EXPECT_LT(pixelAt(render({invert}, 1), 8, 4).r, plain.r);
    EXPECT_EQ(pixelAt(render({invert}, 2), 8, 4).r, plain.r) << "outside its range the effect is skipped";

    // The procedural effects draw as well: a neon line across the middle lights the red picture.
    EXPECT_GT(pixelAt(render({EditorEffect(EffectKind::neonLine)}, 1), 8, 4).b, plain.b);
}

TEST(TimelineFrameRenderer, GradesAClipThroughItsEnabledColourGraphInsteadOfItsAdjustments) {
    // The clip's own adjustments darken; its graph (started from a +1 EV correction) brightens.
    Adjustments brighter;
    brighter.exposure = 1;
    VideoRenderLayer layer = videoLayer(1, 0, 0, 5, "clip");
    layer.clip.adjustments.exposure = -2;
    // Captures the layer by reference, so the edits made between calls take effect, and takes the
    // renderer from outside so that what it keeps can be counted.
    auto render = [&](TimelineFrameRenderer& renderer, FramePath path) {
        auto instruction = makeInstruction({layer}, VideoColorMode::rec709, StudioProject{}, 0, 5);
        return pixelAt(renderer.render(*instruction, [](av::TrackID) { return solid(16, 8, 90, 90, 90); }, 1, kCanvas, {}, path),
                       8, 4);
    };
    TimelineFrameRenderer renderer;
    const Pixel darkened = render(renderer, FramePath::fastest);
    layer.clip.colorGraph = VideoColorGraph::startingFromClipCorrection(brighter, false);
    // The graph has to replace the clip's adjustments on both paths. If the -2 EV were applied as
    // well, the sum would be -1 EV, darker than the 90 it started from and far from 110.
    for (FramePath path : {FramePath::fastest, FramePath::exact}) {
        const Pixel graded = render(renderer, path);
        EXPECT_GT(graded.r, 110) << "+1 EV through the graph";
        EXPECT_GT(graded.r, darkened.r);
    }
    // Two renders with the same graph share one graph renderer; once the graph is disabled, the
    // next frame lets it go.
    EXPECT_EQ(renderer.colorGraphRendererCount(), 1u);
    layer.clip.colorGraph->isEnabled = false;
    EXPECT_EQ(render(renderer, FramePath::fastest).r, darkened.r) << "a disabled graph leaves the clip's adjustments";
    EXPECT_EQ(renderer.colorGraphRendererCount(), 0u);

    // A graph that breaks a rule fails the frame with its message.
    layer.clip.colorGraph->isEnabled = true;
    // Node 1 loses its inputs, which makes the graph invalid. The graph is enabled again first,
    // because a disabled one is passed over, as shown above.
    layer.clip.colorGraph->nodes[1].inputs.clear();
    try {
        render(renderer, FramePath::exact);
        ADD_FAILURE() << "rendered";
    } catch (const StudioError& e) {
        EXPECT_EQ(e.message(), colorgraph::kCorrectionMessage);
    }
}

// A grey photo (linear 0.2) on track 0 for 4 s, an adjustment layer of +1 EV on track 1 from 1 s
// to 2 s, and an overlay picture on track 2 (a white box in the middle of a clear picture) for 3 s.
struct StillTimeline {
    testing::TempFolder folder;
    std::vector<VideoRenderLayer> layers;

    // Writes a 32 × 16 picture, twice the canvas each way, and describes it as an image asset. The
    // size stands both in makeImage and in the asset, and the two must agree.
    static MediaAsset writePicture(const std::string& path, const std::function<imaging::Color(int, int)>& pixel) {
        const imaging::ImageContext context;
        imaging::writeImage(imaging::testing::makeImage(32, 16, pixel), context, path, {});
        MediaAsset asset;
        // Takes what follows the last slash. Without a slash, rfind gives npos, npos + 1 wraps to
        // 0 and the whole path becomes the name.
        asset.name = path.substr(path.rfind('/') + 1);
        asset.path = path;
        asset.kind = MediaKind::image;
        asset.width = 32;
        asset.height = 16;
        return asset;
    }

    StillTimeline() {
        VideoRenderLayer photo = videoLayer(1, 0, 0, 4, "photo");
        photo.stillAsset = writePicture(folder.file("grey.png"), [](int, int) { return imaging::Color{0.2f, 0.2f, 0.2f, 1}; });
        VideoRenderLayer brighter = videoLayer(2, 1, 1, 1, "brighter");
        brighter.clip.isAdjustmentLayer = true;
        brighter.clip.adjustments.exposure = 1;
        VideoRenderLayer overlay = videoLayer(3, 2, 0, 3, "overlay");
        overlay.stillAsset = writePicture(folder.file("overlay.png"), [](int x, int y) {
            // The box is 8 × 8 in the picture and lands on canvas columns 6 to 9 and rows 2 to 5.
            const bool box = x >= 12 && x < 20 && y >= 4 && y < 12;
            return box ? imaging::Color{1, 1, 1, 1} : imaging::Color{};
        });
        layers = {photo, brighter, overlay};
    }

    // Passes on only the layers that run at this time, and renders with the caller's renderer so
    // that stills can be reused between calls.
    av::PixelBuffer render(TimelineFrameRenderer& renderer, double time, VideoColorMode mode = VideoColorMode::rec709) const {
        std::vector<VideoRenderLayer> seen;
        // The end is exclusive: the overlay, 0 to 3 s, is gone at exactly 3 s, and the adjustment
        // layer is seen from 1 s up to but not at 2 s.
        for (const VideoRenderLayer& l : layers)
            if (l.clip.start <= time && time < l.clip.start + l.clip.duration) seen.push_back(l);
        auto instruction = makeInstruction(seen, mode, StudioProject{}, time, time + 0.01);
        // No track delivers a movie frame. Photos come from their files and an adjustment layer
        // works on the picture below, so this must not fail the frame.
        return renderer.render(*instruction, [](av::TrackID) { return std::nullopt; }, time, kCanvas);
    }
};

TEST(TimelineFrameRenderer, RendersPhotosAndAdjustmentLayersThroughTheImageEngine) {
    const StillTimeline timeline;
    TimelineFrameRenderer renderer;
    struct Case {
        double time;
        int corner;  // outside the overlay's box
        int centre;
    };
    // At 1.5 s the adjustment doubles 0.2 to 0.4, but only below itself, so the overlay's box on
    // the track above stays white. At 3.5 s only the photo is left, and the centre shows the same
    // grey as the corner.
    for (const Case& c : {Case{0.5, encoded709(0.2), 255}, Case{1.5, encoded709(0.4), 255}, Case{3.5, encoded709(0.2), encoded709(0.2)}}) {
        SCOPED_TRACE(c.time);
        const av::PixelBuffer frame = timeline.render(renderer, c.time);
        for (auto [x, y, want] : {std::tuple{1, 1, c.corner}, std::tuple{8, 4, c.centre}}) {
            const Pixel p = pixelAt(frame, x, y);
            EXPECT_NEAR(p.r, want, 2);
            EXPECT_NEAR(p.g, want, 2);
            EXPECT_NEAR(p.b, want, 2);
        }
        EXPECT_EQ(frame.colorTags, av::ColorTags::rec709());
    }
    EXPECT_EQ(timeline.render(renderer, 1.5, VideoColorMode::pq).colorTags, av::ColorTags::pq());
    EXPECT_EQ(timeline.render(renderer, 1.5, VideoColorMode::hlg).colorTags, av::ColorTags::hlg());
}

TEST(TimelineFrameRenderer, AdjustsOnlyWhatLiesBelowAnAdjustmentLayerAndAMovieByItsOwnAdjustments) {
    const auto code = static_cast<std::uint8_t>(encoded709(0.2));
    const av::PixelBuffer grey = solid(16, 8, code, code, code);
    struct Case {
        const char* why;
        int adjustmentTrack;
        bool movieAdjusted;
        int expected;
    };
    // The movie is on track 1. In the third case the adjustment layer has no exposure and lies
    // below, so the brightening can come only from the movie.
    for (const Case& c : {Case{"layer above the movie", 2, false, encoded709(0.4)},
                          Case{"layer below the movie", 0, false, encoded709(0.2)},
                          Case{"the movie's own exposure", 0, true, encoded709(0.4)}}) {
        SCOPED_TRACE(c.why);
        VideoRenderLayer movie = videoLayer(1, 1, 0, 5, "movie");
        if (c.movieAdjusted) movie.clip.adjustments.exposure = 1;
        VideoRenderLayer adjustment = videoLayer(2, c.adjustmentTrack, 0, 5, "adjust");
        adjustment.clip.isAdjustmentLayer = true;
        adjustment.clip.adjustments.exposure = c.movieAdjusted ? 0 : 1;
        // The list has the movie first in each case; the layer's track, not its place in the list,
        // decides what lies below it.
        auto instruction = makeInstruction({movie, adjustment}, VideoColorMode::rec709, StudioProject{}, 0, 5);
        const av::PixelBuffer frame = renderTimelineFrame(*instruction, [&](av::TrackID) { return grey; }, 1, kCanvas);
        EXPECT_NEAR(pixelAt(frame, 8, 4).g, c.expected, 2);
    }
}

TEST(TimelineFrameRenderer, LoadsStillsAtTheLargestZoomAndRebuildsThemOnlyWhenTheirRecipeChanges) {
    struct Size {
        double scale, width, height;
        int dimension;
    };
    // The dimension is the width at the largest zoom: 2.5 × 1920 = 4800. A second key of 0.5
    // doesn't bring it below 1920, and 3 × 8000 = 24,000 is held at 16,384.
    for (const Size& s : {Size{2.5, 1920, 1080, 4800}, Size{0.5, 1920, 1080, 1920}, Size{3, 8000, 4500, 16384}}) {
        SCOPED_TRACE(s.scale);
        TimelineClip clip;
        clip.keyframes = {MotionKeyframe{}, MotionKeyframe{}};
        clip.keyframes[1].time = 1;
        clip.keyframes[1].scale = s.scale;
        EXPECT_EQ(stillDimension(clip, s.width, s.height), s.dimension);
    }

    StillTimeline timeline;
    TimelineFrameRenderer renderer;
    timeline.render(renderer, 0.5);
    // One build each for the photo and the overlay; the adjustment layer starts only at 1 s.
    EXPECT_EQ(renderer.stillBuildCount(), 2u);
    timeline.layers[0].clip.opacity = 0.5;
    timeline.render(renderer, 0.5);
    EXPECT_EQ(renderer.stillBuildCount(), 2u) << "opacity is applied after the still";
    timeline.layers[0].clip.adjustments.exposure = 1;
    const av::PixelBuffer brighter = timeline.render(renderer, 0.5);
    EXPECT_EQ(renderer.stillBuildCount(), 3u);
    // Linear 0.2 doubled is 0.4, and at opacity 0.5 over black that is 0.2 again.
    EXPECT_NEAR(pixelAt(brighter, 1, 1).g, encoded709(0.2), 2) << "half of twice as bright";
    timeline.render(renderer, 3.5);  // the title's track left the frame
    // The photo alone is needed here and its still is used again. The overlay's is dropped, so
    // bringing it back below costs a build.
    EXPECT_EQ(renderer.stillBuildCount(), 3u);
    timeline.render(renderer, 0.5);
    EXPECT_EQ(renderer.stillBuildCount(), 4u);
}

TEST(TimelineFrameRenderer, ReusesAnSDRFrameBufferOnlyOnceNobodyElseHoldsIt) {
    const TwoLayerTimeline timeline;
    TimelineFrameRenderer renderer;
    auto instruction = makeInstruction(timeline.layers, VideoColorMode::rec709, StudioProject{}, 0, 4);
    const auto render = [&](double time) {
        return renderer.render(*instruction, [&](av::TrackID id) { return timeline.frames.at(id); }, time, kCanvas);
    };
    // The returned frame dies at the end of this statement and only its address is kept, to be
    // compared and not read.
    const std::uint8_t* released = render(1).data();
    const av::PixelBuffer again = render(3);
    EXPECT_EQ(again.data(), released);
    // The frame named again still holds the first buffer, so the renderer has to take another;
    // writing into the same one would turn the held frame's centre from 255 into the half-faded
    // code.
    const av::PixelBuffer whileHeld = render(1);
    EXPECT_NE(whileHeld.data(), again.data());
    EXPECT_NEAR(pixelAt(again, 8, 4).g, 255, 2) << "the held frame keeps its own pixels";
    EXPECT_NEAR(pixelAt(whileHeld, 8, 4).g, encoded709(0.5), 2);
}

// Wraps the timeline's frames and an instruction in a compositor request. The completion may be
// left empty when the test reads the outcome after a cancel or after another request has ended.
std::shared_ptr<av::VideoCompositionRequest> requestAt(const TwoLayerTimeline& timeline, double time,
                                                       av::VideoCompositionRequest::Completion completion = {}) {
    auto instruction = makeInstruction(timeline.layers, VideoColorMode::rec709, StudioProject{}, 0, 4);
    return std::make_shared<av::VideoCompositionRequest>(instruction, timeline.frames, av::MediaTime::fromSeconds(time),
                                                         kCanvas, std::move(completion));
}

// Starts a request and waits until it has ended.
void composeAndWait(av::VideoCompositor& compositor, const std::shared_ptr<av::VideoCompositionRequest>& request,
                    std::future<void> ended) {
    // The future must belong to a promise that some request's completion fulfils, since the wait
    // has no time limit.
    compositor.startVideoCompositionRequest(request);
    ended.wait();
}

// Compares the visible bytes of 8-bit frames, four per pixel, and leaves row padding out. The
// sizes are checked first, since reading b by a's size could run past its end.
bool samePixels(const av::PixelBuffer& a, const av::PixelBuffer& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (!std::equal(a.row(0, y), a.row(0, y) + 4 * a.width(), b.row(0, y))) return false;
    return true;
}

// A paused preview on the last frame of a movie whose last packet is damaged: the frame is lost,
// and the item fails with the clip's name instead of showing black.
TEST(TimelineVideoCompositor, FailsThePreviewOfAFrameTheMovieCannotDecodeWithTheClipsName) {
    test::ScopedMainQueue queue;
    testing::TempFolder folder;
    const StudioProject project = testing::projectWithADamagedLastFrame(folder);
    const PreparedTimeline prepared = prepare(project);
    auto item = std::make_shared<av::PlayerItem>(prepared.composition, prepared.videoComposition, prepared.audioMix);
    av::Player player;
    player.replaceCurrentItem(item);
    // finished starts as true, so the false checked below can only have come from the seek's
    // callback.
    bool done = false, finished = true;
    // Zero tolerance before and after makes the seek aim at that very frame and not at a decodable
    // neighbour.
    player.seek(av::MediaTime(14, 30), av::MediaTime::zero(), av::MediaTime::zero(), [&](bool f) { done = true, finished = f; });
    queue->advance(1);
    // Runs main-queue work on this thread until the seek's callback has been called. The ASSERT
    // ends the test if waitForWork reports that nothing came.
    while (!done) {
        ASSERT_TRUE(queue->waitForWork());
        queue->runUntilIdle();
    }
    EXPECT_FALSE(finished);
    EXPECT_EQ(item->status(), av::PlayerItemStatus::failed);
    EXPECT_EQ(item->errorMessage(), "필요한 영상 프레임을 디코딩할 수 없습니다: 인터뷰");
}

TEST(TimelineVideoCompositor, ComposesTheSameFrameAsTheRendererAndEndsEveryRequestOnCancel) {
    const TwoLayerTimeline timeline;
    auto compositor = TimelineVideoCompositor::compositorClass().make();
    std::promise<void> done;
    auto request = requestAt(timeline, 1, [&done](const av::VideoCompositionRequest&) { done.set_value(); });
    composeAndWait(*compositor, request, done.get_future());
    ASSERT_EQ(request->outcome(), av::VideoCompositionRequest::Outcome::frame);
    EXPECT_TRUE(samePixels(*request->composedFrame(), timeline.render(1)));

    std::vector<std::shared_ptr<av::VideoCompositionRequest>> queued;
    for (int i = 0; i < 8; ++i) {
        queued.push_back(requestAt(timeline, 0.25 * i));
        compositor->startVideoCompositionRequest(queued.back());
    }
    compositor->cancelAllPendingVideoCompositionRequests();  // returns once every earlier request has ended
    // How many were composed before the cancel depends on timing, so both a frame and a cancelled
    // outcome are accepted; still pending or failed is not.
    for (const auto& r : queued) {
        EXPECT_NE(r->outcome(), av::VideoCompositionRequest::Outcome::pending);
        EXPECT_NE(r->outcome(), av::VideoCompositionRequest::Outcome::error);
    }
    // Requests after a cancel compose again.
    std::promise<void> laterDone;
    auto later = requestAt(timeline, 2, [&laterDone](const av::VideoCompositionRequest&) { laterDone.set_value(); });
    composeAndWait(*compositor, later, laterDone.get_future());
    EXPECT_EQ(later->outcome(), av::VideoCompositionRequest::Outcome::frame);

    std::promise<void> foreignDone;
    // An instruction of another type than the timeline's own can't be composed. The request must
    // still end, with an error, or the wait would never return.
    auto foreign = std::make_shared<av::VideoCompositionRequest>(
        std::make_shared<av::TrackListInstruction>(av::MediaTimeRange::fromSeconds(0, 1), std::vector<av::TrackID>{1}),
        timeline.frames, av::MediaTime::zero(), kCanvas, [&foreignDone](const av::VideoCompositionRequest&) { foreignDone.set_value(); });
    composeAndWait(*compositor, foreign, foreignDone.get_future());
    EXPECT_EQ(foreign->outcome(), av::VideoCompositionRequest::Outcome::error);
}

TEST(TimelineVideoCompositor, RendersAClipsAdvancedColourWithTheApplicationsRenderers) {
    TwoLayerTimeline timeline;
    AdvancedColorSettings greyed;
    // Taking the saturation out of each band turns the red clip grey whichever band red falls in.
    for (HSLBandAdjustment& band : greyed.mixer) band.saturation = -1;
    timeline.layers[0].clip.adjustments.advancedColor = greyed;
    auto compositor = TimelineVideoCompositor::compositorClass().make();
    std::promise<void> done;
    auto request = requestAt(timeline, 1, [&done](const av::VideoCompositionRequest&) { done.set_value(); });
    composeAndWait(*compositor, request, done.get_future());
    ASSERT_EQ(request->outcome(), av::VideoCompositionRequest::Outcome::frame);
    // The corner lies outside the half-size top layer, so only the graded clip is seen. Being
    // brighter than 50 rules out black, which would pass the grey checks.
    const Pixel corner = pixelAt(*request->composedFrame(), 0, 0);
    EXPECT_GT(corner.r, 50) << "the red clip shows";
    EXPECT_NEAR(corner.r, corner.g, 2) << "mixed to grey";
    EXPECT_NEAR(corner.g, corner.b, 2);
}

TEST(TimelineVideoCompositor, EndsQueuedRequestsAndTheFrameInProgressAsCancelled) {
    // The first frame needs an image engine for its adjustment layer; while the compositor's queue
    // makes it, seven more requests queue up behind and a cancel arrives, all in one fixed order.
    TwoLayerTimeline timeline;
    timeline.layers[1].clip.isAdjustmentLayer = true;
    timeline.layers[1].clip.adjustments.exposure = 1;
    // Declared before it is made, because the engine factory below captures it by reference and
    // uses it. The factory runs with the first frame, when the assignment is done.
    std::shared_ptr<TimelineVideoCompositor> compositor;
    std::vector<std::shared_ptr<av::VideoCompositionRequest>> queued;
    std::promise<void> lastEnded;
    compositor = std::make_shared<TimelineVideoCompositor>([&] {
        // Only the first call queues the requests and cancels; a later call finds the list filled
        // and just makes an engine.
        if (queued.empty()) {
            for (int i = 1; i <= 7; ++i) {
                auto completion = [&lastEnded, i](const av::VideoCompositionRequest&) {
                    // A promise can be fulfilled only once, so the last request alone does it. The
                    // others' outcomes are read after that wait, which counts on the seventh
                    // ending last.
                    if (i == 7) lastEnded.set_value();
                };
                queued.push_back(requestAt(timeline, 0.25 * i, completion));
                compositor->startVideoCompositionRequest(queued.back());
            }
            // This runs in the middle of the first frame's rendering, so neither starting nor
            // cancelling may wait for that frame to end: it can't end until this function returns.
            compositor->cancelAllPendingVideoCompositionRequests();
        }
        return ImageEngine::make();
    });
    auto first = requestAt(timeline, 1);
    composeAndWait(*compositor, first, lastEnded.get_future());
    EXPECT_EQ(first->outcome(), av::VideoCompositionRequest::Outcome::cancelled);
    ASSERT_EQ(queued.size(), 7u);
    for (const auto& r : queued) EXPECT_EQ(r->outcome(), av::VideoCompositionRequest::Outcome::cancelled);

    std::promise<void> laterDone;
    auto later = requestAt(timeline, 2, [&laterDone](const av::VideoCompositionRequest&) { laterDone.set_value(); });
    composeAndWait(*compositor, later, laterDone.get_future());
    EXPECT_EQ(later->outcome(), av::VideoCompositionRequest::Outcome::frame);
}

TEST(TimelineVideoCompositor, KeepsTheLastFrameAndComposesItAgainAfterAnEdit) {
    TwoLayerTimeline timeline;
    auto compositor = std::make_shared<TimelineVideoCompositor>();
    EXPECT_FALSE(compositor->snapshot());
    std::promise<void> done;
    auto request = requestAt(timeline, 1, [&done](const av::VideoCompositionRequest&) { done.set_value(); });
    composeAndWait(*compositor, request, done.get_future());
    // The snapshot carries the frame, its time and the very instruction object of the last
    // request.
    const auto snapshot = compositor->snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(samePixels(snapshot->frame, *request->composedFrame()));
    EXPECT_EQ(snapshot->time, av::MediaTime::fromSeconds(1));
    EXPECT_EQ(snapshot->instruction, request->instruction());

    // The edit while paused: the top layer without its fade.
    timeline.layers[1].clip.fadeIn = 0;
    const auto edited = [&](VideoColorMode mode, int width) {
        av::VideoComposition composition;
        composition.renderWidth = width;
        composition.renderHeight = kCanvas.height;
        composition.instructions = {makeInstruction(timeline.layers, mode, StudioProject{}, 0, 4)};
        return composition;
    };
    // Same size, mode and time as the kept frame, with new layers: the result equals a fresh
    // render, and the centre goes from half-faded to full white.
    const auto again = compositor->rerender(edited(VideoColorMode::rec709, 16), av::MediaTime::fromSeconds(1));
    ASSERT_TRUE(again);
    EXPECT_TRUE(samePixels(*again, timeline.render(1)));
    EXPECT_NEAR(pixelAt(*again, 8, 4).g, 255, 2);

    // Another canvas width, another colour mode or another time than the kept frame's gives
    // nothing instead of a frame.
    EXPECT_FALSE(compositor->rerender(edited(VideoColorMode::rec709, 32), av::MediaTime::fromSeconds(1)));
    EXPECT_FALSE(compositor->rerender(edited(VideoColorMode::pq, 16), av::MediaTime::fromSeconds(1)));
    EXPECT_FALSE(compositor->rerender(edited(VideoColorMode::rec709, 16), av::MediaTime::fromSeconds(1.5)));
}

}  // namespace
}  // namespace kavri::videoengine
