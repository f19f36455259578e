/*
 * Sends hand-built key events to an EditorKeyboardController and checks both the Outcome it
 * returns and the state it leaves in a real StudioStore. The controller remembers things between
 * events, such as K being down, so the order of presses and releases within a test matters. What a
 * key does depends on the EditorShortcutContext sent with it and on the store's project, and the
 * tests set these two separately. Menu commands, the source monitor, a window's own undo history
 * and a destroyed store are covered too.
 */
#include <gtest/gtest.h>

#include "App/EditorKeyboardController.hpp"
#include "Media/MediaAssetProbe.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/SourceMonitorController.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/TimelineSnapping.hpp"
#include "support/GeneratedMediaFiles.hpp"
#include "support/ModelFixtures.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

using A = EditorShortcutAction;
using M = ShortcutModifiers;
using Outcome = EditorKeyboardController::Outcome;

// An editor window's store with three 5 s clips, the keyboard controller pointed at it.
struct KeyboardHarness {
    // Members are destroyed in reverse order, so the controller goes before the store, and the
    // store before the `defaults` it was given by address.
    testing::ScopedAppFolders appFolders;
    ScopedMainQueue queue;
    testing::TemporaryFolder folder;
    MemoryUserDefaults defaults;
    EditorShortcutSettings settings{defaults};
    std::unique_ptr<StudioStore> store;
    EditorKeyboardController controller{settings};
    EditorShortcutContext context;

    // Builds a store off the home screen with no restored session and lets queued work finish
    // before the controller sees it. `context` starts out as the timeline editor's key window, so
    // a test only has to change the condition it is about.
    KeyboardHarness() {
        StudioStore::Options options;
        options.defaults = &defaults;
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_unique<StudioStore>(std::move(options));
        store->project = makeThreeClipProject();
        store->showingHome = false;
        queue->runUntilIdle();
        controller.setStore(store.get());
        context.isServedKeyWindow = context.usesTimeline = true;
    }

    Outcome press(const char* characters, std::int64_t modifiers = 0, bool repeat = false) {
        return controller.handleKey({{characters, KeyPressFacts::Special::none, 0, {modifiers}}, true, repeat}, context);
    }
    Outcome special(KeyPressFacts::Special key, std::int64_t modifiers = 0, bool repeat = false) {
        return controller.handleKey({{"", key, 0, {modifiers}}, true, repeat}, context);
    }
    Outcome release(const char* characters) {
        return controller.handleKey({{characters, KeyPressFacts::Special::none, 0, {}}, false, false}, context);
    }
    double playhead() const { return *store->playheadTime; }
};

// Each L doubles the rate, 1, 2, 4, and K brings it to 0. While K stays down, L moves by one frame
// and the rate remains 0.
TEST(EditorKeyboardController, JklShuttlesAndHoldingKStepsFrames) {
    KeyboardHarness h;
    for (double expected : {1.0, 2.0, 4.0}) {
        EXPECT_EQ(h.press("l"), Outcome::consumed);
        EXPECT_EQ(*h.store->shuttleRate, expected);
    }
    EXPECT_EQ(h.press("l", 0, true), Outcome::consumed) << "a repeated l is swallowed";
    EXPECT_EQ(*h.store->shuttleRate, 4.0);
    EXPECT_EQ(h.press("k"), Outcome::consumed);
    EXPECT_EQ(*h.store->shuttleRate, 0.0);
    // At 30 fps, 2.0 s is frame 60, so the single step below must land on 61/30 s.
    h.store->editorTransport().seek(2.0, true);
    EXPECT_EQ(h.press("k"), Outcome::consumed);
    EXPECT_EQ(h.press("l"), Outcome::consumed);
    EXPECT_DOUBLE_EQ(h.playhead(), 61.0 / 30.0) << "k held: l steps one frame";
    EXPECT_EQ(*h.store->shuttleRate, 0.0);
    h.release("k");
    h.press("l");
    EXPECT_EQ(*h.store->shuttleRate, 1.0) << "k released: l shuttles again";
    h.press("k");
    h.release("k");
    h.press("j");
    EXPECT_EQ(*h.store->shuttleRate, -1.0);
}

