#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kavri {

// An invisible widget through which a window or sheet with an undo history of its own takes the
// application's undo and redo: the last one placed in a window is that window's history, and
// while it is registered the project history of the window is left alone. Main thread only.
class SheetHistoryView : public QWidget {
public:
    explicit SheetHistoryView(QWidget* parent = nullptr);
    ~SheetHistoryView() override;

    bool enabled = false;
    std::function<bool()> canUndo = [] { return false; };
    std::function<bool()> canRedo = [] { return false; };
    std::function<void()> undoAction = [] {};
    std::function<void()> redoAction = [] {};

    // One step when enabled and possible; nothing otherwise.
    void perform(bool redo);
    // Whether `perform(redo)` would act.
    bool canPerform(bool redo) const;
    // The history registered for the window, or none.
    static SheetHistoryView* registered(const QWidget* window);
    // Registers under the window the view is now in (none: unregistered); called on every move.
    void windowChanged();

protected:
    bool event(QEvent* event) override;

private:
    void unregister();
    QPointer<QWidget> registeredWindow_;
};

}  // namespace kavri
