#pragma once

#include <array>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace kavri {

// What the photo canvas shows behind the photo: the neutral 18 % grey, a chosen colour, or the
// photo itself blurred.
enum class PhotoBackdropMode { gray, color, board };
KAVRI_ENUM(PhotoBackdropMode, {PhotoBackdropMode::gray, "gray"}, {PhotoBackdropMode::color, "color"},
           {PhotoBackdropMode::board, "board"})

// The backdrop of the photo workspaces, a viewing aid kept in the user defaults for every window;
// it never changes editing or export colours. Colours are sRGB components in 0…1.
struct PhotoBackdropSettings {
    using Mode = PhotoBackdropMode;
    Mode mode = Mode::gray;
    double red = 0.2;
    double green = 0.2;
    double blue = 0.2;
    bool harmonizePanels = true;  // tint the side panels of the photo workspaces to match
    friend bool operator==(const PhotoBackdropSettings&, const PhotoBackdropSettings&) = default;

    static constexpr const char* kDefaultsKey = "photoBackdrop.v1";

    // Every colour component finite and within 0…1.
    bool isValid() const;
    // The stored settings; the defaults when none are stored, they cannot be read or are not valid.
    static PhotoBackdropSettings load(const UserDefaults& defaults);
};
void to_json(Json& j, const PhotoBackdropSettings& v);
void from_json(const Json& j, PhotoBackdropSettings& v);

using PanelRGB = std::array<double, 3>;

// A dark panel grey carrying a trace of the source colour's hue: each channel moves from 0.115 by
// 0.075 of its distance from the source's mean, kept within 0.075…0.145. Any source that is not
// three finite values gives the standard panel grey 0.105.
PanelRGB photoPanelTone(const std::vector<double>& source);
// The side panels' fill in the photo workspaces: the standard panel grey 0.105 unless they match
// the backdrop, then the tone of the chosen colour, of mid grey, or of the board photo's average.
PanelRGB photoPanelColor(const PhotoBackdropSettings& settings, const std::vector<double>& boardRGB);

}  // namespace kavri
