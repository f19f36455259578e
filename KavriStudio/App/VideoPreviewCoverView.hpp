#pragma once

#include <QWidget>

#include <optional>

#include "VideoEngine/PausedFrameCover.hpp"

namespace kavri {

// The paused frame laid over the program monitor's player: the compositor's own rendering of the
// frame under the playhead, fitted into the view and kept in its aspect (an HLG or PQ frame
// tone-mapped for the SDR display, as the player view shows it). Each distinct frame is
// taken once; hiding the view lets go of the shown picture and showing it again brings the same
// frame back. Transparent to the pointer, so the monitor's overlays and input stay usable.
class VideoPreviewCoverView : public QWidget {
public:
    explicit VideoPreviewCoverView(QWidget* parent = nullptr);

    // Shows the frame's pixels (a frame without pixels shows nothing).
    void showFrame(const videoengine::PausedVideoFrame& frame);
    // The monitor stops showing the cover: the frame is forgotten.
    void removeFrame();
    // The picture on screen, if any.
    const std::optional<av::PixelBuffer>& shownBuffer() const { return shown_; }
    std::int64_t sequence() const { return cover_.sequence(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    // The picture layer the cover feeds: it holds the queued frame and draws it when visible.
    struct Layer final : videoengine::CoverDisplay {
        VideoPreviewCoverView& view;
        explicit Layer(VideoPreviewCoverView& v) : view(v) {}
        void enqueue(const videoengine::CoverSample& sample) override;
        void flush() override;
        bool hasFailed() const override { return false; }
        bool needsFlushToResume() const override { return false; }
        void setVisible(bool visible) override;
    };

    Layer layer_{*this};
    videoengine::PausedFrameCover cover_{layer_};
    std::optional<av::PixelBuffer> shown_;
    std::optional<av::PixelBuffer> displayed_;  // what an SDR display shows of it
    bool layerVisible_ = false;
};

}  // namespace kavri
