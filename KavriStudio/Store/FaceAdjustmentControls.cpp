/*
 * Edits portrait values by read, change and write: the setters take a clamped copy of the current
 * record, alter fields through references picked by enum, and pass the whole record to one
 * function that stores it. Because each change starts from the store's current values, fields that
 * are not touched survive. Ranges and eye pairs are computed from the order of the `Amount`
 * enumerators, so that order is part of the logic.
 */
#include "Store/FaceAdjustmentControls.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Store/StudioStore.hpp"

namespace kavri::face_controls {

std::string_view categoryTitle(Category c) {
    switch (c) {
    case Category::skin: return "피부";
    case Category::eyes: return "눈";
    case Category::nose: return "코";
    case Category::mouth: return "입";
    case Category::contour: return "윤곽";
    }
    return "";
}

// The reference points into `v` and is valid only as long as that record lives. The face-feature
// amounts sit in the nested liquify record, the first seven directly in `v`.
double& amountOf(PhotoFaceAdjustmentValues& v, Amount a) {
    PhotoFaceLiquifySettings& l = v.liquify;
    switch (a) {
    case Amount::smoothing: return v.smoothing;
    case Amount::blemishes: return v.blemishes;
    case Amount::tone: return v.tone;
    case Amount::brightness: return v.brightness;
    case Amount::definition: return v.definition;
    case Amount::eyes: return v.eyes;
    case Amount::jaw: return v.jaw;
    case Amount::leftEyeSize: return l.leftEyeSize;
    case Amount::rightEyeSize: return l.rightEyeSize;
    case Amount::leftEyeHeight: return l.leftEyeHeight;
    case Amount::rightEyeHeight: return l.rightEyeHeight;
    case Amount::leftEyeWidth: return l.leftEyeWidth;
    case Amount::rightEyeWidth: return l.rightEyeWidth;
    case Amount::leftEyeTilt: return l.leftEyeTilt;
    case Amount::rightEyeTilt: return l.rightEyeTilt;
    case Amount::eyeDistance: return l.eyeDistance;
    case Amount::noseHeight: return l.noseHeight;
    case Amount::noseWidth: return l.noseWidth;
    case Amount::smile: return l.smile;
    case Amount::upperLip: return l.upperLip;
    case Amount::lowerLip: return l.lowerLip;
    case Amount::mouthWidth: return l.mouthWidth;
    case Amount::mouthHeight: return l.mouthHeight;
    }
    return v.smoothing;
}

// Depends on the enum order: `leftEyeSize` and everything after it run from -1 to 1, everything
// before it from 0. A new amount must be inserted on the side that matches its range.
double lowerBound(Amount a) { return int(a) >= int(Amount::leftEyeSize) ? -1 : 0; }

std::string_view pairTitle(EyePair p) {
    switch (p) {
    case EyePair::size: return "크기";
    case EyePair::height: return "높이";
    case EyePair::width: return "너비";
    case EyePair::tilt: return "기울기";
    }
    return "";
}

// Works because left and right amounts alternate in the same order as `EyePair`. For `width`,
// index 2, the offset is 4 for `leftEyeWidth` and 5 for `rightEyeWidth`.
Amount leftOf(EyePair p) { return Amount(int(Amount::leftEyeSize) + 2 * int(p)); }
Amount rightOf(EyePair p) { return Amount(int(Amount::leftEyeSize) + 2 * int(p) + 1); }

bool& linkOf(PhotoFaceAdjustmentValues& v, EyePair p) {
    switch (p) {
    case EyePair::size: return v.liquify.linkEyeSize;
    case EyePair::height: return v.liquify.linkEyeHeight;
    case EyePair::width: return v.liquify.linkEyeWidth;
    case EyePair::tilt: return v.liquify.linkEyeTilt;
    }
    return v.liquify.linkEyeSize;
}

void applyFaceAdjustmentChange(StudioStore& store, const PhotoFaceAdjustmentValues& values) {
    if (!store.canApplyClipColorEdits()) return;
    // Starts from the target's full adjustments, so settings outside the portrait part are carried
    // over.
    Adjustments adjustments = store.activeAdjustments();
    setPortraitSettings(adjustments, values);
    store.replaceColorTargetAdjustments(adjustments);
}

PhotoFaceAdjustmentValues currentValues(const StudioStore& store) {
    const Adjustments a = store.activeAdjustments();
    // A stored portrait record wins outright; the three single amounts are read only when there is
    // none.
    if (a.portraitSettings) return a.portraitSettings->clamped();
    PhotoFaceAdjustmentValues seed;
    seed.smoothing = a.skinSmoothing;
    seed.eyes = a.eyeEnhancement;
    seed.jaw = a.jawSlimming;
    return seed.clamped();
}

void setAmount(StudioStore& store, Amount amount, double value) {
    // `std::clamp` would let a NaN through, so it is refused here; infinities are refused too
    // instead of landing on a limit.
    if (!std::isfinite(value)) return;
    PhotoFaceAdjustmentValues v = currentValues(store);
    // A value of -0.3 becomes 0 for `jaw` but stays -0.3 for `smile`; 1.4 becomes 1 for both.
    amountOf(v, amount) = std::clamp(value, lowerBound(amount), 1.0);
    applyFaceAdjustmentChange(store, v);
}

void setLinkedEyeAmount(StudioStore& store, EyePair pair, double value) {
    if (!std::isfinite(value)) return;
    PhotoFaceAdjustmentValues v = currentValues(store);
    const double clamped = std::clamp(value, -1.0, 1.0);
    amountOf(v, leftOf(pair)) = clamped;
    if (linkOf(v, pair)) amountOf(v, rightOf(pair)) = clamped;
    applyFaceAdjustmentChange(store, v);
}

void setEyeLink(StudioStore& store, EyePair pair, bool linked) {
    PhotoFaceAdjustmentValues v = currentValues(store);
    linkOf(v, pair) = linked;
    // The left side wins, and the right eye's own value is overwritten; unlinking later does not
    // bring it back.
    if (linked) amountOf(v, rightOf(pair)) = amountOf(v, leftOf(pair));
    applyFaceAdjustmentChange(store, v);
}

void applyAutomatic(StudioStore& store) {
    PhotoFaceAdjustmentValues v = currentValues(store);
    // These are set, not added, so applying twice gives the same result as once.
    v.smoothing = 0.25;
    v.blemishes = 0.25;
    v.tone = 0.15;
    v.eyes = 0.15;
    applyFaceAdjustmentChange(store, v);
}

void reset(StudioStore& store) { applyFaceAdjustmentChange(store, PhotoFaceAdjustmentValues{}); }

}  // namespace kavri::face_controls
