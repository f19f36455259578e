#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace kavri {

class MediaDragSourceView;
class SourceMonitorController;
class StudioStore;
struct SourceFrameSink;

// The picture of the source monitor's player; audio files show a waveform symbol instead.
class SourcePlayerView : public QWidget {
public:
    SourcePlayerView(std::shared_ptr<SourceMonitorController> source, QWidget* parent = nullptr);
    ~SourcePlayerView() override;
    void setShowsWaveform(bool waveform);
    // The newest frame shown (empty before the first).
    QImage frame() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<SourceMonitorController> source_;
    std::shared_ptr<SourceFrameSink> sink_;
    bool waveform_ = false;
};

// The bar that shows where the In and Out points lie within the file.
class SourceRangeBarView : public QWidget {
public:
    explicit SourceRangeBarView(QWidget* parent = nullptr);
    void setRange(double start, double end, double duration);
    // The accent's span in widget coordinates: x and width.
    std::pair<double, double> selectedSpan() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double start_ = 0, end_ = 0, duration_ = 0;
};

// Everything the source window shows: the file's name with the way back to the program monitor,
// the picture (dragged, it carries the marked range to the timeline), the range bar, the position
// slider, the readout, the transport with In and Out, and the timeline import's cancel row.
class SourceMonitorPanel : public QWidget {
public:
    SourceMonitorPanel(std::shared_ptr<SourceMonitorController> source, std::shared_ptr<StudioStore> store,
                       QWidget* parent = nullptr);
    ~SourceMonitorPanel() override;

    QLabel* title() const { return title_; }
    QLabel* readout(int index) const { return readouts_[index]; }
    QSlider* slider() const { return slider_; }
    QToolButton* playButton() const { return play_; }
    QWidget* transportRow() const { return transport_; }
    QPushButton* addButton() const { return add_; }
    QWidget* importRow() const { return importRow_; }
    QLabel* errorLabel() const { return error_; }
    SourceRangeBarView* rangeBar() const { return rangeBar_; }
    MediaDragSourceView* dragLayer() const { return drag_; }
    SourcePlayerView* playerView() const { return player_; }
    void refresh();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    std::shared_ptr<SourceMonitorController> source_;
    std::shared_ptr<StudioStore> store_;
    QLabel* title_;
    SourcePlayerView* player_;
    QWidget* pictureArea_;
    QLabel* loadingLabel_;
    MediaDragSourceView* drag_;
    SourceRangeBarView* rangeBar_;
    QSlider* slider_;
    QWidget* readoutRow_;
    QLabel* readouts_[4];
    QWidget* transport_;
    QToolButton* play_;
    QPushButton* add_;
    QWidget* importRow_;
    QLabel* error_;
    std::vector<Connection> connections_;
    bool refreshing_ = false;
};

}  // namespace kavri
