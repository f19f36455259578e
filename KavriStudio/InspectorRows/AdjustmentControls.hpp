#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Inspector/InspectorColorPage.hpp"
#include "Model/Adjustments.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

// The numbers of Adjustments that the inspector's sliders address. Texture, clarity and vibrance
// live in the optional local detail: they read 0 while it is absent, and writing one creates it
// with three zeros first; writing never removes it.
enum class AdjustmentField {
    exposure, contrast, highlights, shadows,
    temperature, tint, saturation, vibrance,
    texture, clarity, sharpness,
    bloom, vignette,
};

double adjustmentValue(const Adjustments& adjustments, AdjustmentField field);
void setAdjustmentValue(Adjustments& adjustments, AdjustmentField field, double value);

// One slider of a colour page: what it shows and the range it drags over.
struct AdjustmentSlider {
    std::string_view label;
    AdjustmentField field;
    double lower;
    double upper;
    std::string_view unit;  // empty: none
};

// The sliders of the light, balance, detail and look pages, in page order; none for other pages.
std::vector<AdjustmentSlider> adjustmentSliders(InspectorColorPage page);

// The header above a page's controls; none for the colour panel pages.
std::optional<std::string_view> colorPageHeaderTitle(InspectorColorPage page);

// The value text of a slider row: no decimals when the range ends above 100, else two; then a
// blank and the unit (one trailing blank when there is none).
std::string sliderValueText(double value, double upper, std::string_view unit);

// The neutral set a colour and portrait reset writes: every optional part dropped, no look, no LUT.
void resetAdjustmentsToNeutral(Adjustments& adjustments);

// Every photo layer of the project receives the complete value.
void setAdjustmentsOfAllLayers(StudioProject& project, const Adjustments& adjustments);

struct FilmLookOption {
    std::string_view title;
    std::string_view identifier;  // stored as Adjustments::look
};
const std::vector<FilmLookOption>& filmLookOptions();

// The last component of a LUT path, as shown under the load button.
std::string lutFileName(std::string_view path);

}  // namespace kavri
