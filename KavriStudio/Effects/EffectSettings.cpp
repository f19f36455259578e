/*
 * Checks the effect settings records against their limits and moves them to and from JSON. For
 * each record, one write template serves both the nlohmann-json tree and the printer, and one read
 * template serves both the tree and the in-place view, so the two routes use the same keys.
 * Reading copies the numbers as they stand and does not test ranges, so a caller that needs usable
 * settings has to ask isValid afterwards. Shake and glitch take their limits from the shared
 * parameter table, while the other checks here spell theirs out.
 */
#include "Effects/EffectSettings.hpp"

#include "Platform/Foundation/JsonView.hpp"
#include "Platform/Foundation/ClosedRange.hpp"
#include "Platform/Foundation/JsonPrinter.hpp"

#include <cmath>

namespace kavri {

// The codings read in place of the parts read here (defined beside their records).
void from_json(const JsonView& j, CameraShakeSettings& v);
void from_json(const JsonView& j, ChromaKeySettings& v);
void from_json(const JsonView& j, ChromaMatteSettings& v);
void from_json(const JsonView& j, CornerPinSettings& v);
void from_json(const JsonView& j, CropEffectSettings& v);
void from_json(const JsonView& j, FilmGrainSettings& v);
void from_json(const JsonView& j, NeonLineSettings& v);
// The corner pin and the chroma key nest a NormalizedPoint and an RGBColor, so the view readers of
// these two value types have to be known here besides those of the settings records.
void from_json(const JsonView& j, NormalizedPoint& v);
void from_json(const JsonView& j, RGBColor& v);
void from_json(const JsonView& j, RGBGlitchSettings& v);
void from_json(const JsonView& j, TurbulenceSettings& v);

namespace {

// The finite test has to come first, because truncating infinity gives infinity again and would
// count as whole. 3.0 passes and 2.5 fails; negative whole numbers pass, so callers pair this with
// a range check.
bool whole(double v) { return std::isfinite(v) && std::trunc(v) == v; }

// True when every listed field lies within the range of its row in the kind's parameter table.
template <class Settings>
bool withinRows(const Settings& s, EffectKind kind, double Settings::*const* fields) {
    // Row i of the table is matched with fields[i] purely by position. The pointer carries no
    // length and the loop runs to the table's size, so the field list must have an entry for each
    // row, in the table's order.
    const auto& rows = parameters(kind);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double v = s.*fields[i];
        // One bad field is enough to reject the record. NaN and infinities are refused explicitly,
        // so the result does not hang on how the range compares them.
        if (!std::isfinite(v) || !rows[i].range.contains(v)) return false;
    }
    return true;
}

// The order must follow the camera shake rows of the parameter table, or a value would be tested
// against another parameter's range. A parameter added to the table needs its entry here at the
// same position.
constexpr double CameraShakeSettings::*kShakeFields[] = {
    &CameraShakeSettings::strength,  &CameraShakeSettings::translation, &CameraShakeSettings::rotation,
    &CameraShakeSettings::frequency, &CameraShakeSettings::seed,        &CameraShakeSettings::edgeFill};

// Tied by position to the glitch rows of the parameter table in the same way as the shake list;
// swapping two entries here would still compile.
constexpr double RGBGlitchSettings::*kGlitchFields[] = {
    &RGBGlitchSettings::strength,   &RGBGlitchSettings::split,     &RGBGlitchSettings::displacement,
    &RGBGlitchSettings::bandHeight, &RGBGlitchSettings::frequency, &RGBGlitchSettings::seed};

}  // namespace

// Contrast is the one signed value, and black cleanup ends at 0.95 rather than 1. The neutral
// matte, density 1 and the rest 0, sits at the ends or the middle of these ranges.
bool ChromaMatteSettings::isValid() const {
    return within(density, 0, 1) && within(fill, 0, 1) && within(blackCleanup, 0, 0.95) && within(contrast, -1, 1);
}

bool ChromaKeySettings::isValid() const {
    return color.isValid() && within(tolerance, 0, 1) && within(softness, 0.001, 1) && within(despill, 0, 1) && within(choke, -2, 2) &&
           within(feather, 0, 2) && (!matte || matte->isValid());
}

