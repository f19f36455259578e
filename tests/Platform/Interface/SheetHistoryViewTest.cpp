/*
 * Tests how a history view guards undo and redo and how views register per window. The callbacks
 * write their names to a shared log, so one comparison proves which were called and in what order.
 * The second test moves and deletes views to follow the entry of each window.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Interface/SheetHistoryView.hpp"

namespace kavri {
namespace {

// A history view whose tests answer as told and whose actions leave a trace.
SheetHistoryView* recordingHistory(QWidget* parent, std::vector<std::string>& log, bool undoable, bool redoable) {
    // The parent owns the view. Its callbacks hold the log by reference, so the log must be alive
    // whenever one of them runs; the two flags are copied.
    auto* view = new SheetHistoryView(parent);
    view->canUndo = [&log, undoable] {
        log.push_back("canUndo");
        return undoable;
    };
    view->canRedo = [&log, redoable] {
        log.push_back("canRedo");
        return redoable;
    };
    view->undoAction = [&log] { log.push_back("undo"); };
    view->redoAction = [&log] { log.push_back("redo"); };
    return view;
}

TEST(SheetHistoryView, ActsOnlyWhenEnabledAndTheStepIsPossible) {
    struct Case {
        const char* name;
        bool enabled, undoable, redoable, redo;
        std::vector<std::string> log;
    };
    // The expected log also shows what must not be asked: for the refused undo, redoable is true,
    // yet the log holds just canUndo, so redo is neither queried nor run.
    const Case cases[] = {
        {"disabled asks nothing", false, true, true, false, {}},
        {"undo refused", true, false, true, false, {"canUndo"}},
        {"undo", true, true, false, false, {"canUndo", "undo"}},
        {"redo", true, false, true, true, {"canRedo", "redo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        std::vector<std::string> log;
        SheetHistoryView* view = recordingHistory(&window, log, c.undoable, c.redoable);
        view->enabled = c.enabled;
        view->perform(c.redo);
        EXPECT_EQ(log, c.log);
    }
    SheetHistoryView fresh;
    fresh.perform(false);  // never updated: nothing happens
    EXPECT_FALSE(fresh.canPerform(false));
}

TEST(SheetHistoryView, TheLastViewToEnterAWindowIsItsHistoryAndLeavingRemovesOnlyItsOwnEntry) {
    QWidget a, b;
    std::vector<std::string> log;
    SheetHistoryView* first = recordingHistory(&a, log, true, true);
    SheetHistoryView* second = recordingHistory(&a, log, true, true);
    EXPECT_EQ(SheetHistoryView::registered(&a), second);

    first->setParent(&b);  // the earlier one leaves: the later one's entry stays
    EXPECT_EQ(SheetHistoryView::registered(&a), second);
    EXPECT_EQ(SheetHistoryView::registered(&b), first);

    delete second;  // the later one leaves: the window has no entry
    EXPECT_EQ(SheetHistoryView::registered(&a), nullptr);
    // Without a parent nothing else frees this view, hence the delete at the end.
    first->setParent(nullptr);
    EXPECT_EQ(SheetHistoryView::registered(&b), nullptr);
    delete first;
}

}  // namespace
}  // namespace kavri
