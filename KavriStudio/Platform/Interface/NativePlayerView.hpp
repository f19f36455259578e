#pragma once

#include <QWidget>

class QPainter;

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/AV/FrameSink.hpp"

namespace kavri {

namespace av {
class Player;
}

// Shows what a player presents, fitted into the view and letterboxed in black, without controls.
// The view holds the newest frame's pixels (shared with the player, never copied) and repaints
// on the main thread when a new one arrives.
class NativePlayerView : public QWidget {
public:
    explicit NativePlayerView(QWidget* parent = nullptr);
    ~NativePlayerView() override;

    // Shows this player's frames; the same player again changes nothing.
    void setPlayer(std::shared_ptr<av::Player> player);
    const std::shared_ptr<av::Player>& player() const { return player_; }
    // The newest frame shown, if any.
    std::optional<av::PresentedFrame> frame() const;
    // What the screen shows of each frame (an HDR frame made fit for an SDR display), run on the
    // player's presenting thread; by default the frame itself.
    using DisplayConversion = std::function<av::PixelBuffer(const av::PixelBuffer&)>;
    void setDisplayConversion(DisplayConversion conversion);
    // The pixels painted for the newest frame.
    std::optional<av::PixelBuffer> displayedBuffer() const;

    QSize sizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Sink;
    std::shared_ptr<av::Player> player_;
    std::shared_ptr<Sink> sink_;
};

// Fills the area black and draws the frame fitted into it, centred (BGRA frames; others stay black).
void paintFittedFrame(QPainter& painter, QSize area, const av::PixelBuffer* buffer);

}  // namespace kavri
