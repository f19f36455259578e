/*
 * Holds the rules a colour recipe must meet and turns its controls into the amounts to apply.
 * from_json fills a recipe and ends in validate, which throws when isValid says no; to_json writes
 * the same four keys without checking. scaledControls does not need a validated recipe and copes
 * with a short list.
 */
#include "LocalAI/OwnColorRecipe.hpp"

#include <algorithm>
#include <cmath>

#include "LocalAI/OwnAIError.hpp"

namespace kavri {

namespace {
// Slack of the control limits and of the curve slopes, in single precision like the values.
constexpr float kControlSlack = 0.000002f;
// These are 2/3 and 3/2, each widened by the slack.
constexpr float kMinSlope = 0.66666466f;
constexpr float kMaxSlope = 1.500002f;

bool isValidCurve(const std::vector<float>& curve) {
    // Comes first because front and back below need a curve that is not empty.
    if (curve.size() != OwnColorRecipe::kCurveLength) return false;
    if (!std::all_of(curve.begin(), curve.end(), [](float v) { return std::isfinite(v); })) return false;
    if (curve.front() != 0 || curve.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
        // Inputs lie 1/32 apart and the identity itself has slope 1: offsets 0 then 0.01 give
        // 1.32, which passes, while 0 then 0.02 give 1.64, which fails.
        const float slope = (curve[i + 1] - curve[i]) * 32.0f + 1.0f;
        if (!(slope >= kMinSlope && slope <= kMaxSlope)) return false;
    }
    return true;
}
}  // namespace

bool OwnColorRecipe::isValid() const {
    if (controls.size() != kControlCount || curves.size() != kCurveCount) return false;
    if (!std::isfinite(strength) || strength < 0 || strength > 1) return false;
    if (modelID.str() != kModelID) return false;
    for (std::size_t i = 0; i < kControlCount; ++i)
        if (!std::isfinite(controls[i]) || std::abs(controls[i]) > kControlLimits[i] + kControlSlack) return false;
    return std::all_of(curves.begin(), curves.end(), isValidCurve);
}

void OwnColorRecipe::validate() const {
    if (!isValid()) throw OwnAIError(OwnAIError::Case::invalidRecipe);
}

std::array<float, OwnColorRecipe::kControlCount> OwnColorRecipe::scaledControls() const {
    std::array<float, kControlCount> out{};
    const auto scale = static_cast<float>(strength);
    // The clamp takes off the slack that isValid lets through. Controls missing from a short list
    // stay 0.
    for (std::size_t i = 0; i < kControlCount && i < controls.size(); ++i)
        out[i] = std::clamp(controls[i], -kControlLimits[i], kControlLimits[i]) * scale;
    return out;
}

void to_json(Json& j, const OwnColorRecipe& v) {
    j = Json::object();
    json::put(j, "controls", v.controls);
    json::put(j, "curves", v.curves);
    json::put(j, "strength", v.strength);
    json::put(j, "modelID", v.modelID);
}

void from_json(const Json& j, OwnColorRecipe& v) {
    json::requireObject(j);
    v.controls = json::required<std::vector<float>>(j, "controls");
    v.curves = json::required<std::vector<std::vector<float>>>(j, "curves");
    v.strength = json::optional<double>(j, "strength").value_or(1.0);
    v.modelID = json::optional<Text>(j, "modelID").value_or(Text(OwnColorRecipe::kModelID));
    v.validate();
}

}  // namespace kavri
