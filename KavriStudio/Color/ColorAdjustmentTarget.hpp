#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "Color/AdvancedColorSettings.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// Which advanced colour settings are meant: the current adjustments (the selected photo layer,
// clip or colour node), or those of one mask of the selected photo layer.
struct ColorAdjustmentTarget {
    std::optional<Uuid> maskID;  // none: the current adjustments

    static ColorAdjustmentTarget global() { return {}; }
    static ColorAdjustmentTarget mask(const Uuid& id) { return {id}; }
    bool isGlobal() const { return !maskID.has_value(); }
    friend bool operator==(const ColorAdjustmentTarget&, const ColorAdjustmentTarget&) = default;
};

// The point colour whose selected range the photo preview shows.
struct PointRangePreview {
    ColorAdjustmentTarget target;
    Uuid pointID;
    friend bool operator==(const PointRangePreview&, const PointRangePreview&) = default;
};

// Where a point-colour pick goes: the project and photo layer picking began on, and the settings.
struct PointColorSampleTarget {
    Uuid projectID;
    Uuid layerID;
    ColorAdjustmentTarget target;
    friend bool operator==(const PointColorSampleTarget&, const PointColorSampleTarget&) = default;
};

// A two-way binding of one advanced colour settings value: the colour panel reads through `get`
// and hands every change to `set`, whose owner validates, stores and commits it.
struct AdvancedColorBinding {
    std::function<AdvancedColorSettings()> get;
    std::function<void(const AdvancedColorSettings&)> set;
};

// The sections of the colour panel; the raw value is the section's title.
enum class AdvancedColorSection { mixer, curves, grading, point, perceptual };
KAVRI_ENUM(AdvancedColorSection, {AdvancedColorSection::mixer, "색상 혼합"}, {AdvancedColorSection::curves, "곡선"},
           {AdvancedColorSection::grading, "컬러 그레이딩"}, {AdvancedColorSection::point, "포인트 색상"},
           {AdvancedColorSection::perceptual, "지각 색상"})

}  // namespace kavri
