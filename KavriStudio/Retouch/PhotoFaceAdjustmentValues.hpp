#pragma once

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Face-feature reshaping: sixteen signed amounts in −1…1 (0 leaves the feature alone) and
// four flags that only tell the face panel to edit a left/right pair as one.
// "Left" and "right" are the picture's, not the subject's.
struct PhotoFaceLiquifySettings {
    double leftEyeSize = 0;
    double rightEyeSize = 0;
    double leftEyeHeight = 0;
    double rightEyeHeight = 0;
    double leftEyeWidth = 0;
    double rightEyeWidth = 0;
    double leftEyeTilt = 0;
    double rightEyeTilt = 0;
    double eyeDistance = 0;
    double noseHeight = 0;
    double noseWidth = 0;
    double smile = 0;
    double upperLip = 0;
    double lowerLip = 0;
    double mouthWidth = 0;
    double mouthHeight = 0;
    bool linkEyeSize = true;
    bool linkEyeHeight = true;
    bool linkEyeWidth = true;
    bool linkEyeTilt = true;

    // Every amount within −1…1, a non-finite amount becoming 0; flags unchanged.
    PhotoFaceLiquifySettings clamped() const;
    // At least one clamped amount is not 0.
    bool hasAdjustments() const;
    // Throws StudioError when an amount is not finite or beyond ±1.
    void validate() const;
    friend bool operator==(const PhotoFaceLiquifySettings&, const PhotoFaceLiquifySettings&) = default;
};

// The portrait values of an `Adjustments` (its `portraitSettings`).
struct PhotoFaceAdjustmentValues {
    double smoothing = 0;
    double blemishes = 0;
    double tone = 0;
    double brightness = 0;
    double definition = 0.65;  // how much of the skin's own texture survives; never an adjustment by itself
    double eyes = 0;
    double jaw = 0;
    PhotoFaceLiquifySettings liquify;

    // The seven amounts within 0…1 (non-finite: 0, or 0.65 for `definition`), liquify clamped.
    PhotoFaceAdjustmentValues clamped() const;
    // Any of smoothing, blemishes, tone, brightness, eyes, jaw finite and above 0, or liquify
    // adjustments.
    bool hasAdjustments() const;
    // Throws StudioError "인물 보정 값이 범위를 벗어났습니다." for an amount out of range.
    void validate() const;
    friend bool operator==(const PhotoFaceAdjustmentValues&, const PhotoFaceAdjustmentValues&) = default;
};

// Stores portrait values into an adjustments record (fields portraitSettings, skinSmoothing,
// eyeEnhancement, jawSlimming): the clamped values, with the older single-value fields zeroed
// so that they never add to the portrait values.
template <class Adjustments>
void setPortraitSettings(Adjustments& adjustments, const PhotoFaceAdjustmentValues& values) {
    adjustments.portraitSettings = values.clamped();
    adjustments.skinSmoothing = 0;
    adjustments.eyeEnhancement = 0;
    adjustments.jawSlimming = 0;
}

inline constexpr const char* kPortraitValuesOutOfRangeMessage = "인물 보정 값이 범위를 벗어났습니다.";

// Writing writes every key; reading treats every key as optional (missing or null gives the
// default) and does not clamp.
void to_json(Json& j, const PhotoFaceLiquifySettings& v);
void from_json(const Json& j, PhotoFaceLiquifySettings& v);
void to_json(Json& j, const PhotoFaceAdjustmentValues& v);
void from_json(const Json& j, PhotoFaceAdjustmentValues& v);

}  // namespace kavri
