/*
 * Decides whether advanced colour settings are usable, whether they would change a picture at all,
 * and how they travel to and from JSON. Each record has one write template, shared by the Json
 * tree and the JsonPrinter, and one read template, shared by the Json tree and the in-place
 * JsonView; the thin overloads beside them only pick the type. Larger records reach the coding of
 * their parts through json::put and json::required. Reading fills in values without testing their
 * ranges, so isValid is a separate step after a read. Validity looks at switched-off stages too,
 * while neutrality skips them.
 */
#include "Color/AdvancedColorSettings.hpp"

#include "Platform/Foundation/JsonView.hpp"
#include "Platform/Foundation/ClosedRange.hpp"
#include "Platform/Foundation/JsonPrinter.hpp"

#include <cmath>
#include <set>
#include <unordered_set>

namespace kavri {

// The codings read in place of the parts read here (defined beside their records).
void from_json(const JsonView& j, AdvancedColorSettings& v);
// The header declares only the Json overloads, so the JsonView ones have to be declared here
// before the read templates use them for nested records.
void from_json(const JsonView& j, ColorCurves& v);
void from_json(const JsonView& j, ColorGrading& v);
void from_json(const JsonView& j, ColorWheelValue& v);
void from_json(const JsonView& j, CurvePoint& v);
void from_json(const JsonView& j, HSLBandAdjustment& v);
void from_json(const JsonView& j, PerceptualColorSettings& v);
void from_json(const JsonView& j, PointColorAdjustment& v);
void from_json(const JsonView& j, RGBColor& v);

namespace {


// Both ends of each range count as inside, so hue 0 and hue 360 are two accepted spellings of the
// same direction.
bool validWheel(const ColorWheelValue& w) {
    return within(w.hue, 0, 360) && within(w.saturation, 0, 1) && within(w.luminance, -1, 1);
}

// Hue alone does nothing, because it is only the direction of a tint whose strength is saturation.
// A wheel at hue 200 with saturation 0 and luminance 0 is therefore at rest.
bool wheelActs(const ColorWheelValue& w) { return w.saturation != 0 || w.luminance != 0; }

// A curve whose points all lie on the diagonal is the identity however many points it has: {0,0},
// {0.5,0.5}, {1,1} does not act, while moving the middle point to {0.5,0.6} does. The comparison
// is exact, and an empty list counts as not acting.
bool curveActs(const std::vector<CurvePoint>& points) {
    for (const auto& p : points)
        if (p.x != p.y) return true;
    return false;
}

}  // namespace

bool ColorCurves::isValidPointList(const std::vector<CurvePoint>& points) {
    // The size test has to come first, since front() and back() on an empty list are undefined.
    if (points.size() < 2 || points.size() > 32) return false;
    // The end points are compared exactly, so a first x of 0.00001 is refused. Together with the
    // spacing rule this makes the curve cover the whole input range.
    if (points.front().x != 0 || points.back().x != 1) return false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!within(points[i].x, 0, 1) || !within(points[i].y, 0, 1)) return false;
        // The minimum gap rules out duplicate and descending x, which the curve preparation in the
        // engine relies on. For example, 0.5 followed by 0.50005 is refused because the gap is
        // only 0.00005. Testing the negated >= instead of < also refuses a gap that is NaN.
        if (i > 0 && !(points[i].x - points[i - 1].x >= 0.0001)) return false;
    }
    return true;
}

bool PointColorAdjustment::isValid() const {
    // isEnabled is not consulted, so a point that is switched off must still hold valid values.
    // hueRange ends at 180 because two hues on a circle are never further apart than that.
    return sample.isValid() && within(hueRange, 0, 180) && within(saturationRange, 0, 1) && within(luminanceRange, 0, 1) &&
           within(softness, 0, 1) && within(hue, -180, 180) && within(saturation, -1, 1) && within(luminance, -1, 1);
}

std::vector<HSLBandAdjustment> AdvancedColorSettings::defaultMixer() {
    std::vector<HSLBandAdjustment> mixer;
    // Only the band is given; hue, saturation and luminance keep their zero defaults, so the entry
    // is neutral. The list grows with the band table, whereas isValid compares with a literal 8,
    // so a new band means changing both.
    for (const auto& [band, raw] : kHSLBandRawValues) mixer.push_back(HSLBandAdjustment{band});
    return mixer;
}

