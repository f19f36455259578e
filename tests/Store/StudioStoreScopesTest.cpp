/*
 * Checks how preview pictures reach the scope engine through StudioStore. A submitted frame is
 * either refused or handed to the harness editor's analyze hook, and a failure thrown there can
 * end up in scopeError. The hook records each picture and signal, and h.runPosts brings the
 * outcome back to the store before the expectations read it. The last test needs no store, because
 * the signal is worked out from the project alone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Platform/Dispatch/Gate.hpp"
#include "Store/StoreImageServices.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using imaging::Color;
using imaging::Image;

// What the scope engine was given, in order, from its thread.
struct Analyses {
    // Guards seen, because the hook appends from the analysis thread while the test body reads.
    std::mutex mutex;
    // The node address stands for the picture and is only compared. Tests that check it keep their
    // Image alive, since a freed address could be used again by another picture.
    std::vector<std::pair<const void*, ScopeSignal>> seen;
    void add(const Image& picture, ScopeSignal signal) {
        std::lock_guard lock(mutex);
        seen.emplace_back(picture.node().get(), signal);
    }
    // Returns a copy taken under the lock, so the caller can index it while a later analysis
    // appends.
    std::vector<std::pair<const void*, ScopeSignal>> list() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

Image picture(float grey) { return Image::constant({grey, grey, grey, 1}); }

TEST(StudioStoreScopes, FramesAreAnalysedOnlyWhileTheScopesShowOffTheHomeScreen) {
    StoreHarness h;
    h.open(makePhotoProject());
    Analyses analyses;
    h.editor->analyze = [&](const Image& p, ScopeSignal s) { analyses.add(p, s); };
    StudioStore& s = *h.store;

    s.submitScopeFrame(picture(0.1f), ScopeSignal::rec709);
    s.scopesVisible.setQuietly(true);
    s.showingHome.setQuietly(true);
    s.submitScopeFrame(picture(0.2f), ScopeSignal::rec709);
    // The refused frame is not parked either; otherwise it would be analysed later, once the home
    // screen closes.
    EXPECT_FALSE(s.pendingScopeFrame.has_value());

    s.showingHome.setQuietly(false);
    const Image shown = picture(0.3f);
    s.submitScopeFrame(shown, ScopeSignal::hlg2020);
    h.runPosts(1);
    // Three frames went in and one was analysed: 0.1 came before the scopes were visible, 0.2
    // while the home screen showed.
    ASSERT_EQ(analyses.list().size(), 1u);
    EXPECT_EQ(analyses.list()[0].first, shown.node().get());
    EXPECT_EQ(analyses.list()[0].second, ScopeSignal::hlg2020);
    EXPECT_FALSE(s.scopeError->has_value());
}

TEST(StudioStoreScopes, OneAnalysisRunsAtATimeTheNewestWaitsAndStaleResultsAreDropped) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.scopesVisible.setQuietly(true);
    Analyses analyses;
    dispatch::test::Gate gate;
    std::atomic<int> calls = 0;
    h.editor->analyze = [&](const Image& p, ScopeSignal signal) {
        analyses.add(p, signal);
        // Only the first call waits at the gate and throws, so an error seen after both runs could
        // come only from the stale one.
        if (++calls == 1) {
            gate.pass();
            throw StudioError("분석할 수 없습니다.");
        }
    };
    const Image first = picture(0.1f), second = picture(0.2f), third = picture(0.3f);
    s.submitScopeFrame(first, ScopeSignal::rec709);
    // Without this wait the second frame might arrive before the first analysis has begun, and the
    // expected order would depend on timing.
    ASSERT_TRUE(gate.waitEntered(1));
    s.submitScopeFrame(second, ScopeSignal::rec709);
    s.submitScopeFrame(third, ScopeSignal::rec709);  // replaces the waiting one
    s.clearScopeResults();  // the running analysis is now stale; its failure must not show
    s.submitScopeFrame(third, ScopeSignal::rec709);
    gate.allow();
    h.runPosts(2);
    auto seen = analyses.list();
    ASSERT_EQ(seen.size(), 2u) << "one analysis at a time, and only the newest waiting frame";
    EXPECT_EQ(seen[0].first, first.node().get());
    EXPECT_EQ(seen[1].first, third.node().get());
    EXPECT_FALSE(s.scopeError->has_value());

    // A current failure does show.
    h.editor->analyze = [](const Image&, ScopeSignal) { throw StudioError("분석할 수 없습니다."); };
    s.submitScopeFrame(first, ScopeSignal::rec709);
    h.runPosts(1);
    EXPECT_EQ(*s.scopeError, std::optional<std::string>("분석할 수 없습니다."));
}

TEST(StudioStoreScopes, APresentedPhotoHandsItsAnalysisPictureToTheScopes) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    Analyses analyses;
    h.editor->analyze = [&](const Image& p, ScopeSignal signal) { analyses.add(p, signal); };
    s.scopesVisible = true;
    s.refreshPreview();
    ASSERT_FALSE(h.photo->requests.empty());
    PhotoPreviewResult result;
    result.image = fakePicture();
    // A different picture from result.image, so the node check tells which of the two was handed
    // on.
    const Image scope = picture(0.5f);
    result.scopeImage = scope;
    ASSERT_TRUE(s.presentPhotoPreview(h.photo->requests.back(), dispatch::Outcome<PhotoPreviewResult>::success(result), 0.01));
    h.runPosts(1);
    ASSERT_EQ(analyses.list().size(), 1u);
    EXPECT_EQ(analyses.list()[0].first, scope.node().get());
    EXPECT_EQ(analyses.list()[0].second, ScopeSignal::rec709);
}

TEST(StudioStoreScopes, TheSignalFollowsTheVideoColourModeOnlyInTimelineWorkspaces) {
    struct Case {
        Workspace workspace;
        std::optional<VideoColorMode> mode;
        ScopeSignal expected;
    };
    // Video, motion and audio follow the mode, and no mode means rec709. Image with pq and raw
    // with hlg still give rec709.
    for (const Case& c : {Case{Workspace::video, std::nullopt, ScopeSignal::rec709}, Case{Workspace::video, VideoColorMode::hlg, ScopeSignal::hlg2020},
                          Case{Workspace::motion, VideoColorMode::pq, ScopeSignal::pq2020},
                          Case{Workspace::audio, VideoColorMode::rec709, ScopeSignal::rec709},
                          Case{Workspace::image, VideoColorMode::pq, ScopeSignal::rec709}, Case{Workspace::raw, VideoColorMode::hlg, ScopeSignal::rec709}}) {
        SCOPED_TRACE(std::string(toString(c.workspace)));
        StudioProject p;
        p.workspace = c.workspace;
        if (c.mode) p.colorSettings = ProjectColorSettings{*c.mode, ImagePreviewProfile::displayP3};
        EXPECT_EQ(scopeSignalForProject(p), c.expected);
    }
}

}  // namespace
}  // namespace kavri::test
