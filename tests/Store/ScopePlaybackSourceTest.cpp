/*
 * Drives a playback source through a fake player on a virtual-time main queue, and checks which
 * presented frames reach its callback. The source looks at the player at attach and then on ticks
 * 0.25 s apart, so a test changes the fake's fields, advances the queue and compares the recorded
 * times and seeks. Two further tests cover what happens to a frame after that: its conversion into
 * a working-space picture, and the check that admits it to the scopes only when it belongs to the
 * timeline state now shown. The queue is made first in each playback test, so it outlives the
 * sources whose ticks run on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Platform/Imaging/ImageContext.hpp"
#include "Store/ScopePlaybackFrames.hpp"
#include "Store/ScopePlaybackSource.hpp"
#include "StoreHarness.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri::test {
namespace {

// Empty because only its address counts: the tests compare the followed item with the one they
// created.
struct FakeItem {};

// A player whose item, readiness, rate, time and presented frame the test sets.
struct FakePlayer : ScopeFramePlayer {
    std::shared_ptr<FakeItem> item;
    bool ready = true;
    double playRate = 0;
    double time = 1.5;
    std::optional<av::PresentedFrame> frame;
    std::vector<double> seeks;

    std::shared_ptr<const void> currentItem() const override { return item; }
    // Without an item the player is not ready, even though the ready flag starts as true.
    bool isReadyToPlay() const override { return item && ready; }
    double rate() const override { return playRate; }
    double currentTime() const override { return time; }
    // The seek is recorded and nothing else: neither time nor frame changes, so a new picture
    // appears only through present().
    void seekExactly(double seconds) override { seeks.push_back(seconds); }
    std::optional<av::PresentedFrame> newestFrame() const override { return frame; }

    // A new picture presented at `at`.
    void present(double at) {
        // The playhead is left alone here; a test that wants the player's clock to move as well
        // sets time itself.
        av::PixelBuffer buffer(4, 2, av::PixelFormat::bgra8, av::ColorTags::rec709());
        frame = av::PresentedFrame{av::MediaTime::fromSeconds(at), buffer};
    }
};

struct Received {
    std::vector<double> times;
    ScopePlaybackSource::FrameCallback callback() {
        // The callback keeps a pointer to this object, so each test declares its Received before
        // the source that calls it.
        return [this](const imaging::Image&, double time) { times.push_back(time); };
    }
};

TEST(ScopePlaybackSource, APausedPlayerDeliversItsFrameOnceAndANewFrameOnALaterTick) {
    ScopedMainQueue queue;
    auto player = std::make_shared<FakePlayer>();
    player->item = std::make_shared<FakeItem>();
    player->present(1.5);
    Received received;
    ScopePlaybackSource source;
    source.attach(player, received.callback());
    // The new output made the paused player show its frame again, and the frame came at once.
    EXPECT_EQ(player->seeks, std::vector<double>{1.5});
    EXPECT_EQ(received.times, std::vector<double>{1.5});

    queue->advance(1.0);  // four ticks over the same paused frame
    EXPECT_EQ(received.times, std::vector<double>{1.5});
    EXPECT_EQ(player->seeks.size(), 1u);

    // One tick is enough for the new picture: 0.25 s after it is presented, 3 joins the earlier
    // 1.5.
    player->time = 3;
    player->present(3);
    queue->advance(0.25);
    EXPECT_EQ(received.times, (std::vector<double>{1.5, 3}));

    // A playing player is not sought when the output is made.
    ScopePlaybackSource playing;
    player->playRate = 1;
    // The first source's seek to 1.5 is cleared, so anything found afterwards could only come from
    // attaching to the playing player.
    player->seeks.clear();
    playing.attach(player, nullptr);
    EXPECT_TRUE(player->seeks.empty());
}

TEST(ScopePlaybackSource, TheOutputFollowsTheCurrentItemOnceItIsReady) {
    ScopedMainQueue queue;
    auto player = std::make_shared<FakePlayer>();
    auto first = std::make_shared<FakeItem>();
    player->item = first;
    player->present(0);
    Received received;
    ScopePlaybackSource source;
    source.attach(player, nullptr);
    // The first call gave no callback, yet the frame at 0 still reaches the one given here, as the
    // recorded times show further down.
    source.attach(player, received.callback());  // twice: still one source on the same item
    EXPECT_EQ(source.followedItem(), first);

    auto second = std::make_shared<FakeItem>();
    player->item = second;
    player->ready = false;  // not ready yet: the old item lost the output, the new one has none
    queue->advance(0.25);
    EXPECT_EQ(source.followedItem(), nullptr);
    // The frame at 2 arrives during the unready phase and two ticks pass over it. It is delivered
    // on the first tick after the item turns ready, without being presented again.
    player->present(2);
    queue->advance(0.5);
    EXPECT_EQ(received.times, std::vector<double>{0}) << "no frames while the item is not ready";

    player->ready = true;
    queue->advance(0.25);
    EXPECT_EQ(source.followedItem(), second);
    EXPECT_EQ(received.times, (std::vector<double>{0, 2}));

    // With no current item the source lets go of the old one on the next tick.
    player->item.reset();
    queue->advance(0.25);
    EXPECT_EQ(source.followedItem(), nullptr);
}

TEST(ScopePlaybackSource, DetachingStopsEverythingAndAGonePlayerIsIgnored) {
    ScopedMainQueue queue;
    ScopePlaybackSource idle;
    idle.detach();  // not attached: nothing happens
    EXPECT_FALSE(idle.isAttached());

    auto player = std::make_shared<FakePlayer>();
    player->item = std::make_shared<FakeItem>();
    Received received;
    ScopePlaybackSource source;
    // The player has no frame yet, so attaching delivers nothing and the list is still empty when
    // the source is detached.
    source.attach(player, received.callback());
    EXPECT_TRUE(source.isAttached());
    source.detach();
    EXPECT_FALSE(source.isAttached());
    EXPECT_EQ(source.followedItem(), nullptr);
    player->present(4);
    queue->advance(1.0);
    EXPECT_TRUE(received.times.empty());

    // The source never keeps the player alive; ticks after it went do nothing.
    source.attach(player, received.callback());
    std::weak_ptr<FakePlayer> weak = player;
    // This drops the test's only strong reference, so the weak pointer expires only if the source
    // holds none.
    player.reset();
    EXPECT_TRUE(weak.expired());
    queue->advance(1.0);
    EXPECT_EQ(received.times, std::vector<double>{4});
}

TEST(ScopePlaybackSource, PresentedFramesBecomeWorkingSpacePictures) {
    struct Case {
        const char* name;
        av::ColorTags tags;
        std::array<std::uint8_t, 4> bgra;
        std::array<float, 3> linear709;  // the expected light in BT.709 primaries
    };
    // The grey bytes are premultiplied: 64 over a coverage of 128 is 0.5, near enough to 128/255 ≈
    // 0.502 for the 0.02 tolerance. The expected light is therefore that of the uncovered colour,
    // not of the stored 64.
    const float half = imaging::decodeTransfer(imaging::TransferFunction::bt709, 128 / 255.0f);
    for (const Case& c : {Case{"white", av::ColorTags::rec709(), {255, 255, 255, 255}, {1, 1, 1}},
                          Case{"red", av::ColorTags::rec709(), {0, 0, 255, 255}, {1, 0, 0}},
                          Case{"half-covered grey", av::ColorTags::rec709(), {64, 64, 64, 128}, {half, half, half}}}) {
        SCOPED_TRACE(c.name);
        av::PixelBuffer buffer(2, 1, av::PixelFormat::bgra8, c.tags);
        // Both pixels get the same four bytes in blue, green, red, alpha order, which is why the
        // red case has its 255 in third place.
        for (int x = 0; x < 2; ++x) std::copy(c.bgra.begin(), c.bgra.end(), buffer.row(0, 0) + x * 4);
        const std::optional<imaging::Image> picture = scopePictureOfFrame(buffer);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->extent(), (imaging::Rect{0, 0, 2, 1}));
        // Rendered back as straight BT.709 light.
        const imaging::ImageContext context(videoengine::kVideoWorkingColorSpace);
        const imaging::Bitmap back =
            context.render(*picture, picture->extent(), imaging::PixelFormat::rgbaFloat, imaging::ColorSpace::extendedLinearSRGB, false);
        // Reading the first pixel is enough, since both hold the same colour; its four floats come
        // in red, green, blue, alpha order.
        const auto* p = reinterpret_cast<const float*>(back.data.data());
        EXPECT_NEAR(p[0], c.linear709[0], 0.02);
        EXPECT_NEAR(p[1], c.linear709[1], 0.02);
        EXPECT_NEAR(p[2], c.linear709[2], 0.02);
        EXPECT_NEAR(p[3], c.bgra[3] / 255.0f, 0.01);
    }
    // Neither a default buffer nor this 10-bit biplanar one, for which no colour tags are passed,
    // yields a picture.
    EXPECT_FALSE(scopePictureOfFrame(av::PixelBuffer{}));
    EXPECT_FALSE(scopePictureOfFrame(av::PixelBuffer(2, 2, av::PixelFormat::yuv420Biplanar10)));
}

TEST(ScopePlaybackFrames, OnlyFramesOfTheTimelineShownForTheCurrentStateReachTheScopes) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.colorSettings = ProjectColorSettings{VideoColorMode::hlg, ImagePreviewProfile::displayP3};
    h.open(p);
    StudioStore& s = *h.store;
    std::vector<ScopeSignal> analysed;
    // Replacing the editor's analysis with a recorder shows which signal a frame was read in, and
    // that one frame causes one analysis.
    h.editor->analyze = [&](const imaging::Image&, ScopeSignal signal) { analysed.push_back(signal); };
    s.scopesVisible = true;
    // Taken from the store as it stands, so it matches both context and revision; the requests
    // below each change one part of it.
    const TimelinePreviewScheduler::ShownRequest current{s.currentVideoPreviewContext(), s.previewRevision()};
    EXPECT_TRUE(acceptsPlaybackScopeFrame(s, current));
    EXPECT_FALSE(acceptsPlaybackScopeFrame(s, std::nullopt)) << "no item on the player";

    TimelinePreviewScheduler::ShownRequest older = current;
    older.revision -= 1;
    EXPECT_FALSE(acceptsPlaybackScopeFrame(s, older)) << "an item of an older revision";
    s.editing = true;
    EXPECT_TRUE(acceptsPlaybackScopeFrame(s, older)) << "during a gesture every step's item counts";
    // Editing is switched off again so that the next refusal is not mixed up with the allowance
    // made during a gesture.
    s.editing = false;
    TimelinePreviewScheduler::ShownRequest original = current;
    original.context.original = true;
    EXPECT_FALSE(acceptsPlaybackScopeFrame(s, original)) << "an item made for another context";

    handlePlaybackScopeFrame(s, current, imaging::Image::constant({0.5f, 0.5f, 0.5f, 1}).cropped({0, 0, 8, 8}));
    h.runPosts(1);
    EXPECT_EQ(analysed, std::vector<ScopeSignal>{ScopeSignal::hlg2020}) << "read in the project's signal";

    // Even the request accepted at the start is refused once the scopes are hidden.
    s.scopesVisible = false;
    EXPECT_FALSE(acceptsPlaybackScopeFrame(s, current));
}

}  // namespace
}  // namespace kavri::test
