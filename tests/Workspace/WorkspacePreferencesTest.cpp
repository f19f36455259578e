/*
 * Checks how the timeline's and the monitor's workspace preferences are saved to and loaded from a
 * defaults store. Each is kept as one string of JSON text. Text that cannot be read as a whole
 * gives the defaults, while readable text has its out-of-range parts limited or dropped. Each case
 * gets a new in-memory store, so no case sees what another stored.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Workspace/MonitorWorkspacePreferences.hpp"
#include "Workspace/TimelineWorkspacePreferences.hpp"

namespace kavri {
namespace {

using P = TimelinePlacement;

TEST(TimelineWorkspacePreferences, LoadsStoredPreferencesNormalisedAndDefaultsOtherwise) {
    struct Case { std::optional<std::string> stored; TimelineWorkspacePreferences expected; const char* why; };
    const TimelineWorkspacePreferences defaults{P::bottom, 230, 360, std::nullopt};
    // One missing or unknown field rejects the whole text, so the valid bottomHeight of 500 is
    // lost with it. Sizes in a readable text are limited instead: 100 rises to 180 and 9000 falls
    // to 2200. A frame 559 wide is dropped, not widened to 560, and the placement stays floating.
    for (const Case& c : {
             Case{std::nullopt, defaults, "nothing stored"},
             Case{"{\"placement\":\"left\",\"bottomHeight\":500}", defaults, "side width missing"},
             Case{"{\"placement\":\"up\",\"bottomHeight\":500,\"sideWidth\":400}", defaults, "unknown placement"},
             Case{"[", defaults, "not JSON"},
             Case{"{\"placement\":\"right\",\"bottomHeight\":100,\"sideWidth\":9000}", {P::right, 180, 2200, std::nullopt},
                  "clamped"},
             Case{"{\"placement\":\"floating\",\"bottomHeight\":500,\"sideWidth\":400,"
                  "\"floatingFrame\":{\"x\":-40,\"y\":10,\"width\":560,\"height\":220}}",
                  {P::floating, 500, 400, TimelineWindowFrame{-40, 10, 560, 220}}, "smallest usable frame"},
             Case{"{\"placement\":\"floating\",\"bottomHeight\":500,\"sideWidth\":400,"
                  "\"floatingFrame\":{\"x\":0,\"y\":0,\"width\":559,\"height\":400}}",
                  {P::floating, 500, 400, std::nullopt}, "frame too narrow"}}) {
        SCOPED_TRACE(c.why);
        MemoryUserDefaults store;
        // The stored value is a JSON string whose content is itself JSON text, so even "[" can be
        // stored and fails only when load parses it.
        if (c.stored) store.setValue(TimelineWorkspacePreferences::kDefaultsKey, Json(*c.stored));
        EXPECT_EQ(TimelineWorkspacePreferences::load(store), c.expected);
    }
}

TEST(TimelineWorkspacePreferences, ReplacesValuesThatAreNotFiniteAndSavesOnlyNormalisedOnes) {
    const double inf = std::numeric_limits<double>::infinity();
    TimelineWorkspacePreferences odd{P::left, inf, std::nan(""), TimelineWindowFrame{0, inf, 800, 400}};
    // Infinity is replaced by the default 230, not limited to the largest height, and one infinite
    // coordinate discards the whole frame.
    EXPECT_EQ(odd.normalized(), (TimelineWorkspacePreferences{P::left, 230, 360, std::nullopt}));
    MemoryUserDefaults store;
    odd.save(store);
    // NaN never equals itself, so a NaN that came back from the store would fail this comparison.
    EXPECT_EQ(TimelineWorkspacePreferences::load(store), odd.normalized());
}

TEST(MonitorWorkspacePreferences, CodesItsFrameAsOriginAndSizePairs) {
    MemoryUserDefaults store;
    MonitorWorkspacePreferences{true, Rect{10, 20, 800, 600}}.save(store);
    // Both sides are compared as parsed JSON, so key order and spacing in the saved text do not
    // matter, but the nesting of the frame does.
    EXPECT_EQ(json::parse(*store.get<std::string>(MonitorWorkspacePreferences::kDefaultsKey)),
              json::parse(R"({"detached":true,"frame":[[10,20],[800,600]]})"));
    EXPECT_EQ(MonitorWorkspacePreferences::load(store), (MonitorWorkspacePreferences{true, Rect{10, 20, 800, 600}}));
}

TEST(MonitorWorkspacePreferences, DropsFramesOutOfRangeAndFallsBackWhenUnreadable) {
    struct Case { const char* stored; MonitorWorkspacePreferences expected; const char* why; };
    // A frame out of range costs only the frame: 319 is one below the smallest width, and detached
    // is still kept. A missing detached or a flat list of four numbers makes the whole text
    // unreadable, so the last case expects false although its text says true.
    for (const Case& c : {Case{R"({"detached":true,"frame":[[0,0],[319,600]]})", {true, std::nullopt}, "too narrow"},
                          Case{R"({"detached":true,"frame":[[0,0],[320,300]]})", {true, Rect{0, 0, 320, 300}}, "smallest"},
                          Case{R"({"detached":false,"frame":[[0,0],[800,16001]]})", {false, std::nullopt}, "too tall"},
                          Case{R"({"frame":[[0,0],[800,600]]})", {false, std::nullopt}, "detached missing"},
                          Case{R"({"detached":true,"frame":[0,0,800,600]})", {false, std::nullopt}, "flat frame"}}) {
        SCOPED_TRACE(c.why);
        MemoryUserDefaults store;
        store.setValue(MonitorWorkspacePreferences::kDefaultsKey, Json(c.stored));
        EXPECT_EQ(MonitorWorkspacePreferences::load(store), c.expected);
    }
    MemoryUserDefaults empty;
    EXPECT_EQ(MonitorWorkspacePreferences::load(empty), MonitorWorkspacePreferences{});
}

}  // namespace
}  // namespace kavri
