#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Motion/ClipQuickMotion.hpp"

namespace kavri {

// What the quick motion panel shows for a kind and a phase.
std::string_view quickMotionKindLabel(MotionPresetKind kind);
// The symbol of a kind's tile: it points the way the picture travels in that phase.
std::string_view quickMotionKindSymbol(MotionPresetKind kind, MotionPresetPhase phase);
std::string_view quickMotionPhaseLabel(MotionPresetPhase phase);        // "시작", "끝"
std::string_view quickMotionPresetBlockTitle(MotionPresetPhase phase);  // "등장 효과", "퇴장 효과"

// The name shown for a curve: its preset's name, or "사용자 곡선".
std::string_view motionCurveName(const MotionTimingCurve& curve);

// The effect a preset tile applies. A new phase gets 0.6 s (at most half the clip), distance
// 0.25, a fade and the decelerating (entrance) or accelerating (exit) curve; a phase that has an
// effect keeps its distance, fade and curve and at most half the clip of its length. The
// reference size is always the project's canvas.
QuickMotionEffect quickMotionPresetEffect(MotionPresetKind kind, MotionPresetPhase phase,
                                          const std::optional<QuickMotionEffect>& current, double clipDuration,
                                          double canvasWidth, double canvasHeight);

// A typed or dragged length, held to 0.001 s … the clip's duration; a distance, to 0…2.
double clampedQuickMotionDuration(double seconds, double clipDuration);
double clampedQuickMotionDistance(double distance);

// The length slider's range: min(d, 0.01) … max(min(d, 10), 0.01) for a clip of d seconds.
std::pair<double, double> quickMotionLengthRange(double clipDuration);

// Seconds with 0 to 2 fraction digits ("0.6", "1.25", "2"), the way the panel writes lengths.
std::string quickMotionSecondsText(double seconds);

// The second line of a phase card: "왼쪽 · 0.6초", or "없음" without an effect or applied length.
std::string quickMotionPhaseSummary(const std::optional<QuickMotionEffect>& effect, double appliedLength);

}  // namespace kavri
