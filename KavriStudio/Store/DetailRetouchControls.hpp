#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Retouch/RetouchStroke.hpp"

namespace kavri {

class StudioStore;
struct Thumbnail;

// What the precision retouch controls do to the store: the brush tool (mode, on or off,
// automatic source, source picking), the selected layer's strokes and its eye and iris settings.
namespace retouch_controls {

enum class EyeField { eyeRedness, eyeWhites, irisExposure, irisSaturation, irisHue, irisSharpness };

// Brush on: the edit tool, liquify off and the radius capped at 0.025. Off: only the brush.
void setRetouchBrushEnabled(StudioStore& store, bool on);
// Closes an open gesture, sets the automatic source and ends source picking.
void setAutomaticRetouchSource(StudioStore& store, bool on);
// Picks the source on the canvas: the edit tool, picking and the brush on, liquify off, radius capped.
void startRetouchSourcePicking(StudioStore& store);
// The selected layer's strokes emptied, one undo step (none when there were none).
void clearRetouchStrokes(StudioStore& store);

// Whether the source area controls show: for modes that copy from a source, except an automatic heal.
bool showsRetouchSourceControls(const StudioStore& store);
std::string_view modeTitle(RetouchBrushMode mode);
std::string_view modeDescription(RetouchBrushMode mode);
// The shorter side of the selected layer's photo in pixels; 0 without one.
double frequencySeparationPixelScale(const StudioStore& store);
// "선택 영역" when strokes will keep the photo selection, else "전체 레이어".
std::string scopeText(const StudioStore& store);
// The selected layer's stroke count followed by "개 보정".
std::string strokeCountText(const StudioStore& store);
// "눈 영역 없음", "눈 영역 N곳", or nothing while the count is unknown.
std::optional<std::string> eyeStatusText(std::optional<int> eyeCount);

// The selected layer's value (neutral settings without a layer or settings).
double eyeSetting(const StudioStore& store, EyeField field);
// Stores the value unclamped into the selected layer's settings (complete, the rest neutral when
// it had none): one undo step, or part of an open slider gesture.
void setEyeSetting(StudioStore& store, EyeField field, double value);
void eyeSliderEditingChanged(StudioStore& store, bool editing);

// The eyes the eye detector finds in a thumbnail (0 when detection fails).
int countEyes(const Thumbnail& thumbnail);

inline constexpr double kRetouchBrushRadiusCap = 0.025;

}  // namespace retouch_controls
}  // namespace kavri
