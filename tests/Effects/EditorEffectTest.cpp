/*
 * Pins down the effect record: the defaults each kind starts with, the ranges isValid accepts and
 * the JSON form. Construction fills in the settings that belong to the kind, and isValid judges
 * the result afterwards. Decoding checks structure and types but no ranges, so a decoded effect
 * can still be invalid and needs isValid before it is relied on. Several tests walk the raw value
 * tables, so a kind added there is covered by them without further edits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Effects/EditorEffect.hpp"

namespace kavri {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(EffectKind, TitlesRawValuesAndAvailability) {
    // The count changes whenever a kind is added or removed, and the search test for a blank query
    // expects the same number.
    EXPECT_EQ(std::size(kEffectKindRawValues), 22u);
    EXPECT_EQ(title(EffectKind::gaussianBlur), "가우시안 흐림");
    EXPECT_EQ(title(EffectKind::zoomTransition), "줌 등장·퇴장");
    EXPECT_EQ(title(EffectKind::neonLine), "네온 · 빛줄기");
    EXPECT_EQ(title(EffectKind::rgbGlitch), "RGB 분리 · 글리치");
    for (const auto& [kind, raw] : kEffectKindRawValues) EXPECT_FALSE(title(kind).empty()) << raw;
    EXPECT_EQ(fromString<EffectKind>("turbulentDisplace"), EffectKind::turbulentDisplace);
    // Only the exact raw value is read; a near miss such as this one gives nullopt and no closest
    // match.
    EXPECT_EQ(fromString<EffectKind>("blur"), std::nullopt);
    for (const auto& [w, raw] : kWorkspaceRawValues) {
        // The zoom is offered in the video and motion workspaces alone, while crop serves as the
        // kind available in every one.
        EXPECT_EQ(isAvailable(EffectKind::zoomTransition, w), w == Workspace::video || w == Workspace::motion) << raw;
        EXPECT_TRUE(isAvailable(EffectKind::crop, w));
    }
}

TEST(EditorEffect, NewEffectsStartFromTheTableDefaults) {
    const EditorEffect blur(EffectKind::gaussianBlur);
    // A new effect gets a fresh identifier, not the default Uuid, and two effects of the same kind
    // differ. List validity depends on this.
    EXPECT_NE(blur.id, Uuid());
    EXPECT_TRUE(blur.isEnabled);
    EXPECT_EQ(blur.amount, 1);
    EXPECT_EQ(blur.radius, 1);
    EXPECT_NE(EditorEffect(EffectKind::gaussianBlur).id, blur.id);

    const EditorEffect sharpen(EffectKind::sharpen);
    EXPECT_EQ(sharpen.amount, 0.5);
    EXPECT_EQ(sharpen.radius, 0.15);

    const EditorEffect crop(EffectKind::crop);
    EXPECT_EQ(crop.amount, 1);
    EXPECT_EQ(crop.radius, 0);
    EXPECT_EQ(crop.crop, CropEffectSettings{});

    const EditorEffect key(EffectKind::chromaKey);
    EXPECT_EQ(key.chromaKey, ChromaKeySettings{}) << "the neutral matte is dropped again";

    const EditorEffect pin(EffectKind::cornerPin);
    EXPECT_TRUE(pin.cornerPin->isIdentity());
    EXPECT_EQ(EditorEffect(EffectKind::turbulentDisplace).turbulence, TurbulenceSettings{});
    EXPECT_EQ(EditorEffect(EffectKind::filmGrain).grain, FilmGrainSettings{});
    // Records of other kinds stay absent, so a film grain effect carries no turbulence settings.
    EXPECT_FALSE(EditorEffect(EffectKind::filmGrain).turbulence);
    EXPECT_EQ(EditorEffect(EffectKind::neonLine).neon, NeonLineSettings{});
    EXPECT_EQ(EditorEffect(EffectKind::cameraShake).cameraShake, CameraShakeSettings{});
    EXPECT_EQ(EditorEffect(EffectKind::rgbGlitch).rgbGlitch, RGBGlitchSettings{});

    const EditorEffect zoom(EffectKind::zoomTransition);
    // The assertion stops the test here if the record is absent, because the lines below
    // dereference it.
    ASSERT_TRUE(zoom.zoomTransition);
    EXPECT_EQ(zoom.zoomTransition->phase, ZoomTransitionPhase::both);
    // The entrance curve starts fast and slows down, and the exit curve starts slowly and speeds
    // up; swapping the two would fail here.
    EXPECT_EQ(zoom.zoomTransition->entranceCurve, (MotionTimingCurve{0, 0, 0.58, 1}));
    EXPECT_EQ(zoom.zoomTransition->exitCurve, (MotionTimingCurve{0.42, 0, 1, 1}));
    EXPECT_EQ(zoom.zoomTransition->center, (NormalizedPoint{0.5, 0.5}));

    // Whatever the kind, the defaults must pass isValid, and neither a time range nor a time
    // offset is set until something asks for it.
    for (const auto& [kind, raw] : kEffectKindRawValues) {
        const EditorEffect e(kind);
        EXPECT_TRUE(e.isValid()) << raw;
        EXPECT_FALSE(e.timeRange || e.proceduralTimeOffset) << raw;
    }
}

TEST(EditorEffect, ValidityOfOneEffect) {
    struct Case { EditorEffect e; bool valid; const char* why; };
    // Builds a valid default effect and applies the change to it, so the edited fields alone
    // decide the outcome of a case.
    const auto with = [](EffectKind kind, auto change) {
        EditorEffect e(kind);
        change(e);
        return e;
    };
    // Limits are inclusive: a blur radius of 20 passes and 20.5 fails. An amount the kind does not
    // use may be 99 but must still be finite. Settings records are checked even when they belong
    // to another kind. Crop margins are tested singly, so left 60 and right 60 pass although
    // together they exceed 100. A time range must not start before 0 and must end after it starts,
    // so 2 to 2 fails.
    const std::vector<Case> cases{
        {with(EffectKind::gaussianBlur, [](EditorEffect& e) { e.radius = 20; }), true, "blur radius at its limit"},
        {with(EffectKind::gaussianBlur, [](EditorEffect& e) { e.radius = 20.5; }), false, "blur radius above 20"},
        {with(EffectKind::gaussianBlur, [](EditorEffect& e) { e.amount = 99; }), true, "amount unused by blur"},
        {with(EffectKind::gaussianBlur, [](EditorEffect& e) { e.amount = kNaN; }), false, "amount not finite"},
        {with(EffectKind::mosaic, [](EditorEffect& e) { e.radius = 0.05; }), false, "mosaic starts at 0.1"},
        {with(EffectKind::chromaKey, [](EditorEffect& e) { e.chromaKey.reset(); }), true, "key without settings"},
        {with(EffectKind::zoomTransition, [](EditorEffect& e) { e.zoomTransition.reset(); }), false,
         "zoom without settings"},
        {with(EffectKind::gaussianBlur, [](EditorEffect& e) { e.zoomTransition = ZoomTransitionSettings{}; }), true,
         "foreign record that is valid"},
        {with(EffectKind::gaussianBlur, [](EditorEffect& e) { e.grain = FilmGrainSettings{}; e.grain->size = 0.04; }),
         false, "foreign record that is invalid"},
        {with(EffectKind::chromaKey,
              [](EditorEffect& e) { e.chromaKey->matte = ChromaMatteSettings{1, 0, 0.96, 0}; }),
         false, "matte black cleanup above 0.95"},
        {with(EffectKind::crop, [](EditorEffect& e) { e.crop->left = 60; e.crop->right = 60; }), true,
         "crop margins are checked one by one"},
        {with(EffectKind::crop, [](EditorEffect& e) { e.crop->top = 100.5; }), false, "crop above 100"},
        {with(EffectKind::neonLine, [](EditorEffect& e) { e.neon->width = 0.01; }), false, "neon width below range"},
        {with(EffectKind::cameraShake, [](EditorEffect& e) { e.cameraShake->edgeFill = 0.5; }), false,
         "edge fill not whole"},
        {with(EffectKind::rgbGlitch, [](EditorEffect& e) { e.rgbGlitch->bandHeight = 0.5; }), false,
         "band height below 1"},
        {with(EffectKind::sepia, [](EditorEffect& e) { e.timeRange = EffectTimeRange{0, 1000000}; }), true,
         "widest time range"},
        {with(EffectKind::sepia, [](EditorEffect& e) { e.timeRange = EffectTimeRange{2, 2}; }), false,
         "empty time range"},
        {with(EffectKind::sepia, [](EditorEffect& e) { e.timeRange = EffectTimeRange{-1, 2}; }), false,
         "time range before 0"},
        {with(EffectKind::sepia, [](EditorEffect& e) { e.proceduralTimeOffset = -1000000; }), true, "lowest offset"},
        {with(EffectKind::sepia, [](EditorEffect& e) { e.proceduralTimeOffset = 1000000; }), true, "highest offset"},
        {with(EffectKind::sepia, [](EditorEffect& e) { e.proceduralTimeOffset = kNaN; }), false, "NaN offset"},
        {with(EffectKind::sepia, [](EditorEffect& e) { e.proceduralTimeOffset = kInf; }), false, "infinite offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.e.isValid(), c.valid);
    }
}

// The cross product of successive edges shows the cases. The identity turns by +1 at each corner
// and the reversed order by -1. Three corners on one line give a turn of 0. The dent has edges (1,
// 0), (-0.6, 0.3) and (-0.4, 0.7): the turns are 0.3 and then -0.42 + 0.12 = -0.3, so the sign
// changes and the shape is refused.
TEST(EditorEffect, CornerPinMustStayConvexWithOneWinding) {
    struct Case { CornerPinSettings corners; bool valid; const char* why; };
    const std::vector<Case> cases{
        {{}, true, "identity"},
        {{{0.1, 0.1}, {0.9, 0}, {1, 1}, {0, 0.9}}, true, "convex"},
        {{{0, 0}, {0.5, 0.5}, {1, 1}, {0, 1}}, false, "three corners on one line"},
        {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, false, "reversed winding"},
        {{{0, 0}, {1, 0}, {0.4, 0.3}, {0, 1}}, false, "dent"},
        {{{-1, -1}, {2, -1}, {2, 2}, {-1, 2}}, true, "corners at the limits"},
        {{{-1.1, 0}, {1, 0}, {1, 1}, {0, 1}}, false, "corner outside -1…2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EditorEffect e(EffectKind::cornerPin);
        e.cornerPin = c.corners;
        EXPECT_EQ(e.isValid(), c.valid);
    }
}

TEST(EditorEffect, ListValidityNeedsDistinctIdentifiers) {
    // An empty list is valid, so a layer without effects needs no special case.
    EXPECT_TRUE(EditorEffect::isValidList(std::vector<EditorEffect>{}));
    const EditorEffect a(EffectKind::sepia);
    EditorEffect b(EffectKind::invert);
    EXPECT_TRUE(EditorEffect::isValidList(std::vector<EditorEffect>{a, b}));
    // Both effects are valid by themselves, so the shared identifier is the only reason for the
    // refusal.
    b.id = a.id;
    EXPECT_FALSE(EditorEffect::isValidList(std::vector<EditorEffect>{a, b}));
    EditorEffect broken(EffectKind::gamma);
    // Here the identifiers differ and the amount of 0 is out of range for gamma: one invalid
    // effect makes the whole list invalid.
    broken.amount = 0;
    EXPECT_FALSE(EditorEffect::isValidList(std::vector<EditorEffect>{a, broken}));
}

TEST(EditorEffect, JsonRoundTripOfEveryKind) {
    for (const auto& [kind, raw] : kEffectKindRawValues) {
        SCOPED_TRACE(std::string(raw));
        EditorEffect e(kind);
        // Both optional fields are set, since a freshly built effect leaves them absent and the
        // round trip would not cover them.
        e.timeRange = EffectTimeRange{0.5, 2};
        e.proceduralTimeOffset = -1.25;
        EXPECT_EQ(json::decode<EditorEffect>(json::encode(e)), e);
    }
    EditorEffect everything(EffectKind::chromaKey);
    // A contrast that is not neutral gives the key a matte to encode. The loop then writes each
    // other parameter back with its own value, which creates the settings records without changing
    // what they hold. The zoom record is set directly afterwards.
    everything.setValue(0.5, EffectParameterID::keyContrast);
    for (const auto& [id, raw] : kEffectParameterIDRawValues)
        if (id != EffectParameterID::keyContrast) everything.setValue(everything.value(id), id);
    everything.zoomTransition = ZoomTransitionSettings{};
    const Json j = json::encode(everything);
    // The 14 are id, kind, isEnabled, amount and radius plus nine settings records. The time range
    // and the time offset are left out when absent, not written as null.
    EXPECT_EQ(j.size(), 14u) << "all but the two absent optional fields";
    EXPECT_EQ(j["chromaKey"]["matte"]["contrast"], 0.5);
    EXPECT_EQ(json::decode<EditorEffect>(j), everything);
}

TEST(EditorEffect, DecodingRules) {
    // The object is left open on purpose: each case appends its own fields and the closing brace.
    const std::string head = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","isEnabled":true,"amount":1,"radius":2)";
    const EditorEffect plain = json::decodeText<EditorEffect>(head + R"(,"kind":"sepia","timeRange":null})");
    // An explicit null and a missing key both read as an absent value.
    EXPECT_FALSE(plain.timeRange);
    EXPECT_FALSE(plain.proceduralTimeOffset);
    EXPECT_EQ(plain.kind, EffectKind::sepia);

    // The error is caught by hand because its kind and path are checked too. FAIL covers the case
    // where nothing is thrown.
    try {
        json::decodeText<EditorEffect>(head + R"(,"kind":"blur"})");
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::unknownRawValue);
        EXPECT_EQ(e.path(), "kind");
    }
    try {
        json::decodeText<EditorEffect>(head + R"(,"kind":"chromaKey","chromaKey":{"color":{"red":0,"green":1,"blue":0},
            "tolerance":0.1,"softness":0.1,"despill":0.1,"choke":0,"feather":0}})");
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::missingKey);
        // The path names the nested field with dots. A settings record may be absent as a whole,
        // but one that is present must have this key.
        EXPECT_EQ(e.path(), "chromaKey.showsMatte");
    }
    // The appended field repeats a key from the head, and the later one counts. A number is not
    // taken for a boolean.
    EXPECT_THROW(json::decodeText<EditorEffect>(head + R"(,"kind":"sepia","isEnabled":1})"), JsonDecodingError);
    // The amount is repeated in the same way, so -50 replaces the 1 from the head.
    const EditorEffect wild = json::decodeText<EditorEffect>(head + R"(,"kind":"gamma","amount":-50})");
    EXPECT_EQ(wild.amount, -50) << "decoding tests no ranges";
    EXPECT_FALSE(wild.isValid());

    // JSON has no form for NaN, so encoding throws and does not write a value that could not be
    // read back.
    EditorEffect nan(EffectKind::sepia);
    nan.proceduralTimeOffset = kNaN;
    EXPECT_THROW(json::encode(nan), JsonEncodingError);
}

}  // namespace
}  // namespace kavri
