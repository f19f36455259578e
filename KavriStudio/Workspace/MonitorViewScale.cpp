/*
 * Names the three monitor scales for settings and menus, and computes where the picture lies in
 * its monitor. A stored text goes back to a scale through monitorViewScale, and visiblePictureRect
 * takes a rectangle of the kind pictureRect returns.
 */
#include "Workspace/MonitorViewScale.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace kavri {

std::string_view rawValue(MonitorViewScale scale) {
    switch (scale) {
    case MonitorViewScale::fit: return "fit";
    case MonitorViewScale::fill: return "fill";
    case MonitorViewScale::doubleFit: return "doubleFit";
    }
    return "fit";
}

std::optional<MonitorViewScale> monitorViewScale(std::string_view raw) {
    // Searching through rawValue keeps the reading and writing of names in step.
    for (MonitorViewScale scale : kMonitorViewScales)
        if (rawValue(scale) == raw) return scale;
    return std::nullopt;
}

std::string_view label(MonitorViewScale scale) {
    switch (scale) {
    case MonitorViewScale::fit: return "맞춤";
    case MonitorViewScale::fill: return "채우기";
    case MonitorViewScale::doubleFit: return "200%";
    }
    return "맞춤";
}

std::string_view helpText(MonitorViewScale scale) {
    return scale == MonitorViewScale::doubleFit ? "모니터 맞춤 크기의 2배" : "모니터 표시 배율";
}

std::string storedMonitorViewScale(const UserDefaults& defaults) {
    return defaults.get<std::string>(kMonitorViewScaleKey).value_or("fit");
}

void storeMonitorViewScale(UserDefaults& defaults, MonitorViewScale scale) {
    defaults.set(kMonitorViewScaleKey, std::string(rawValue(scale)));
}

Rect pictureRect(MonitorViewScale scale, double w, double h, double W, double H) {
    // Rejects zero, negative, NaN and infinite sizes before the divisions below.
    auto usable = [](double v) { return std::isfinite(v) && v > 0; };
    if (!usable(w) || !usable(h) || !usable(W) || !usable(H)) return {};
    const double sx = W / w, sy = H / h;
    // A 1920 × 1080 picture in a 960 × 960 monitor has sx 0.5 and sy about 0.89: fit takes 0.5 and
    // gives 960 × 540 at (0, 210), doubleFit takes 1 and gives 1920 × 1080 at (-480, -60).
    const double s = scale == MonitorViewScale::fill ? std::max(sx, sy)
                     : scale == MonitorViewScale::doubleFit ? 2 * std::min(sx, sy)
                                                          : std::min(sx, sy);
    return {(W - w * s) / 2, (H - h * s) / 2, w * s, h * s};
}

Rect visiblePictureRect(const Rect& picture, double W, double H) {
    // Negating the picture's origin expresses the container's corner in picture coordinates. A
    // 1920 × 1080 picture at (-480, -60) in a 960 × 960 container gives left 480, top 60, right
    // 1440 and bottom 1020.
    const double left = std::max(0.0, -picture.x), top = std::max(0.0, -picture.y);
    const double right = std::min(picture.width, W - picture.x), bottom = std::min(picture.height, H - picture.y);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

}  // namespace kavri
