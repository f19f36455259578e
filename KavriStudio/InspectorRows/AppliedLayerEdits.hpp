#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Model/ImageLayer.hpp"

namespace kavri {

// Which edit of a photo layer an applied-edits entry stands for. The four cases with a payload
// carry a scalar row id (adjustment), an effect or mask id, or a retouch brush mode's raw value.
struct AppliedLayerEditTarget {
    enum class Kind {
        adjustment, effect, mask, retouch, mixer, curves, grading, pointColors, perceptual,
        noise, portrait, eyes, look, lut, crop, liquify, layerStyles,
    };
    Kind kind = Kind::adjustment;
    std::string name;  // adjustment: the scalar row id; retouch: the brush mode's raw value
    Uuid id;           // effect or mask: its identifier

    static AppliedLayerEditTarget adjustment(std::string row) { return {Kind::adjustment, std::move(row), Uuid()}; }
    static AppliedLayerEditTarget effect(const Uuid& id) { return {Kind::effect, {}, id}; }
    static AppliedLayerEditTarget mask(const Uuid& id) { return {Kind::mask, {}, id}; }
    static AppliedLayerEditTarget retouch(std::string mode) { return {Kind::retouch, std::move(mode), Uuid()}; }
    static AppliedLayerEditTarget of(Kind kind) { return {kind, {}, Uuid()}; }

    friend bool operator==(const AppliedLayerEditTarget&, const AppliedLayerEditTarget&) = default;
};

// One entry of a layer's applied-edits list. Never stored.
struct AppliedLayerEdit {
    AppliedLayerEditTarget id;
    std::string title;
    std::string value;               // empty where the entry shows none
    std::optional<bool> isEnabled;   // absent: the edit cannot be switched on and off on its own
    std::string tab;                 // the inspector tab in which the edit is made
    friend bool operator==(const AppliedLayerEdit&, const AppliedLayerEdit&) = default;
};

// The list of every non-neutral edit of one photo layer, and switching or removing one of them.
// All three work on the given layer value only; a target the layer does not hold changes nothing.
namespace AppliedLayerEdits {

// One row of the table of basic adjustment values.
struct Scalar {
    std::string id;
    std::string title;
    double (*get)(const Adjustments&);
    void (*set)(Adjustments&, double);
    std::string tab;
};

// The 17 rows, built once and shared.
const std::vector<Scalar>& scalars();

std::vector<AppliedLayerEdit> edits(const ImageLayer& layer);
void toggle(const AppliedLayerEditTarget& target, ImageLayer& layer);
void remove(const AppliedLayerEditTarget& target, ImageLayer& layer);

}  // namespace AppliedLayerEdits

}  // namespace kavri
