/*
 * Checks how scroll requests reach a surface. scroll only stores a request, which the main queue
 * applies later, while applyScroll moves the origin at once; both clamp to the document. The tests
 * drive the queue by hand, so they can look at the state before and after a request is applied.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Timeline/TimelineScrollController.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

// A document of 1000 and a viewport of 400 leave 600 as the largest origin on both axes. setOrigin
// stores what it gets, so any clamping seen in the tests is the controller's.
struct FakeSurface : TimelineScrollSurface {
    double width = 1000, height = 1000, viewWidth = 400, viewHeight = 400, x = 0, y = 0;
    double documentWidth() const override { return width; }
    double documentHeight() const override { return height; }
    double viewportWidth() const override { return viewWidth; }
    double viewportHeight() const override { return viewHeight; }
    double originX() const override { return x; }
    double originY() const override { return y; }
    void setOrigin(double nx, double ny) override {
        x = nx;
        y = ny;
    }
};

// Members are destroyed in reverse order, so the controller goes before the surface it was given a
// pointer to, and the queue goes last.
struct Scrolling {
    test::ScopedMainQueue queue;
    FakeSurface surface;
    std::shared_ptr<TimelineScrollController> controller = std::make_shared<TimelineScrollController>();
    Scrolling() { controller->attach(&surface); }
};

TEST(TimelineScrollController, AppliesOnlyTheNewestRequest) {
    Scrolling s;
    s.controller->scroll({100, 0}, 0);
    s.controller->scroll({200, 50}, 0);
    EXPECT_EQ(s.controller->currentPosition(), (TimelineScrollPoint{200, 50})) << "the request, not the origin";
    EXPECT_EQ(s.controller->visibleOrigin(), (TimelineScrollPoint{0, 0}));
    s.queue->runUntilIdle();
    EXPECT_EQ(s.controller->visibleOrigin(), (TimelineScrollPoint{200, 50}));
    EXPECT_FALSE(s.controller->pendingPosition().has_value());
}

TEST(TimelineScrollController, WaitsForTheDocumentToGrowThenGivesUpAfterEightTries) {
    for (bool grows : {true, false}) {
        SCOPED_TRACE(grows ? "grows" : "never grows");
        Scrolling s;
        // The second argument is the document width to wait for. A width of 1999 is close enough
        // to 2000, and 1500 lies below 1999 - 400 = 1599, so it is kept. Without growth the
        // request is cut to 600.
        s.controller->scroll({1500, 0}, 2000);
        s.queue->advance(0.05);
        EXPECT_EQ(s.surface.x, 0) << "still too narrow";
        if (grows) s.surface.width = 1999;
        s.queue->advance(1);
        EXPECT_EQ(s.surface.x, grows ? 1500 : 600) << "applied, clamped to the document";
    }
}

TEST(TimelineScrollController, ClampsToTheDocumentAndIgnoresUnusableRequests) {
    Scrolling s;
    s.controller->applyScroll(-50, 5000);
    EXPECT_EQ(s.controller->visibleOrigin(), (TimelineScrollPoint{0, 600}));
    s.controller->scroll({std::numeric_limits<double>::infinity(), 0}, 0);
    EXPECT_FALSE(s.controller->pendingPosition().has_value());
    s.controller->applyScroll(std::nan(""), 0);
    EXPECT_EQ(s.controller->visibleOrigin(), (TimelineScrollPoint{0, 600}));
}

TEST(TimelineScrollController, APendingRequestDiesWithTheDetach) {
    Scrolling s;
    // Set only so that the check after detach can show the callback was cleared.
    s.controller->magnify = [](TimelineScrollController&, double, double) {};
    s.controller->scroll({300, 0}, 0);
    s.controller->detach(&s.surface);
    EXPECT_FALSE(s.controller->magnify);
    s.queue->runUntilIdle();
    EXPECT_EQ(s.surface.x, 0);
    FakeSurface other;
    s.controller->detach(&other);  // not bound: nothing
}

TEST(TimelineScrollController, TellsTheHeaderColumnTheVerticalPosition) {
    Scrolling s;
    // Starts at -1, which no clamped position can be, so the check fails if the callback never
    // runs.
    double header = -1;
    s.controller->verticalPositionChanged = [&](double y) { header = y; };
    s.controller->applyScroll(0, 120);
    EXPECT_EQ(header, 120);
}

}  // namespace
}  // namespace kavri
