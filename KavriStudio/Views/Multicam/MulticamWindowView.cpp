/*
 * Hosts the multicam panel in a top-level window that obeys the controller's windowOpen value.
 * Opening goes through follow(), which places, shows and activates the window; closing stores its
 * geometry in the user defaults and hides it. User actions go the other way: the close button, a
 * loss of activation and key presses caught by an application-wide filter are all reported to the
 * controller, which decides what happens. The constructor also gives the controller two callbacks
 * for raising windows, and the destructor takes them back.
 */
#include "MulticamWindowView.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include "Views/Media/SourceMonitorWindowView.hpp"
#include "MulticamPanel.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Store/MulticamController.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

std::vector<QRect> visibleScreenFrames() {
    std::vector<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
    return screens;
}

// The characters of a key ignoring its modifiers, for the keys the window serves.
std::string plainCharacters(const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Space) return " ";
    // Built from the key code, not the text, so a digit stays the same with Control held: Key_3
    // gives '3'.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
    return event.text().toStdString();
}

}  // namespace

MulticamWindowView::MulticamWindowView(std::shared_ptr<MulticamController> controller, std::shared_ptr<StudioStore> store,
                                       QWidget* editorWindow)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      controller_(std::move(controller)),
      store_(std::move(store)),
      editorWindow_(editorWindow) {
    setObjectName(QStringLiteral("KAVRI.Multicam"));
    setWindowTitle(QStringLiteral("멀티캠"));
    setMinimumSize(650, 520);
    resize(820, 670);
    fillBackground(*this, StudioPalette::surface());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    panel_ = new MulticamPanel(controller_, this);
    column->addWidget(panel_);
    // The lambda holds its own QPointer copy, which turns null once the editor window is
    // destroyed.
    controller_->focusEditor = [editor = editorWindow_] {
        if (editor) {
            editor->raise();
            editor->activateWindow();
        }
    };
    controller_->raiseWindow = [this] {
        show();
        raise();
        activateWindow();
    };
    // Installed on the application so that keys are seen before the focused child widget handles
    // them.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) controller_->applicationDidResignActive();
    });
    connections_.push_back(controller_->windowOpen.subscribe([this](bool open) { follow(open); }));
    // The controller may already be open, so the current value is applied as well as later
    // changes.
    follow(*controller_->windowOpen);
}

// raiseWindow captures this, so it must not outlive the window. qApp can already be null while the
// application shuts down.
MulticamWindowView::~MulticamWindowView() {
    if (qApp) qApp->removeEventFilter(this);
    connections_.clear();
    if (controller_) {
        controller_->focusEditor = nullptr;
        controller_->raiseWindow = nullptr;
    }
}

// Stored text that cannot be parsed falls through to the editor rule: an editor frame at (100, 80)
// gives (130, 115) with the window's present size.
std::optional<QRect> MulticamWindowView::placement(const std::optional<QString>& stored, const std::optional<QRect>& editor,
                                                   QSize size, const std::vector<QRect>& screens) {
    if (stored)
        if (std::optional<QRect> frame = SourceMonitorWindowView::parseFrameText(*stored))
            return SourceMonitorWindowView::clampFrameToVisibleScreens(screens, *frame);
    if (editor) return QRect(QPoint(editor->left() + 30, editor->top() + 35), size);
    return std::nullopt;
}

void MulticamWindowView::place() {
    std::optional<QString> stored;
    if (const std::optional<std::string> text = store_->userDefaults().get<std::string>(kFrameKey))
        stored = QString::fromStdString(*text);
    std::optional<QRect> editor;
    if (editorWindow_) editor = editorWindow_->frameGeometry();
    const std::vector<QRect> screens = visibleScreenFrames();
    if (const std::optional<QRect> frame = placement(stored, editor, size(), screens)) {
        setGeometry(*frame);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void MulticamWindowView::follow(bool open) {
    if (open) {
        // Only a hidden window is placed, so a repeated open leaves one the user has moved where
        // it is.
        if (!isVisible()) place();
        show();
        raise();
        activateWindow();
        return;
    }
    // The visibility test keeps a repeated close from storing the frame again.
    if (isVisible()) {
        store_->userDefaults().set(kFrameKey, SourceMonitorWindowView::frameText(geometry()).toStdString());
        hide();
    }
}

void MulticamWindowView::closeEvent(QCloseEvent* event) {
    // The controller closes the window itself, once, saving its frame.
    event->ignore();
    controller_->windowShouldClose();
}

void MulticamWindowView::changeEvent(QEvent* event) {
    // Qt sends this event for both gaining and losing activation; isActiveWindow() tells which one
    // happened.
    if (event->type() == QEvent::ActivationChange) {
        if (!isActiveWindow()) controller_->windowDidResignKey();
        else if (onBecameKey) onBecameKey();
    }
    QWidget::changeEvent(event);
}

bool MulticamWindowView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !isVisible()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees events of every object in the application, so non-widgets and widgets of
    // other windows are let through untouched.
    if (!widget || widget->window() != this) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    MulticamKeyPress press;
    press.characters = plainCharacters(key);
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    press.control = modifiers.testFlag(Qt::ControlModifier);
    press.option = modifiers.testFlag(Qt::AltModifier);
    press.command = modifiers.testFlag(Qt::MetaModifier);
    press.windowIsKey = isActiveWindow();
    press.eventForWindow = true;
    press.sheetOrModal = QApplication::activeModalWidget() != nullptr;
    QWidget* focus = QApplication::focusWidget();
    // qobject_cast of a null focus widget gives null, so no focus counts as no text editing.
    press.editingText = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                        qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus);
    // Returning true consumes the key; false lets the focused widget have it.
    return controller_->handleKeyDown(press);
}

}  // namespace kavri
