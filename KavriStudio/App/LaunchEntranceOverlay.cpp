/*
 * Plays the brand mark's entrance as a child widget laid over the window. A sequence of animations
 * drives two progress values, emergence and then departure, and each change asks for a repaint.
 * Painting turns the pair into a pose and draws the ground, then the blurred mark. When the
 * sequence ends the widget closes, which also deletes it. The pose and the frame painting are
 * static and take all their input as arguments, so a frame can be drawn without a running overlay.
 */
#include "App/LaunchEntranceOverlay.hpp"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPauseAnimation>
#include <QRadialGradient>
#include <QSequentialAnimationGroup>
#include <QTransform>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "Platform/Interface/StudioBrandMark.hpp"
#include "Platform/Interface/StudioPalette.hpp"

namespace kavri {

namespace {

// Shared by the whole process. play() sets it before the overlay is built, and markPlayed() sets
// it to suppress the entrance.
bool played = false;

// A separable box blur, three passes (close to a Gaussian), of a premultiplied picture.
QImage blurred(const QImage& source, int radius) {
    if (radius <= 0) return source;
    // Averaging premultiplied colours keeps fully transparent pixels from darkening the edges of
    // the mark.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line;
    auto pass = [&](bool horizontal) {
        int length = horizontal ? w : h;
        int lines = horizontal ? h : w;
        line.resize(static_cast<std::size_t>(length) * 4);
        for (int l = 0; l < lines; ++l) {
            auto pixel = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i] : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
            };
            for (int i = 0; i < length; ++i) {
                QRgb c = pixel(i);
                // The line is copied first because the results are written back into the same
                // image; reading from there would mix blurred pixels into the sums.
                line[i * 4] = qAlpha(c), line[i * 4 + 1] = qRed(c), line[i * 4 + 2] = qGreen(c), line[i * 4 + 3] = qBlue(c);
            }
            // A running sum over the window, edges repeated.
            int window = 2 * radius + 1;
            int sum[4] = {0, 0, 0, 0};
            auto at = [&](int i, int ch) { return line[std::clamp(i, 0, length - 1) * 4 + ch]; };
            for (int k = -radius; k <= radius; ++k)
                for (int ch = 0; ch < 4; ++ch) sum[ch] += at(k, ch);
            for (int i = 0; i < length; ++i) {
                pixel(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
                // Moves the window one pixel on by adding the value that enters and dropping the
                // one that leaves, so the cost per pixel does not grow with the radius. With
                // radius 2 the window is 5 wide, and going from pixel 10 to 11 adds pixel 13 and
                // drops pixel 8.
                for (int ch = 0; ch < 4; ++ch) sum[ch] += at(i + radius + 1, ch) - at(i - radius, ch);
            }
        }
    };
    for (int n = 0; n < 3; ++n) {
        pass(true);
        pass(false);
    }
    return image;
}

// The desktop's setting for fewer animations, as Qt's platform theme reports it.
bool desktopReducesMotion() { return !QApplication::isEffectEnabled(Qt::UI_General); }

}  // namespace

void LaunchEntranceOverlay::markPlayed() { played = true; }

// At emergence 0 the mark is narrow and tall (0.76 by 1.1), turned by -10 degrees, 8 points low
// and invisible. At emergence 1 and departure 0 it rests at scale 1 with no turn, offset or blur.
// At departure 1 it has reached 0.88 by 1.04, 5 degrees and 3 points up.
LaunchEntranceOverlay::Pose LaunchEntranceOverlay::pose(double emergence, double departure, bool reducedMotion) {
    double e = reducedMotion ? 1 : emergence;
    double d = reducedMotion ? 0 : departure;
    Pose pose;
    pose.scaleX = (0.76 + 0.24 * e) * (1 - 0.12 * d);
    pose.scaleY = (1.1 - 0.1 * e) * (1 + 0.04 * d);
    pose.angle = 5 * d - 10 * (1 - e);
    pose.offsetY = 8 * (1 - e) - 3 * d;
    // Emergence can pass 1 while the curve overshoots; the inner limit keeps that from cancelling
    // part of the departure blur.
    pose.blur = std::max(0.0, 5 * d + 8 * std::max(1 - e, 0.0));
    // The raw departure is used here, not d, so reduced motion still fades out while scale, angle
    // and blur stay at rest.
    pose.opacity = std::clamp((1 - departure) * e, 0.0, 1.0);
    pose.groundOpacity = std::clamp(1 - departure, 0.0, 1.0);
    return pose;
}

// A 1280 by 720 window gives 288 points; a shorter side of 300 would give 120 and is raised to
// 160.
double LaunchEntranceOverlay::markSize(QSizeF window) {
    return std::clamp(std::min(window.width(), window.height()) * 0.4, 160.0, 296.0);
}

