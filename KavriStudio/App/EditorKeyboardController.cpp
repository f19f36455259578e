/*
 * Decides what a key press or menu command does to the active editor's store. A key press is tried
 * as an undo key, then as the Return that applies a crop, and only then looked up in the shortcut
 * settings; what is allowed goes through dispatch to perform. Menu commands fired by a key join at
 * dispatch, while those chosen with the pointer go straight to perform. The state kept between
 * presses is whether the stop key is held, which turns the shuttle keys into frame steps.
 */
#include "App/EditorKeyboardController.hpp"

#include <algorithm>
#include <cmath>

#include "Store/EditorTransport.hpp"
#include "Store/SourceMonitorController.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/TimelineRippleTrim.hpp"
#include "Timeline/TimelineSnapping.hpp"

namespace kavri {

using A = EditorShortcutAction;

namespace {

// Z with Control or Ctrl, and with Shift for redo; Option and the other modifier up.
bool isUndoKeyModifiers(ShortcutModifiers modifiers) {
    // Only the shift bit is cleared before an exact comparison, so Control+Shift passes, while
    // Shift alone, or Control and Ctrl together, does not.
    const std::int64_t withoutShift = modifiers.raw & ~ShortcutModifiers::shift;
    return withoutShift == ShortcutModifiers::control || withoutShift == ShortcutModifiers::command;
}

// Gives the source monitor only while its window has the keyboard, else null, which callers take
// to mean the editor's own transport.
SourceMonitorController* keySourceMonitor(StudioStore& store) {
    SourceMonitorController* source = store.sourceMonitor->get();
    return source && *source->windowKey ? source : nullptr;
}

}  // namespace

EditorKeyboardController::EditorKeyboardController(EditorShortcutSettings& settings) : settings_(settings) {}

// Compares with store(), which is null once the old store has died, so a new store that happens to
// reuse the same address is still taken in. Setting the same live store again keeps the stop key's
// held state; a real change drops it.
void EditorKeyboardController::setStore(StudioStore* store) {
    if (store == this->store()) return;
    stopHeld_ = false;
    storePointer_ = store;
    store_ = store ? store->lifeHandle() : std::weak_ptr<StudioStore*>();
}

// The controller outlives the editor windows, so the raw pointer is handed out only while the weak
// handle shows that its store is alive. Callers must be ready for null.
StudioStore* EditorKeyboardController::store() const { return store_.expired() ? nullptr : storePointer_; }

EditorKeyboardController::Outcome EditorKeyboardController::handleKey(
    const KeyEvent& event, const EditorShortcutContext& context, const std::function<bool(EditorShortcutAction)>& menuCarries,
    const WindowHistory* windowHistory) {
    // May be empty. The Return test below reads the press itself and so does not depend on a
    // binding; the lookup in the settings does, and comes after the check.
    std::optional<EditorKeyBinding> binding = keyBinding(event.press);
    // The undo keys are matched here and not through the settings, so the conditions for them are
    // gathered by hand.
    const bool editorMayAct = context.isServedKeyWindow && !context.textInputFocused && !context.modalPresented &&
                              !context.menuTracking && !context.showingHome && !context.isBusy;

    // The undo keys, with Control or with Ctrl where no menu command took them first: a text
    // field being edited keeps them for its own typing; a window with a history of its own steps
    // that one; otherwise the editor's history steps wherever the editor may act.
    if (event.isKeyDown && binding && binding->key == "z" && !context.menuTracking && !context.textInputFocused &&
        isUndoKeyModifiers(binding->modifiers)) {
        const bool redo = binding->modifiers.contains(ShortcutModifiers::shift);
        // The key is consumed even when this history has no step left, so that an undo in a sheet
        // never runs on into the project's history.
        if (windowHistory) {
            if (!event.isAutoRepeat && windowHistory->canStep(redo)) windowHistory->step(redo);
            return Outcome::consumed;
        }
        if (!editorMayAct) return Outcome::passOn;
        // A held key steps once: its repeats are swallowed without effect.
        if (!event.isAutoRepeat) undoRedo(redo, context.modalPresented);
        return Outcome::consumed;
    }

    // Return or keypad Enter alone applies the photo crop while it is being edited.
    if (event.isKeyDown && event.press.special == KeyPressFacts::Special::returnKey && event.press.modifiers.raw == 0) {
        // Leaving crop mode has no action of its own, so the context is asked about compare
        // instead. If it refuses, the press goes on to the ordinary lookup.
        StudioStore* s = store();
        if (s && s->isPhotoCropActive() && context.allows(A::compare)) {
            s->exitPhotoCropMode();
            return Outcome::consumed;
        }
    }

    if (!binding) return Outcome::passOn;
    std::optional<EditorShortcutAction> action = settings_.action(binding->key, binding->modifiers);
    if (!action) return Outcome::passOn;

    // Releases matter only for the stop key, and are passed on so that the focused control still
    // sees them.
    if (!event.isKeyDown) {
        if (*action == A::stop) stopHeld_ = false;
        return Outcome::passOn;
    }
    // A refused press also ends the hold of the stop key, so the shuttle keys do not stay in
    // single steps.
    if (!context.allows(*action)) {
        stopHeld_ = false;
        return Outcome::passOn;
    }
    // Swallowed, not passed on, so that holding such a key does not send a stream of presses to
    // the focused control.
    if (event.isAutoRepeat && !allowsKeyRepeat(*action)) return Outcome::consumed;
    // Looks at the binding stored for the action. Leaving the key to the menu returns before
    // dispatch, since the menu will call performFromMenu and the action would otherwise run twice.
    auto stored = settings_.bindings->find(*action);
    if (stored != settings_.bindings->end() && stored->second.modifiers.contains(ShortcutModifiers::command) && menuCarries &&
        menuCarries(*action))
        return Outcome::leaveToMenu;
    dispatch(*action, event.isAutoRepeat);
    return Outcome::consumed;
}

void EditorKeyboardController::performFromMenu(EditorShortcutAction action, const std::optional<EditorShortcutContext>& keyContext,
                                               bool isAutoRepeat) {
    // A command chosen with the pointer has no key release to wait for, so it skips dispatch and
    // never marks the stop key as held.
    if (!keyContext) return perform(action);
    if (keyContext->allows(action)) return dispatch(action, isAutoRepeat);
    // The key of a menu command reached its item past the text field (which takes its own keys
    // first) or over a canvas tool: the command ends the typing or the tool and runs, as it does
    // when chosen with the pointer. Other refusals (busy, a sheet, the home screen) stand.
    EditorShortcutContext unhindered = *keyContext;
    // The question is put again with only these two conditions lifted, and before anything is
    // ended, so a command refused for another reason leaves the typing and the tool as they were.
    unhindered.textInputFocused = false;
    unhindered.photoToolActive = false;
    StudioStore* s = store();
    if (!s || !unhindered.allows(action)) return;
    // If the text field will not end its editing, the command is dropped and the canvas tool
    // stays.
    if (keyContext->textInputFocused && s->services().interface->endTextEditing() == TextEditingEnd::refused) return;
    if (keyContext->photoToolActive) s->resetCanvasTools();
    dispatch(action, isAutoRepeat);
}

// Expects the caller to have asked the context first: the frame steps below return without
// reaching the home and busy checks in perform. Repeats are tested again because menu commands
// arrive here without passing handleKey.
void EditorKeyboardController::dispatch(EditorShortcutAction action, bool isAutoRepeat) {
    if (isAutoRepeat && !allowsKeyRepeat(action)) return;
    if (action == A::stop) {
        // Stays set until the key's release, a refused press, a change of store, a menu being
        // tracked or the application resigning.
        stopHeld_ = true;
        return perform(action);
    }
    if ((action == A::shuttleBack || action == A::shuttleForward) && stopHeld_) {
        // Holding the stop key turns the shuttle keys into single-frame steps.
        const int step = action == A::shuttleBack ? -1 : 1;
        StudioStore* s = store();
        if (!s) return;
        if (SourceMonitorController* source = keySourceMonitor(*s)) source->stepFrames(step);
        else s->editorTransport().stepFrames(step);
        return;
    }
    perform(action);
}

// Checks the home screen and busy state itself, because commands chosen from a menu with the
// pointer arrive without a context.
void EditorKeyboardController::perform(EditorShortcutAction action) {
    StudioStore* s = store();
    if (!s || *s->showingHome || *s->isBusy) return;
    const bool timeline = usesTimeline(s->project->workspace);
    // These also work in workspaces without a timeline; every other action is dropped there.
    const bool anywhere = action == A::exportMovie || action == A::compare || action == A::selectionTool ||
                          action == A::handTool || action == A::zoomTool || action == A::deleteClip;
    if (!anywhere && !timeline) return;
    if (SourceMonitorController* source = keySourceMonitor(*s)) {
        // The source window has the keyboard: its transport keys drive it and nothing else acts.
        if (isSourceMonitorAction(action)) source->perform(action);
        return;
    }
    EditorTransport& transport = s->editorTransport();
    switch (action) {
    case A::exportMovie: s->presentExportSettings(); break;
    case A::split: s->splitSelectedClipAtPlayhead(std::nullopt, transport.currentTime()); break;
    case A::keyframe: s->addMotionKeyframeAtPlayhead(); break;
    case A::compare: s->compareOriginal = !*s->compareOriginal; break;
    case A::playPause: transport.togglePlayback(); break;
    case A::shuttleBack: transport.shuttle(-1); break;
    case A::shuttleForward: transport.shuttle(+1); break;
    case A::stop: transport.pause(); break;
    case A::frameBack: transport.stepFrames(-1); break;
    case A::frameForward: transport.stepFrames(1); break;
    case A::fiveFramesBack: transport.stepFrames(-5); break;
    case A::fiveFramesForward: transport.stepFrames(5); break;
    case A::previousCut: s->seekToEditPoint(-1); break;
    case A::nextCut: s->seekToEditPoint(+1); break;
    case A::sequenceStart: transport.seek(0, true); break;
    case A::sequenceEnd: transport.seek(s->project->timelineDuration(), true); break;
    case A::zoomIn:
    case A::zoomOut: {
        // One step in from 1 gives 1.25, one step out 0.8; from 7 a step in would give 8.75 and is
        // held at 8. The finite test must come before the clamp, which would let a NaN through.
        double zoom = action == A::zoomIn ? *s->timelineZoom * kZoomStep : *s->timelineZoom / kZoomStep;
        if (!std::isfinite(zoom)) zoom = 1;
        s->timelineZoom = std::clamp(zoom, kMinimumZoom, kMaximumZoom);
        break;
    }
    // A counter and not a flag, so that a repeated request is still a change of value.
    case A::fitSequence: s->timelineFitRevision = *s->timelineFitRevision + 1; break;
    case A::rippleTrimPrevious: s->rippleTrim(TimelineRippleDirection::previous); break;
    case A::rippleTrimNext: s->rippleTrim(TimelineRippleDirection::next); break;
    // Without a timeline the selected image layer is deleted instead, and nothing happens when
    // none is selected.
    case A::deleteClip:
        if (timeline) s->deleteTimelineSelection();
        else if (const std::optional<Uuid> layer = *s->selectedLayer) s->deleteImageLayer(*layer);
        break;
    case A::toggleSnapping: TimelineSnapping::toggle(UserDefaults::standard()); break;
    case A::linkClips:
        if (timeline) s->toggleClipLink();
        break;
    case A::selectionTool:
    case A::handTool:
    case A::zoomTool: {
        // One key serves the timeline's tools and, in photo workspaces, the canvas's.
        const bool select = action == A::selectionTool, hand = action == A::handTool;
        if (timeline) s->timelineTool = select ? TimelineTool::selection : hand ? TimelineTool::hand : TimelineTool::zoom;
        else s->canvasNavigationTool = select ? CanvasNavigationTool::edit : hand ? CanvasNavigationTool::hand : CanvasNavigationTool::zoom;
        break;
    }
    case A::razorTool: s->timelineTool = TimelineTool::razor; break;
    case A::rippleTool: s->timelineTool = TimelineTool::ripple; break;
    case A::rollingTool: s->timelineTool = TimelineTool::rolling; break;
    case A::slipTool: s->timelineTool = TimelineTool::slip; break;
    case A::slideTool: s->timelineTool = TimelineTool::slide; break;
    case A::textTool:
        if (editsVideo(s->project->workspace)) s->timelineTool = TimelineTool::type;
        break;
    // These act only on the source window, which has been dealt with above.
    case A::sourceIn:
    case A::sourceOut:
    case A::clearSourceRange: break;
    }
}

// The release of a held stop key may go to another application and never arrive here, so the hold
// is ended now.
void EditorKeyboardController::applicationResigned() {
    stopHeld_ = false;
    if (StudioStore* s = store()) s->editorTransport().pause();
}

bool EditorKeyboardController::canUndoRedo(bool redo, bool modalPresented) const {
    StudioStore* s = store();
    if (!s || *s->showingHome || *s->isBusy || modalPresented) return false;
    return redo ? s->canRedo() : s->workspaceHistory.canUndo(*s->project);
}

void EditorKeyboardController::undoRedo(bool redo, bool modalPresented) {
    // store() needs no test of its own here: canUndoRedo has just returned false if it was null.
    if (canUndoRedo(redo, modalPresented)) store()->applyUndoRedo(redo);
}

}  // namespace kavri
