/*
 * Turns Qt key events into the plain facts the keyboard controller works on, and tells Qt whether
 * a press was used up. The event filter leads: it finds the store of the window under the key,
 * points the controller at it, offers the key to the photo selection and then to the controller
 * with a snapshot of the window's state. Menu items come in by a second path, which asks whether a
 * key fired them. Both paths share one mark, set by the filter on a shortcut event and cleared on
 * the next key or mouse press, so the filter has to see a shortcut event before its item fires.
 */
#include "App/EditorShortcutHostView.hpp"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include "App/EditorKeyboardController.hpp"
#include "App/StudioWindowView.hpp"
#include "App/WorkspaceDocuments.hpp"
#include "Platform/Interface/SheetHistoryView.hpp"
#include "Platform/Interface/ContinuousSlider.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

EditorShortcutHostView::EditorShortcutHostView(EditorKeyboardController& controller, WorkspaceDocuments& documents,
                                               QObject* parent)
    : QObject(parent), controller_(controller), documents_(documents) {
    // Keys released while another application is active do not arrive here, so the controller is
    // told at once. Any state but active counts, whether inactive, hidden or suspended.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) controller_.applicationResigned();
    });
}

// Names match exactly, upper and lower case included. An auxiliary window whose object name is not
// in this list never counts as the served key window in context().
bool EditorShortcutHostView::isServedWindowName(const QString& name) {
    static const QStringList served{QStringLiteral("KAVRI.Timeline"),          QStringLiteral("KAVRI.Monitor"),
                                    QStringLiteral("KAVRI.SourceMonitor"),     QStringLiteral("KAVRI.Panel.adjustments"),
                                    QStringLiteral("KAVRI.Panel.layers"),      QStringLiteral("KAVRI.Panel.masks"),
                                    QStringLiteral("KAVRI.Panel.effects")};
    return served.contains(name);
}

// Climbs from the given widget through its parents, so a dialog or panel resolves to the nearest
// editor or auxiliary window above it. A null window, or a chain with no match, falls back to the
// active document's store.
StudioStore* EditorShortcutHostView::storeFor(QWidget* window) const {
    for (QWidget* w = window; w; w = w->parentWidget()) {
        if (auto* editor = dynamic_cast<StudioWindowView*>(w)) return &editor->store();
        // The shared pointer ends with this statement. The raw pointer handed back does not keep
        // the store alive, so callers should use it at once and not hold it.
        if (std::shared_ptr<StudioStore> owner = documents_.auxiliaryStore(w)) return owner.get();
    }
    return &documents_.activeStore();
}

