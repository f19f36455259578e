#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "Color/ScopePlotGeometry.hpp"
#include "Store/VideoScopesEngine.hpp"

class QLabel;
class QMenu;
class QToolButton;

namespace kavri {

class ScopePlotView;

// The scopes panel: a header with the scope type, the signal and the display settings, the plot
// (or a waiting note until a snapshot arrives) and a row of out-of-range counts. It only shows
// what it is given; it never starts an analysis. Its display settings live as long as it does.
class VideoScopesPanel : public QWidget {
public:
    explicit VideoScopesPanel(QWidget* parent = nullptr);

    // The newest analysis; null shows "프레임 대기" again.
    void setSnapshot(std::shared_ptr<const VideoScopeSnapshot> snapshot);
    const std::shared_ptr<const VideoScopeSnapshot>& snapshot() const { return snapshot_; }
    // The close action: the window switches the store's scopes off.
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    // Display settings.
    ScopeDisplayMode mode() const { return mode_; }
    double traceBrightness() const { return traceBrightness_; }
    bool colorVectors() const { return colorVectors_; }
    bool skinReference() const { return skinReference_; }
    double vectorZoom() const { return vectorZoom_; }
    void setMode(ScopeDisplayMode mode);
    void setTraceBrightness(double value);
    void setColorVectors(bool on);
    void setSkinReference(bool on);
    void setVectorZoom(double zoom);

    // Parts, for the window and tests.
    QToolButton* modeButton() const { return modeButton_; }
    QToolButton* settingsButton() const { return settingsButton_; }
    QToolButton* closeButton() const { return closeButton_; }
    QLabel* signalLabel() const { return signalLabel_; }
    QLabel* waitingLabel() const { return waiting_; }
    ScopePlotView* plot() const { return plot_; }
    QWidget* warningsRow() const { return warnings_; }
    QLabel* belowLabel() const { return below_; }
    QLabel* aboveLabel() const { return above_; }
    QLabel* outsideLabel() const { return outside_; }
    // The settings menu as it opens now (rebuilt for the current mode).
    QMenu* settingsMenu() const;

private:
    void rebuildModeMenu();
    void rebuildSettingsMenu();
    void refresh();

    std::shared_ptr<const VideoScopeSnapshot> snapshot_;
    std::function<void()> onClose_;
    ScopeDisplayMode mode_ = ScopeDisplayMode::waveform;
    double traceBrightness_ = 0.9;
    bool colorVectors_ = true;
    bool skinReference_ = false;
    double vectorZoom_ = 1.0;

    QToolButton* modeButton_ = nullptr;
    QToolButton* settingsButton_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QLabel* signalLabel_ = nullptr;
    QLabel* waiting_ = nullptr;
    ScopePlotView* plot_ = nullptr;
    QWidget* warnings_ = nullptr;
    QLabel* below_ = nullptr;
    QLabel* above_ = nullptr;
    QLabel* outside_ = nullptr;
};

}  // namespace kavri
