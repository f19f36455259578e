#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

#include "Color/ScopePlotGeometry.hpp"
#include "Store/VideoScopesEngine.hpp"

namespace kavri {

// Draws one scope snapshot as a waveform, an RGB parade or a vectorscope with its graticule on a
// dark canvas. It computes nothing from pixels: the traces are the snapshot's finished density
// pictures, placed and faded; the rest is vector drawing.
class ScopePlotView : public QWidget {
public:
    struct State {
        std::shared_ptr<const VideoScopeSnapshot> snapshot;
        ScopeDisplayMode mode = ScopeDisplayMode::waveform;
        double brightness = 0.9;  // the traces' opacity
        bool colorVectors = true;
        bool skinReference = false;
        double vectorZoom = 1.0;
        // Equal when the snapshots' ids and the five settings are.
        friend bool operator==(const State& a, const State& b);
    };

    explicit ScopePlotView(QWidget* parent = nullptr);

    // Takes the state and redraws only when it differs from the shown one; true when it did.
    bool setState(State state);
    const State& state() const { return state_; }

    // The accessibility value: signal, smallest and largest luma in percent, scale.
    QString accessibilityValue() const;

    // Draws the plot on a canvas of `size` (also used by paintEvent).
    void paint(QPainter& painter, QSizeF size) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintWaveform(QPainter& p, QSizeF size) const;
    void paintVectors(QPainter& p, QSizeF size) const;

    State state_;
    // The snapshot's pictures as images, made once per snapshot.
    QImage luma_, red_, green_, blue_, vectors_, vectorColors_;
};

}  // namespace kavri