// Complexity counts noise octaves, so it must be whole, and its upper limit of 5 matches the five
// octaves the turbulence renderer has. A complexity of 2.5 lies in range and is still refused.
bool TurbulenceSettings::isValid() const {
    return within(amount, 0, 15) && within(size, 1, 100) && within(speed, 0, 5) && whole(complexity) &&
           within(complexity, 1, 5) && within(edgePinning, 0, 1) && whole(seed) && within(seed, 0, 65535);
}

// The three tone weights may go up to 2, which strengthens the grain in that tone beyond the plain
// amount; 0 removes it there. The seed has the same whole-number range as the turbulence seed.
bool FilmGrainSettings::isValid() const {
    return within(amount, 0, 1) && within(size, 0.05, 2) && within(color, 0, 1) && within(shadows, 0, 2) &&
           within(midtones, 0, 2) && within(highlights, 0, 2) && whole(seed) && within(seed, 0, 65535);
}

// The table supplies the ranges but cannot express wholeness, so the seed and the edge fill are
// tested for it separately. An edge fill of 0.5 therefore fails even though it lies between 0 and
// 1.
bool CameraShakeSettings::isValid() const {
    return withinRows(*this, EffectKind::cameraShake, kShakeFields) && whole(seed) && whole(edgeFill);
}

// Stores the value without clamping or refusing it, so the record can be invalid afterwards and
// isValid is the test to run. A NaN stays NaN through the rounding and is caught there.
void CameraShakeSettings::setValue(double value, EffectParameterID id) {
    switch (id) {
        case EffectParameterID::shakeStrength: strength = value; break;
        case EffectParameterID::shakeTranslation: translation = value; break;
        case EffectParameterID::shakeRotation: rotation = value; break;
        case EffectParameterID::shakeFrequency: frequency = value; break;
        // Rounding keeps a fractional input, such as 2.5 from a slider or an animated value, from
        // breaking the whole-number rule of isValid; it is stored as 3.
        case EffectParameterID::shakeSeed: seed = std::round(value); break;
        case EffectParameterID::shakeEdgeFill: edgeFill = std::round(value); break;
        // An id that belongs to another effect kind leaves the record unchanged and reports
        // nothing.
        default: break;
    }
}

// Only the seed has to be whole; the band height may be fractional, since the number of bands is
// rounded up from it.
bool RGBGlitchSettings::isValid() const {
    return withinRows(*this, EffectKind::rgbGlitch, kGlitchFields) && whole(seed);
}

// Each record written through one template, into nlohmann-json's tree and the printed document alike.
template <class J>
void writeChromaMatteSettings(J& j, const ChromaMatteSettings& v) {
    // The keys are the stored format. They must stay identical to those in
    // readChromaMatteSettings, which requires all four, so renaming a key on one side breaks
    // reading back what was written.
    json::put(j, "density", v.density);
    json::put(j, "fill", v.fill);
    json::put(j, "blackCleanup", v.blackCleanup);
    json::put(j, "contrast", v.contrast);
}

