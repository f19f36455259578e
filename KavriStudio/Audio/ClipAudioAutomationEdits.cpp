/*
 * Edits the user's keyframes in place by point id and converts gains to and from the decibels
 * shown, without running validatePoints on the result.
 */
#include "Audio/ClipAudioAutomationEdits.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

void moveManualPoint(ClipAudioAutomation& automation, const Uuid& id, double time, double gain, double duration) {
    auto& points = automation.manual;
    const auto it = std::find_if(points.begin(), points.end(), [&](const AudioGainPoint& p) { return p.id == id; });
    if (it == points.end()) return;
    const std::size_t i = static_cast<std::size_t>(it - points.begin());
    const double lower = i == 0 ? 0 : points[i - 1].time + kManualPointSpacing;
    const double upper = i + 1 == points.size() ? duration : points[i + 1].time - kManualPointSpacing;
    // Written as a negation so that a NaN bound also leaves the point alone. With neighbours at 1
    // s and 1 + 1/60000 s, lower passes upper and nothing moves.
    if (!(lower <= upper)) return;
    double t = std::isnan(time) ? lower : std::max(time, lower);
    t = std::min(t, upper);
    double g = std::isnan(gain) ? 0 : std::max(gain, 0.0);
    g = std::min(g, kManualMaxGain);
    it->time = t;
    it->gain = g;
}

void insertManualPoint(ClipAudioAutomation& automation, const AudioGainPoint& point) {
    automation.manual.push_back(point);
    std::stable_sort(automation.manual.begin(), automation.manual.end(),
                     [](const AudioGainPoint& a, const AudioGainPoint& b) { return a.time < b.time; });
}

void removeManualPoint(ClipAudioAutomation& automation, const Uuid& id) {
    std::erase_if(automation.manual, [&](const AudioGainPoint& p) { return p.id == id; });
}

double displayDecibels(double gain) {
    if (!(gain > 0)) return -60;
    return std::max(20 * std::log10(gain), -60.0);
}

double gainOfDecibels(double decibels) {
    // −60 itself gives 0 rather than 0.001, so silence displayed as −60 converts back to silence;
    // −6 gives about 0.5.
    if (!(decibels > -60)) return 0;
    return std::pow(10.0, decibels / 20);
}

}  // namespace kavri
