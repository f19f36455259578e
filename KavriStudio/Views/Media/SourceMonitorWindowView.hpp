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
// It binds no keys: while it has the keyboard the editor's keyboard controller sends the transport
// shortcuts to the monitor.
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

protected:
    void closeEvent(QCloseEvent*) override;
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
};

}  // namespace kavri