// The test tells the monitor (`windowKey`) and the controller (`isSourceMonitorWindow`) together
// which window has the keyboard, and later takes both back together. It watches both transports to
// see that a key moves just one of them.
TEST(EditorKeyboardController, SendsTheTransportKeysToTheSourceMonitorWhileItsWindowHasTheKeyboard) {
    KeyboardHarness h;
    GeneratedMediaFiles files;
    const MediaAsset tone = makeMediaAsset(files.tone("tone.wav"));
    StudioProject project = *h.store->project;
    project.assets.push_back(tone);
    h.store->project = project;
    h.store->openSourceMonitor(tone.id);
    SourceMonitorController& source = **h.store->sourceMonitor;
    // Runs queued work until the monitor is ready. If no work arrives while it is still not ready,
    // this returns false and the ASSERT ends the test instead of looping on.
    const auto settle = [&] {
        h.queue->runUntilIdle();
        while (!source.isReady()) {
            if (!h.queue->waitForWork()) return false;
            h.queue->runUntilIdle();
        }
        return true;
    };
    ASSERT_TRUE(settle());
    source.windowKey = true;
    h.context.isSourceMonitorWindow = true;
    const double end = tone.duration;
    // The press is a function because a row may need two keys, as K then L does. An absent `range`
    // means the selection is not compared.
    struct Case {
        const char* why;
        std::function<Outcome()> press;
        double cursor;  // after the key, for a monitor first moved to 0.2 s
        std::optional<SourceMediaRange> range;
    };
    // A step for this audio asset is 0.01 s: from 0.2 one step right gives 0.21, and five steps
    // left give 0.15.
    for (const Case& c : {
             Case{"→ steps a frame", [&] { return h.special(KeyPressFacts::Special::right); }, 0.21, {}},
             Case{"⇧← steps five back", [&] { return h.special(KeyPressFacts::Special::left, M::shift); }, 0.15, {}},
             Case{"End goes to the end", [&] { return h.special(KeyPressFacts::Special::end); }, end, {}},
             Case{"I marks In", [&] { return h.press("i"); }, 0.2, SourceMediaRange{0.2, end}},
             Case{"K held with L steps a frame", [&] { h.press("k"); return h.press("l"); }, 0.21, {}},
         }) {
        SCOPED_TRACE(c.why);
        h.release("k");
        source.clearRange();
        source.seek(0.2);
        ASSERT_TRUE(settle());
        EXPECT_EQ(c.press(), Outcome::consumed);
        ASSERT_TRUE(settle());
        EXPECT_NEAR(*source.cursor, c.cursor, 1e-9);
        EXPECT_EQ(*source.rate, 0.0);
        if (c.range) {
            ASSERT_TRUE(source.selection->has_value());
            EXPECT_NEAR((*source.selection)->range.start, c.range->start, 1e-9);
            EXPECT_NEAR((*source.selection)->range.end, c.range->end, 1e-9);
        }
    }
    h.release("k");
    h.press("i");
    ASSERT_TRUE(settle());
    EXPECT_EQ(h.press("x", M::option), Outcome::consumed);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(source.selection->has_value());
    EXPECT_EQ((*source.selection)->range.start, 0.0) << "⌥X clears the range";
    EXPECT_NEAR((*source.selection)->range.end, end, 1e-9);
    EXPECT_EQ(h.press("l"), Outcome::consumed);
    EXPECT_EQ(*source.rate, 1.0);
    EXPECT_EQ(*h.store->shuttleRate, 0.0) << "the editor's transport stays put";
    h.press("k");
    EXPECT_EQ(*source.rate, 0.0);

    // From a menu too, only the monitor's own actions act while its window is key.
    h.controller.perform(A::razorTool);
    // The tool was selection already, so finding it unchanged shows that the razor command was
    // dropped. C, the razor's key, is passed on for the same reason.
    EXPECT_EQ(*h.store->timelineTool, TimelineTool::selection);
    EXPECT_EQ(h.press("c"), Outcome::passOn);

    // The editor window has the keyboard again: the same key shuttles the program.
    source.windowKey = false;
    h.context.isSourceMonitorWindow = false;
    // K was last pressed in the monitor and no release followed, yet this L shuttles: that K does
    // not turn it into a frame step here.
    EXPECT_EQ(h.press("l"), Outcome::consumed);
    EXPECT_EQ(*h.store->shuttleRate, 1.0);
    EXPECT_EQ(*source.rate, 0.0);
}

