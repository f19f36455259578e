/*
 * Opens a project of three shots in the motion workspace to show the keyframe editor, then moves
 * to the video workspace and types a title on the monitor. The second half works on the project
 * the first half opened. Results arrive from background work, so empty steps separate an action
 * from the step that needs its outcome, and widgets are searched for at the moment they are used.
 */
#include <QApplication>
#include <QPlainTextEdit>

#include "ScreenshotScenes.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Effects/EffectKeyframeEditor.hpp"
#include "Views/Effects/TitleTypeOverlay.hpp"

namespace {

using namespace kavri;

// Returns the first visible match among the descendants of the top-level windows, or null. A
// top-level window is not itself tested, so a W that is its own window is not found.
template <class W>
W* findVisible() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* widget : top->findChildren<QWidget*>())  // by dynamic type: the views declare no meta-object
            if (auto* found = dynamic_cast<W*>(widget); found && widget->isVisible()) return found;
    return nullptr;
}

// Three shots of the sample movie, the middle one with four motion keys (the first segment eased).
StudioProject keyframeProject(const std::string& moviePath) {
    // The sample project must contain at least one clip, as the three shots are copies of its
    // first.
    StudioProject p = screenshots::sampleMovieProject("Effect 키프레임", "street.mp4", "거리 A컷", moviePath);
    p.workspace = Workspace::motion;
    TimelineClip first = p.clips[0];
    TimelineClip second = first;
    second.id = Uuid::random();
    second.name = Text("거리 B컷");
    // The shots start at 0, 3 and 6.
    second.start = 3;
    TimelineClip third = first;
    third.id = Uuid::random();
    third.name = Text("거리 C컷");
    third.start = 6;
    // Key times count from the head of the clip. The first key keeps its default time, and its
    // outgoing curve shapes the stretch up to the second key at 1.2.
    MotionKeyframe a, b, c, d;
    a.x = -220;
    a.scale = 0.85;
    a.opacity = 0.4;
    a.outgoingCurve = curve(MotionCurvePreset::smooth);
    b.time = 1.2;
    b.x = 40;
    b.scale = 1.1;
    c.time = 2.1;
    c.x = 120;
    c.y = -30;
    d.time = 3;
    d.x = 180;
    second.keyframes = {a, b, c, d};
    p.clips = {first, second, third};
    return p;
}

}  // namespace

namespace kavri::screenshots {

void addTitleAndKeyframeScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    // Written while the list is being built, not in a step. The path is captured by value because
    // this local is gone when the step runs.
    const std::string movie = writeSampleMovie();
    steps.push_back([&store, movie] {
        store.error = std::nullopt;
        store.switchWorkspace(Workspace::motion);
        store.showingHome = false;
        StudioProject project = keyframeProject(movie);
        // Read before the project is moved into the store, since its clips cannot be relied on
        // afterwards.
        const Uuid shotID = project.clips[1].id;
        store.applyDocumentEdit(std::move(project));
        store.selectedClip = shotID;
        // One second into the middle shot, which starts at 3, so the playhead stands between the
        // keys at 0 and 1.2.
        store.editorTransport().seek(4.0, true);
    });
    steps.push_back([] {});  // the preview arrives from background work
    steps.push_back(shot("effect-keyframe-editor.png"));
    steps.push_back([&store] {
        if (auto* editor = findVisible<EffectKeyframeEditor>()) {
            const auto keys = editor->sortedKeyframes();
            // Index 1 is the key at 1.2, which has neighbours on both sides. The context is read
            // without a check and so depends on the middle shot still being selected.
            if (keys.size() > 1) editor->selectKeyframe(keys[1].id, *store.effectKeyframeContext());
        }
    });
    steps.push_back([] {});
    steps.push_back(shot("effect-keyframe-editor-inner-key.png"));

    // The type tool on the program monitor: a title inserted by a click and being typed.
    steps.push_back([&store] {
        store.switchWorkspace(Workspace::video);
        store.timelineTool = TimelineTool::type;
        store.editorTransport().seek(1.0, true);
    });
    steps.push_back([&store] {
        // The outcome comes through a callback that holds the store by reference, so the store
        // must still exist then. Typing begins on success, an error goes to the store, and an
        // outcome with neither changes nothing.
        store.insertTitle(0.5, 0.72, [&store](dispatch::Outcome<Uuid> outcome) {
            if (outcome.hasValue()) store.beginTitleEditing(outcome.value());
            else if (outcome.hasError()) store.error = outcome.errorMessage();
        });
    });
    steps.push_back([] {});  // the title's picture is written off the main thread
    steps.push_back([] {
        // The overlay is there once title editing has begun. If the insertion failed or is late,
        // no text is typed and the shots go on without it.
        if (auto* overlay = findVisible<TitleTypeOverlay>()) overlay->textField()->insertPlainText(QStringLiteral("여름의 거리"));
    });
    steps.push_back([] {});
    steps.push_back(shot("editor-title-typing.png"));
    steps.push_back([] {
        // Ends the typing before the last shot, so that it shows the finished title without the
        // text field's editing state.
        if (auto* overlay = findVisible<TitleTypeOverlay>()) overlay->commitTyping();
    });
    steps.push_back([] {});
    steps.push_back(shot("editor-title-typed.png"));
    // Leaves the type tool so that later clicks on the monitor do not insert titles.
    steps.push_back([&store] { store.timelineTool = TimelineTool::selection; });
}

}  // namespace kavri::screenshots
