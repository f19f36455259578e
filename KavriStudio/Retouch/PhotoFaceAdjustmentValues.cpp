/*
 * Clamps, checks and converts the portrait and reshaping amounts to and from JSON by looping over
 * tables that pair a member pointer with its key. The loops share these tables, so a new amount
 * needs a row here to be clamped, validated and stored. The portrait functions handle their own
 * seven amounts and then pass the nested reshaping settings to the matching function there.
 * Reading keeps numbers as they are, so a caller that needs them in range has to clamp or validate
 * afterwards.
 */
#include "Retouch/PhotoFaceAdjustmentValues.hpp"

#include <array>
#include <cmath>

namespace kavri {

namespace {

using LiquifyAmount = double PhotoFaceLiquifySettings::*;
// The array size is fixed at 16. A new row needs a larger count, and the string is the stored JSON
// key, so renaming it makes existing data fall back to the default.
constexpr std::array<std::pair<LiquifyAmount, const char*>, 16> kLiquifyAmounts = {{
    {&PhotoFaceLiquifySettings::leftEyeSize, "leftEyeSize"},
    {&PhotoFaceLiquifySettings::rightEyeSize, "rightEyeSize"},
    {&PhotoFaceLiquifySettings::leftEyeHeight, "leftEyeHeight"},
    {&PhotoFaceLiquifySettings::rightEyeHeight, "rightEyeHeight"},
    {&PhotoFaceLiquifySettings::leftEyeWidth, "leftEyeWidth"},
    {&PhotoFaceLiquifySettings::rightEyeWidth, "rightEyeWidth"},
    {&PhotoFaceLiquifySettings::leftEyeTilt, "leftEyeTilt"},
    {&PhotoFaceLiquifySettings::rightEyeTilt, "rightEyeTilt"},
    {&PhotoFaceLiquifySettings::eyeDistance, "eyeDistance"},
    {&PhotoFaceLiquifySettings::noseHeight, "noseHeight"},
    {&PhotoFaceLiquifySettings::noseWidth, "noseWidth"},
    {&PhotoFaceLiquifySettings::smile, "smile"},
    {&PhotoFaceLiquifySettings::upperLip, "upperLip"},
    {&PhotoFaceLiquifySettings::lowerLip, "lowerLip"},
    {&PhotoFaceLiquifySettings::mouthWidth, "mouthWidth"},
    {&PhotoFaceLiquifySettings::mouthHeight, "mouthHeight"},
}};

using LiquifyLink = bool PhotoFaceLiquifySettings::*;
// The flags have their own table because they are bool and take part in JSON only; clamping,
// validation and the test for adjustments pass over them.
constexpr std::array<std::pair<LiquifyLink, const char*>, 4> kLiquifyLinks = {{
    {&PhotoFaceLiquifySettings::linkEyeSize, "linkEyeSize"},
    {&PhotoFaceLiquifySettings::linkEyeHeight, "linkEyeHeight"},
    {&PhotoFaceLiquifySettings::linkEyeWidth, "linkEyeWidth"},
    {&PhotoFaceLiquifySettings::linkEyeTilt, "linkEyeTilt"},
}};

using PortraitAmount = double PhotoFaceAdjustmentValues::*;
// The fallback serves clamping only. Reading JSON takes its defaults from the member initialisers,
// so the 0.65 of definition stands in two places that must agree.
struct PortraitField {
    PortraitAmount field;
    const char* key;
    double fallback;  // the default, and what a non-finite value clamps to
};
constexpr std::array<PortraitField, 7> kPortraitAmounts = {{
    {&PhotoFaceAdjustmentValues::smoothing, "smoothing", 0},
    {&PhotoFaceAdjustmentValues::blemishes, "blemishes", 0},
    {&PhotoFaceAdjustmentValues::tone, "tone", 0},
    {&PhotoFaceAdjustmentValues::brightness, "brightness", 0},
    {&PhotoFaceAdjustmentValues::definition, "definition", 0.65},
    {&PhotoFaceAdjustmentValues::eyes, "eyes", 0},
    {&PhotoFaceAdjustmentValues::jaw, "jaw", 0},
}};

// Infinity counts as non-finite and gives the fallback, not the nearest limit. With lo = -1, an
// amount of -1.7 becomes -1 and 3 becomes 1.
double clampedAmount(double v, double lo, double fallback) {
    if (!std::isfinite(v)) return fallback;
    if (v < lo) return lo;
    if (v >= 1) return 1;
    return v;
}

}  // namespace

PhotoFaceLiquifySettings PhotoFaceLiquifySettings::clamped() const {
    // Starting from a copy carries the link flags over unchanged.
    PhotoFaceLiquifySettings out = *this;
    for (const auto& [field, key] : kLiquifyAmounts) out.*field = clampedAmount(this->*field, -1, 0);
    return out;
}

bool PhotoFaceLiquifySettings::hasAdjustments() const {
    // Tests the clamped copy because a raw NaN compares as different from 0 and would count as an
    // adjustment.
    const PhotoFaceLiquifySettings c = clamped();
    for (const auto& [field, key] : kLiquifyAmounts)
        if (c.*field != 0) return true;
    return false;
}

void PhotoFaceLiquifySettings::validate() const {
    for (const auto& [field, key] : kLiquifyAmounts) {
        const double v = this->*field;
        // The finite test is needed as well, since NaN passes a plain comparison with 1.
        if (!std::isfinite(v) || std::fabs(v) > 1) throw StudioError(kPortraitValuesOutOfRangeMessage);
    }
}

PhotoFaceAdjustmentValues PhotoFaceAdjustmentValues::clamped() const {
    PhotoFaceAdjustmentValues out = *this;
    for (const auto& f : kPortraitAmounts) out.*(f.field) = clampedAmount(this->*(f.field), 0, f.fallback);
    out.liquify = liquify.clamped();
    return out;
}

bool PhotoFaceAdjustmentValues::hasAdjustments() const {
    // Leaves out definition, whose default of 0.65 would otherwise make untouched values look
    // adjusted. The finite test keeps the answer in line with clamping, which turns an infinite
    // amount into 0.
    for (double v : {smoothing, blemishes, tone, brightness, eyes, jaw})
        if (std::isfinite(v) && v > 0) return true;
    return liquify.hasAdjustments();
}

void PhotoFaceAdjustmentValues::validate() const {
    // Looks at the raw values; validating a clamped copy would never throw.
    for (const auto& f : kPortraitAmounts) {
        const double v = this->*(f.field);
        if (!std::isfinite(v) || v < 0 || v > 1) throw StudioError(kPortraitValuesOutOfRangeMessage);
    }
    liquify.validate();
}

void to_json(Json& j, const PhotoFaceLiquifySettings& v) {
    j = Json::object();
    for (const auto& [field, key] : kLiquifyAmounts) json::put(j, key, v.*field);
    for (const auto& [field, key] : kLiquifyLinks) json::put(j, key, v.*field);
}

void from_json(const Json& j, PhotoFaceLiquifySettings& v) {
    json::requireObject(j);
    // Resets the target first, so a key absent from the JSON gives the default and not whatever
    // the object held before.
    v = PhotoFaceLiquifySettings{};
    for (const auto& [field, key] : kLiquifyAmounts)
        if (auto value = json::optional<double>(j, key)) v.*field = *value;
    for (const auto& [field, key] : kLiquifyLinks)
        if (auto value = json::optional<bool>(j, key)) v.*field = *value;
}

void to_json(Json& j, const PhotoFaceAdjustmentValues& v) {
    j = Json::object();
    for (const auto& f : kPortraitAmounts) json::put(j, f.key, v.*(f.field));
    json::put(j, "liquify", v.liquify);
}

void from_json(const Json& j, PhotoFaceAdjustmentValues& v) {
    json::requireObject(j);
    v = PhotoFaceAdjustmentValues{};
    for (const auto& f : kPortraitAmounts)
        if (auto value = json::optional<double>(j, f.key)) v.*(f.field) = *value;
    // A missing liquify object leaves the defaults set by the reset above.
    if (auto liquify = json::optional<PhotoFaceLiquifySettings>(j, "liquify")) v.liquify = *liquify;
}

}  // namespace kavri
