/*
 * Checks the effects' settings structs in three ways: which values isValid accepts, what
 * normalizeDurations makes of durations that do not fit, and whether JSON brings back what was put
 * in. The validity cases start from defaults, which the first test shows to be valid, and alter a
 * field or two through changed, so a rejection can be traced to that edit. Normalising and isValid
 * share one rule for zoom transitions: the durations in use must fit the span.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Effects/EffectSettings.hpp"
#include "Effects/ZoomTransitionSettings.hpp"

namespace kavri {
namespace {

// NaN compares false with every number, so a range check written as "below the minimum or above
// the maximum" would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Callers name T and F is deduced, so a generic lambda can edit a default-constructed value. That
// turns a small edit into one expression that fits in a table row.
template <class T, class F>
T changed(F change) {
    T value;
    change(value);
    return value;
}

TEST(EffectSettings, DefaultsAreValid) {
    EXPECT_TRUE(ChromaKeySettings{}.isValid());
    EXPECT_TRUE(ChromaMatteSettings::neutral().isValid());
    EXPECT_TRUE(TurbulenceSettings{}.isValid());
    EXPECT_TRUE(FilmGrainSettings{}.isValid());
    EXPECT_TRUE(CameraShakeSettings{}.isValid());
    EXPECT_TRUE(RGBGlitchSettings{}.isValid());
    EXPECT_TRUE(ZoomTransitionSettings{}.isValid());
    EXPECT_TRUE(CornerPinSettings{}.isIdentity());
}

TEST(EffectSettings, ValidityTables) {
    // Holds the finished verdict instead of the settings because the rows have different types;
    // isValid has already run when the loop starts.
    struct Case { bool valid; bool expected; const char* why; };
    // Limits are inclusive, as choke -2 and seed 65535 show. Seeds and complexity must also be
    // whole, so 2.5 is refused although it lies within 1…5: isValid does not round the way
    // setValue does. A matte is checked along with the key that holds it, so its cleanup of 0.96
    // fails the whole key.
    for (const Case& c : {
             Case{changed<ChromaKeySettings>([](auto& s) { s.softness = 0; }).isValid(), false, "softness 0"},
             Case{changed<ChromaKeySettings>([](auto& s) { s.choke = -2; }).isValid(), true, "choke -2"},
             Case{changed<ChromaKeySettings>([](auto& s) { s.color.blue = 1.01; }).isValid(), false, "colour above 1"},
             Case{changed<ChromaKeySettings>([](auto& s) { s.matte = ChromaMatteSettings{1, 0, 0.96, 0}; }).isValid(),
                  false, "matte cleanup 0.96"},
             Case{changed<ChromaMatteSettings>([](auto& s) { s.contrast = -1; }).isValid(), true, "contrast -1"},
             Case{changed<TurbulenceSettings>([](auto& s) { s.complexity = 2.5; }).isValid(), false, "complexity 2.5"},
             Case{changed<TurbulenceSettings>([](auto& s) { s.seed = 65536; }).isValid(), false, "seed 65536"},
             Case{changed<TurbulenceSettings>([](auto& s) { s.seed = 65535; }).isValid(), true, "seed 65535"},
             Case{changed<TurbulenceSettings>([](auto& s) { s.speed = kNaN; }).isValid(), false, "speed NaN"},
             Case{changed<FilmGrainSettings>([](auto& s) { s.size = 0.04; }).isValid(), false, "grain size 0.04"},
             Case{changed<FilmGrainSettings>([](auto& s) { s.highlights = 2; }).isValid(), true, "highlights 2"},
             Case{changed<FilmGrainSettings>([](auto& s) { s.seed = 1.5; }).isValid(), false, "grain seed 1.5"},
             Case{changed<CameraShakeSettings>([](auto& s) { s.rotation = 15.5; }).isValid(), false, "rotation 15.5"},
             Case{changed<CameraShakeSettings>([](auto& s) { s.seed = 0.5; }).isValid(), false, "shake seed 0.5"},
             Case{changed<RGBGlitchSettings>([](auto& s) { s.seed = 65535; }).isValid(), true, "glitch seed 65535"},
             Case{changed<RGBGlitchSettings>([](auto& s) { s.split = 10.5; }).isValid(), false, "split 10.5"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.valid, c.expected);
    }
}

TEST(CornerPinSettings, IdentityIsExact) {
    // 1 + 1e-15 is still distinct from 1 in a double, so even this counts as a moved corner; no
    // tolerance is applied.
    EXPECT_FALSE(changed<CornerPinSettings>([](auto& s) { s.bottomLeft.y = 1 + 1e-15; }).isIdentity());
    EXPECT_FALSE(changed<CornerPinSettings>([](auto& s) { s.topRight.x = 0.9999999; }).isIdentity());
}

TEST(ZoomTransitionSettings, ValidityAndDurationFitting) {
    struct Case { ZoomTransitionSettings s; bool valid; const char* why; };
    // The two durations are added up when both phases run, while a single phase is measured
    // against the span alone. The default phase is both, so an exit duration of 0 is refused.
    for (const Case& c : {
             Case{changed<ZoomTransitionSettings>([](auto& s) { s.entranceDuration = 0.7; }), false,
                  "both phases longer than the span"},
             Case{changed<ZoomTransitionSettings>([](auto& s) { s.phase = ZoomTransitionPhase::entrance;
                                                                 s.entranceDuration = 0.6; }),
                  true, "one phase may take most of the span"},
             Case{changed<ZoomTransitionSettings>([](auto& s) { s.exitDuration = 0; }), false, "no exit duration"},
             Case{changed<ZoomTransitionSettings>([](auto& s) { s.clockSpan = 0; }), false, "no span"},
             Case{changed<ZoomTransitionSettings>([](auto& s) { s.center.x = 1.1; }), false, "centre outside"},
             Case{changed<ZoomTransitionSettings>([](auto& s) { s.exitCurve.x1 = -1; }), false, "bad curve"},
             Case{changed<ZoomTransitionSettings>([](auto& s) { s.zoom = 2; s.blur = 100; }), true, "at the limits"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.s.isValid(), c.valid);
    }
    ZoomTransitionSettings s;
    s.clockSpan = 2;
    s.entranceDuration = 3;
    s.exitDuration = 0;
    // Each duration is first brought into bounds, 3 down to the span 2 and 0 up to 0.000001. Their
    // sum, 2.000001, exceeds the span, so both are scaled by 2 / 2.000001. The exit keeps a
    // sliver, since isValid would refuse a zero.
    s.normalizeDurations();
    EXPECT_NEAR(s.entranceDuration, 2 * 2 / 2.000001, 1e-9);
    EXPECT_NEAR(s.entranceDuration + s.exitDuration, 2, 1e-12);
    EXPECT_TRUE(s.isValid());
}

TEST(ZoomTransitionSettings, NormalizingGivesEachDurationAFloorAndTheSpanAsCeiling) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kFloor = 0.000001;
    using Phase = ZoomTransitionPhase;
    struct Case {
        Phase phase;
        double span, entrance, exit;
        double expectedEntrance, expectedExit;
        const char* why;
    };
    // NaN and negative durations become the floor, infinity becomes the span. Scaling follows when
    // both phases run and do not fit, so 0.9 and 0.8 stay as they are under entrance. It can leave
    // a duration just under the floor, as in 0.000001 × 2 / 2.000001, which is still valid. If the
    // span is smaller than the floor, the span wins.
    for (const Case& c : {
             Case{Phase::entrance, 1, kNaN, 0.4, kFloor, 0.4, "entrance not a number"},
             Case{Phase::exit, 1, 0.4, kNaN, 0.4, kFloor, "exit not a number"},
             Case{Phase::both, 1, kNaN, kNaN, kFloor, kFloor, "both not a number"},
             Case{Phase::entrance, 1, -3, kInfinity, kFloor, 1, "negative and infinite"},
             Case{Phase::entrance, 1, 0.9, 0.8, 0.9, 0.8, "one phase fits alone; the unused one is kept"},
             Case{Phase::both, 2, 0, 5, kFloor * 2 / 2.000001, 2 * 2 / 2.000001, "both scaled into the span"},
             Case{Phase::exit, 0.0000001, 0.5, kNaN, 0.0000001, 0.0000001, "span below the floor"},
             Case{Phase::both, 0, 5, 0, 5, 0, "no span: nothing changes"},
             Case{Phase::both, kNaN, 5, 0, 5, 0, "span not a number: nothing changes"},
         }) {
        SCOPED_TRACE(c.why);
        ZoomTransitionSettings s;
        s.phase = c.phase;
        s.clockSpan = c.span;
        s.entranceDuration = c.entrance;
        s.exitDuration = c.exit;
        s.normalizeDurations();
        // The tolerance has to be far below the floor of 0.000001, or a duration left at 0 would
        // pass for one raised to it.
        EXPECT_NEAR(s.entranceDuration, c.expectedEntrance, 1e-15);
        EXPECT_NEAR(s.exitDuration, c.expectedExit, 1e-15);
        // Each row with a positive span ends up valid. NaN > 0 is false, so the row with a NaN
        // span expects invalid, like the one with span 0.
        EXPECT_EQ(s.isValid(), c.span > 0);
    }
}

TEST(EffectSettings, JsonRoundTripsAndRequiredKeys) {
    ChromaKeySettings key;
    key.showsMatte = true;
    key.matte = ChromaMatteSettings{0.5, 0.1, 0.2, -0.3};
    EXPECT_EQ(json::decode<ChromaKeySettings>(json::encode(key)), key);
    // An absent matte is left out of the JSON and decodes back to absent. showsMatte has no such
    // leniency: without its key, decoding throws.
    key.matte.reset();
    const Json keyJson = json::encode(key);
    EXPECT_FALSE(keyJson.contains("matte"));
    EXPECT_EQ(keyJson["color"]["green"], 1);
    EXPECT_EQ(json::decode<ChromaKeySettings>(keyJson), key);
    Json noShow = keyJson;
    noShow.erase("showsMatte");
    EXPECT_THROW(json::decode<ChromaKeySettings>(noShow), JsonDecodingError);

    // Corners beyond 0…1 come back unchanged, so decoding does not clamp them.
    const CornerPinSettings pin{{0.1, 0.2}, {0.9, 0.1}, {1.1, 1}, {-0.1, 0.8}};
    EXPECT_EQ(json::decode<CornerPinSettings>(json::encode(pin)), pin);
    // The fields of this struct hold different values, so one read back from a neighbour's key
    // would show.
    const TurbulenceSettings turbulence{3, 40, 1, 4, 0.5, 77};
    EXPECT_EQ(json::decode<TurbulenceSettings>(json::encode(turbulence)), turbulence);
    const FilmGrainSettings grain{0.3, 1, 0.5, 0.2, 1.5, 2, 9};
    EXPECT_EQ(json::decode<FilmGrainSettings>(json::encode(grain)), grain);
    const CropEffectSettings crop{1, 2, 3, 4};
    // Spells out the keys, because a round trip alone cannot notice a key renamed for both writing
    // and reading, which would break JSON stored earlier.
    EXPECT_EQ(json::encode(crop), Json::parse(R"({"left":1,"right":2,"top":3,"bottom":4})"));
    EXPECT_EQ(json::decode<CropEffectSettings>(json::encode(crop)), crop);
    const CameraShakeSettings shake{0.1, 2, 3, 4, 5, 0};
    EXPECT_EQ(json::decode<CameraShakeSettings>(json::encode(shake)), shake);
    const RGBGlitchSettings glitch{0.2, 1, 2, 3, 4, 5};
    EXPECT_EQ(json::decode<RGBGlitchSettings>(json::encode(glitch)), glitch);
    ZoomTransitionSettings zoom;
    zoom.phase = ZoomTransitionPhase::exit;
    zoom.fades = false;
    EXPECT_EQ(json::decode<ZoomTransitionSettings>(json::encode(zoom)), zoom);

    NeonLineSettings neon;
    neon.hue = 10;
    Json neonJson = json::encode(neon);
    // One key for each of the fourteen neon parameters; a new stored field has to raise this
    // number.
    EXPECT_EQ(neonJson.size(), 14u);
    EXPECT_EQ(json::decode<NeonLineSettings>(neonJson), neon);
    neonJson.erase("preserveAlpha");
    try {
        json::decode<NeonLineSettings>(neonJson);
        // Reached if decoding accepts the incomplete object. By default FAIL records the failure
        // and returns instead of throwing, so the catch below cannot swallow it.
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.path(), "preserveAlpha");
    }
}

}  // namespace
}  // namespace kavri
