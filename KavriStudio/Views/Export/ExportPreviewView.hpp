#pragma once

#include <QImage>
#include <QWidget>

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/AV/FrameSink.hpp"
#include "Platform/Foundation/Signal.hpp"

class QLabel;
class QSlider;
class QToolButton;

namespace kavri {

class ExportPreviewController;

// Keeps the newest frame the preview player presented, for the pane to paint.
class ExportPreviewFrames : public av::FrameSink {
public:
    void present(const av::PresentedFrame& frame) override;
    QImage newest() const;
    std::function<void()> changed;  // called on the presenting thread

private:
    mutable std::mutex mutex_;
    QImage newest_;
};

// The export sheet's preview pane: the composed picture at the export's aspect ratio, its state
// (preparing, or why there is no picture), and play, scrub and time.
class ExportPreviewView : public QWidget {
public:
    ExportPreviewView(ExportPreviewController& preview, std::shared_ptr<ExportPreviewFrames> frames, QWidget* parent = nullptr);
    ~ExportPreviewView() override;

    void setAspect(double aspect);
    QToolButton* playButton() const { return play_; }
    QSlider* positionSlider() const { return slider_; }
    QLabel* stateLabel() const { return state_; }

private:
    class Picture;
    void refresh();

    ExportPreviewController& preview_;
    std::shared_ptr<ExportPreviewFrames> frames_;
    std::shared_ptr<ExportPreviewView*> life_ = std::make_shared<ExportPreviewView*>(this);
    std::vector<Connection> connections_;
    Picture* picture_ = nullptr;
    QLabel* state_ = nullptr;
    QToolButton* play_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* time_ = nullptr;
};

}  // namespace kavri
