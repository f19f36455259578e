#pragma once

#include <QString>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Audio/AudioWaveformService.hpp"
#include "Platform/Foundation/Signal.hpp"

class QLabel;
class QProgressBar;
class QToolButton;

namespace kavri {

class StudioStore;
struct TimelineClip;

// The audio workspace's monitor: the name of the clip the audio panels edit, the playhead time,
// that clip's source waveform (640 raw peaks; a click or drag seeks inside the clip) and a small
// transport. The waveform is asked for again only when the clip, its source range or speed, its
// file path or the window's session changes.
class AudioWorkspaceOverview : public QWidget {
public:
    explicit AudioWorkspaceOverview(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr,
                                    AudioWaveformService* waveforms = nullptr);
    ~AudioWorkspaceOverview() override;

    // "path|session|clip|sourceIn|duration|rate" of the audio target clip.
    std::string reloadKey() const;
    // Where a pointer at x of an area `width` points wide seeks: the clip's start plus the
    // clamped fraction of its duration; none without a clip.
    static std::optional<double> seekTime(const TimelineClip* clip, double x, double width);
    // The line width of the bars in an area `width` points wide.
    static double barWidth(double width) { return std::max(width / 640.0, 1.0); }

    const std::vector<float>& waveform() const { return waveform_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString>& failure() const { return failure_; }
    QWidget* waveformArea() const { return area_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* timeLabel() const { return time_; }
    QLabel* failureLabel() const { return failureLabel_; }
    QToolButton* importButton() const { return import_; }
    QToolButton* rewindButton() const { return rewind_; }
    QToolButton* playButton() const { return play_; }
    QToolButton* stopButton() const { return stop_; }

    // The pointer on the waveform area at x (area coordinates).
    void seekFromArea(double x);

private:
    class WaveformArea;

    void storeChanged();
    void reloadIfNeeded();
    void refreshHeader();
    void refreshTransport();

    std::shared_ptr<StudioStore> store_;
    AudioWaveformService* waveforms_;
    std::vector<float> waveform_;
    bool loading_ = false;
    std::optional<QString> failure_;
    std::optional<std::string> key_;
    AudioWaveformService::Request request_;
    int generation_ = 0;
    QLabel* title_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* time_ = nullptr;
    QWidget* area_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QToolButton* import_ = nullptr;
    QToolButton* rewind_ = nullptr;
    QToolButton* play_ = nullptr;
    QToolButton* stop_ = nullptr;
    std::vector<Connection> connections_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavri
