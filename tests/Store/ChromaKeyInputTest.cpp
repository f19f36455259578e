/*
 * Tests the still picture from which a chroma key's colour is picked, from the store's selection
 * to a sampled pixel. A request captured from the store freezes project, clip, key and playhead; a
 * frame is then rendered from that request alone, so tests can edit a copy of it without touching
 * the store. Expected pixels rest on known bright and dark bits in a small generated movie. The
 * last tests cover the gate that lets one render run at a time, and they need real threads queued
 * in a fixed order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Store/ChromaKeyInput.hpp"
#include "StoreHarness.hpp"
#include "support/MovieAssetFixture.hpp"

namespace kavri::test {
namespace {

// Returns the message of what f throws, or an empty string if it returns normally, so an empty
// expected message in a table means the call is accepted.
std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// A video project whose movie clip (1 s to 3 s on the timeline) carries an invert ahead of a
// chroma key and another invert after it, beside an adjustment layer.
struct KeyHarness : StoreHarness {
    // A member, not a local of the constructor, because the tests render from the movie after the
    // constructor has returned.
    testing::TempFolder media;
    Uuid clipID, adjustmentID, keyID;

    KeyHarness() {
        StudioProject p;
        p.workspace = Workspace::video;
        const MediaAsset movie = testing::writeMovieAsset(media, "index.mov", 64, 32, 30, false);
        p.assets = {movie};
        TimelineClip clip = testing::timelineClip(movie.id, 0, 1, 2);
        clip.sourceIn = 0;
        // The list order is what the tests depend on: the first invert must reach the key's input
        // and the last one must not.
        EditorEffect before(EffectKind::invert), key(EffectKind::chromaKey), after(EffectKind::invert);
        keyID = key.id;
        clip.effects = CowList<EditorEffect>{before, key, after};
        clipID = clip.id;
        // Spans 0 to 5 s, so the playhead at 1.5 is inside it and a refusal can't be blamed on the
        // playhead.
        TimelineClip adjustment = testing::timelineClip(Uuid::random(), 1, 0, 5);
        adjustment.isAdjustmentLayer = true;
        adjustment.effects = CowList<EditorEffect>{EditorEffect(EffectKind::chromaKey)};
        adjustmentID = adjustment.id;
        // The movie clip must stay at index 0, since the helper below and several tests edit it
        // through mutableAt(0).
        p.clips = {clip, adjustment};
        open(p);
        store->selectedClip = clipID;
        store->playheadTime = 1.5;
    }

    // The project with the key first in the clip's list and the clip graded through `graph`.
    StudioProject withKeyFirstAndGraph(VideoColorGraph graph) const {
        StudioProject p = *store->project;
        TimelineClip& clip = p.clips.mutableAt(0);
        CowList<EditorEffect> effects = *clip.effects;
        effects.erase(effects.begin());
        clip.effects = effects;
        clip.colorGraph = std::move(graph);
        return p;
    }
};

TEST(ChromaKeyInputRequest, CaptureNeedsAKeyOnTheSelectedClipAndThePlayheadInsideIt) {
    KeyHarness h;
    struct Case { const char* what; std::function<void(KeyHarness&)> setUp; std::string message; };
    const std::vector<Case> cases{
        {"the clip's first instant", [](KeyHarness& k) { k.store->playheadTime = 1; }, ""},
        {"the clip's end", [](KeyHarness& k) { k.store->playheadTime = 3; }, "재생 헤드를 선택한 클립 안으로 옮기세요."},
        {"before the clip", [](KeyHarness& k) { k.store->playheadTime = 0.5; }, "재생 헤드를 선택한 클립 안으로 옮기세요."},
        {"an effect that is no key",
         [](KeyHarness& k) { k.keyID = k.store->targetEffects()[0].id; }, "크로마 키 효과를 선택하세요."},
        {"nothing selected", [](KeyHarness& k) { k.store->selectedClip = std::nullopt; }, "크로마 키 효과를 선택하세요."},
        {"an adjustment layer",
         [](KeyHarness& k) {
             // The selection moves first, so the effect id on the next line is read with the
             // adjustment layer selected and names its key, not the movie clip's invert.
             k.store->selectedClip = k.adjustmentID;
             k.keyID = k.store->targetEffects()[0].id;
         },
         "조정 레이어에서는 색상 선택을 사용할 수 없습니다."},
    };
    for (const Case& c : cases) {
        // A new harness for each case, because the set-up functions change the selection, the
        // playhead or keyID.
        KeyHarness k;
        c.setUp(k);
        EXPECT_EQ(refusal([&] { ChromaKeyInputRequest::capture(*k.store, k.keyID); }), c.message) << c.what;
    }

    const ChromaKeyInputRequest request = ChromaKeyInputRequest::capture(*h.store, h.keyID);
    EXPECT_EQ(request.playhead, 1.5);
    EXPECT_EQ(request.targetID, h.clipID);
    EXPECT_TRUE(request.isCurrent(*h.store));
    // Moving the playhead away and back makes the request current again: the present values are
    // compared, not whether a move took place.
    h.store->playheadTime = 1.6;
    EXPECT_FALSE(request.isCurrent(*h.store)) << "the playhead moved";
    h.store->playheadTime = 1.5;
    EXPECT_TRUE(request.isCurrent(*h.store));
    h.store->updateChromaKey(h.keyID, RGBColor{0, 0, 1}, std::nullopt);
    EXPECT_FALSE(request.isCurrent(*h.store)) << "the project changed";
}

TEST(ChromaKeyInputFrame, TheFrameIsReducedToItsLimitAndSamplesOnePixelAsSRGB) {
    const imaging::ImageContext context;
    struct Size { double w, h; int frameW, frameH; };
    for (const Size& s : {Size{4000, 3000, 1024, 768}, Size{1000, 10, 1000, 10}, Size{3, 2000, 1, 1024}}) {
        // The crop starts at 7, 3 rather than the origin, so the frame's size has to come from the
        // picture's extent and not from its far corner.
        const imaging::Image picture = imaging::Image::constant({0.5f, 0.5f, 0.5f, 1}).cropped({7, 3, s.w, s.h});
        const ChromaKeyInputFrame frame = ChromaKeyInputFrame::make(picture, context);
        EXPECT_EQ(frame.width, s.frameW) << s.w;
        EXPECT_EQ(frame.height, s.frameH) << s.w;
        EXPECT_EQ(frame.preview.width, s.frameW);
    }
    // A width of 0.4 holds no whole pixel. The constant image that is never cropped, just below,
    // is refused with the same message.
    EXPECT_EQ(refusal([&] { ChromaKeyInputFrame::make(imaging::Image::constant({1, 1, 1, 1}).cropped({0, 0, 0.4, 5}), context); }),
              "입력 프레임 크기를 확인하세요.");
    EXPECT_EQ(refusal([&] { ChromaKeyInputFrame::make(imaging::Image::constant({1, 1, 1, 1}), context); }),
              "입력 프레임 크기를 확인하세요.");

    // Four columns in linear sRGB: half-covered red, nearly clear, HDR white, mid grey at the end.
    const imaging::ImageContext linear(imaging::ColorSpace::extendedLinearSRGB);
    imaging::WorkingPixels px(imaging::PixelRect{0, 0, 4, 2});
    // Colours are premultiplied by alpha. Red 0.5 at alpha 0.5 divides out to 1; alpha 0.0005 is
    // too thin to give a colour; 1.8 is cut to 1; linear 0.214 encodes to about 0.5 in sRGB.
    const imaging::Color columns[] = {{0.5f, 0, 0, 0.5f}, {0.0005f, 0.0005f, 0, 0.0005f}, {1.8f, 1.8f, 1.8f, 1}, {0.214f, 0.214f, 0.214f, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) px.row(y)[x] = columns[x];
    const ChromaKeyInputFrame frame = ChromaKeyInputFrame::make(imaging::Image::fromPixels(std::move(px)), linear);
    struct Pick { double x, y; std::optional<RGBColor> colour; };
    // Positions are fractions of the frame. With four columns, 0.1 falls at 0.4 in column 0, 0.3
    // at 1.2 in column 1 and 0.6 at 2.4 in column 2. Exactly 1 would be column 4 and is held to
    // the last one, while a negative or NaN position gives no colour.
    for (const Pick& p : {Pick{0.1, 0.5, RGBColor{1, 0, 0}}, Pick{0.3, 0.5, std::nullopt}, Pick{0.6, 0.2, RGBColor{1, 1, 1}},
                          Pick{1, 1, RGBColor{0.5, 0.5, 0.5}}, Pick{-0.01, 0.5, std::nullopt}, Pick{0.5, NAN, std::nullopt}}) {
        const std::optional<RGBColor> c = frame.sampleColor(p.x, p.y);
        ASSERT_EQ(c.has_value(), p.colour.has_value()) << p.x << "," << p.y;
        if (!c) continue;
        EXPECT_NEAR(c->red, p.colour->red, 0.002) << p.x;
        EXPECT_NEAR(c->green, p.colour->green, 0.002) << p.x;
        EXPECT_NEAR(c->blue, p.colour->blue, 0.002) << p.x;
    }
}

TEST(ChromaKeyInputFrame, TheClipFrameCarriesTheEffectsAheadOfTheKeyAndNoneAfter) {
    KeyHarness h;
    // Movie frame 15 (1.5 s into the clip is 0.5 s of source) has bits 0…3 set: the top left
    // block is bright in the movie, dark after the one invert ahead of the key.
    h.store->playheadTime = 1.5;
    const ChromaKeyInputRequest request = ChromaKeyInputRequest::capture(*h.store, h.keyID);
    const ChromaKeyInputFrame frame = makeChromaKeyInputFrame(request, {});
    EXPECT_EQ(frame.width, 64);
    EXPECT_EQ(frame.height, 32);
    // Pixel 2, 4 lies in a set bit's block and pixel 38, 4 in a clear one. If the invert behind
    // the key ran as well, the two inverts would cancel and both expectations below would fail.
    const std::optional<RGBColor> set = frame.sampleColor(2.0 / 64, 4.0 / 32), clear = frame.sampleColor(38.0 / 64, 4.0 / 32);
    ASSERT_TRUE(set && clear);
    // The movie's bits are grey levels 235 and 20 of 255: inverted, about 0.43 and 0.99 in sRGB.
    EXPECT_LT(set->green, 0.5) << "a bright bit, inverted once";
    EXPECT_GT(clear->green, 0.9) << "a dark bit, inverted once";

    // The key first in the list: the plain source.
    StudioProject keyFirst = *h.store->project;
    TimelineClip& clip = keyFirst.clips.mutableAt(0);
    CowList<EditorEffect> effects = *clip.effects;
    effects.erase(effects.begin());
    clip.effects = effects;
    // The request is a plain value, so swapping the project in a copy keeps the clip, key and
    // playhead of the captured one.
    ChromaKeyInputRequest plain = request;
    plain.project = keyFirst;
    const std::optional<RGBColor> bright = makeChromaKeyInputFrame(plain, {}).sampleColor(2.0 / 64, 4.0 / 32);
    ASSERT_TRUE(bright);
    EXPECT_GT(bright->green, 0.7);

    ChromaKeyInputRequest outside = request;
    // The clip ends at 3 and its end is exclusive. Setting the field directly skips the check in
    // capture, so the render has to refuse the time itself.
    outside.playhead = 3;
    EXPECT_EQ(refusal([&] { makeChromaKeyInputFrame(outside, {}); }), "선택한 클립의 입력 프레임을 찾을 수 없습니다.");
}

TEST(ChromaKeyInputFrame, AGradedClipEntersTheKeyThroughItsColourGraph) {
    KeyHarness h;
    // The key first in the list; the clip's own grade would darken everything, its graph is neutral.
    StudioProject p = h.withKeyFirstAndGraph(VideoColorGraph::startingFromClipCorrection(Adjustments{}, false));
    // Set after the graph was built from default adjustments, so the graph stays neutral. The two
    // paths are then far apart: above 0.7 through the graph, below 0.3 through the clip's own
    // exposure.
    p.clips.mutableAt(0).adjustments.exposure = -4;
    h.store->project = p;
    const ChromaKeyInputRequest request = ChromaKeyInputRequest::capture(*h.store, h.keyID);
    const std::optional<RGBColor> graded = makeChromaKeyInputFrame(request, {}).sampleColor(2.0 / 64, 4.0 / 32);
    ASSERT_TRUE(graded);
    EXPECT_GT(graded->green, 0.7) << "the graph, not the clip's adjustments, grades the picture";

    // A graph switched off leaves the clip's adjustments in charge.
    ChromaKeyInputRequest off = request;
    // Changes only the copy; the captured request is rendered again further down as the neutral
    // reference.
    off.project.clips.mutableAt(0).colorGraph->isEnabled = false;
    const std::optional<RGBColor> adjusted = makeChromaKeyInputFrame(off, {}).sampleColor(2.0 / 64, 4.0 / 32);
    ASSERT_TRUE(adjusted);
    EXPECT_LT(adjusted->green, 0.3);

    // A graph with a brightening correction node shows it.
    ChromaKeyInputRequest brighter = request;
    for (VideoColorNode& n : brighter.project.clips.mutableAt(0).colorGraph->nodes)
        if (n.kind == VideoColorNodeKind::correction) n.adjustments.exposure = 3;
    // Samples a dark bit, which leaves room to brighten; a bright one could hit the top of the
    // range and hide the difference.
    const std::optional<RGBColor> lifted = makeChromaKeyInputFrame(brighter, {}).sampleColor(38.0 / 64, 4.0 / 32);
    const std::optional<RGBColor> plainDark = makeChromaKeyInputFrame(request, {}).sampleColor(38.0 / 64, 4.0 / 32);
    ASSERT_TRUE(lifted && plainDark);
    EXPECT_GT(lifted->green, plainDark->green + 0.1);
}

TEST(ChromaKeyInputFrame, AColourNodeWithADrawnMaskGradesOnlyInsideIt) {
    KeyHarness h;
    // The key first in the list; the graph's correction node brightens the right half only.
    Adjustments brighter;
    brighter.exposure = 3;
    StudioProject p = h.withKeyFirstAndGraph(VideoColorGraph::startingFromClipCorrection(brighter, false));
    MaskComponent right;  // a hard rectangle centred at the right edge, half the width wide
    right.tool = MaskTool::rectangle;
    right.hardness = 1;
    // The height of 1.5 is more than the picture's, so the mask has no upper or lower edge inside
    // the frame and only the horizontal position of a sample matters.
    right.points = {{1, 0.5}, {0.5, 1.5}};
    LayerMask mask;
    mask.components = {right};
    for (VideoColorNode& n : p.clips.mutableAt(0).colorGraph->nodes)
        if (n.kind == VideoColorNodeKind::correction) n.mask = mask;
    h.store->project = p;

    const ChromaKeyInputRequest request = ChromaKeyInputRequest::capture(*h.store, h.keyID);
    const ChromaKeyInputFrame frame = makeChromaKeyInputFrame(request, {});
    // The movie's bottom row is one dark grey: the node's grade shows where its mask is.
    const std::optional<RGBColor> outside = frame.sampleColor(10.0 / 64, 24.0 / 32), inside = frame.sampleColor(54.0 / 64, 24.0 / 32);
    ASSERT_TRUE(outside && inside);
    EXPECT_LT(outside->green, 0.15) << "outside the mask the node's input shows";
    EXPECT_GT(inside->green, outside->green + 0.2) << "inside it the node grades";
}

TEST(ChromaKeyRenderGate, RendersTakeTheGateOneAtATimeInTheOrderTheyAsked) {
    ChromaKeyRenderGate gate;
    // The test holds the gate itself, so the threads started below have to queue.
    const Uuid first = gate.acquire({});
    EXPECT_EQ(gate.active(), first);

    std::mutex m;
    std::vector<std::string> order;
    dispatch::CancellationSource cancelB;
    // Name and token are captured by value because they are parameters of this lambda and are gone
    // once it returns, while the thread runs on. The rest is captured by reference and outlives
    // the threads, which are joined below.
    auto waiter = [&](std::string name, dispatch::CancellationToken token) {
        return std::thread([&, name, token] {
            try {
                const Uuid ticket = gate.acquire(token);
                {
                    std::lock_guard lock(m);
                    // Recorded before the ticket is released, so the next render can't write its
                    // name first and the list shows the true order of entry.
                    order.push_back(name);
                }
                gate.release(ticket);
            } catch (const dispatch::Cancelled&) {
                std::lock_guard lock(m);
                order.push_back(name + " cancelled");
            }
        });
    };
    // Spins until the queue has the given length. Without this wait between starts, the scheduler
    // would decide who asked first. The holder of the gate isn't counted.
    auto waitFor = [&](std::size_t count) {
        while (gate.waitingCount() != count) std::this_thread::yield();
    };
    std::thread a = waiter("A", {});
    waitFor(1);
    std::thread b = waiter("B", cancelB.token());
    waitFor(2);
    std::thread c = waiter("C", {});
    waitFor(3);
    cancelB.cancel();
    // Joining here puts "B cancelled" into the list before the gate opens for A.
    b.join();
    EXPECT_EQ(gate.waitingCount(), 2u);
    gate.release(Uuid::random());  // not the active ticket: nothing happens
    EXPECT_EQ(gate.active(), first);
    // One release is enough for both: the gate goes to A, and A's own release passes it to C.
    gate.release(first);
    a.join();
    c.join();
    gate.release(first);  // twice: harmless
    // Read without the mutex, as the three threads have been joined.
    EXPECT_EQ(order, (std::vector<std::string>{"B cancelled", "A", "C"}));
    EXPECT_FALSE(gate.active());

    dispatch::CancellationSource early;
    early.cancel();
    EXPECT_THROW(gate.acquire(early.token()), dispatch::Cancelled) << "a cancelled task never queues";
    EXPECT_FALSE(gate.active());
}

TEST(ChromaKeyRenderGate, AFailedRenderHandsTheGateOn) {
    KeyHarness h;
    ChromaKeyRenderGate gate;
    ChromaKeyInputRequest request = ChromaKeyInputRequest::capture(*h.store, h.keyID);
    // Far past the clip's end, so the render throws while it holds the gate. If the gate stayed
    // taken, the second render below would wait forever.
    request.playhead = 99;
    EXPECT_THROW(renderChromaKeyInputFrame(request, {}, gate), StudioError);
    EXPECT_FALSE(gate.active());
    request.playhead = 1.5;
    EXPECT_EQ(renderChromaKeyInputFrame(request, {}, gate).width, 64);
    EXPECT_FALSE(gate.active());
}

}  // namespace
}  // namespace kavri::test
