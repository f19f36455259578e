/*
 * Converts Adjustments to and from JSON. One template writes both the tree and the printed
 * document, and one reads both the tree and the in-place view, so the two routes cannot drift
 * apart in keys or in which fields are required. A new field has to be added to both templates
 * under the same key.
 */
#include "Model/Adjustments.hpp"

#include "Platform/Foundation/JsonPrinter.hpp"
#include "Platform/Foundation/JsonView.hpp"

namespace kavri {

// The codings read in place of the parts read here (defined beside their records).
void from_json(const JsonView& j, Adjustments& v);
void from_json(const JsonView& j, AdvancedColorSettings& v);

// Each record written through one template, into nlohmann-json's tree and the printed document alike.
template <class J>
void writeAdjustments(J& j, const Adjustments& v) {
    json::put(j, "exposure", v.exposure);
    json::put(j, "contrast", v.contrast);
    json::put(j, "saturation", v.saturation);
    json::put(j, "temperature", v.temperature);
    json::put(j, "tint", v.tint);
    json::put(j, "highlights", v.highlights);
    json::put(j, "shadows", v.shadows);
    json::put(j, "sharpness", v.sharpness);
    json::put(j, "noiseReduction", v.noiseReduction);
    json::put(j, "noiseReductionSettings", v.noiseReductionSettings);
    json::put(j, "skinSmoothing", v.skinSmoothing);
    json::put(j, "portraitSettings", v.portraitSettings);
    json::put(j, "eyeEnhancement", v.eyeEnhancement);
    json::put(j, "jawSlimming", v.jawSlimming);
    json::put(j, "bloom", v.bloom);
    json::put(j, "vignette", v.vignette);
    json::put(j, "look", v.look);
    json::put(j, "lutPath", v.lutPath);
    // This field is a CowOptional, so it is unwrapped by hand, and its key is left out when it is
    // empty. The other optional fields are handed over whole.
    if (v.advancedColor) json::put(j, "advancedColor", *v.advancedColor);
    json::put(j, "localDetail", v.localDetail);
    json::put(j, "ownColor", v.ownColor);
}

// Starts from an empty object, so nothing that j held before survives.
void to_json(Json& j, const Adjustments& v) {
    j = Json::object();
    writeAdjustments(j, v);
}
// Puts the members only; the enclosing object is not opened or closed here.
void print_json(JsonPrinter& j, const Adjustments& v) { writeAdjustments(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readAdjustments(const J& j, Adjustments& v) {
    // Anything but an object is refused before a field is touched. After that the fields are
    // assigned one by one, so an error midway leaves v partly overwritten, and the caller should
    // drop it.
    json::requireObject(j);
    v.exposure = json::required<double>(j, "exposure");
    v.contrast = json::required<double>(j, "contrast");
    v.saturation = json::required<double>(j, "saturation");
    v.temperature = json::required<double>(j, "temperature");
    v.tint = json::required<double>(j, "tint");
    v.highlights = json::required<double>(j, "highlights");
    v.shadows = json::required<double>(j, "shadows");
    v.sharpness = json::required<double>(j, "sharpness");
    v.noiseReduction = json::required<double>(j, "noiseReduction");
    // Assigned whether or not the key is there, so a value that v held earlier does not linger.
    v.noiseReductionSettings = json::optional<NoiseReductionSettings>(j, "noiseReductionSettings");
    v.skinSmoothing = json::required<double>(j, "skinSmoothing");
    v.portraitSettings = json::optional<PhotoFaceAdjustmentValues>(j, "portraitSettings");
    v.eyeEnhancement = json::required<double>(j, "eyeEnhancement");
    v.jawSlimming = json::required<double>(j, "jawSlimming");
    v.bloom = json::required<double>(j, "bloom");
    v.vignette = json::required<double>(j, "vignette");
    // The look is required, and its absence is spelled "none"; a missing lookup table is shown by
    // leaving out lutPath instead.
    v.look = json::required<Text>(j, "look");
    v.lutPath = json::optional<Text>(j, "lutPath");
    v.advancedColor = json::optional<AdvancedColorSettings>(j, "advancedColor");
    v.localDetail = json::optional<LocalDetailSettings>(j, "localDetail");
    v.ownColor = json::optional<OwnColorRecipe>(j, "ownColor");
}

void from_json(const Json& j, Adjustments& v) { readAdjustments(j, v); }
void from_json(const JsonView& j, Adjustments& v) { readAdjustments(j, v); }

}  // namespace kavri
