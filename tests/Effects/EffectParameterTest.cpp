#include <gtest/gtest.h>

#include <set>

#include "Effects/EditorEffect.hpp"

namespace kavri {
namespace {

TEST(EffectParameterTable, CoversEveryIdentifierWithDefaultsInsideTheirRanges) {
    std::set<EffectParameterID> seen;
    std::size_t rows = 0;
    for (const auto& [kind, raw] : kEffectKindRawValues) {
        for (const auto& row : parameters(kind)) {
            SCOPED_TRACE(std::string(raw) + "." + std::string(toString(row.id)));
            EXPECT_TRUE(row.range.contains(row.defaultValue));
            EXPECT_FALSE(row.title.empty());
            seen.insert(row.id);
            ++rows;
        }
    }
    EXPECT_EQ(seen.size(), std::size(kEffectParameterIDRawValues));
    EXPECT_EQ(rows, 75u);
    EXPECT_EQ(&parameters(EffectKind::sharpen), &parameters(EffectKind::sharpen)) << "one constant list";
    for (EffectKind k : {EffectKind::horizontalFlip, EffectKind::verticalFlip, EffectKind::zoomTransition})
        EXPECT_TRUE(parameters(k).empty());
}

TEST(EffectParameterTable, SampleRows) {
    const auto& mosaic = parameters(EffectKind::mosaic);
    ASSERT_EQ(mosaic.size(), 1u);
    EXPECT_EQ(mosaic[0], (EffectParameter{EffectParameterID::radius, "블록 크기", {0.1, 25}, "%", 3}));
    const auto& key = parameters(EffectKind::chromaKey);
    ASSERT_EQ(key.size(), 9u);
    EXPECT_EQ(key[3].id, EffectParameterID::keyDensity) << "table order, not enumeration order";
    EXPECT_EQ(key[7], (EffectParameter{EffectParameterID::keyChoke, "경계 확장", {-2, 2}, "%", 0}));
    EXPECT_EQ(parameters(EffectKind::exposure)[0].unit, "EV");
    EXPECT_EQ(parameters(EffectKind::cameraShake)[4].range.upperBound, 65535);
    EXPECT_EQ(parameters(EffectKind::monochrome), parameters(EffectKind::invert));
    EXPECT_EQ(fromString<EffectParameterID>("glitchSeed"), EffectParameterID::glitchSeed);
    EXPECT_EQ(fromString<EffectParameterID>("GlitchSeed"), std::nullopt);
}

TEST(EffectParameterAccess, AbsentRecordsReadAsTheirDefaults) {
    EditorEffect key;
    key.kind = EffectKind::chromaKey;
    EXPECT_DOUBLE_EQ(key.value(EffectParameterID::keyTolerance), 0.18);
    EXPECT_DOUBLE_EQ(key.value(EffectParameterID::keyDensity), 1);
    EXPECT_FALSE(key.chromaKey) << "reading creates nothing";

    EditorEffect pin;
    pin.kind = EffectKind::cornerPin;
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::cornerBRY), 100);
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::cornerTRY), 0);
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::seed), 0);
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::glitchBandHeight), 8) << "any identifier on any kind";
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::neonHue), 195);
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::shakeEdgeFill), 1);
    EXPECT_FALSE(pin.cornerPin || pin.neon || pin.cameraShake || pin.rgbGlitch || pin.turbulence);
}

TEST(EffectParameterAccess, WritesCreateTheirRecordAndKeepTheRestAtDefaults) {
    EditorEffect pin;
    pin.kind = EffectKind::cornerPin;
    pin.setValue(25, EffectParameterID::cornerTLX);
    ASSERT_TRUE(pin.cornerPin);
    EXPECT_DOUBLE_EQ(pin.cornerPin->topLeft.x, 0.25);
    EXPECT_EQ(pin.cornerPin->topRight, (NormalizedPoint{1, 0}));
    EXPECT_EQ(pin.cornerPin->bottomLeft, (NormalizedPoint{0, 1}));
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::cornerTLX), 25);

    EditorEffect blur;
    blur.setValue(500, EffectParameterID::radius);
    EXPECT_EQ(blur.radius, 500) << "never clamps";
    EXPECT_FALSE(blur.isValid());
}

TEST(EffectParameterAccess, TheNeutralMatteIsNeverStored) {
    EditorEffect key;
    key.kind = EffectKind::chromaKey;
    key.setValue(0.8, EffectParameterID::keyDensity);
    ASSERT_TRUE(key.chromaKey && key.chromaKey->matte);
    EXPECT_EQ(*key.chromaKey->matte, (ChromaMatteSettings{0.8, 0, 0, 0}));
    EXPECT_EQ(key.chromaKey->color, (RGBColor{0, 1, 0}));
    key.setValue(1, EffectParameterID::keyDensity);
    EXPECT_FALSE(key.chromaKey->matte);

    EditorEffect other;
    other.kind = EffectKind::chromaKey;
    other.setValue(0.3, EffectParameterID::keyTolerance);
    EXPECT_FALSE(other.chromaKey->matte) << "a non-matte write leaves no matte behind";
}

TEST(EffectParameterAccess, WholeNumberParametersRoundHalvesAwayFromZero) {
    EditorEffect grain;
    grain.kind = EffectKind::filmGrain;
    grain.setValue(12.5, EffectParameterID::seed);
    EXPECT_EQ(grain.grain->seed, 13);
    EXPECT_FALSE(grain.turbulence);

    EditorEffect turbulence;
    turbulence.kind = EffectKind::turbulentDisplace;
    turbulence.setValue(12.5, EffectParameterID::seed);
    EXPECT_EQ(turbulence.turbulence->seed, 13);
    EXPECT_FALSE(turbulence.grain);
    turbulence.setValue(2.4, EffectParameterID::complexity);
    EXPECT_EQ(turbulence.turbulence->complexity, 2);

    EditorEffect shake;
    shake.setValue(0.5, EffectParameterID::shakeEdgeFill);
    EXPECT_EQ(shake.cameraShake->edgeFill, 1);
    shake.setValue(-2.5, EffectParameterID::shakeSeed);
    EXPECT_EQ(shake.cameraShake->seed, -3);
    shake.setValue(7.5, EffectParameterID::glitchSeed);
    EXPECT_EQ(shake.rgbGlitch->seed, 8);

    EditorEffect neon;
    neon.setValue(0.5, EffectParameterID::neonPreserveAlpha);
    EXPECT_EQ(neon.neon->preserveAlpha, 0.5);
    neon.setValue(-20, EffectParameterID::neonEndY);
    EXPECT_EQ(neon.neon->endY, -20);
    EXPECT_EQ(neon.neon->startX, 20);
}

TEST(CameraShakeSettings, SetValueTouchesOnlyShakeParameters) {
    CameraShakeSettings s;
    s.setValue(4.5, EffectParameterID::shakeSeed);
    s.setValue(9, EffectParameterID::shakeTranslation);
    s.setValue(3, EffectParameterID::glitchSeed);
    EXPECT_EQ(s, (CameraShakeSettings{0.6, 9, 0.6, 3, 5, 1}));
}

}  // namespace
}  // namespace kavri