void to_json(Json& j, const ChromaMatteSettings& v) {
    // Replaces whatever the tree node held before, so no stale keys survive. The printing overload
    // has no such step and hands its printer straight to the template.
    j = Json::object();
    writeChromaMatteSettings(j, v);
}
void print_json(JsonPrinter& j, const ChromaMatteSettings& v) { writeChromaMatteSettings(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readChromaMatteSettings(const J& j, ChromaMatteSettings& v) {
    // Checked before any key is looked up. The fields are then assigned one at a time, so if a
    // later read throws, the earlier fields of v already hold new values; read into a fresh record
    // when the old one must survive.
    json::requireObject(j);
    v.density = json::required<double>(j, "density");
    v.fill = json::required<double>(j, "fill");
    v.blackCleanup = json::required<double>(j, "blackCleanup");
    v.contrast = json::required<double>(j, "contrast");
}

void from_json(const Json& j, ChromaMatteSettings& v) { readChromaMatteSettings(j, v); }
void from_json(const JsonView& j, ChromaMatteSettings& v) { readChromaMatteSettings(j, v); }

template <class J>
void writeChromaKeySettings(J& j, const ChromaKeySettings& v) {
    // The colour is written through RGBColor's own coding, as a nested value, while the settings
    // after it up to the feather are plain numbers.
    json::put(j, "color", v.color);
    json::put(j, "tolerance", v.tolerance);
    json::put(j, "softness", v.softness);
    json::put(j, "despill", v.despill);
    json::put(j, "choke", v.choke);
    json::put(j, "feather", v.feather);
    json::put(j, "showsMatte", v.showsMatte);
    json::put(j, "matte", v.matte);
}

void to_json(Json& j, const ChromaKeySettings& v) {
    j = Json::object();
    writeChromaKeySettings(j, v);
}
void print_json(JsonPrinter& j, const ChromaKeySettings& v) { writeChromaKeySettings(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readChromaKeySettings(const J& j, ChromaKeySettings& v) {
    json::requireObject(j);
    v.color = json::required<RGBColor>(j, "color");
    v.tolerance = json::required<double>(j, "tolerance");
    v.softness = json::required<double>(j, "softness");
    v.despill = json::required<double>(j, "despill");
    v.choke = json::required<double>(j, "choke");
    v.feather = json::required<double>(j, "feather");
    v.showsMatte = json::required<bool>(j, "showsMatte");
    // The only part read as optional; the seven values above it are required. An empty result is a
    // meaningful state, the neutral matte, and passes ChromaKeySettings::isValid.
    v.matte = json::optional<ChromaMatteSettings>(j, "matte");
}

void from_json(const Json& j, ChromaKeySettings& v) { readChromaKeySettings(j, v); }
void from_json(const JsonView& j, ChromaKeySettings& v) { readChromaKeySettings(j, v); }

template <class J>
void writeCornerPinSettings(J& j, const CornerPinSettings& v) {
    // Written going round the picture from the top left, the same order as the fields. Reading
    // goes by key, so the order does not decide which corner is which.
    json::put(j, "topLeft", v.topLeft);
    json::put(j, "topRight", v.topRight);
    json::put(j, "bottomRight", v.bottomRight);
    json::put(j, "bottomLeft", v.bottomLeft);
}

void to_json(Json& j, const CornerPinSettings& v) {
    j = Json::object();
    writeCornerPinSettings(j, v);
}
void print_json(JsonPrinter& j, const CornerPinSettings& v) { writeCornerPinSettings(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readCornerPinSettings(const J& j, CornerPinSettings& v) {
    json::requireObject(j);
    // The corners are taken as they come, without a look at their range or at whether they form a
    // convex shape; that is the business of isValid.
    v.topLeft = json::required<NormalizedPoint>(j, "topLeft");
    v.topRight = json::required<NormalizedPoint>(j, "topRight");
    v.bottomRight = json::required<NormalizedPoint>(j, "bottomRight");
    v.bottomLeft = json::required<NormalizedPoint>(j, "bottomLeft");
}

void from_json(const Json& j, CornerPinSettings& v) { readCornerPinSettings(j, v); }
void from_json(const JsonView& j, CornerPinSettings& v) { readCornerPinSettings(j, v); }

template <class J>
void writeTurbulenceSettings(J& j, const TurbulenceSettings& v) {
    json::put(j, "amount", v.amount);
    json::put(j, "size", v.size);
    json::put(j, "speed", v.speed);
    json::put(j, "complexity", v.complexity);
    json::put(j, "edgePinning", v.edgePinning);
    json::put(j, "seed", v.seed);
}

void to_json(Json& j, const TurbulenceSettings& v) {
    j = Json::object();
    writeTurbulenceSettings(j, v);
}
void print_json(JsonPrinter& j, const TurbulenceSettings& v) { writeTurbulenceSettings(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readTurbulenceSettings(const J& j, TurbulenceSettings& v) {
    json::requireObject(j);
    v.amount = json::required<double>(j, "amount");
    v.size = json::required<double>(j, "size");
    v.speed = json::required<double>(j, "speed");
    // Complexity and seed are stored as floating-point numbers although only whole values are
    // valid. They are not rounded here, so a stored 2.5 is kept and then fails isValid.
    v.complexity = json::required<double>(j, "complexity");
    v.edgePinning = json::required<double>(j, "edgePinning");
    v.seed = json::required<double>(j, "seed");
}

void from_json(const Json& j, TurbulenceSettings& v) { readTurbulenceSettings(j, v); }
void from_json(const JsonView& j, TurbulenceSettings& v) { readTurbulenceSettings(j, v); }

template <class J>
void writeFilmGrainSettings(J& j, const FilmGrainSettings& v) {
    json::put(j, "amount", v.amount);
    json::put(j, "size", v.size);
    // A single number here, the strength of coloured grain, unlike the chroma key's entry of the
    // same name, which holds an RGBColor.
    json::put(j, "color", v.color);
    json::put(j, "shadows", v.shadows);
    json::put(j, "midtones", v.midtones);
    json::put(j, "highlights", v.highlights);
    json::put(j, "seed", v.seed);
}

void to_json(Json& j, const FilmGrainSettings& v) {
    j = Json::object();
    writeFilmGrainSettings(j, v);
}
void print_json(JsonPrinter& j, const FilmGrainSettings& v) { writeFilmGrainSettings(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readFilmGrainSettings(const J& j, FilmGrainSettings& v) {
    json::requireObject(j);
    v.amount = json::required<double>(j, "amount");
    v.size = json::required<double>(j, "size");
    v.color = json::required<double>(j, "color");
    v.shadows = json::required<double>(j, "shadows");
    v.midtones = json::required<double>(j, "midtones");
    v.highlights = json::required<double>(j, "highlights");
    v.seed = json::required<double>(j, "seed");
}

void from_json(const Json& j, FilmGrainSettings& v) { readFilmGrainSettings(j, v); }
void from_json(const JsonView& j, FilmGrainSettings& v) { readFilmGrainSettings(j, v); }

template <class J>
void writeNeonLineSettings(J& j, const NeonLineSettings& v) {
    // All fourteen values are plain numbers. The end points are percentages of the picture rather
    // than pixels, so a stored line fits a picture of any size.
    json::put(j, "startX", v.startX);
    json::put(j, "startY", v.startY);
    json::put(j, "endX", v.endX);
    json::put(j, "endY", v.endY);
    json::put(j, "hue", v.hue);
    json::put(j, "saturation", v.saturation);
    json::put(j, "width", v.width);
    json::put(j, "intensity", v.intensity);
    json::put(j, "spread", v.spread);
    json::put(j, "flicker", v.flicker);
    json::put(j, "speed", v.speed);
    json::put(j, "phase", v.phase);
    json::put(j, "reveal", v.reveal);
    json::put(j, "preserveAlpha", v.preserveAlpha);
}

void to_json(Json& j, const NeonLineSettings& v) {
    j = Json::object();
    writeNeonLineSettings(j, v);
}
void print_json(JsonPrinter& j, const NeonLineSettings& v) { writeNeonLineSettings(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readNeonLineSettings(const J& j, NeonLineSettings& v) {
    json::requireObject(j);
    v.startX = json::required<double>(j, "startX");
    v.startY = json::required<double>(j, "startY");
    v.endX = json::required<double>(j, "endX");
    v.endY = json::required<double>(j, "endY");
    v.hue = json::required<double>(j, "hue");
    v.saturation = json::required<double>(j, "saturation");
    v.width = json::required<double>(j, "width");
    v.intensity = json::required<double>(j, "intensity");
    v.spread = json::required<double>(j, "spread");
    v.flicker = json::required<double>(j, "flicker");
    v.speed = json::required<double>(j, "speed");
    v.phase = json::required<double>(j, "phase");
    v.reveal = json::required<double>(j, "reveal");
    // A number and not a flag: the neon renderer blends between two ways of treating alpha by this
    // amount, so values between 0 and 1 have a meaning.
    v.preserveAlpha = json::required<double>(j, "preserveAlpha");
}

void from_json(const Json& j, NeonLineSettings& v) { readNeonLineSettings(j, v); }
void from_json(const JsonView& j, NeonLineSettings& v) { readNeonLineSettings(j, v); }

template <class J>
void writeCropEffectSettings(J& j, const CropEffectSettings& v) {
    json::put(j, "left", v.left);
    json::put(j, "right", v.right);
    json::put(j, "top", v.top);
    json::put(j, "bottom", v.bottom);
}

void to_json(Json& j, const CropEffectSettings& v) {
    j = Json::object();
    writeCropEffectSettings(j, v);
}
void print_json(JsonPrinter& j, const CropEffectSettings& v) { writeCropEffectSettings(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readCropEffectSettings(const J& j, CropEffectSettings& v) {
    json::requireObject(j);
    // Each margin is read on its own, and nothing here compares opposite sides. Left 60 with right
    // 60 reads without complaint although the two together exceed the width.
    v.left = json::required<double>(j, "left");
    v.right = json::required<double>(j, "right");
    v.top = json::required<double>(j, "top");
    v.bottom = json::required<double>(j, "bottom");
}

void from_json(const Json& j, CropEffectSettings& v) { readCropEffectSettings(j, v); }
void from_json(const JsonView& j, CropEffectSettings& v) { readCropEffectSettings(j, v); }

template <class J>
void writeCameraShakeSettings(J& j, const CameraShakeSettings& v) {
    json::put(j, "strength", v.strength);
    json::put(j, "translation", v.translation);
    json::put(j, "rotation", v.rotation);
    json::put(j, "frequency", v.frequency);
    json::put(j, "seed", v.seed);
    json::put(j, "edgeFill", v.edgeFill);
}

void to_json(Json& j, const CameraShakeSettings& v) {
    j = Json::object();
    writeCameraShakeSettings(j, v);
}
void print_json(JsonPrinter& j, const CameraShakeSettings& v) { writeCameraShakeSettings(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readCameraShakeSettings(const J& j, CameraShakeSettings& v) {
    json::requireObject(j);
    v.strength = json::required<double>(j, "strength");
    v.translation = json::required<double>(j, "translation");
    v.rotation = json::required<double>(j, "rotation");
    v.frequency = json::required<double>(j, "frequency");
    // Unlike setValue, reading does not round the seed or the edge fill. A stored seed of 2.5
    // stays 2.5 and makes the record invalid instead of turning into 3.
    v.seed = json::required<double>(j, "seed");
    v.edgeFill = json::required<double>(j, "edgeFill");
}

void from_json(const Json& j, CameraShakeSettings& v) { readCameraShakeSettings(j, v); }
void from_json(const JsonView& j, CameraShakeSettings& v) { readCameraShakeSettings(j, v); }

template <class J>
void writeRGBGlitchSettings(J& j, const RGBGlitchSettings& v) {
    json::put(j, "strength", v.strength);
    json::put(j, "split", v.split);
    json::put(j, "displacement", v.displacement);
    json::put(j, "bandHeight", v.bandHeight);
    json::put(j, "frequency", v.frequency);
    json::put(j, "seed", v.seed);
}

void to_json(Json& j, const RGBGlitchSettings& v) {
    j = Json::object();
    writeRGBGlitchSettings(j, v);
}
void print_json(JsonPrinter& j, const RGBGlitchSettings& v) { writeRGBGlitchSettings(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readRGBGlitchSettings(const J& j, RGBGlitchSettings& v) {
    json::requireObject(j);
    v.strength = json::required<double>(j, "strength");
    v.split = json::required<double>(j, "split");
    v.displacement = json::required<double>(j, "displacement");
    // A percentage that also fixes the number of glitch bands: the default of 8 gives ceil(100 /
    // 8) = 13 bands, the last one only partly inside the picture.
    v.bandHeight = json::required<double>(j, "bandHeight");
    v.frequency = json::required<double>(j, "frequency");
    v.seed = json::required<double>(j, "seed");
}

void from_json(const Json& j, RGBGlitchSettings& v) { readRGBGlitchSettings(j, v); }
void from_json(const JsonView& j, RGBGlitchSettings& v) { readRGBGlitchSettings(j, v); }

}  // namespace kavri

