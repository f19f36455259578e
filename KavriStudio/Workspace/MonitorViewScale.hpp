#pragma once

#include <optional>
#include <string_view>

#include "Platform/Foundation/UserDefaults.hpp"
#include "Values/Rect.hpp"

namespace kavri {

// How large the program monitor shows the picture: fitted, filling the monitor, or at twice the
// fitted size. One choice for every monitor view, kept in the user's settings.
enum class MonitorViewScale { fit, fill, doubleFit };

inline constexpr MonitorViewScale kMonitorViewScales[] = {MonitorViewScale::fit, MonitorViewScale::fill,
                                                          MonitorViewScale::doubleFit};
inline constexpr const char* kMonitorViewScaleKey = "monitorViewScale.v1";

std::string_view rawValue(MonitorViewScale scale);
std::optional<MonitorViewScale> monitorViewScale(std::string_view raw);
std::string_view label(MonitorViewScale scale);
std::string_view helpText(MonitorViewScale scale);

// The stored choice as text ("fit" when nothing is stored); a text that names no scale shows the
// picture fitted and checks no menu item.
std::string storedMonitorViewScale(const UserDefaults& defaults);
void storeMonitorViewScale(UserDefaults& defaults, MonitorViewScale scale);

// Where a picture of the content size lies in the container, centred; larger than the container
// (and starting at negative coordinates) for fill and doubleFit. Empty for unusable sizes.
Rect pictureRect(MonitorViewScale scale, double contentWidth, double contentHeight, double containerWidth,
                 double containerHeight);
// The part of the picture inside the container, in the picture's own coordinates.
Rect visiblePictureRect(const Rect& picture, double containerWidth, double containerHeight);

}  // namespace kavri
