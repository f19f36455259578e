#pragma once

#include <optional>

#include "Motion/MotionPresetKind.hpp"
#include "Motion/MotionTimingCurve.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Offsets a quick motion adds to a clip's motion: pixels added to x and y, factors on scale and opacity.
struct QuickMotionOffset {
    double dx = 0;
    double dy = 0;
    double scale = 1;
    double opacity = 1;
    friend bool operator==(const QuickMotionOffset&, const QuickMotionOffset&) = default;
};

// One phase of a quick motion: what moves, for how long, how far and on which curve.
struct QuickMotionEffect {
    MotionPresetKind kind = MotionPresetKind::fade;
    double duration = 0;         // seconds
    double distance = 0;         // fraction of the reference side, or scale change for small/large
    double referenceWidth = 0;   // pixels of the canvas the distance refers to
    double referenceHeight = 0;
    bool fade = false;
    MotionTimingCurve curve;

    bool isValid() const;
    // The offset at distance-from-rest p: 0 is rest, 1 fully off.
    QuickMotionOffset offset(double progress) const;

    friend bool operator==(const QuickMotionEffect&, const QuickMotionEffect&) = default;
};

// When one phase runs, in clip-local seconds (the start may lie outside the clip).
struct QuickMotionPhaseTiming {
    double start = 0;
    double duration = 0;
    friend bool operator==(const QuickMotionPhaseTiming&, const QuickMotionPhaseTiming&) = default;
};

// A clip's quick entrance and exit, in one of three forms: plain (the clip is the motion clock),
// motion clock (clockOffset and clockDuration, kept by pieces cut from a longer clip), or phase
// timing (each present phase with its own timing).
struct ClipQuickMotion {
    struct Range {
        double lower = 0;
        double upper = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    std::optional<QuickMotionEffect> entrance;
    std::optional<QuickMotionEffect> exit{};
    std::optional<double> clockOffset{};
    std::optional<double> clockDuration{};
    std::optional<QuickMotionPhaseTiming> entranceTiming{};
    std::optional<QuickMotionPhaseTiming> exitTiming{};

    bool isValid() const;
    // Throws StudioError ("시작·끝 모션의 시간·거리·곡선 값을 확인하세요.") unless isValid().
    void validate() const;
    bool isEmpty() const { return !entrance && !exit; }

    // Entrance and exit seconds on a clock of the given length, shrunk in proportion to fit.
    std::pair<double, double> phaseDurations(double clockDuration) const;
    std::optional<QuickMotionPhaseTiming> phaseTiming(MotionPresetPhase phase, double clipDuration) const;
    // The part of the clip in which the phase runs; none when it runs outside or not at all.
    std::optional<Range> activeRange(MotionPresetPhase phase, double clipDuration) const;
    QuickMotionOffset sample(double time, double clipDuration) const;
    double maximumScale() const;

    // Edits: each returns the changed motion or throws StudioError and changes nothing.
    ClipQuickMotion setting(const std::optional<QuickMotionEffect>& effect, MotionPresetPhase phase,
                            double clipDuration) const;
    // The motion of the piece a…b cut from a clip of duration c.
    ClipQuickMotion split(double a, double b, double c) const;
    // The clip's head moved later by dt seconds.
    ClipQuickMotion offsettingClock(double dt) const;
    ClipQuickMotion scaled(double factor) const;
    ClipQuickMotion scaledToOutput(double width, double height) const;

    friend bool operator==(const ClipQuickMotion&, const ClipQuickMotion&) = default;
};

// Length of a phase's active range for a clip's quick motion (0 without motion or range).
double quickMotionActiveDuration(const std::optional<ClipQuickMotion>& motion, MotionPresetPhase phase,
                                 double clipDuration);

void to_json(Json& j, const QuickMotionEffect& v);
void from_json(const Json& j, QuickMotionEffect& v);
void to_json(Json& j, const QuickMotionPhaseTiming& v);
void from_json(const Json& j, QuickMotionPhaseTiming& v);
void to_json(Json& j, const ClipQuickMotion& v);
void from_json(const Json& j, ClipQuickMotion& v);

}  // namespace kavri
