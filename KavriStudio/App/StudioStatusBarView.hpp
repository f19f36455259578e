#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Foundation/Signal.hpp"

class QLabel;
class QProgressBar;

namespace kavri {

class StudioStore;
class StudioToolbarButton;

// The thin bottom row of an editor window: what the store is doing (its status line, a preview
// hint, a progress bar while busy), one button that cancels a running export or media import,
// and the canvas size.
class StudioStatusBarView : public QWidget {
public:
    explicit StudioStatusBarView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    QString statusText() const;
    QLabel* statusLabel() const { return status_; }
    // True for a moment after each new status: the line shows in the bright text colour, so that
    // a status written again (a save after a save) is still seen to arrive.
    bool isAnnouncing() const { return announcing_; }
    QLabel* renderingHint() const { return renderingHint_; }
    QProgressBar* progressBar() const { return progress_; }
    StudioToolbarButton* cancelButton() const { return cancel_; }
    QLabel* canvasSize() const { return size_; }
    // Fraction, elapsed and remaining time while an export runs.
    QLabel* exportProgress() const { return exportProgress_; }

    // The export's cancel: stops the running export task and says so until it has ended.
    void cancelExport();

    static constexpr int kHeight = 24;
    static constexpr double kAnnounceSeconds = 1.5;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    void setStatusColour(const QColor& colour);

    std::shared_ptr<StudioStore> store_;
    QLabel* status_ = nullptr;
    QLabel* renderingHint_ = nullptr;
    QProgressBar* progress_ = nullptr;
    StudioToolbarButton* cancel_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* exportProgress_ = nullptr;
    // On the main queue's clock and timers, so that a test moves them on virtual time.
    std::optional<double> exportStarted_;
    dispatch::Timer announcingTimer_;
    bool announcing_ = false;
    std::vector<Connection> connections_;
};

}  // namespace kavri
