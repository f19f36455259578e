/*
 * Keeps a table from each window to the undo history that speaks for it. A view enters itself when
 * it is created and again after each change of parent, and leaves on destruction; `registered`
 * finds it by window. What a step does is left to the callbacks, which are consulted only while
 * `enabled` is set.
 */
#include "Platform/Interface/SheetHistoryView.hpp"

#include <QEvent>

#include <map>

namespace kavri {

namespace {

// Window → its history view; both weak, so a freed window or view leaves no live entry.
std::map<const QWidget*, std::pair<QPointer<QWidget>, QPointer<SheetHistoryView>>>& registry() {
    static std::map<const QWidget*, std::pair<QPointer<QWidget>, QPointer<SheetHistoryView>>> table;
    return table;
}

}  // namespace

SheetHistoryView::SheetHistoryView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    windowChanged();
}

// The weak pointers to this view still hold here, as QWidget's own destructor has not run yet, so
// `unregister` can recognise its entry.
SheetHistoryView::~SheetHistoryView() { unregister(); }

bool SheetHistoryView::canPerform(bool redo) const { return enabled && (redo ? canRedo() : canUndo()); }

void SheetHistoryView::perform(bool redo) {
    if (!enabled) return;
    if (redo) {
        if (canRedo()) redoAction();
    } else if (canUndo()) {
        undoAction();
    }
}

SheetHistoryView* SheetHistoryView::registered(const QWidget* window) {
    auto it = registry().find(window);
    if (it == registry().end()) return nullptr;
    // The key is a plain address that a later window may be given again, so an entry counts only
    // while both weak pointers live. Dead ones are dropped when looked up.
    if (!it->second.first || !it->second.second) {
        registry().erase(it);
        return nullptr;
    }
    return it->second.second.data();
}

void SheetHistoryView::unregister() {
    if (registeredWindow_) {
        auto it = registry().find(registeredWindow_.data());
        // Another view may have taken the window over since; its entry stays.
        if (it != registry().end() && it->second.second.data() == this) registry().erase(it);
    }
    registeredWindow_ = nullptr;
}

void SheetHistoryView::windowChanged() {
    unregister();
    // A view without a parent would be its own window, so it stays unregistered.
    QWidget* now = parentWidget() ? window() : nullptr;
    if (!now) return;
    registeredWindow_ = now;
    // Overwrites the entry of an earlier view in the same window.
    registry()[now] = {QPointer<QWidget>(now), QPointer<SheetHistoryView>(this)};
}

bool SheetHistoryView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange) windowChanged();
    return handled;
}

}  // namespace kavri
