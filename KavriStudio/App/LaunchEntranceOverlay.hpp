#pragma once

#include <QWidget>

class QPainter;
class QSequentialAnimationGroup;

namespace kavri {

// The brand mark surfacing on a light ground over the first window, then dissolving to reveal
// the editor: once per process, never taking clicks or keys, and only a fade when the desktop
// asks for reduced motion.
class LaunchEntranceOverlay : public QWidget {
public:
    // Covers `window` and starts at once; deletes itself when done. Nothing when it has played.
    static LaunchEntranceOverlay* play(QWidget& window);
    static void markPlayed();

    // The mark's pose for a pair of progress values (emergence 0 → 1, then departure 0 → 1).
    struct Pose {
        double scaleX = 1;
        double scaleY = 1;
        double angle = 0;     // degrees about the vertical axis
        double offsetY = 0;   // points, downward positive
        double blur = 0;      // points
        double opacity = 1;   // of the mark
        double groundOpacity = 1;
    };
    static Pose pose(double emergence, double departure, bool reducedMotion);
    // The mark's side for a window: 0.4 of its shorter side, kept within 160 … 296 points.
    static double markSize(QSizeF window);

    // Draws one frame of the entrance over an area of `size` points.
    static void paintFrame(QPainter& painter, QSizeF size, double emergence, double departure, bool reducedMotion,
                           qreal devicePixelRatio);

    double emergence() const { return emergence_; }
    double departure() const { return departure_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LaunchEntranceOverlay(QWidget& window, bool reducedMotion);

    bool reducedMotion_;
    double emergence_ = 0;
    double departure_ = 0;
    QSequentialAnimationGroup* sequence_ = nullptr;
};

}  // namespace kavri
