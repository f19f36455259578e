#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Retouch/PhotoFaceAdjustmentValues.hpp"

namespace kavri {

class StudioStore;

// The portrait controls over the colour target's portrait values: every change reads the current
// values, changes one field (or a linked pair) and hands the whole record to the store.
namespace face_controls {

enum class Category { skin, eyes, nose, mouth, contour };
// One amount of the portrait values: its place, its range (0…1 or −1…1) and its label.
enum class Amount {
    smoothing, blemishes, tone, brightness, definition, eyes, jaw,
    leftEyeSize, rightEyeSize, leftEyeHeight, rightEyeHeight, leftEyeWidth, rightEyeWidth, leftEyeTilt, rightEyeTilt,
    eyeDistance, noseHeight, noseWidth, smile, upperLip, lowerLip, mouthWidth, mouthHeight,
};
// A left/right pair of eye amounts edited together while linked.
enum class EyePair { size, height, width, tilt };

std::string_view categoryTitle(Category c);
double& amountOf(PhotoFaceAdjustmentValues& values, Amount amount);
double lowerBound(Amount amount);  // 0, or −1 for the face-feature amounts
std::string_view pairTitle(EyePair pair);
Amount leftOf(EyePair pair);
Amount rightOf(EyePair pair);
bool& linkOf(PhotoFaceAdjustmentValues& values, EyePair pair);

// Stores the clamped values as the colour target's portrait values with its single face amounts
// zeroed (the selected colour node, only a correction node, else the selected clip or photo
// layer): one undo step, or part of an open gesture; nothing when nothing changes.
void applyFaceAdjustmentChange(StudioStore& store, const PhotoFaceAdjustmentValues& values);
// The colour target's portrait values, clamped; seeded from its single face amounts without them.
PhotoFaceAdjustmentValues currentValues(const StudioStore& store);
// One amount set (clamped to its range).
void setAmount(StudioStore& store, Amount amount, double value);
// The pair's left amount, and the right one too while linked.
void setLinkedEyeAmount(StudioStore& store, EyePair pair, double value);
// Linking copies the left amount to the right in the same change; unlinking only clears the flag.
void setEyeLink(StudioStore& store, EyePair pair, bool linked);
// Smoothing 0.25, blemishes 0.25, tone 0.15 and eyes 0.15; everything else kept.
void applyAutomatic(StudioStore& store);
// Every field back to its default (links on).
void reset(StudioStore& store);

}  // namespace face_controls
}  // namespace kavri