// A combo box counts only while it is editable; one that merely offers a list leaves the shortcuts
// working. Null, meaning nothing has the focus, is no text input.
bool EditorShortcutHostView::isTextInputWidget(const QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

// The result is a snapshot of focus, popups, mouse buttons and store flags at the time of the
// call. Take a new one after anything that may have changed them.
EditorShortcutContext EditorShortcutHostView::context(QWidget* window) const {
    EditorShortcutContext c;
    StudioStore* store = storeFor(window);
    if (!store) return c;
    const bool editor = window && (dynamic_cast<StudioWindowView*>(window) || isServedWindowName(window->objectName()));
    c.isServedKeyWindow = editor && window->isActiveWindow();
    c.textInputFocused = isTextInputWidget(QApplication::focusWidget());
    c.modalPresented = QApplication::activeModalWidget() != nullptr || documents_.hasAttachedSheet(*store);
    // Only a real menu counts as tracking; another kind of popup, such as the list of a combo box,
    // leaves this false.
    c.menuTracking = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    c.usesTimeline = usesTimeline(store->project->workspace);
    c.showingHome = *store->showingHome;
    c.isBusy = *store->isBusy;
    c.photoToolActive = *store->liquifyEnabled || *store->retouchEnabled || *store->pickingRetouchSource ||
                        *store->maskEditingEnabled;
    c.isSourceMonitorWindow = window && window->objectName() == QStringLiteral("KAVRI.SourceMonitor");
    c.mouseButtonDown = QGuiApplication::mouseButtons() != Qt::NoButton;
    return c;
}

std::optional<EditorShortcutContext> EditorShortcutHostView::menuKeyContext(const QAction* item) {
    // Qt hands a menu item its key as a shortcut event before the item fires; a pointer choice,
    // or Return in an open menu, sends none.
    const bool firedByKey = item && item == keyFiredItem_;
    // The mark is used up before either return, so it answers for one firing only. Left standing,
    // a later pointer choice of the same item would pass for a key press.
    keyFiredItem_ = nullptr;
    if (!firedByKey || qobject_cast<QMenu*>(QApplication::activePopupWidget())) return std::nullopt;
    QWidget* window = QApplication::activeWindow();
    // The controller may still point at the store of the window that had the previous key, so it
    // is moved to the active window's store before the caller acts on the context.
    controller_.setStore(storeFor(window));
    return context(window);
}

SheetHistoryView* EditorShortcutHostView::windowHistory(const QWidget* window) {
    // Under a sheet or another modal window, the window below has no history of its own to step.
    const QWidget* modal = QApplication::activeModalWidget();
    // A modal window may still step its own history; only the other windows are shut out while it
    // is up.
    if (!window || (modal && modal != window)) return nullptr;
    return SheetHistoryView::registered(window);
}

KeyPressFacts EditorShortcutHostView::keyPressFacts(const QKeyEvent& event) {
    using S = KeyPressFacts::Special;
    KeyPressFacts facts;
    switch (event.key()) {
    case Qt::Key_Space: facts.special = S::space; break;
    case Qt::Key_Left: facts.special = S::left; break;
    case Qt::Key_Right: facts.special = S::right; break;
    case Qt::Key_Up: facts.special = S::up; break;
    case Qt::Key_Down: facts.special = S::down; break;
    case Qt::Key_Home: facts.special = S::home; break;
    case Qt::Key_End: facts.special = S::end; break;
    case Qt::Key_Delete: facts.special = S::forwardDelete; break;
    case Qt::Key_Backspace: facts.special = S::backspace; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: facts.special = S::returnKey; break;
    default: break;
    }
    // The key code names the character without Ctrl or Alt applied (Ctrl+K types a control
    // character); letters come upper-case and are lowered by the binding.
    const int key = event.key();
    // This range is printable ASCII without the space, where Qt's key codes equal the characters.
    // Ctrl+K has key code 0x4B and gives "K", while its text would be the control character 0x0B.
    // Keys outside the range fall back to the event's text, which can be empty.
    if (key >= 0x21 && key <= 0x7e)
        facts.characters = std::string(1, static_cast<char>(key));
    else
        facts.characters = event.text().toStdString();
    facts.physicalKeyCode = event.nativeScanCode();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Ctrl stands for command, Alt for option and the Meta key for control, so Ctrl+Shift+Z
    // becomes command and shift. The flags are combined bit by bit.
    if (modifiers & Qt::ControlModifier) facts.modifiers.raw |= ShortcutModifiers::command;
    if (modifiers & Qt::ShiftModifier) facts.modifiers.raw |= ShortcutModifiers::shift;
    if (modifiers & Qt::AltModifier) facts.modifiers.raw |= ShortcutModifiers::option;
    if (modifiers & Qt::MetaModifier) facts.modifiers.raw |= ShortcutModifiers::control;
    return facts;
}

// Return and keypad Enter stay apart here, while keyPressFacts() folds them into one key. The two
// conversions therefore cannot replace each other.
PhotoSelectionKeyPress EditorShortcutHostView::photoSelectionKeyPress(const QKeyEvent& event,
                                                                     const EditorKeyboardController::KeyEvent& keyEvent) {
    using Key = PhotoSelectionKeyPress::Key;
    PhotoSelectionKeyPress press;
    switch (event.key()) {
    case Qt::Key_Escape: press.key = Key::escape; break;
    case Qt::Key_Backspace: press.key = Key::deleteBackward; break;
    case Qt::Key_Return: press.key = Key::returnKey; break;
    case Qt::Key_Enter: press.key = Key::keypadEnter; break;
    default: break;
    }
    // Only a binding of length one supplies a name; for longer key names the field keeps its
    // default.
    if (std::optional<EditorKeyBinding> binding = keyBinding(keyEvent.press); binding && binding->key.size() == 1)
        press.name = binding->key;
    const ShortcutModifiers& modifiers = keyEvent.press.modifiers;
    press.command = modifiers.contains(ShortcutModifiers::command);
    press.shift = modifiers.contains(ShortcutModifiers::shift);
    press.option = modifiers.contains(ShortcutModifiers::option);
    press.control = modifiers.contains(ShortcutModifiers::control);
    press.isKeyDown = keyEvent.isKeyDown;
    press.isAutoRepeat = keyEvent.isAutoRepeat;
    return press;
}

// Returning true stops the event before its widget gets it, and false lets it go on. The order of
// the checks decides who gets a key first: a focused slider, then the photo selection, then the
// controller.
bool EditorShortcutHostView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        // The item is only noted here, and the event goes on so that the item still fires.
        // menuKeyContext() reads the mark when it does.
        if (auto* item = qobject_cast<QAction*>(watched)) keyFiredItem_ = item;
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) keyFiredItem_ = nullptr;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    if (event->type() == QEvent::KeyPress) keyFiredItem_ = nullptr;
    // Qt hands a key to the window object and then to the focused widget; act once, on the widget.
    if (!watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* window = static_cast<QWidget*>(watched)->window();
    // A focused slider of the window steps with the arrows, Home and End itself.
    const bool sliderKey = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up ||
                           key->key() == Qt::Key_Down || key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
    // Shift alone does not take the key from the slider, so Shift+Right still goes to it, while
    // Ctrl+Right passes on to the shortcuts. Releases are not held back here.
    if (event->type() == QEvent::KeyPress && sliderKey &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        ContinuousSliderFocus::hasFocus(window))
        return false;
    StudioStore* store = storeFor(window);
    controller_.setStore(store);
    EditorKeyboardController::KeyEvent keyEvent{keyPressFacts(*key), event->type() == QEvent::KeyPress, key->isAutoRepeat()};
    // The photo selection's keys come before the shortcuts, unless typing or a sheet has the keyboard.
    const EditorShortcutContext keyContext = context(window);
    // The handler stands last in the condition, so it runs only when every check before it has
    // passed. It is offered releases as well as presses, told apart by isKeyDown.
    if (store && keyContext.isServedKeyWindow && !keyContext.textInputFocused && !keyContext.modalPresented &&
        !keyContext.menuTracking && !keyContext.showingHome &&
        store->handlePhotoSelectionKey(photoSelectionKeyPress(*key, keyEvent)))
        return true;
    std::optional<EditorKeyboardController::WindowHistory> history;
    if (SheetHistoryView* view = windowHistory(window)) {
        // The guarded pointer turns null if the view is destroyed, after which the first callback
        // answers false and the second does nothing.
        QPointer<SheetHistoryView> guarded(view);
        history = EditorKeyboardController::WindowHistory{
            [guarded](bool redo) { return guarded && guarded->canPerform(redo); },
            [guarded](bool redo) {
                if (guarded) guarded->perform(redo);
            }};
    }
    // The context is taken afresh because the photo selection handler may have run since the first
    // one was read. The history is a local passed by address, so it is valid only during this
    // call.
    return controller_.handleKey(keyEvent, context(window), {}, history ? &*history : nullptr) ==
           EditorKeyboardController::Outcome::consumed;
}

}  // namespace kavri
