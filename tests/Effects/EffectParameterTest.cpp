/*
 * Pins the effect parameter table and the way EditorEffect reads and writes values by identifier.
 * The table tests walk kEffectKindRawValues, call parameters for each kind and compare the rows
 * with a literal copy. The access tests go through value and setValue, which find the record that
 * stores an identifier: reading leaves absent records absent and answers with defaults, while
 * writing creates the record first. Writes are not clamped to the table's ranges; isValid is what
 * reports a value outside them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Effects/EditorEffect.hpp"

namespace kavri {
namespace {

TEST(EffectParameterTable, CoversEveryIdentifierWithDefaultsInsideTheirRanges) {
    // The set is smaller than the row count: 75 rows name 61 distinct identifiers, because amount
    // appears under nine kinds, radius under six and seed under two. An identifier that no kind
    // lists would leave the set short of the identifier table.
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
    // Has to change together with the expected list in the next test whenever a row is added or
    // removed.
    EXPECT_EQ(rows, 75u);
    // Compares addresses, not contents: parameters returns a reference to one list, so building a
    // list per call would fail here.
    EXPECT_EQ(&parameters(EffectKind::sharpen), &parameters(EffectKind::sharpen)) << "one constant list";
    for (EffectKind k : {EffectKind::horizontalFlip, EffectKind::verticalFlip, EffectKind::zoomTransition})
        EXPECT_TRUE(parameters(k).empty());
}

// The whole table, row by row in each kind's order: the controls' labels, units, bounds and reset
// values are all read from it.
TEST(EffectParameterTable, EveryRowOfEveryKind) {
    // Pairs a row with its kind, because an identifier such as amount occurs under several kinds
    // and does not tell them apart.
    struct Row {
        EffectKind kind;
        EffectParameter parameter;
    };
    // Order matters: rows are compared by position, so they follow the order of
    // kEffectKindRawValues and, within a kind, the order in which parameters lists them. Kinds
    // without parameters, such as the two flips, contribute no row.
    const std::vector<Row> expected = {
        {EffectKind::gaussianBlur, {EffectParameterID::radius, "반경", {0, 20}, "%", 1}},
        {EffectKind::sharpen, {EffectParameterID::amount, "강도", {0, 2}, "", 0.5}},
        {EffectKind::sharpen, {EffectParameterID::radius, "반경", {0, 5}, "%", 0.15}},
        {EffectKind::bloom, {EffectParameterID::amount, "강도", {0, 2}, "", 0.5}},
        {EffectKind::bloom, {EffectParameterID::radius, "반경", {0, 25}, "%", 3}},
        {EffectKind::vignette, {EffectParameterID::amount, "강도", {0, 2}, "", 0.6}},
        {EffectKind::vignette, {EffectParameterID::radius, "중앙 영역", {0, 150}, "%", 50}},
        {EffectKind::monochrome, {EffectParameterID::amount, "적용량", {0, 1}, "", 1}},
        {EffectKind::directionalBlur, {EffectParameterID::amount, "각도", {0, 360}, "°", 0}},
        {EffectKind::directionalBlur, {EffectParameterID::radius, "거리", {0, 20}, "%", 2}},
        {EffectKind::mosaic, {EffectParameterID::radius, "블록 크기", {0.1, 25}, "%", 3}},
        {EffectKind::invert, {EffectParameterID::amount, "적용량", {0, 1}, "", 1}},
        {EffectKind::sepia, {EffectParameterID::amount, "적용량", {0, 1}, "", 1}},
        {EffectKind::exposure, {EffectParameterID::amount, "노출", {-5, 5}, "EV", 1}},
        {EffectKind::gamma, {EffectParameterID::amount, "감마", {0.1, 3}, "", 1.2}},
        {EffectKind::chromaKey, {EffectParameterID::keyTolerance, "범위", {0, 1}, "", 0.18}},
        {EffectKind::chromaKey, {EffectParameterID::keySoftness, "부드러움", {0.001, 1}, "", 0.12}},
        {EffectKind::chromaKey, {EffectParameterID::keyDespill, "색 번짐 제거", {0, 1}, "", 0.5}},
        {EffectKind::chromaKey, {EffectParameterID::keyDensity, "전경 농도", {0, 1}, "", 1}},
        {EffectKind::chromaKey, {EffectParameterID::keyFill, "전경 채움", {0, 1}, "", 0}},
        {EffectKind::chromaKey, {EffectParameterID::keyBlackCleanup, "배경 정리", {0, 0.95}, "", 0}},
        {EffectKind::chromaKey, {EffectParameterID::keyContrast, "매트 대비", {-1, 1}, "", 0}},
        {EffectKind::chromaKey, {EffectParameterID::keyChoke, "경계 확장", {-2, 2}, "%", 0}},
        {EffectKind::chromaKey, {EffectParameterID::keyFeather, "페더", {0, 2}, "%", 0}},
        {EffectKind::cornerPin, {EffectParameterID::cornerTLX, "왼쪽 위 X", {-100, 200}, "%", 0}},
        {EffectKind::cornerPin, {EffectParameterID::cornerTLY, "왼쪽 위 Y", {-100, 200}, "%", 0}},
        {EffectKind::cornerPin, {EffectParameterID::cornerTRX, "오른쪽 위 X", {-100, 200}, "%", 100}},
        {EffectKind::cornerPin, {EffectParameterID::cornerTRY, "오른쪽 위 Y", {-100, 200}, "%", 0}},
        {EffectKind::cornerPin, {EffectParameterID::cornerBRX, "오른쪽 아래 X", {-100, 200}, "%", 100}},
        {EffectKind::cornerPin, {EffectParameterID::cornerBRY, "오른쪽 아래 Y", {-100, 200}, "%", 100}},
        {EffectKind::cornerPin, {EffectParameterID::cornerBLX, "왼쪽 아래 X", {-100, 200}, "%", 0}},
        {EffectKind::cornerPin, {EffectParameterID::cornerBLY, "왼쪽 아래 Y", {-100, 200}, "%", 100}},
        {EffectKind::turbulentDisplace, {EffectParameterID::distortAmount, "강도", {0, 15}, "%", 2}},
        {EffectKind::turbulentDisplace, {EffectParameterID::distortSize, "크기", {1, 100}, "%", 20}},
        {EffectKind::turbulentDisplace, {EffectParameterID::evolutionSpeed, "속도", {0, 5}, "", 0.5}},
        {EffectKind::turbulentDisplace, {EffectParameterID::complexity, "세부도", {1, 5}, "", 3}},
        {EffectKind::turbulentDisplace, {EffectParameterID::edgePinning, "가장자리 고정", {0, 1}, "", 1}},
        {EffectKind::turbulentDisplace, {EffectParameterID::seed, "시드", {0, 65535}, "", 0}},
        {EffectKind::filmGrain, {EffectParameterID::grainAmount, "강도", {0, 1}, "", 0.12}},
        {EffectKind::filmGrain, {EffectParameterID::grainSize, "입자 크기", {0.05, 2}, "%", 0.15}},
        {EffectKind::filmGrain, {EffectParameterID::grainColor, "색상", {0, 1}, "", 0}},
        {EffectKind::filmGrain, {EffectParameterID::grainShadows, "어두운 영역", {0, 2}, "", 1}},
        {EffectKind::filmGrain, {EffectParameterID::grainMidtones, "중간 톤", {0, 2}, "", 1}},
        {EffectKind::filmGrain, {EffectParameterID::grainHighlights, "밝은 영역", {0, 2}, "", 0.5}},
        {EffectKind::filmGrain, {EffectParameterID::seed, "시드", {0, 65535}, "", 0}},
        {EffectKind::crop, {EffectParameterID::cropLeft, "왼쪽", {0, 100}, "%", 0}},
        {EffectKind::crop, {EffectParameterID::cropRight, "오른쪽", {0, 100}, "%", 0}},
        {EffectKind::crop, {EffectParameterID::cropTop, "위", {0, 100}, "%", 0}},
        {EffectKind::crop, {EffectParameterID::cropBottom, "아래", {0, 100}, "%", 0}},
        {EffectKind::neonLine, {EffectParameterID::neonStartX, "시작 X", {-100, 200}, "%", 20}},
        {EffectKind::neonLine, {EffectParameterID::neonStartY, "시작 Y", {-100, 200}, "%", 50}},
        {EffectKind::neonLine, {EffectParameterID::neonEndX, "끝 X", {-100, 200}, "%", 80}},
        {EffectKind::neonLine, {EffectParameterID::neonEndY, "끝 Y", {-100, 200}, "%", 50}},
        {EffectKind::neonLine, {EffectParameterID::neonHue, "색상", {0, 360}, "°", 195}},
        {EffectKind::neonLine, {EffectParameterID::neonSaturation, "채도", {0, 1}, "", 0.9}},
        {EffectKind::neonLine, {EffectParameterID::neonWidth, "선 두께", {0.05, 8}, "%", 0.55}},
        {EffectKind::neonLine, {EffectParameterID::neonIntensity, "광량", {0, 8}, "", 2}},
        {EffectKind::neonLine, {EffectParameterID::neonSpread, "퍼짐", {0, 30}, "%", 4}},
        {EffectKind::neonLine, {EffectParameterID::neonFlicker, "깜박임", {0, 1}, "", 0.12}},
        {EffectKind::neonLine, {EffectParameterID::neonSpeed, "깜박임 속도", {0, 20}, "Hz", 3}},
        {EffectKind::neonLine, {EffectParameterID::neonPhase, "위상", {0, 360}, "°", 0}},
        {EffectKind::neonLine, {EffectParameterID::neonReveal, "나타나는 길이", {0, 1}, "", 1}},
        {EffectKind::neonLine, {EffectParameterID::neonPreserveAlpha, "원본 알파 유지", {0, 1}, "", 0}},
        {EffectKind::cameraShake, {EffectParameterID::shakeStrength, "강도", {0, 1}, "", 0.6}},
        {EffectKind::cameraShake, {EffectParameterID::shakeTranslation, "이동", {0, 20}, "%", 1.5}},
        {EffectKind::cameraShake, {EffectParameterID::shakeRotation, "회전", {0, 15}, "°", 0.6}},
        {EffectKind::cameraShake, {EffectParameterID::shakeFrequency, "원본 주파수", {0, 30}, "Hz", 3}},
        {EffectKind::cameraShake, {EffectParameterID::shakeSeed, "시드", {0, 65535}, "", 0}},
        {EffectKind::cameraShake, {EffectParameterID::shakeEdgeFill, "가장자리 채움", {0, 1}, "", 1}},
        {EffectKind::rgbGlitch, {EffectParameterID::glitchStrength, "강도", {0, 1}, "", 0.65}},
        {EffectKind::rgbGlitch, {EffectParameterID::glitchSplit, "RGB 분리", {0, 10}, "%", 0.8}},
        {EffectKind::rgbGlitch, {EffectParameterID::glitchDisplacement, "가로 이동", {0, 25}, "%", 2}},
        {EffectKind::rgbGlitch, {EffectParameterID::glitchBandHeight, "구간 높이", {1, 50}, "%", 8}},
        {EffectKind::rgbGlitch, {EffectParameterID::glitchFrequency, "원본 주파수", {0, 30}, "Hz", 8}},
        {EffectKind::rgbGlitch, {EffectParameterID::glitchSeed, "시드", {0, 65535}, "", 0}},
    };
    std::vector<Row> actual;
    for (const auto& [kind, raw] : kEffectKindRawValues)
        for (const EffectParameter& row : parameters(kind)) actual.push_back({kind, row});
    // Stops the test on a length mismatch, because the loop below indexes actual with positions
    // taken from expected.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const EffectParameter& want = expected[i].parameter;
        const EffectParameter& got = actual[i].parameter;
        SCOPED_TRACE(std::to_string(i) + ": " + std::string(toString(expected[i].kind)) + "." +
                     std::string(toString(want.id)));
        EXPECT_EQ(actual[i].kind, expected[i].kind);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.unit, want.unit);
        // Exact comparison without a tolerance, so even a rounding difference fails, such as a
        // default of 0.15 that had passed through a float.
        EXPECT_EQ(got.range.lowerBound, want.range.lowerBound);
        EXPECT_EQ(got.range.upperBound, want.range.upperBound);
        EXPECT_EQ(got.defaultValue, want.defaultValue);
    }
    // Contents this time, not addresses: both kinds have a single amount row with the same title,
    // the range 0…1 and the default 1.
    EXPECT_EQ(parameters(EffectKind::monochrome), parameters(EffectKind::invert));
    // Names are matched with their case, and a name that does not match gives nullopt.
    EXPECT_EQ(fromString<EffectParameterID>("glitchSeed"), EffectParameterID::glitchSeed);
    EXPECT_EQ(fromString<EffectParameterID>("GlitchSeed"), std::nullopt);
}

TEST(EffectParameterAccess, AbsentRecordsReadAsTheirDefaults) {
    EditorEffect key;
    key.kind = EffectKind::chromaKey;
    // The record is absent, so both numbers are the table's defaults. Density belongs to the matte
    // inside the record and is still readable with neither present.
    EXPECT_DOUBLE_EQ(key.value(EffectParameterID::keyTolerance), 0.18);
    EXPECT_DOUBLE_EQ(key.value(EffectParameterID::keyDensity), 1);
    EXPECT_FALSE(key.chromaKey) << "reading creates nothing";

    EditorEffect pin;
    pin.kind = EffectKind::cornerPin;
    // Corners are read in percent, so the default lower right corner gives 100, not 1.
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::cornerBRY), 100);
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::cornerTRY), 0);
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::seed), 0);
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::glitchBandHeight), 8) << "any identifier on any kind";
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::neonHue), 195);
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::shakeEdgeFill), 1);
    // After reads of corner, seed, glitch, neon and shake identifiers these five records are still
    // empty, so a read leaves the effect unchanged.
    EXPECT_FALSE(pin.cornerPin || pin.neon || pin.cameraShake || pin.rgbGlitch || pin.turbulence);
}

TEST(EffectParameterAccess, WritesCreateTheirRecordAndKeepTheRestAtDefaults) {
    EditorEffect pin;
    pin.kind = EffectKind::cornerPin;
    // 25 percent is stored as the fraction 25 / 100 = 0.25 and converted back on reading. The new
    // record starts as the full frame, so the other corners stay at 0 or 1.
    pin.setValue(25, EffectParameterID::cornerTLX);
    ASSERT_TRUE(pin.cornerPin);
    EXPECT_DOUBLE_EQ(pin.cornerPin->topLeft.x, 0.25);
    EXPECT_EQ(pin.cornerPin->topRight, (NormalizedPoint{1, 0}));
    EXPECT_EQ(pin.cornerPin->bottomLeft, (NormalizedPoint{0, 1}));
    EXPECT_DOUBLE_EQ(pin.value(EffectParameterID::cornerTLX), 25);

    EditorEffect blur;
    // 500 is above each radius range in the table, the widest being 0…150. The write keeps it as
    // given and leaves the verdict to isValid, so a caller that needs a bounded value has to clamp
    // it first.
    blur.setValue(500, EffectParameterID::radius);
    EXPECT_EQ(blur.radius, 500) << "never clamps";
    EXPECT_FALSE(blur.isValid());
}

TEST(EffectParameterAccess, TheNeutralMatteIsNeverStored) {
    EditorEffect key;
    key.kind = EffectKind::chromaKey;
    // Density lives in the optional matte, so this write creates two levels: the chroma key record
    // with its default green, then a matte with density 0.8 and neutral values elsewhere.
    key.setValue(0.8, EffectParameterID::keyDensity);
    ASSERT_TRUE(key.chromaKey && key.chromaKey->matte);
    EXPECT_EQ(*key.chromaKey->matte, (ChromaMatteSettings{0.8, 0, 0, 0}));
    EXPECT_EQ(key.chromaKey->color, (RGBColor{0, 1, 0}));
    // Density 1 makes the matte equal to the neutral one, so it is removed again. Without that,
    // two keys with the same settings could differ by an explicit neutral matte.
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
    // Seeds are whole numbers, so 12.5 becomes 13; rounding halves to even would give 12. The kind
    // decides which record receives the value, since filmGrain and turbulentDisplace share this
    // identifier.
    grain.setValue(12.5, EffectParameterID::seed);
    EXPECT_EQ(grain.grain->seed, 13);
    EXPECT_FALSE(grain.turbulence);

    EditorEffect turbulence;
    turbulence.kind = EffectKind::turbulentDisplace;
    // Same identifier and number under the other kind: now the turbulence record is created and
    // the grain record stays absent.
    turbulence.setValue(12.5, EffectParameterID::seed);
    EXPECT_EQ(turbulence.turbulence->seed, 13);
    EXPECT_FALSE(turbulence.grain);
    // Rounds to the nearest whole number, not upwards: 2.4 becomes 2.
    turbulence.setValue(2.4, EffectParameterID::complexity);
    EXPECT_EQ(turbulence.turbulence->complexity, 2);

    EditorEffect shake;
    // No kind is set here: an identifier that belongs to one record finds it without help from the
    // kind. Edge fill holds whole numbers, so 0.5 becomes 1.
    shake.setValue(0.5, EffectParameterID::shakeEdgeFill);
    EXPECT_EQ(shake.cameraShake->edgeFill, 1);
    // Away from zero also holds for negatives, -2.5 giving -3 and not -2. The result lies outside
    // the seed range 0…65535 and is stored all the same, as rounding does not clamp.
    shake.setValue(-2.5, EffectParameterID::shakeSeed);
    EXPECT_EQ(shake.cameraShake->seed, -3);
    shake.setValue(7.5, EffectParameterID::glitchSeed);
    EXPECT_EQ(shake.rgbGlitch->seed, 8);

    EditorEffect neon;
    // Unlike edge fill, this 0…1 value is not rounded, so a half stays a half.
    neon.setValue(0.5, EffectParameterID::neonPreserveAlpha);
    EXPECT_EQ(neon.neon->preserveAlpha, 0.5);
    // Neon positions are stored in the percent they are written in, not as fractions like the
    // corner pin's, hence -20 here and the default 20 for startX.
    neon.setValue(-20, EffectParameterID::neonEndY);
    EXPECT_EQ(neon.neon->endY, -20);
    EXPECT_EQ(neon.neon->startX, 20);
}

TEST(CameraShakeSettings, SetValueTouchesOnlyShakeParameters) {
    CameraShakeSettings s;
    // The settings type rounds its own seed, so 4.5 is stored as 5 without going through
    // EditorEffect.
    s.setValue(4.5, EffectParameterID::shakeSeed);
    s.setValue(9, EffectParameterID::shakeTranslation);
    // A glitch identifier is ignored here: the 3 reaches no seed, which stays 5, and strength,
    // rotation, frequency and edge fill keep their defaults 0.6, 0.6, 3 and 1.
    s.setValue(3, EffectParameterID::glitchSeed);
    EXPECT_EQ(s, (CameraShakeSettings{0.6, 9, 0.6, 3, 5, 1}));
}

}  // namespace
}  // namespace kavri
