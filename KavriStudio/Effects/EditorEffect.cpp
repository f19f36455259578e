/*
 * Gives every effect parameter one path for reading, writing and checking, whichever settings
 * record holds it, and codes effects as JSON. The function slot turns a parameter id into a
 * pointer to its field and creates the record when it is absent. setValue uses it on the effect
 * itself and value on a copy, while the constructor and isValid go through these two with the rows
 * of the parameter table. Reading JSON fills the fields without calling isValid, so validation is
 * a separate step for the caller.
 */
#include "Effects/EditorEffect.hpp"

#include "Platform/Foundation/JsonView.hpp"
#include "Platform/Foundation/ClosedRange.hpp"
#include "Platform/Foundation/JsonPrinter.hpp"

#include <cmath>

namespace kavri {

// The codings read in place of the parts read here (defined beside their records).
void from_json(const JsonView& j, CameraShakeSettings& v);
void from_json(const JsonView& j, ChromaKeySettings& v);
void from_json(const JsonView& j, CornerPinSettings& v);
void from_json(const JsonView& j, CropEffectSettings& v);
void from_json(const JsonView& j, EditorEffect& v);
void from_json(const JsonView& j, EffectTimeRange& v);
void from_json(const JsonView& j, FilmGrainSettings& v);
void from_json(const JsonView& j, NeonLineSettings& v);
void from_json(const JsonView& j, RGBGlitchSettings& v);
void from_json(const JsonView& j, TurbulenceSettings& v);

namespace {


// The reference points into the optional, so it must not be used after the record is reset.
template <class T>
T& ensure(std::optional<T>& record) {
    if (!record) record.emplace();
    return *record;
}

// This and the four lookups below return a pointer into the given record, or null when the id
// belongs elsewhere; names relies on that null. Every row of the neon parameter table needs a case
// here, because validNeon dereferences the result directly.
double* neonField(NeonLineSettings& n, EffectParameterID id) {
    switch (id) {
        case EffectParameterID::neonStartX: return &n.startX;
        case EffectParameterID::neonStartY: return &n.startY;
        case EffectParameterID::neonEndX: return &n.endX;
        case EffectParameterID::neonEndY: return &n.endY;
        case EffectParameterID::neonHue: return &n.hue;
        case EffectParameterID::neonSaturation: return &n.saturation;
        case EffectParameterID::neonWidth: return &n.width;
        case EffectParameterID::neonIntensity: return &n.intensity;
        case EffectParameterID::neonSpread: return &n.spread;
        case EffectParameterID::neonFlicker: return &n.flicker;
        case EffectParameterID::neonSpeed: return &n.speed;
        case EffectParameterID::neonPhase: return &n.phase;
        case EffectParameterID::neonReveal: return &n.reveal;
        case EffectParameterID::neonPreserveAlpha: return &n.preserveAlpha;
        default: return nullptr;
    }
}

// Seed and edge fill are doubles like the rest, so that one pointer type serves all parameters;
// setValue keeps them whole.
double* shakeField(CameraShakeSettings& s, EffectParameterID id) {
    switch (id) {
        case EffectParameterID::shakeStrength: return &s.strength;
        case EffectParameterID::shakeTranslation: return &s.translation;
        case EffectParameterID::shakeRotation: return &s.rotation;
        case EffectParameterID::shakeFrequency: return &s.frequency;
        case EffectParameterID::shakeSeed: return &s.seed;
        case EffectParameterID::shakeEdgeFill: return &s.edgeFill;
        default: return nullptr;
    }
}

double* glitchField(RGBGlitchSettings& g, EffectParameterID id) {
    switch (id) {
        case EffectParameterID::glitchStrength: return &g.strength;
        case EffectParameterID::glitchSplit: return &g.split;
        case EffectParameterID::glitchDisplacement: return &g.displacement;
        case EffectParameterID::glitchBandHeight: return &g.bandHeight;
        case EffectParameterID::glitchFrequency: return &g.frequency;
        case EffectParameterID::glitchSeed: return &g.seed;
        default: return nullptr;
    }
}

// These fields sit one level deeper than the others, in the optional matte inside the chroma key
// record.
double* matteField(ChromaMatteSettings& m, EffectParameterID id) {
    switch (id) {
        case EffectParameterID::keyDensity: return &m.density;
        case EffectParameterID::keyFill: return &m.fill;
        case EffectParameterID::keyBlackCleanup: return &m.blackCleanup;
        case EffectParameterID::keyContrast: return &m.contrast;
        default: return nullptr;
    }
}

// Corners are stored as fractions of the picture; value and setValue convert them from and to
// percent.
double* cornerField(CornerPinSettings& c, EffectParameterID id) {
    switch (id) {
        case EffectParameterID::cornerTLX: return &c.topLeft.x;
        case EffectParameterID::cornerTLY: return &c.topLeft.y;
        case EffectParameterID::cornerTRX: return &c.topRight.x;
        case EffectParameterID::cornerTRY: return &c.topRight.y;
        case EffectParameterID::cornerBRX: return &c.bottomRight.x;
        case EffectParameterID::cornerBRY: return &c.bottomRight.y;
        case EffectParameterID::cornerBLX: return &c.bottomLeft.x;
        case EffectParameterID::cornerBLY: return &c.bottomLeft.y;
        default: return nullptr;
    }
}

// True when the lookup finds the parameter in a record of type T.
template <class T>
bool names(double* (*lookup)(T&, EffectParameterID), EffectParameterID id) {
    // Asking a default-made record shows whether the id belongs to T without creating anything on
    // the effect.
    T scratch;
    return lookup(scratch, id) != nullptr;
}

// Where a parameter lives on the effect; absent records are created with their defaults.
double* slot(EditorEffect& e, EffectParameterID id) {
    // The switch covers the fields of the effect itself and of the records that have no lookup
    // function. Apart from amount and radius, each case may create a record, which is why value
    // calls this on a copy.
    switch (id) {
        case EffectParameterID::amount: return &e.amount;
        case EffectParameterID::radius: return &e.radius;
        case EffectParameterID::keyTolerance: return &ensure(e.chromaKey).tolerance;
        case EffectParameterID::keySoftness: return &ensure(e.chromaKey).softness;
        case EffectParameterID::keyDespill: return &ensure(e.chromaKey).despill;
        case EffectParameterID::keyChoke: return &ensure(e.chromaKey).choke;
        case EffectParameterID::keyFeather: return &ensure(e.chromaKey).feather;
        case EffectParameterID::distortAmount: return &ensure(e.turbulence).amount;
        case EffectParameterID::distortSize: return &ensure(e.turbulence).size;
        case EffectParameterID::evolutionSpeed: return &ensure(e.turbulence).speed;
        case EffectParameterID::complexity: return &ensure(e.turbulence).complexity;
        case EffectParameterID::edgePinning: return &ensure(e.turbulence).edgePinning;
        case EffectParameterID::seed:
            // Two records share this id: film grain uses its own seed, and every other kind gets
            // the turbulence one.
            return e.kind == EffectKind::filmGrain ? &ensure(e.grain).seed : &ensure(e.turbulence).seed;
        case EffectParameterID::grainAmount: return &ensure(e.grain).amount;
        case EffectParameterID::grainSize: return &ensure(e.grain).size;
        case EffectParameterID::grainColor: return &ensure(e.grain).color;
        case EffectParameterID::grainShadows: return &ensure(e.grain).shadows;
        case EffectParameterID::grainMidtones: return &ensure(e.grain).midtones;
        case EffectParameterID::grainHighlights: return &ensure(e.grain).highlights;
        case EffectParameterID::cropLeft: return &ensure(e.crop).left;
        case EffectParameterID::cropRight: return &ensure(e.crop).right;
        case EffectParameterID::cropTop: return &ensure(e.crop).top;
        case EffectParameterID::cropBottom: return &ensure(e.crop).bottom;
        default: break;
    }
    // Ownership is tested before ensure runs, so a request for a neon parameter does not leave an
    // empty corner pin or matte behind.
    if (names<ChromaMatteSettings>(matteField, id)) return matteField(ensure(ensure(e.chromaKey).matte), id);
    if (names<CornerPinSettings>(cornerField, id)) return cornerField(ensure(e.cornerPin), id);
    if (names<NeonLineSettings>(neonField, id)) return neonField(ensure(e.neon), id);
    if (names<CameraShakeSettings>(shakeField, id)) return shakeField(ensure(e.cameraShake), id);
    // An id that nothing above has claimed is taken to be a glitch parameter. A new id therefore
    // needs a case in the switch or in one of the lookups, as callers dereference the pointer
    // without a test.
    return glitchField(ensure(e.rgbGlitch), id);
}

bool isCorner(EffectParameterID id) { return names<CornerPinSettings>(cornerField, id); }
bool isMatte(EffectParameterID id) { return names<ChromaMatteSettings>(matteField, id); }

// Values kept as whole numbers, rounded with halves away from zero.
bool isWholeNumber(EffectParameterID id) {
    switch (id) {
        case EffectParameterID::complexity:
        case EffectParameterID::seed:
        case EffectParameterID::shakeSeed:
        case EffectParameterID::shakeEdgeFill:
        case EffectParameterID::glitchSeed: return true;
        default: return false;
    }
}

// Takes the cross product of each pair of neighbouring edges, going round from the top left. With
// y down, the unit square gives 1 × 1 − 0 × 0 = 1 at its first turn and passes. A mirrored pin
// turns the other way and gives negative values, and a crossed one mixes both signs, so both are
// refused.
bool convexWithOneWinding(const CornerPinSettings& c) {
    const NormalizedPoint p[4] = {c.topLeft, c.topRight, c.bottomRight, c.bottomLeft};
    for (int i = 0; i < 4; ++i) {
        const NormalizedPoint& p0 = p[i];
        const NormalizedPoint& p1 = p[(i + 1) % 4];
        const NormalizedPoint& p2 = p[(i + 2) % 4];
        const double ax = p1.x - p0.x, ay = p1.y - p0.y;
        const double bx = p2.x - p1.x, by = p2.y - p1.y;
        // The small threshold also refuses corners that lie on a line or fall together. The
        // negated comparison makes NaN fail as well.
        if (!(ax * by - ay * bx > 0.00001)) return false;
    }
    return true;
}

bool validNeon(const NeonLineSettings& n) {
    // neonField hands out a writable pointer, so the const record is copied first.
    NeonLineSettings copy = n;
    for (const auto& row : parameters(EffectKind::neonLine)) {
        const double v = *neonField(copy, row.id);
        if (!std::isfinite(v) || !row.range.contains(v)) return false;
    }
    return true;
}

// Each side is checked on its own; the sum of opposite sides is not looked at.
bool validCrop(const CropEffectSettings& c) {
    return within(c.left, 0, 100) && within(c.right, 0, 100) && within(c.top, 0, 100) && within(c.bottom, 0, 100);
}

}  // namespace

bool CornerPinSettings::isValid() const {
    for (const auto* p : {&topLeft, &topRight, &bottomRight, &bottomLeft})
        if (!within(p->x, -1, 2) || !within(p->y, -1, 2)) return false;
    // The range alone is not enough: four corners can each lie within −1 … 2 and still form a
    // crossed or folded shape.
    return convexWithOneWinding(*this);
}

EditorEffect::EditorEffect(EffectKind k) : id(Uuid::random()), kind(k) {
    // No parameter id leads to the zoom transition record, so the loop below cannot create it.
    // isValid demands it for this kind.
    if (kind == EffectKind::zoomTransition) zoomTransition = ZoomTransitionSettings{};
    // Going through setValue creates the records this kind needs and applies the same unit
    // conversion and rounding as a later edit.
    for (const auto& row : parameters(kind)) setValue(row.defaultValue, row.id);
}

double EditorEffect::value(EffectParameterID id) const {
    // A scratch copy lets absent records read as their defaults without storing them.
    EditorEffect scratch = *this;
    const double v = *slot(scratch, id);
    // Corners are shown in percent: a stored 0.25 reads as 25.
    return isCorner(id) ? v * 100 : v;
}

// The parameter table and callers use percent for corners, so 25 is stored as 0.25. Whole-number
// parameters are rounded before storing: 2.5 becomes 3 and −2.5 becomes −3. For a matte id, slot
// has already created the chroma key record, so the last test may dereference it.
void EditorEffect::setValue(double v, EffectParameterID id) {
    if (isCorner(id)) v /= 100;
    else if (isWholeNumber(id)) v = std::round(v);
    *slot(*this, id) = v;
    // The neutral matte is never stored: it is what an absent matte means.
    if (isMatte(id) && chromaKey->matte == ChromaMatteSettings::neutral()) chromaKey->matte.reset();
}

bool EditorEffect::isValid() const {
    if (!std::isfinite(amount) || !std::isfinite(radius)) return false;
    // Checks the kind's own parameters in the table's units. An absent record passes or fails by
    // its default values.
    for (const auto& row : parameters(kind)) {
        const double v = value(row.id);
        if (!std::isfinite(v) || !row.range.contains(v)) return false;
    }
    // From here on the records present are checked by their own rules, which can be stricter than
    // the table's ranges, such as the convex shape of a corner pin.
    if (chromaKey && !chromaKey->isValid()) return false;
    if (cornerPin && !cornerPin->isValid()) return false;
    if (turbulence && !turbulence->isValid()) return false;
    if (grain && !grain->isValid()) return false;
    // A zoom transition record must be valid when present, and may be absent only for other kinds.
    if (zoomTransition ? !zoomTransition->isValid() : kind == EffectKind::zoomTransition) return false;
    if (crop && !validCrop(*crop)) return false;
    if (neon && !validNeon(*neon)) return false;
    if (cameraShake && !cameraShake->isValid()) return false;
    if (rgbGlitch && !rgbGlitch->isValid()) return false;
    if (timeRange && !timeRange->isValid()) return false;
    if (proceduralTimeOffset && !within(*proceduralTimeOffset, -1000000, 1000000)) return false;
    return true;
}

bool EffectTimeRange::isValid() const {
    return std::isfinite(start) && std::isfinite(end) && start >= 0 && start < end && end <= 1000000;
}

// Each record written through one template, into nlohmann-json's tree and the printed document alike.
template <class J>
void writeEffectTimeRange(J& j, const EffectTimeRange& v) {
    json::put(j, "start", v.start);
    json::put(j, "end", v.end);
}

void to_json(Json& j, const EffectTimeRange& v) {
    // The tree value is made an object before any key is put in, so whatever j held before is
    // dropped.
    j = Json::object();
    writeEffectTimeRange(j, v);
}
void print_json(JsonPrinter& j, const EffectTimeRange& v) { writeEffectTimeRange(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readEffectTimeRange(const J& j, EffectTimeRange& v) {
    // Only the shape is checked here: a range whose end lies before its start is still read, and
    // isValid is what rejects it.
    json::requireObject(j);
    v.start = json::required<double>(j, "start");
    v.end = json::required<double>(j, "end");
}

void from_json(const Json& j, EffectTimeRange& v) { readEffectTimeRange(j, v); }
void from_json(const JsonView& j, EffectTimeRange& v) { readEffectTimeRange(j, v); }

// The key names are the stored format and must match those in readEditorEffect. A new field has to
// be added to both, or it is lost when an effect is written and read back.
template <class J>
void writeEditorEffect(J& j, const EditorEffect& v) {
    json::put(j, "id", v.id);
    json::put(j, "kind", v.kind);
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "amount", v.amount);
    json::put(j, "radius", v.radius);
    json::put(j, "chromaKey", v.chromaKey);
    json::put(j, "cornerPin", v.cornerPin);
    json::put(j, "turbulence", v.turbulence);
    json::put(j, "grain", v.grain);
    json::put(j, "zoomTransition", v.zoomTransition);
    json::put(j, "crop", v.crop);
    json::put(j, "neon", v.neon);
    json::put(j, "cameraShake", v.cameraShake);
    json::put(j, "rgbGlitch", v.rgbGlitch);
    json::put(j, "timeRange", v.timeRange);
    json::put(j, "proceduralTimeOffset", v.proceduralTimeOffset);
}

void to_json(Json& j, const EditorEffect& v) {
    j = Json::object();
    writeEditorEffect(j, v);
}
void print_json(JsonPrinter& j, const EditorEffect& v) { writeEditorEffect(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readEditorEffect(const J& j, EditorEffect& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.kind = json::required<EffectKind>(j, "kind");
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.amount = json::required<double>(j, "amount");
    v.radius = json::required<double>(j, "radius");
    // Identifier, kind, enabled state, amount and radius are required; everything from here on is
    // optional. Nothing here compares the kind with the records found.
    v.chromaKey = json::optional<ChromaKeySettings>(j, "chromaKey");
    v.cornerPin = json::optional<CornerPinSettings>(j, "cornerPin");
    v.turbulence = json::optional<TurbulenceSettings>(j, "turbulence");
    v.grain = json::optional<FilmGrainSettings>(j, "grain");
    v.zoomTransition = json::optional<ZoomTransitionSettings>(j, "zoomTransition");
    v.crop = json::optional<CropEffectSettings>(j, "crop");
    v.neon = json::optional<NeonLineSettings>(j, "neon");
    v.cameraShake = json::optional<CameraShakeSettings>(j, "cameraShake");
    v.rgbGlitch = json::optional<RGBGlitchSettings>(j, "rgbGlitch");
    v.timeRange = json::optional<EffectTimeRange>(j, "timeRange");
    v.proceduralTimeOffset = json::optional<double>(j, "proceduralTimeOffset");
}

void from_json(const Json& j, EditorEffect& v) { readEditorEffect(j, v); }
void from_json(const JsonView& j, EditorEffect& v) { readEditorEffect(j, v); }

}  // namespace kavri