LaunchEntranceOverlay* LaunchEntranceOverlay::play(QWidget& window) {
    if (played) return nullptr;
    played = true;
    return new LaunchEntranceOverlay(window, desktopReducesMotion());
}

LaunchEntranceOverlay::LaunchEntranceOverlay(QWidget& window, bool reducedMotion)
    : QWidget(&window), reducedMotion_(reducedMotion) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    setGeometry(window.rect());
    window.installEventFilter(this);
    raise();
    show();

    sequence_ = new QSequentialAnimationGroup(this);
    // Each call appends one run of a progress member from 0 to 1, so the order of the calls is the
    // order of play.
    auto animate = [this](double LaunchEntranceOverlay::*value, int milliseconds, QEasingCurve curve) {
        auto* a = new QVariantAnimation(sequence_);
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        a->setDuration(milliseconds);
        a->setEasingCurve(curve);
        connect(a, &QVariantAnimation::valueChanged, this, [this, value](const QVariant& v) {
            this->*value = v.toDouble();
            update();
        });
        sequence_->addAnimation(a);
    };
    if (reducedMotion_) {
        // The mark stands complete from the first frame, and the whole sequence lasts 180 + 160 +
        // 10 = 350 ms instead of 965 ms.
        emergence_ = 1;
        sequence_->addPause(180);
        animate(&LaunchEntranceOverlay::departure_, 160, QEasingCurve::Linear);
        sequence_->addPause(10);
    } else {
        // A slightly overshooting rise stands in for the spring (response 0.5 s, damping 0.84).
        sequence_->addPause(35);
        QEasingCurve spring(QEasingCurve::OutBack);
        spring.setOvershoot(0.9);
        animate(&LaunchEntranceOverlay::emergence_, 600, spring);
        animate(&LaunchEntranceOverlay::departure_, 320, QEasingCurve::InOutQuad);
        sequence_->addPause(10);
    }
    // Closing is what frees the overlay, through the delete-on-close attribute set above.
    connect(sequence_, &QAbstractAnimation::finished, this, &QWidget::close);
    sequence_->start();
}

bool LaunchEntranceOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The overlay is in no layout, so it follows the window's size by itself. The event is passed
    // on in any case.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

void LaunchEntranceOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFrame(p, QSizeF(size()), emergence_, departure_, reducedMotion_, devicePixelRatioF());
}

void LaunchEntranceOverlay::paintFrame(QPainter& p, QSizeF area, double emergence, double departure,
                                       bool reducedMotion, qreal dpr) {
    Pose pose = LaunchEntranceOverlay::pose(emergence, departure, reducedMotion);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = area.width();
    const double h = area.height();
    const QRectF all(QPointF(0, 0), area);
    p.setOpacity(pose.groundOpacity);
    p.fillRect(all, QColor::fromRgbF(0.965f, 0.966f, 0.968f));
    QRadialGradient glow(QPointF(0.42 * w, 0.4 * h), 0.65 * std::max(w, h));
    glow.setColorAt(0, Qt::white);
    glow.setColorAt(0.5, QColor::fromRgbF(0.93f, 0.944f, 0.965f, 0.24f));
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(all, glow);

    const double size = markSize(area);
    const int pixels = static_cast<int>(std::ceil(size * dpr));
    // Three passes of radius r spread the mark by up to 3r pixels, and the extra 2 cover rounding.
    // A blur of 8 points at ratio 2 gives a radius of 16 and a pad of 50, so the blur is not cut
    // off at the image's edge.
    const int pad = static_cast<int>(std::ceil(3 * pose.blur * dpr)) + 2;
    QImage mark(pixels + 2 * pad, pixels + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    {
        QPainter m(&mark);
        StudioBrandMark::paint(m, QRectF(pad, pad, pixels, pixels), StudioPalette::grey(0.2));
    }
    mark = blurred(mark, static_cast<int>(std::lround(pose.blur * dpr)));

    QTransform t;
    // Qt applies the last call first: the mark is scaled, then turned about its own centre, then
    // moved to the middle of the window. This is why the image is drawn centred on the origin.
    t.translate(w / 2, h / 2 + pose.offsetY);
    t.rotate(pose.angle, Qt::YAxis);
    t.scale(pose.scaleX, pose.scaleY);
    p.setTransform(t, true);
    // Both factors fall with departure, so the mark fades faster than the ground: halfway through
    // it is at 0.25 and the ground at 0.5.
    p.setOpacity(pose.groundOpacity * pose.opacity);
    double side = size + 2 * pad / dpr;
    p.drawImage(QRectF(-side / 2, -side / 2, side, side), mark);
    p.restore();
}

}  // namespace kavri
