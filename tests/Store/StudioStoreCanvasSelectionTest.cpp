/*
 * Checks how a click on the canvas becomes a layer selection. The store first decides whether
 * clicks may select at all, then asks the image engine for the layer under the point, and applies
 * the answer in a step that the tests run with runPosts. The tests replace the engine's hit
 * function to choose the answer, count the questions or hold one back at a gate. Changes made
 * while a question is held must keep its answer from being applied.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/Gate.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// Takes the project by value and hands back the changed copy. An empty name keeps the old one,
// which lets the raw workspace case change the workspace alone.
StudioProject withName(StudioProject p, const std::string& name, Workspace workspace) {
    if (!name.empty()) p.name = name;
    p.workspace = workspace;
    return p;
}

// A photo project with its first layer selected. The hit functions below answer with the other
// layer, so an applied hit shows as a change from bottom to top.
struct ClickStore {
    StoreHarness h;
    Uuid bottom, top;
    ClickStore() {
        h.open(makePhotoProject());
        bottom = h.store->project->layers[0].id;
        top = h.store->project->layers[1].id;
        h.store->selectedLayer = bottom;
        h.settle();
    }
};

// The first case is the control and must select; each later one sets a single obstacle on a fresh
// store. Without the control, a store that ignored every click would pass.
TEST(StudioStoreCanvasSelection, OnlyTheEditToolInTheImageWorkspaceSelectsByClicking) {
    struct Case {
        std::function<void(StudioStore&, StoreHarness&)> set;
        const char* why;
    };
    const std::vector<Case> cases = {
        {[](StudioStore&, StoreHarness&) {}, "nothing in the way"},
        {[](StudioStore& s, StoreHarness&) { s.project = withName(*s.project, "", Workspace::raw); }, "raw workspace"},
        {[](StudioStore& s, StoreHarness&) { s.isBusy = true; }, "busy"},
        {[](StudioStore& s, StoreHarness&) { s.canvasNavigationTool = CanvasNavigationTool::hand; }, "the hand tool"},
        {[](StudioStore& s, StoreHarness&) { s.compareOriginal = true; }, "comparing with the original"},
        {[](StudioStore& s, StoreHarness&) { s.inspectorTab = std::string("자르기"); }, "cropping"},
        {[](StudioStore& s, StoreHarness&) { s.pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), Uuid::random()}; }, "a colour range preview"},
        {[](StudioStore& s, StoreHarness&) { s.maskEditingEnabled = true; }, "mask editing"},
        {[](StudioStore& s, StoreHarness&) { s.liquifyEnabled = true; }, "liquify"},
        {[](StudioStore& s, StoreHarness&) { s.retouchEnabled = true; }, "retouch"},
        {[](StudioStore& s, StoreHarness&) { s.pickingRetouchSource = true; }, "picking a retouch source"},
        {[](StudioStore&, StoreHarness& h) { h.editor->canvasClicksTaken = true; }, "another canvas tool takes clicks"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].why);
        ClickStore c;
        // Atomic because the hit function may run on another thread than the one that reads the
        // count.
        std::atomic<int> asked = 0;
        c.h.imageEngine->hit = [&](const StudioProject&, double, double, const dispatch::CancellationToken&) {
            ++asked;
            return std::optional<Uuid>(c.top);
        };
        // The obstacle is set after the fixture has settled and before the click, so it is the
        // state the click meets.
        cases[i].set(*c.h.store, c.h);
        const bool allowed = i == 0;
        EXPECT_EQ(c.h.store->canSelectLayerOnCanvas(), allowed);
        c.h.store->selectLayerOnCanvas(0.5, 0.5);
        if (allowed) c.h.runPosts(1);
        // A refused click must not reach the engine at all; checking the selection alone would
        // also pass if the engine were asked and its answer dropped.
        EXPECT_EQ(asked.load(), allowed ? 1 : 0);
        EXPECT_EQ(*c.h.store->selectedLayer, allowed ? std::optional<Uuid>(c.top) : std::optional<Uuid>(c.bottom));
    }
}

TEST(StudioStoreCanvasSelection, AHitSelectsTheLayerAndItsAssetAndAMissKeepsTheSelection) {
    ClickStore c;
    // The hit function captures this by reference, so assigning to it between clicks changes the
    // next answer without installing a new function.
    std::optional<Uuid> answer;
    double seenX = -1, seenY = -1;
    c.h.imageEngine->hit = [&](const StudioProject&, double x, double y, const dispatch::CancellationToken&) {
        seenX = x;
        seenY = y;
        return answer;
    };
    answer = std::nullopt;
    c.h.store->selectLayerOnCanvas(0.25, 0.75);
    c.h.runPosts(1);
    EXPECT_EQ(*c.h.store->selectedLayer, c.bottom) << "a miss never clears the selection";
    EXPECT_EQ(seenX, 0.25);
    EXPECT_EQ(seenY, 0.75);

    answer = c.top;
    c.h.store->selectLayerOnCanvas(0.5, 0.5);
    c.h.runPosts(1);
    EXPECT_EQ(*c.h.store->selectedLayer, c.top);
    EXPECT_EQ(*c.h.store->selectedAsset, c.h.store->project->layers[1].assetID);

    // Clicking the selected layer again changes nothing, not even the selection's side effects.
    c.h.settle();
    c.h.store->selectLayerOnCanvas(0.5, 0.5);
    c.h.runPosts(1);
    EXPECT_EQ(c.h.count("endColorSampling"), 0);
}

TEST(StudioStoreCanvasSelection, ResultsArriveOnlyWhenNothingChangedMeanwhile) {
    struct Case {
        std::function<void(ClickStore&)> change;
        const char* why;
    };
    for (const Case& k : {Case{[](ClickStore& c) { c.h.store->project = withName(*c.h.store->project, "다른 이름", Workspace::image); },
                               "the project was edited"},
                          Case{[](ClickStore& c) { c.h.store->selectedLayer = std::nullopt; }, "the selection changed"},
                          Case{[](ClickStore& c) { c.h.store->liquifyEnabled = true; }, "another tool took over"}}) {
        SCOPED_TRACE(k.why);
        ClickStore c;
        // Holds the hit function in the middle of its work. The change must come after
        // waitEntered, when the question has been asked, and before allow, when the answer may go
        // out; otherwise the test would not cover the time in between.
        dispatch::test::Gate gate;
        c.h.imageEngine->hit = [&](const StudioProject&, double, double, const dispatch::CancellationToken&) {
            gate.pass();
            return std::optional<Uuid>(c.top);
        };
        c.h.store->selectLayerOnCanvas(0.5, 0.5);
        ASSERT_TRUE(gate.waitEntered(1));
        k.change(c);
        gate.allow();
        c.h.runPosts(1);
        // Compared with the top layer and not with the bottom one, because the second case leaves
        // no selection at all.
        EXPECT_NE(*c.h.store->selectedLayer, std::optional<Uuid>(c.top));
    }
}

TEST(StudioStoreCanvasSelection, ANewClickCancelsTheOneBeforeAndFailuresReachTheErrorText) {
    ClickStore c;
    dispatch::test::Gate gate;
    std::atomic<bool> firstSawCancel = false;
    std::atomic<int> calls = 0;
    c.h.imageEngine->hit = [&](const StudioProject&, double x, double, const dispatch::CancellationToken& token) {
        // The first click is told apart by the call count, not by its point. It returns a hit
        // although it sees the cancellation, so the store itself has to drop that answer.
        if (++calls == 1) {
            gate.pass();
            firstSawCancel = token.isCancelled();
            return std::optional<Uuid>(c.top);
        }
        return x < 0.5 ? std::optional<Uuid>() : std::optional<Uuid>(c.top);
    };
    c.h.store->selectLayerOnCanvas(0.9, 0.5);
    ASSERT_TRUE(gate.waitEntered(1));
    c.h.store->selectLayerOnCanvas(0.1, 0.5);  // a miss
    gate.allow();
    // Both clicks are run through, the cancelled one too; stopping after one could miss a late hit
    // that overwrites the selection.
    c.h.runPosts(2);
    EXPECT_TRUE(firstSawCancel);
    EXPECT_EQ(*c.h.store->selectedLayer, c.bottom) << "the cancelled click's hit is never applied";

    c.h.imageEngine->hit = [](const StudioProject&, double, double, const dispatch::CancellationToken&) -> std::optional<Uuid> {
        throw StudioError("사진을 불러올 수 없습니다.");
    };
    c.h.store->selectLayerOnCanvas(0.5, 0.5);
    c.h.runPosts(1);
    EXPECT_EQ(*c.h.store->error, std::optional<std::string>("사진을 불러올 수 없습니다."));
    EXPECT_EQ(*c.h.store->selectedLayer, c.bottom);
}

}  // namespace
}  // namespace kavri::test