// The three 5 s clips put edit points at 0, 5, 10 and 15 s. Down goes to the next one and up to
// the previous one, so up from the end at 15 lands on 10. Frames last 1/30 s: two steps and a
// shifted five make 7/30.
TEST(EditorKeyboardController, FrameStepsRepeatAndEditPointsJump) {
    KeyboardHarness h;
    h.special(KeyPressFacts::Special::right);
    h.special(KeyPressFacts::Special::right, 0, true);
    EXPECT_DOUBLE_EQ(h.playhead(), 2.0 / 30.0) << "auto-repeat keeps stepping";
    h.special(KeyPressFacts::Special::right, M::shift);
    EXPECT_DOUBLE_EQ(h.playhead(), 7.0 / 30.0);
    h.special(KeyPressFacts::Special::down);
    EXPECT_EQ(h.playhead(), 5.0);
    h.special(KeyPressFacts::Special::end);
    EXPECT_EQ(h.playhead(), 15.0);
    h.special(KeyPressFacts::Special::up);
    EXPECT_EQ(h.playhead(), 10.0);
    h.special(KeyPressFacts::Special::home);
    EXPECT_EQ(h.playhead(), 0.0);
}

// The starting values sit by the limits: 7.0 becomes 8.0 and a further zoom in stays there, while
// 0.000001 goes no lower. Fit is a request, seen as a counter raised by one.
TEST(EditorKeyboardController, ZoomStaysInItsRangeAndFitAsksThePanel) {
    KeyboardHarness h;
    h.store->timelineZoom = 7.0;
    h.press("=");
    EXPECT_EQ(*h.store->timelineZoom, 8.0);
    h.press("+", M::shift);
    EXPECT_EQ(*h.store->timelineZoom, 8.0) << "shift with = zooms in too";
    h.store->timelineZoom = 0.000001;
    h.press("-");
    EXPECT_EQ(*h.store->timelineZoom, 0.000001);
    const int fit = *h.store->timelineFitRevision;
    h.press("\\");
    EXPECT_EQ(*h.store->timelineFitRevision, fit + 1);
}

// Each condition is switched back before the next is tried, so each refusal has a single cause.
TEST(EditorKeyboardController, ConditionsDecideWhetherAKeyIsTakenOrPassedOn) {
    KeyboardHarness h;
    h.context.textInputFocused = true;
    EXPECT_EQ(h.press("j"), Outcome::passOn) << "typing a letter";
    h.context.textInputFocused = false;
    h.context.mouseButtonDown = true;
    EXPECT_EQ(h.press("q"), Outcome::passOn) << "ripple trim while dragging";
    h.context.mouseButtonDown = false;
    EXPECT_EQ(h.press("\r"), Outcome::passOn) << "no binding";
    EXPECT_EQ(h.press("p"), Outcome::passOn) << "no action";
    bool carried = false;
    // Assigns the comparison and returns it, so the handler claims only `exportMovie`, and
    // `carried` tells whether that was the action offered.
    auto menu = [&](A action) { return carried = action == A::exportMovie; };
    EXPECT_EQ(h.controller.handleKey({{"m", KeyPressFacts::Special::none, 0, {M::command}}, true, false}, h.context, menu),
              Outcome::leaveToMenu);
    EXPECT_TRUE(carried);

    h.context.usesTimeline = false;  // a photo workspace
    StudioProject photo = *h.store->project;
    photo.workspace = Workspace::image;
    h.store->project = photo;
    EXPECT_EQ(h.press("j"), Outcome::passOn);
    EXPECT_EQ(h.press("v"), Outcome::consumed);
    EXPECT_EQ(h.press("t"), Outcome::passOn);
}

// The refusals come first, one condition at a time, with the crop open throughout; the ASSERT
// before the successful Return confirms that none of them closed it. Applying moves the inspector
// to another tab, which ends crop mode, so a second Return has nothing to apply.
TEST(EditorKeyboardController, ReturnAppliesThePhotoCropOnlyWhileTheCropIsEdited) {
    KeyboardHarness h;
    StudioProject photo = *h.store->project;
    photo.workspace = Workspace::image;
    MediaAsset asset;
    asset.kind = MediaKind::image;
    asset.width = 400;
    asset.height = 200;
    ImageLayer layer;
    layer.assetID = asset.id;
    photo.assets = {asset};
    photo.layers = {layer};
    h.store->project = photo;
    h.store->selectedLayer = layer.id;
    h.store->inspectorTab = std::string("자르기");
    h.context.usesTimeline = false;
    auto enter = [&](std::int64_t modifiers = 0) {
        return h.controller.handleKey({{"\r", KeyPressFacts::Special::returnKey, 0, {modifiers}}, true, false}, h.context);
    };
    EXPECT_EQ(enter(M::shift), Outcome::passOn) << "only Return alone applies";
    h.context.textInputFocused = true;
    EXPECT_EQ(enter(), Outcome::passOn) << "a field being typed in keeps its Return";
    h.context.textInputFocused = false;
    h.context.photoToolActive = true;
    EXPECT_EQ(enter(), Outcome::passOn);
    h.context.photoToolActive = false;
    ASSERT_TRUE(h.store->isPhotoCropActive());
    EXPECT_EQ(enter(), Outcome::consumed);
    EXPECT_EQ(*h.store->inspectorTab, "색상");
    EXPECT_EQ(enter(), Outcome::passOn) << "outside crop mode Return is left alone";
}

