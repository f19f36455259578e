#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

namespace kavri {

class SourceMonitorController;
class SourceMonitorPanel;
class StudioStore;

// The source monitor's own window: shown and hidden as the controller asks, titled after the file,
// placed where it was last closed (kept on the screens) or near the editor window's top-left
// corner. Its close button closes the monitor and hands the keyboard back to the editor window.
class SourceMonitorWindowView : public QWidget {
public:
    SourceMonitorWindowView(std::shared_ptr<SourceMonitorController> source, std::shared_ptr<StudioStore> store,
                            QWidget* editorWindow);
    ~SourceMonitorWindowView() override;

    SourceMonitorPanel* panel() const { return panel_; }

    // "{{x, y}, {w, h}}" and back; nothing for any other text.
    static QString frameText(const QRect& frame);
    static std::optional<QRect> parseFrameText(const QString& text);
    // Keeps a window frame on the first screen it meets (or the first screen), at least 320 × 300.
    static QRect clampFrameToVisibleScreens(const std::vector<QRect>& screens, const QRect& frame);
    static inline const char* const kFrameKey = "sourceMonitor.frame.v1";

    // The transport keys while the source window has the keyboard: Space plays or stops, J/K/L
    // shuttle (K held with J or L steps one frame), ←/→ step one frame (five with Shift), Home/End
    // go to the ends, I/O mark, Alt+X clears the range. True when the key was taken.
    bool handleTransportKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    void closeEvent(QCloseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void follow(bool shown);
    void place();

    std::shared_ptr<SourceMonitorController> source_;
    std::shared_ptr<StudioStore> store_;
    QPointer<QWidget> editorWindow_;
    SourceMonitorPanel* panel_;
    std::vector<Connection> connections_;
    bool placed_ = false;
    bool stopKeyHeld_ = false;
};

}  // namespace kavri
