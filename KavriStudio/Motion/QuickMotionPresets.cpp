/*
 * Supplies the labels, symbols, default settings, limits and display texts for one-step entrance
 * and exit motions. Choosing a kind goes through quickMotionPresetEffect, which either adapts the
 * current effect or fills in defaults for the phase. The clamping functions bound typed values by
 * the clip's length or fixed limits, and the summary combines a kind's label with its formatted
 * length. Everything here works from its arguments alone and keeps no state.
 */
#include "Motion/QuickMotionPresets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kavri {

std::string_view quickMotionKindLabel(MotionPresetKind kind) {
    switch (kind) {
        case MotionPresetKind::left: return "왼쪽";
        case MotionPresetKind::right: return "오른쪽";
        case MotionPresetKind::bottom: return "아래";
        case MotionPresetKind::fade: return "페이드";
        case MotionPresetKind::small: return "작게";
        case MotionPresetKind::large: return "크게";
    }
    return {};
}

std::string_view quickMotionKindSymbol(MotionPresetKind kind, MotionPresetPhase phase) {
    // Arrows follow the movement, so the same side flips with the phase: left points right on
    // entrance and left on exit. The two size kinds swap their symbols in the same way, while fade
    // has one for both.
    const bool in = phase == MotionPresetPhase::entrance;
    switch (kind) {
        case MotionPresetKind::left: return in ? "arrow.right" : "arrow.left";
        case MotionPresetKind::right: return in ? "arrow.left" : "arrow.right";
        case MotionPresetKind::bottom: return in ? "arrow.up" : "arrow.down";
        case MotionPresetKind::fade: return "circle.lefthalf.filled";
        case MotionPresetKind::small:
            return in ? "arrow.up.left.and.arrow.down.right" : "arrow.down.right.and.arrow.up.left";
        case MotionPresetKind::large:
            return in ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right";
    }
    return {};
}

std::string_view quickMotionPhaseLabel(MotionPresetPhase phase) {
    return phase == MotionPresetPhase::entrance ? "시작" : "끝";
}

std::string_view quickMotionPresetBlockTitle(MotionPresetPhase phase) {
    return phase == MotionPresetPhase::entrance ? "등장 효과" : "퇴장 효과";
}

std::string_view motionCurveName(const MotionTimingCurve& curve) {
    // The match is exact, so a preset with any one value altered is shown under the custom name.
    const std::optional<MotionCurvePreset> preset = matchingPreset(curve);
    return preset ? displayName(*preset) : kCustomCurveName;
}

QuickMotionEffect quickMotionPresetEffect(MotionPresetKind kind, MotionPresetPhase phase,
                                          const std::optional<QuickMotionEffect>& current, double clipDuration,
                                          double canvasWidth, double canvasHeight) {
    QuickMotionEffect effect;
    if (current) {
        effect = *current;
        // Changing the kind keeps the existing distance, fade and curve, but the duration is cut
        // to half the clip.
        effect.duration = std::min(current->duration, clipDuration * 0.5);
    } else {
        // A 4 s clip gets 0.6 s and a 1 s clip gets 0.5 s, so an entrance and an exit with these
        // defaults never overlap.
        effect.duration = std::min(0.6, clipDuration * 0.5);
        effect.distance = 0.25;
        effect.fade = true;
        effect.curve = curve(phase == MotionPresetPhase::entrance ? MotionCurvePreset::decelerate
                                                                  : MotionCurvePreset::accelerate);
    }
    // Set on both paths, so a kept effect also takes the canvas size passed in now.
    effect.kind = kind;
    effect.referenceWidth = canvasWidth;
    effect.referenceHeight = canvasHeight;
    return effect;
}

double clampedQuickMotionDuration(double seconds, double clipDuration) {
    // The clip's length is applied last and wins over the minimum: a 0.0005 s clip gives 0.0005,
    // not 0.001.
    return std::min(std::max(seconds, 0.001), clipDuration);
}

double clampedQuickMotionDistance(double distance) { return std::min(std::max(distance, 0.0), 2.0); }

std::pair<double, double> quickMotionLengthRange(double clipDuration) {
    // The upper end never drops below 0.01, which keeps the range in order: a 0.005 s clip gives
    // 0.005…0.01, a 4 s clip 0.01…4 and a 60 s clip 0.01…10.
    return {std::min(clipDuration, 0.01), std::max(std::min(clipDuration, 10.0), 0.01)};
}

std::string quickMotionSecondsText(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    std::string shown = text;
    // Zeros are stripped only after a decimal point, and the point itself stops the loop: 1.50
    // becomes 1.5 and 2.00 becomes 2. Text without a point, such as inf, is left whole.
    if (shown.find('.') != std::string::npos) {
        while (shown.back() == '0') shown.pop_back();
        if (shown.back() == '.') shown.pop_back();
    }
    // Tiny negative values round to -0.00, which the stripping above turns into -0.
    if (shown == "-0") shown = "0";
    return shown;
}

std::string quickMotionPhaseSummary(const std::optional<QuickMotionEffect>& effect, double appliedLength) {
    // The negated test also treats a NaN length as no effect. The length shown is the one passed
    // in, which may differ from the effect's own duration.
    if (!effect || !(appliedLength > 0)) return "없음";
    return std::string(quickMotionKindLabel(effect->kind)) + " · " + quickMotionSecondsText(appliedLength) + "초";
}

}  // namespace kavri