TEST(EditorKeyboardController, DeleteRemovesTheSelectedClipOrPhotoLayerAsOneStep) {
    KeyboardHarness h;
    const std::size_t clips = h.store->project->clips.size();
    h.store->selectedClip = h.store->project->clips[0].id;
    EXPECT_EQ(h.special(KeyPressFacts::Special::forwardDelete), Outcome::consumed);
    EXPECT_EQ(h.store->project->clips.size(), clips - 1);

    StudioProject photo = *h.store->project;
    photo.workspace = Workspace::image;
    MediaAsset asset;
    asset.kind = MediaKind::image;
    asset.width = 400;
    asset.height = 200;
    // Both layers show the same asset, so only their ids tell which one was removed.
    ImageLayer bottom, top;
    bottom.assetID = top.assetID = asset.id;
    photo.assets = {asset};
    photo.layers = {bottom, top};
    h.store->project = photo;
    h.store->selectedLayer = top.id;
    h.context.usesTimeline = false;
    h.context.photoToolActive = true;
    EXPECT_EQ(h.special(KeyPressFacts::Special::backspace), Outcome::passOn) << "a canvas brush keeps the key";
    EXPECT_EQ(h.store->project->layers.size(), 2u);
    h.context.photoToolActive = false;
    // Counted just before the key, so the growth by one belongs to this deletion alone.
    const std::size_t steps = h.store->workspaceHistory.undo[Workspace::image].size();
    EXPECT_EQ(h.special(KeyPressFacts::Special::backspace), Outcome::consumed);
    ASSERT_EQ(h.store->project->layers.size(), 1u);
    EXPECT_EQ(h.store->project->layers[0].id, bottom.id);
    EXPECT_EQ(h.store->workspaceHistory.undo[Workspace::image].size(), steps + 1);
    // Cleared by hand, so the result does not rest on what the deletion left selected.
    h.store->selectedLayer = std::nullopt;
    h.special(KeyPressFacts::Special::backspace);
    EXPECT_EQ(h.store->project->layers.size(), 1u) << "nothing is selected, nothing goes";
}

// The optional context says how the command was invoked: when present, the conditions for keys
// apply; with `nullopt` they do not, though the home screen still blocks the action.
TEST(EditorKeyboardController, MenuCommandsCheckTheKeyContextOnly) {
    KeyboardHarness h;
    EditorShortcutContext sheet = h.context;
    sheet.modalPresented = true;
    h.controller.performFromMenu(A::playPause, sheet);
    EXPECT_EQ(*h.store->shuttleRate, 0.0) << "a key press under a sheet does nothing";
    h.controller.performFromMenu(A::playPause, std::nullopt);
    EXPECT_EQ(*h.store->shuttleRate, 1.0) << "chosen with the pointer";
    h.store->showingHome = true;
    h.controller.performFromMenu(A::stop, std::nullopt);
    EXPECT_EQ(*h.store->shuttleRate, 1.0) << "nothing acts on the home screen";
}

// V comes last because selection is also the starting tool, so it proves a change only after
// another tool was picked. It leaves the timeline on selection, which the canvas check relies on:
// had H reached the timeline as well, its tool would now be the hand.
TEST(EditorKeyboardController, ToolKeysPickTheTimelineOrCanvasTool) {
    KeyboardHarness h;
    struct Case { const char* key; TimelineTool tool; };
    for (const Case& c : {Case{"c", TimelineTool::razor}, Case{"b", TimelineTool::ripple}, Case{"n", TimelineTool::rolling},
                          Case{"y", TimelineTool::slip}, Case{"u", TimelineTool::slide}, Case{"h", TimelineTool::hand},
                          Case{"z", TimelineTool::zoom}, Case{"t", TimelineTool::type}, Case{"v", TimelineTool::selection}}) {
        h.press(c.key);
        EXPECT_EQ(*h.store->timelineTool, c.tool) << c.key;
    }
    StudioProject photo = *h.store->project;
    photo.workspace = Workspace::image;
    h.store->project = photo;
    h.context.usesTimeline = false;
    h.press("h");
    EXPECT_EQ(*h.store->canvasNavigationTool, CanvasNavigationTool::hand);
    EXPECT_EQ(*h.store->timelineTool, TimelineTool::selection) << "the timeline's tool stays";
}