// The enabled flags play no part here: one bad value in a switched-off stage makes the whole
// settings invalid.
bool AdvancedColorSettings::isValid() const {
    if (mixer.size() != 8) return false;
    // Eight entries and eight distinct bands together mean exactly one entry per band. A list of
    // eight with red twice and blue absent passes the size test but gives a set of seven and is
    // refused. The order of the entries is not checked.
    std::set<HSLBand> bands;
    for (const auto& entry : mixer) bands.insert(entry.band);
    if (bands.size() != 8) return false;
    for (const auto& entry : mixer)
        if (!within(entry.hue, -180, 180) || !within(entry.saturation, -1, 1) || !within(entry.luminance, -1, 1))
            return false;
    for (const auto* curve : {&curves.master, &curves.red, &curves.green, &curves.blue})
        if (!ColorCurves::isValidPointList(*curve)) return false;
    for (const auto* wheel : {&grading.shadows, &grading.midtones, &grading.highlights, &grading.global})
        if (!validWheel(*wheel)) return false;
    if (!within(grading.balance, -1, 1) || !within(grading.blending, 0, 1)) return false;
    // 32 points pass and 33 fail; disabled points count towards the limit.
    if (pointColors.size() > kMaxPointColors) return false;
    for (const auto& point : pointColors)
        if (!point.isValid()) return false;
    // insert reports false for an id already in the set, so the second of two points sharing an id
    // ends the check. Ids must be unique among disabled points as well.
    std::unordered_set<Uuid> ids;
    for (const auto& point : pointColors)
        if (!ids.insert(point.id).second) return false;
    // An absent perceptual stage is valid; the pointer-like test must stay ahead of the
    // dereferences.
    if (perceptual && (!within(perceptual->saturation, 0, 2) || !within(perceptual->gamutCompression, 0, 1)))
        return false;
    return true;
}

// Each stage is at rest if it is switched off or if its values change nothing, and the first
// acting stage settles the answer. Comparisons are exact, so a hue of 0.001 already counts as a
// change. Validity is not tested here.
bool AdvancedColorSettings::isNeutral() const {
    if (mixerEnabled)
        for (const auto& entry : mixer)
            if (entry.hue != 0 || entry.saturation != 0 || entry.luminance != 0) return false;
    if (curvesEnabled)
        for (const auto* curve : {&curves.master, &curves.red, &curves.green, &curves.blue})
            if (curveActs(*curve)) return false;
    // Balance and blending are left out: when no wheel acts, they have no effect to distribute.
    if (gradingEnabled)
        for (const auto* wheel : {&grading.shadows, &grading.midtones, &grading.highlights, &grading.global})
            if (wheelActs(*wheel)) return false;
    // The sample, ranges and softness only choose pixels, so a point with zero hue, saturation and
    // luminance change is at rest whatever it selects.
    if (pointColorsEnabled)
        for (const auto& point : pointColors)
            if (point.isEnabled && (point.hue != 0 || point.saturation != 0 || point.luminance != 0)) return false;
    // The order matters: perceptual is tested before it is dereferenced. Unlike the other stages,
    // rest means a saturation of 1, because it is a scale and 0 would remove all chroma.
    if (perceptualEnabled.value_or(true) && perceptual && !(perceptual->saturation == 1 && perceptual->gamutCompression == 0))
        return false;
    return true;
}

// Each record written through one template, into nlohmann-json's tree and the printed document alike.
template <class J>
void writeHSLBandAdjustment(J& j, const HSLBandAdjustment& v) {
    // These key names are the stored format and must match those in the read template, which
    // requires them.
    json::put(j, "band", v.band);
    json::put(j, "hue", v.hue);
    json::put(j, "saturation", v.saturation);
    json::put(j, "luminance", v.luminance);
}

