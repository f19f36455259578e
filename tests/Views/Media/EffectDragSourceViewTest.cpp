/*
 * Drives the effect strip's drag source with synthetic pointer and key events and checks what it
 * applies and which drop targets it asks. The targets are functions in one process-wide record,
 * nativeDropTargets(), so each test that drags first installs recording answers and clears them at
 * the end. A press and release close together applies the effect, while a pointer that travels far
 * enough hovers and then drops, asking the tile before the timeline clip. Key presses reach the
 * same apply callback without any pointer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "PointerInput.hpp"
#include "Views/Media/EffectDragSourceView.hpp"

namespace kavri {
namespace {

using test::sendPointer;

// The effect strip's tiles and the timeline clips, as recorded answers.
struct EffectTargets {
    // The answer to both tile questions, hover and drop. False sends the drag on to the timeline.
    bool tileTakes = false;
    bool clipTakes = true;
    std::vector<std::string> asked;
    // The lambdas capture this, so the object must stay in place and outlive every drag that can
    // ask; a copy would leave them writing to the first one's list.
    EffectTargets() {
        NativeDropTargets& t = nativeDropTargets();
        t.highlightEffectTile = [this](const EffectDragPayload&, const QPoint&) {
            asked.push_back("tile?");
            return tileTakes;
        };
        t.dropEffectOnTile = [this](const EffectDragPayload&, const QPoint&) {
            asked.push_back("tile!");
            return tileTakes;
        };
        t.acceptsEffectOnTimeline = [this](const EffectDragPayload&, const QPoint&) {
            asked.push_back("clip?");
            return clipTakes;
        };
        t.dropEffectOnTimeline = [this](const EffectDragPayload&, const QPoint&) {
            asked.push_back("clip!");
            return clipTakes;
        };
    }
    ~EffectTargets() { nativeDropTargets() = NativeDropTargets{}; }
};

struct Entry {
    // Declared first and therefore destroyed last; as the parent it deletes view.
    QWidget window;
    EffectDragSourceView* view = new EffectDragSourceView(&window);
    int applied = 0;
    explicit Entry(bool canApply = true, bool canDrag = true) {
        view->setGeometry(0, 0, 120, 30);
        view->configure({EffectDragPayload{Uuid::random(), Uuid::random(), EffectKind::gaussianBlur, std::nullopt},
                         QStringLiteral("흐림"), canApply, canDrag, [this] { ++applied; }});
        window.resize(400, 300);
        window.show();
    }
};

TEST(EffectDragSourceView, AppliesOnAClickAndDragsOnlyWhenAllowed) {
    struct Case {
        const char* why;
        bool canApply, canDrag;
        QPoint release;
        int applied;
        std::vector<std::string> asked;
    };
    for (const Case& c : std::vector<Case>{
             {"a click applies", true, true, {12, 12}, 1, {}},
             {"a click of an entry that cannot apply does nothing", false, true, {12, 12}, 0, {}},
             {"a drag asks the tile first, then the clip", true, true, {200, 200}, 0, {"tile!", "clip!"}},
             {"without dragging, movement never drags", true, false, {200, 200}, 0, {}},
         }) {
        SCOPED_TRACE(c.why);
        EffectTargets targets;
        Entry entry(c.canApply, c.canDrag);
        // No move is sent between press and release, so the drag has to start at the release
        // itself: at (200, 200) the tile and the clip get their drop question with no hover
        // question before it.
        sendPointer(*entry.view, QEvent::MouseButtonPress, {10, 10});
        sendPointer(*entry.view, QEvent::MouseButtonRelease, c.release);
        EXPECT_EQ(entry.applied, c.applied);
        EXPECT_EQ(targets.asked, c.asked);
        EXPECT_EQ(entry.window.focusWidget() == entry.view, c.canApply) << "only an entry that applies takes focus";
        EXPECT_FALSE(isNativeDragActive());
    }
}

TEST(EffectDragSourceView, StopsAtATileThatTakesTheDropAndEndsWhenThePayloadChanges) {
    EffectTargets targets;
    targets.tileTakes = true;
    Entry entry;
    sendPointer(*entry.view, QEvent::MouseButtonPress, {10, 10});
    sendPointer(*entry.view, QEvent::MouseMove, {100, 100});
    EXPECT_TRUE(isNativeDragActive());
    EXPECT_EQ(targets.asked, (std::vector<std::string>{"tile?"}));
    sendPointer(*entry.view, QEvent::MouseButtonRelease, {100, 100});
    EXPECT_EQ(targets.asked, (std::vector<std::string>{"tile?", "tile!"})) << "the timeline is not asked";

    targets.asked.clear();
    sendPointer(*entry.view, QEvent::MouseButtonPress, {10, 10});
    sendPointer(*entry.view, QEvent::MouseMove, {100, 100});
    // Only the kind differs; the ids stay the same. That is already another payload, so configure
    // ends the drag under way and the later release finds nothing to drop.
    EffectDragSourceView::Configuration replaced = entry.view->configuration();
    replaced.payload->kind = EffectKind::sharpen;
    entry.view->configure(replaced);
    sendPointer(*entry.view, QEvent::MouseButtonRelease, {100, 100});
    EXPECT_EQ(targets.asked, (std::vector<std::string>{"tile?"})) << "no drop for a replaced entry";
    EXPECT_FALSE(isNativeDragActive());
    EXPECT_EQ(entry.applied, 0);
}

TEST(EffectDragSourceView, AppliesFromTheKeyboardOnlyWithoutModifiers) {
    Entry entry;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int applied;
    };
    // A running total, since one entry serves all cases: it goes 1, 2, 3 for Return, Space and
    // keypad Enter and stays 3 for Shift+Return and A.
    int expected = 0;
    for (const Case& c : {Case{Qt::Key_Return, Qt::NoModifier, 1}, Case{Qt::Key_Space, Qt::NoModifier, 1},
                          Case{Qt::Key_Enter, Qt::KeypadModifier, 1}, Case{Qt::Key_Return, Qt::ShiftModifier, 0},
                          Case{Qt::Key_A, Qt::NoModifier, 0}}) {
        SCOPED_TRACE(c.key);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(entry.view, &press);
        expected += c.applied;
        EXPECT_EQ(entry.applied, expected);
    }
}

}  // namespace
}  // namespace kavri