// The setting is read from `UserDefaults::standard()`, not from the harness's `defaults`. The
// second press puts it back as it was.
TEST(EditorKeyboardController, SnappingKeyFlipsTheStoredSetting) {
    KeyboardHarness h;
    EXPECT_TRUE(TimelineSnapping::isEnabled(UserDefaults::standard()));
    h.press("s");
    EXPECT_FALSE(TimelineSnapping::isEnabled(UserDefaults::standard()));
    h.press("s");
    EXPECT_TRUE(TimelineSnapping::isEnabled(UserDefaults::standard()));
}

TEST(EditorKeyboardController, UndoKeysStepTheHistoryOnlyWhereTheEditorMayAct) {
    KeyboardHarness h;
    StudioProject renamed = *h.store->project;
    renamed.name = "바뀐 이름";
    // Goes through `applyDocumentEdit` so that the rename becomes a step in the history, which the
    // keys below then undo and redo.
    h.store->applyDocumentEdit(renamed);
    ASSERT_TRUE(h.controller.canUndoRedo(false, false));
    EXPECT_FALSE(h.controller.canUndoRedo(false, true)) << "under a sheet";
    h.context.textInputFocused = true;
    EXPECT_EQ(h.press("z", M::control), Outcome::passOn);
    EXPECT_EQ(h.store->project->name, "바뀐 이름");
    h.context.textInputFocused = false;
    EXPECT_EQ(h.press("z", M::control), Outcome::consumed);
    EXPECT_NE(h.store->project->name, "바뀐 이름");
    EXPECT_EQ(h.press("z", M::control | M::shift), Outcome::consumed);
    EXPECT_EQ(h.store->project->name, "바뀐 이름");
}

// Given a WindowHistory, the undo keys go to its callbacks and leave the project's rename alone.
// The first five presses are all consumed, but the repeat and the one made while `possible` is
// false take no step, which leaves undo, redo, redo.
TEST(EditorKeyboardController, AWindowWithItsOwnHistoryAloneDecidesWhatTheUndoKeysDo) {
    KeyboardHarness h;
    StudioProject renamed = *h.store->project;
    renamed.name = "바뀐 이름";
    h.store->applyDocumentEdit(renamed);
    std::vector<std::string> steps;
    bool possible = true;
    // The first callback answers whether a step is possible and the second takes it; the flag is
    // true for redo.
    const EditorKeyboardController::WindowHistory history{
        [&](bool) { return possible; }, [&](bool redo) { steps.push_back(redo ? "redo" : "undo"); }};
    auto press = [&](std::int64_t modifiers, bool repeat = false) {
        return h.controller.handleKey({{"z", KeyPressFacts::Special::none, 0, {modifiers}}, true, repeat}, h.context, {},
                                      &history);
    };
    h.context.modalPresented = true;  // a sheet is the key window
    EXPECT_EQ(press(M::command), Outcome::consumed);
    EXPECT_EQ(press(M::control | M::shift), Outcome::consumed);
    EXPECT_EQ(press(M::command | M::shift), Outcome::consumed);
    EXPECT_EQ(press(M::command, true), Outcome::consumed) << "a held key steps once";
    possible = false;
    EXPECT_EQ(press(M::command), Outcome::consumed) << "nothing to step: the project history is not stepped either";
    EXPECT_EQ(steps, (std::vector<std::string>{"undo", "redo", "redo"}));
    EXPECT_EQ(h.store->project->name, "바뀐 이름");
    EXPECT_EQ(press(M::command | M::option), Outcome::passOn);

    h.context.textInputFocused = true;
    possible = true;
    EXPECT_EQ(press(M::command), Outcome::passOn) << "the field being edited undoes its own typing";
    EXPECT_EQ(steps.size(), 3u);

    // A fresh context drops both the sheet and the text focus. `h.press` passes no WindowHistory,
    // so the same key now reaches the project's own history.
    h.context = {};
    h.context.isServedKeyWindow = h.context.usesTimeline = true;
    EXPECT_EQ(h.press("z", M::command), Outcome::consumed) << "Ctrl+Z no menu took steps the project";
    EXPECT_NE(h.store->project->name, "바뀐 이름");
}

// The controller does not own the store and has to notice its destruction: `store()` turns null,
// and the last two calls pass simply by returning without using the old object.
TEST(EditorKeyboardController, AGoneStoreIsLetGo) {
    KeyboardHarness h;
    h.store.reset();
    EXPECT_EQ(h.controller.store(), nullptr);
    h.controller.perform(A::playPause);
    h.controller.applicationResigned();
}

}  // namespace
}  // namespace kavri::test