void to_json(Json& j, const HSLBandAdjustment& v) {
    // Starting from an empty object drops whatever j held before.
    j = Json::object();
    writeHSLBandAdjustment(j, v);
}
void print_json(JsonPrinter& j, const HSLBandAdjustment& v) { writeHSLBandAdjustment(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readHSLBandAdjustment(const J& j, HSLBandAdjustment& v) {
    json::requireObject(j);
    // Values are stored as found: a hue of 500 is kept here and refused by
    // AdvancedColorSettings::isValid.
    v.band = json::required<HSLBand>(j, "band");
    v.hue = json::required<double>(j, "hue");
    v.saturation = json::required<double>(j, "saturation");
    v.luminance = json::required<double>(j, "luminance");
}

void from_json(const Json& j, HSLBandAdjustment& v) { readHSLBandAdjustment(j, v); }
void from_json(const JsonView& j, HSLBandAdjustment& v) { readHSLBandAdjustment(j, v); }

template <class J>
void writeCurvePoint(J& j, const CurvePoint& v) {
    // A point is stored as an object with named members, not as a pair of numbers.
    json::put(j, "x", v.x);
    json::put(j, "y", v.y);
}

void to_json(Json& j, const CurvePoint& v) {
    j = Json::object();
    writeCurvePoint(j, v);
}
void print_json(JsonPrinter& j, const CurvePoint& v) { writeCurvePoint(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readCurvePoint(const J& j, CurvePoint& v) {
    json::requireObject(j);
    v.x = json::required<double>(j, "x");
    v.y = json::required<double>(j, "y");
}

void from_json(const Json& j, CurvePoint& v) { readCurvePoint(j, v); }
void from_json(const JsonView& j, CurvePoint& v) { readCurvePoint(j, v); }

template <class J>
void writeColorCurves(J& j, const ColorCurves& v) {
    // All four lists are written even when they are identities, since the reader requires every
    // one of them.
    json::put(j, "master", v.master);
    json::put(j, "red", v.red);
    json::put(j, "green", v.green);
    json::put(j, "blue", v.blue);
}

void to_json(Json& j, const ColorCurves& v) {
    j = Json::object();
    writeColorCurves(j, v);
}
void print_json(JsonPrinter& j, const ColorCurves& v) { writeColorCurves(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readColorCurves(const J& j, ColorCurves& v) {
    json::requireObject(j);
    // The lists are taken without checking point count, order or spacing; that is left to
    // isValidPointList.
    v.master = json::required<std::vector<CurvePoint>>(j, "master");
    v.red = json::required<std::vector<CurvePoint>>(j, "red");
    v.green = json::required<std::vector<CurvePoint>>(j, "green");
    v.blue = json::required<std::vector<CurvePoint>>(j, "blue");
}

void from_json(const Json& j, ColorCurves& v) { readColorCurves(j, v); }
void from_json(const JsonView& j, ColorCurves& v) { readColorCurves(j, v); }

template <class J>
void writeColorWheelValue(J& j, const ColorWheelValue& v) {
    // The keys are the same as a mixer band's apart from "band", but the hue scale differs: 0 to
    // 360 here, -180 to 180 there.
    json::put(j, "hue", v.hue);
    json::put(j, "saturation", v.saturation);
    json::put(j, "luminance", v.luminance);
}

void to_json(Json& j, const ColorWheelValue& v) {
    j = Json::object();
    writeColorWheelValue(j, v);
}
void print_json(JsonPrinter& j, const ColorWheelValue& v) { writeColorWheelValue(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readColorWheelValue(const J& j, ColorWheelValue& v) {
    json::requireObject(j);
    v.hue = json::required<double>(j, "hue");
    v.saturation = json::required<double>(j, "saturation");
    v.luminance = json::required<double>(j, "luminance");
}

void from_json(const Json& j, ColorWheelValue& v) { readColorWheelValue(j, v); }
void from_json(const JsonView& j, ColorWheelValue& v) { readColorWheelValue(j, v); }

template <class J>
void writeColorGrading(J& j, const ColorGrading& v) {
    json::put(j, "shadows", v.shadows);
    json::put(j, "midtones", v.midtones);
    json::put(j, "highlights", v.highlights);
    json::put(j, "global", v.global);
    json::put(j, "balance", v.balance);
    json::put(j, "blending", v.blending);
}

void to_json(Json& j, const ColorGrading& v) {
    j = Json::object();
    writeColorGrading(j, v);
}
void print_json(JsonPrinter& j, const ColorGrading& v) { writeColorGrading(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readColorGrading(const J& j, ColorGrading& v) {
    json::requireObject(j);
    v.shadows = json::required<ColorWheelValue>(j, "shadows");
    v.midtones = json::required<ColorWheelValue>(j, "midtones");
    v.highlights = json::required<ColorWheelValue>(j, "highlights");
    v.global = json::required<ColorWheelValue>(j, "global");
    // Balance and blending are required, so the struct's default of 0.5 for blending is no
    // fallback for a missing key.
    v.balance = json::required<double>(j, "balance");
    v.blending = json::required<double>(j, "blending");
}

void from_json(const Json& j, ColorGrading& v) { readColorGrading(j, v); }
void from_json(const JsonView& j, ColorGrading& v) { readColorGrading(j, v); }

template <class J>
void writePointColorAdjustment(J& j, const PointColorAdjustment& v) {
    // The id is part of the defaulted equality, so a point stored without it would not compare
    // equal after being read back.
    json::put(j, "id", v.id);
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "sample", v.sample);
    json::put(j, "hueRange", v.hueRange);
    json::put(j, "saturationRange", v.saturationRange);
    json::put(j, "luminanceRange", v.luminanceRange);
    json::put(j, "softness", v.softness);
    json::put(j, "hue", v.hue);
    json::put(j, "saturation", v.saturation);
    json::put(j, "luminance", v.luminance);
}

void to_json(Json& j, const PointColorAdjustment& v) {
    j = Json::object();
    writePointColorAdjustment(j, v);
}
void print_json(JsonPrinter& j, const PointColorAdjustment& v) { writePointColorAdjustment(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readPointColorAdjustment(const J& j, PointColorAdjustment& v) {
    json::requireObject(j);
    // Replaces the random id a newly constructed point starts with, so the point keeps its
    // identity across a save and load.
    v.id = json::required<Uuid>(j, "id");
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.sample = json::required<RGBColor>(j, "sample");
    v.hueRange = json::required<double>(j, "hueRange");
    v.saturationRange = json::required<double>(j, "saturationRange");
    v.luminanceRange = json::required<double>(j, "luminanceRange");
    v.softness = json::required<double>(j, "softness");
    v.hue = json::required<double>(j, "hue");
    v.saturation = json::required<double>(j, "saturation");
    v.luminance = json::required<double>(j, "luminance");
}

void from_json(const Json& j, PointColorAdjustment& v) { readPointColorAdjustment(j, v); }
void from_json(const JsonView& j, PointColorAdjustment& v) { readPointColorAdjustment(j, v); }

template <class J>
void writePerceptualColorSettings(J& j, const PerceptualColorSettings& v) {
    json::put(j, "saturation", v.saturation);
    json::put(j, "gamutCompression", v.gamutCompression);
}

void to_json(Json& j, const PerceptualColorSettings& v) {
    j = Json::object();
    writePerceptualColorSettings(j, v);
}
void print_json(JsonPrinter& j, const PerceptualColorSettings& v) { writePerceptualColorSettings(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readPerceptualColorSettings(const J& j, PerceptualColorSettings& v) {
    json::requireObject(j);
    // Both keys may be missing: they then read as the neutral stage.
    v.saturation = json::optional<double>(j, "saturation").value_or(1);
    // The fallbacks are the very values isNeutral accepts as no change. An object holding only a
    // gamutCompression of 0.3 reads as saturation 1 with compression 0.3.
    v.gamutCompression = json::optional<double>(j, "gamutCompression").value_or(0);
}

void from_json(const Json& j, PerceptualColorSettings& v) { readPerceptualColorSettings(j, v); }
void from_json(const JsonView& j, PerceptualColorSettings& v) { readPerceptualColorSettings(j, v); }

template <class J>
void writeAdvancedColorSettings(J& j, const AdvancedColorSettings& v) {
    // The perceptual stage and its flag are optionals, the only two members here that can be
    // without a value.
    json::put(j, "perceptual", v.perceptual);
    json::put(j, "perceptualEnabled", v.perceptualEnabled);
    json::put(j, "mixerEnabled", v.mixerEnabled);
    json::put(j, "mixer", v.mixer);
    json::put(j, "curvesEnabled", v.curvesEnabled);
    json::put(j, "curves", v.curves);
    json::put(j, "gradingEnabled", v.gradingEnabled);
    json::put(j, "grading", v.grading);
    json::put(j, "pointColorsEnabled", v.pointColorsEnabled);
    json::put(j, "pointColors", v.pointColors);
}

void to_json(Json& j, const AdvancedColorSettings& v) {
    j = Json::object();
    writeAdvancedColorSettings(j, v);
}
void print_json(JsonPrinter& j, const AdvancedColorSettings& v) { writeAdvancedColorSettings(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readAdvancedColorSettings(const J& j, AdvancedColorSettings& v) {
    json::requireObject(j);
    // Settings without the two perceptual keys are still readable. A missing flag stays empty
    // instead of becoming true, and isNeutral resolves it when asked; the two states differ under
    // equality, so filling it in here would make a settings value change on a round trip.
    v.perceptual = json::optional<PerceptualColorSettings>(j, "perceptual");
    v.perceptualEnabled = json::optional<bool>(j, "perceptualEnabled");
    v.mixerEnabled = json::required<bool>(j, "mixerEnabled");
    // The list read replaces the default mixer as a whole and is not merged by band, so one with
    // fewer than eight entries makes the settings invalid.
    v.mixer = json::required<std::vector<HSLBandAdjustment>>(j, "mixer");
    v.curvesEnabled = json::required<bool>(j, "curvesEnabled");
    v.curves = json::required<ColorCurves>(j, "curves");
    v.gradingEnabled = json::required<bool>(j, "gradingEnabled");
    v.grading = json::required<ColorGrading>(j, "grading");
    v.pointColorsEnabled = json::required<bool>(j, "pointColorsEnabled");
    // The key must be present even when there are no point colours. The limit of 32 and the
    // uniqueness of ids are checked by isValid, not here.
    v.pointColors = json::required<std::vector<PointColorAdjustment>>(j, "pointColors");
}

void from_json(const Json& j, AdvancedColorSettings& v) { readAdvancedColorSettings(j, v); }
void from_json(const JsonView& j, AdvancedColorSettings& v) { readAdvancedColorSettings(j, v); }

}  // namespace kavri
