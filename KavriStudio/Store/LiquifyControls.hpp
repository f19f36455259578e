#pragma once

#include <string_view>

#include "Values/ModelEnums.hpp"

namespace kavri {

class StudioStore;

// The liquify brush and result controls, in the units the user sees: the radius in source pixels
// of the selected photo, strength and overall amount in percent. Values that are not finite, a
// missing photo layer and timeline workspaces are ignored without a message.
namespace liquify_controls {

// Half the shorter side of the selected layer's photo (at least 1); 1 without one.
double maximumRadius(const StudioStore& store);
// The brush radius in source pixels, 1…maximumRadius; 1 when it cannot be measured.
double displayRadius(const StudioStore& store);
// Stores the radius given in source pixels (clamped to 1…maximumRadius) as a fraction of the canvas.
void setDisplayRadius(StudioStore& store, double pixels);
double strengthPercent(const StudioStore& store);
void setStrengthPercent(StudioStore& store, double percent);
// The selected layer's overall amount in percent (absent: 100).
double amountPercent(const StudioStore& store);
// One undo step unless an editing gesture is open (the slider's drag opens one).
void setAmountPercent(StudioStore& store, double percent);
// Turns the brush on or off; on, it also turns retouching and source picking off and re-applies the radius.
void setBrushEnabled(StudioStore& store, bool enabled);
// Whether the selected layer has strokes to remove.
bool hasStrokes(const StudioStore& store);
void removeLastStroke(StudioStore& store);
void clearStrokes(StudioStore& store);

std::string_view modeTitle(LiquifyMode mode);
// "밀기" is push, "볼록" expand, anything else pinch.
LiquifyMode modeForTitle(std::string_view title);

inline constexpr const char* kRemovedLastStrokeStatus = "마지막 유동화 지점을 제거했습니다";
inline constexpr const char* kClearedStrokesStatus = "유동화 변형을 모두 지웠습니다. 실행 취소로 복원할 수 있습니다";

}  // namespace liquify_controls
}  // namespace kavri
