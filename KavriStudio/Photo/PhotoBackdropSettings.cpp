/*
 * Restores the stored backdrop settings and derives the side panels' fill from them. Loading is
 * all or nothing: one bad component discards the mode and the switch as well. The panel colour
 * goes through one tone formula whichever mode is set, so the modes differ only in the source
 * colour they feed it.
 */
#include "Photo/PhotoBackdropSettings.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

constexpr double kStandardPanelGrey = 0.105;

bool isUnitComponent(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

}  // namespace

bool PhotoBackdropSettings::isValid() const { return isUnitComponent(red) && isUnitComponent(green) && isUnitComponent(blue); }

PhotoBackdropSettings PhotoBackdropSettings::load(const UserDefaults& defaults) {
    const std::optional<PhotoBackdropSettings> stored = defaults.get<PhotoBackdropSettings>(kDefaultsKey);
    if (!stored || !stored->isValid()) return {};
    return *stored;
}

void to_json(Json& j, const PhotoBackdropSettings& v) {
    j = Json::object();
    json::put(j, "mode", v.mode);
    json::put(j, "red", v.red);
    json::put(j, "green", v.green);
    json::put(j, "blue", v.blue);
    json::put(j, "harmonizePanels", v.harmonizePanels);
}

void from_json(const Json& j, PhotoBackdropSettings& v) {
    json::requireObject(j);
    v.mode = json::required<PhotoBackdropMode>(j, "mode");
    v.red = json::required<double>(j, "red");
    v.green = json::required<double>(j, "green");
    v.blue = json::required<double>(j, "blue");
    v.harmonizePanels = json::required<bool>(j, "harmonizePanels");
}

PanelRGB photoPanelTone(const std::vector<double>& source) {
    // The size check also guards the three indexed reads below.
    if (source.size() != 3 || !std::all_of(source.begin(), source.end(), [](double c) { return std::isfinite(c); }))
        return {kStandardPanelGrey, kStandardPanelGrey, kStandardPanelGrey};
    const double mean = (source[0] + source[1] + source[2]) / 3;
    PanelRGB tone{};
    // Pure red has a mean of 0.333, so red reaches 0.165 and is cut to 0.145, while green and blue
    // get 0.09.
    for (std::size_t i = 0; i < 3; ++i) tone[i] = std::clamp((source[i] - mean) * 0.075 + 0.115, 0.075, 0.145);
    return tone;
}

PanelRGB photoPanelColor(const PhotoBackdropSettings& settings, const std::vector<double>& boardRGB) {
    if (!settings.harmonizePanels) return {kStandardPanelGrey, kStandardPanelGrey, kStandardPanelGrey};
    switch (settings.mode) {
    case PhotoBackdropMode::board: return photoPanelTone(boardRGB);
    case PhotoBackdropMode::color: return photoPanelTone({settings.red, settings.green, settings.blue});
    case PhotoBackdropMode::gray: break;
    }
    // Equal channels have no distance from their mean, so grey mode gives 0.115 per channel,
    // slightly lighter than the standard panel grey.
    return photoPanelTone({0.5, 0.5, 0.5});
}

}  // namespace kavri
