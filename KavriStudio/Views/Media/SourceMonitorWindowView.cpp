/*
 * Keeps a separate source window in step with a shared controller, which decides when the window
 * is shown. Signals come in through follow() and the title callback, while closing, activation
 * changes and shuttle stops go back as calls on the controller. The window's frame is stored as
 * text in the user defaults on hiding and is parsed and fitted to the present screens at the next
 * showing. The constructor's subscriptions and focusEditor hook live on the controller, so the
 * destructor removes both.
 */
#include "SourceMonitorWindowView.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "SourceMonitorPanel.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/SourceMonitorController.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

SourceMonitorWindowView::SourceMonitorWindowView(std::shared_ptr<SourceMonitorController> source,
                                                 std::shared_ptr<StudioStore> store, QWidget* editorWindow)
    : QWidget(nullptr, Qt::Window), source_(std::move(source)), store_(std::move(store)), editorWindow_(editorWindow) {
    setObjectName(QStringLiteral("KAVRI.SourceMonitor"));
    setMinimumSize(380, 300);
    resize(540, 410);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    panel_ = new SourceMonitorPanel(source_, store_, this);
    column->addWidget(panel_);
    // The lambda holds its own copy of the QPointer and not this, so a call after the editor
    // window is destroyed finds null and does nothing.
    source_->focusEditor = [editor = editorWindow_] {
        if (editor) {
            editor->raise();
            editor->activateWindow();
        }
    };
    connections_.push_back(source_->windowShown.subscribe([this](bool shown) { follow(shown); }));
    connections_.push_back(source_->asset.subscribe([this](const std::optional<MediaAsset>& asset) {
        setWindowTitle(QStringLiteral("소스 · ") + (asset ? toQString(asset->name) : QString()));
    }));
    // Applies the present state too, in case the controller already wants the window shown.
    follow(*source_->windowShown);
}

SourceMonitorWindowView::~SourceMonitorWindowView() {
    connections_.clear();
    if (source_) source_->focusEditor = nullptr;
}

void SourceMonitorWindowView::closeEvent(QCloseEvent* event) {
    // The monitor closes the window itself, keeping the marked ranges.
    event->ignore();
    // Only follow() hides the window, so its frame is stored while it is still visible.
    source_->close(false, true);
}

void SourceMonitorWindowView::changeEvent(QEvent* event) {
    // A source window that loses the keyboard stops shuttling.
    if (event->type() == QEvent::ActivationChange) {
        source_->windowKey = isActiveWindow();
        if (!isActiveWindow()) source_->stopShuttle();
    }
    QWidget::changeEvent(event);
}

void SourceMonitorWindowView::follow(bool shown) {
    if (shown) {
        if (!placed_) place();
        placed_ = true;
        show();
        raise();
        activateWindow();
        return;
    }
    // The constructor can arrive here before the window was ever shown; without the visibility
    // test its default 540 × 410 would overwrite the stored frame.
    if (isVisible()) store_->userDefaults().set(kFrameKey, frameText(geometry()).toStdString());
    // The next showing places the window afresh, while a repeated request during display only
    // raises it.
    placed_ = false;
    hide();
    source_->windowKey = false;
}

void SourceMonitorWindowView::place() {
    const std::optional<std::string> stored = store_->userDefaults().get<std::string>(kFrameKey);
    if (stored) {
        if (std::optional<QRect> frame = parseFrameText(QString::fromStdString(*stored));
            frame && frame->width() >= 380 && frame->height() >= 300) {
            std::vector<QRect> screens;
            for (QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
            setGeometry(clampFrameToVisibleScreens(screens, *frame));
            return;
        }
    }
    if (editorWindow_) {
        const QRect editor = editorWindow_->frameGeometry();
        move(editor.left() + 25, editor.top() + 60);
    }
}

QString SourceMonitorWindowView::frameText(const QRect& frame) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> SourceMonitorWindowView::parseFrameText(const QString& text) {
    // Sizes take no minus sign, unlike positions. Decimals are rounded, so {{10.6, 20}, {540,
    // 410}} gives x = 11.
    static const QRegularExpression form(
        QStringLiteral(R"(^\{\{\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*\}\s*,\s*\{\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*\}\}$)"));
    const QRegularExpressionMatch match = form.match(text.left(200));
    if (!match.hasMatch()) return std::nullopt;
    const auto number = [&](int i) { return static_cast<int>(std::lround(std::min(match.captured(i).toDouble(), 1e6))); };
    return QRect(number(1), number(2), number(3), number(4));
}

// Example: a 1920 × 1080 screen at 0, 0 and a 540 × 410 frame at 1800, 900 give x = min(1800, 1920
// − 540) = 1380 and y = min(900, 1080 − 410) = 670. A frame whose screen is gone meets none and
// lands on the first.
QRect SourceMonitorWindowView::clampFrameToVisibleScreens(const std::vector<QRect>& screens, const QRect& frame) {
    if (screens.empty()) return frame;
    QRect screen = screens.front();
    for (const QRect& candidate : screens)
        if (candidate.intersects(frame)) {
            screen = candidate;
            break;
        }
    const int width = std::min(screen.width(), std::max(frame.width(), 320));
    const int height = std::min(screen.height(), std::max(frame.height(), 300));
    const int x = std::min(std::max(screen.left(), frame.left()), screen.left() + screen.width() - width);
    const int y = std::min(std::max(screen.top(), frame.top()), screen.top() + screen.height() - height);
    return QRect(x, y, width, height);
}

}  // namespace kavri
