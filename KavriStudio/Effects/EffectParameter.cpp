/*
 * Holds the fixed list of controls for each effect kind: label, bounds, unit and reset value.
 * makeTable fills an array with one slot per EffectKind, and parameters() builds it on first use
 * and hands out references into it. The enumerator's numeric value is the array index, so the two
 * must stay in step. Nothing changes the table after it is built, so callers share the same rows.
 */
#include "Effects/EffectParameter.hpp"

#include <array>
#include <iterator>

namespace kavri {

namespace {

// One slot per entry in the raw-value list. The array is large enough only while that list covers
// each enumerator and the enumerators run from 0 without gaps.
constexpr std::size_t kKindCount = std::size(kEffectKindRawValues);

constexpr std::size_t index(EffectKind kind) { return static_cast<std::size_t>(kind); }

// Rows are positional: id, title, range, unit, default. Their order here is the order callers
// receive, and it need not follow EffectParameterID; the chroma key rows, for example, put
// contrast before choke and feather. Each default lies inside its own range, which a new row
// should keep.
std::array<std::vector<EffectParameter>, kKindCount> makeTable() {
    // Slots start as empty vectors, so a kind without an assignment below, such as a flip, simply
    // has no rows.
    std::array<std::vector<EffectParameter>, kKindCount> t;
    // The renderer takes this radius as a percentage of the picture's shorter side: 1 on a 1920 by
    // 1080 picture gives 10.8 pixels.
    t[index(EffectKind::gaussianBlur)] = {
        {EffectParameterID::radius, "반경", {0, 20}, "%", 1},
    };
    t[index(EffectKind::sharpen)] = {
        {EffectParameterID::amount, "강도", {0, 2}, "", 0.5},
        {EffectParameterID::radius, "반경", {0, 5}, "%", 0.15},
    };
    t[index(EffectKind::bloom)] = {
        {EffectParameterID::amount, "강도", {0, 2}, "", 0.5},
        {EffectParameterID::radius, "반경", {0, 25}, "%", 3},
    };
    t[index(EffectKind::vignette)] = {
        {EffectParameterID::amount, "강도", {0, 2}, "", 0.6},
        {EffectParameterID::radius, "중앙 영역", {0, 150}, "%", 50},
    };
    t[index(EffectKind::monochrome)] = {
        {EffectParameterID::amount, "적용량", {0, 1}, "", 1},
    };
    // The shared amount id carries an angle in degrees here, not a strength; the renderer converts
    // it to radians.
    t[index(EffectKind::directionalBlur)] = {
        {EffectParameterID::amount, "각도", {0, 360}, "°", 0},
        {EffectParameterID::radius, "거리", {0, 20}, "%", 2},
    };
    // The renderer also raises the block to at least one pixel, so 0.1 % of a 720 pixel side,
    // 0.72, becomes 1.
    t[index(EffectKind::mosaic)] = {
        {EffectParameterID::radius, "블록 크기", {0.1, 25}, "%", 3},
    };
    t[index(EffectKind::invert)] = {
        {EffectParameterID::amount, "적용량", {0, 1}, "", 1},
    };
    t[index(EffectKind::sepia)] = {
        {EffectParameterID::amount, "적용량", {0, 1}, "", 1},
    };
    t[index(EffectKind::exposure)] = {
        {EffectParameterID::amount, "노출", {-5, 5}, "EV", 1},
    };
    t[index(EffectKind::gamma)] = {
        {EffectParameterID::amount, "감마", {0.1, 3}, "", 1.2},
    };
    t[index(EffectKind::chromaKey)] = {
        {EffectParameterID::keyTolerance, "범위", {0, 1}, "", 0.18},
        {EffectParameterID::keySoftness, "부드러움", {0.001, 1}, "", 0.12},
        {EffectParameterID::keyDespill, "색 번짐 제거", {0, 1}, "", 0.5},
        {EffectParameterID::keyDensity, "전경 농도", {0, 1}, "", 1},
        {EffectParameterID::keyFill, "전경 채움", {0, 1}, "", 0},
        {EffectParameterID::keyBlackCleanup, "배경 정리", {0, 0.95}, "", 0},
        {EffectParameterID::keyContrast, "매트 대비", {-1, 1}, "", 0},
        {EffectParameterID::keyChoke, "경계 확장", {-2, 2}, "%", 0},
        {EffectParameterID::keyFeather, "페더", {0, 2}, "%", 0},
    };
    // The defaults are the corners of the untouched picture: (0,0), (100,0), (100,100), (0,100).
    // Values below 0 or above 100 place a corner outside the frame.
    t[index(EffectKind::cornerPin)] = {
        {EffectParameterID::cornerTLX, "왼쪽 위 X", {-100, 200}, "%", 0},
        {EffectParameterID::cornerTLY, "왼쪽 위 Y", {-100, 200}, "%", 0},
        {EffectParameterID::cornerTRX, "오른쪽 위 X", {-100, 200}, "%", 100},
        {EffectParameterID::cornerTRY, "오른쪽 위 Y", {-100, 200}, "%", 0},
        {EffectParameterID::cornerBRX, "오른쪽 아래 X", {-100, 200}, "%", 100},
        {EffectParameterID::cornerBRY, "오른쪽 아래 Y", {-100, 200}, "%", 100},
        {EffectParameterID::cornerBLX, "왼쪽 아래 X", {-100, 200}, "%", 0},
        {EffectParameterID::cornerBLY, "왼쪽 아래 Y", {-100, 200}, "%", 100},
    };
    t[index(EffectKind::turbulentDisplace)] = {
        {EffectParameterID::distortAmount, "강도", {0, 15}, "%", 2},
        {EffectParameterID::distortSize, "크기", {1, 100}, "%", 20},
        {EffectParameterID::evolutionSpeed, "속도", {0, 5}, "", 0.5},
        {EffectParameterID::complexity, "세부도", {1, 5}, "", 3},
        {EffectParameterID::edgePinning, "가장자리 고정", {0, 1}, "", 1},
        {EffectParameterID::seed, "시드", {0, 65535}, "", 0},
    };
    t[index(EffectKind::filmGrain)] = {
        {EffectParameterID::grainAmount, "강도", {0, 1}, "", 0.12},
        {EffectParameterID::grainSize, "입자 크기", {0.05, 2}, "%", 0.15},
        {EffectParameterID::grainColor, "색상", {0, 1}, "", 0},
        {EffectParameterID::grainShadows, "어두운 영역", {0, 2}, "", 1},
        {EffectParameterID::grainMidtones, "중간 톤", {0, 2}, "", 1},
        {EffectParameterID::grainHighlights, "밝은 영역", {0, 2}, "", 0.5},
        {EffectParameterID::seed, "시드", {0, 65535}, "", 0},
    };
    // Each margin may reach 100 by itself and the rows do not limit the sums; left plus right, or
    // top plus bottom, of 100 or more leaves a clear picture.
    t[index(EffectKind::crop)] = {
        {EffectParameterID::cropLeft, "왼쪽", {0, 100}, "%", 0},
        {EffectParameterID::cropRight, "오른쪽", {0, 100}, "%", 0},
        {EffectParameterID::cropTop, "위", {0, 100}, "%", 0},
        {EffectParameterID::cropBottom, "아래", {0, 100}, "%", 0},
    };
    t[index(EffectKind::neonLine)] = {
        {EffectParameterID::neonStartX, "시작 X", {-100, 200}, "%", 20},
        {EffectParameterID::neonStartY, "시작 Y", {-100, 200}, "%", 50},
        {EffectParameterID::neonEndX, "끝 X", {-100, 200}, "%", 80},
        {EffectParameterID::neonEndY, "끝 Y", {-100, 200}, "%", 50},
        {EffectParameterID::neonHue, "색상", {0, 360}, "°", 195},
        {EffectParameterID::neonSaturation, "채도", {0, 1}, "", 0.9},
        {EffectParameterID::neonWidth, "선 두께", {0.05, 8}, "%", 0.55},
        {EffectParameterID::neonIntensity, "광량", {0, 8}, "", 2},
        {EffectParameterID::neonSpread, "퍼짐", {0, 30}, "%", 4},
        {EffectParameterID::neonFlicker, "깜박임", {0, 1}, "", 0.12},
        {EffectParameterID::neonSpeed, "깜박임 속도", {0, 20}, "Hz", 3},
        {EffectParameterID::neonPhase, "위상", {0, 360}, "°", 0},
        {EffectParameterID::neonReveal, "나타나는 길이", {0, 1}, "", 1},
        {EffectParameterID::neonPreserveAlpha, "원본 알파 유지", {0, 1}, "", 0},
    };
    // Strength scales both movement and rotation: the defaults allow at most 0.6 × 1.5 = 0.9 % of
    // the shorter side and 0.6 × 0.6 = 0.36°.
    t[index(EffectKind::cameraShake)] = {
        {EffectParameterID::shakeStrength, "강도", {0, 1}, "", 0.6},
        {EffectParameterID::shakeTranslation, "이동", {0, 20}, "%", 1.5},
        {EffectParameterID::shakeRotation, "회전", {0, 15}, "°", 0.6},
        {EffectParameterID::shakeFrequency, "원본 주파수", {0, 30}, "Hz", 3},
        {EffectParameterID::shakeSeed, "시드", {0, 65535}, "", 0},
        {EffectParameterID::shakeEdgeFill, "가장자리 채움", {0, 1}, "", 1},
    };
    // The height bounds also set the number of bands, 100 divided by the height and rounded up: 1
    // gives 100 bands, the default 8 gives 13, and 50 gives 2.
    t[index(EffectKind::rgbGlitch)] = {
        {EffectParameterID::glitchStrength, "강도", {0, 1}, "", 0.65},
        {EffectParameterID::glitchSplit, "RGB 분리", {0, 10}, "%", 0.8},
        {EffectParameterID::glitchDisplacement, "가로 이동", {0, 25}, "%", 2},
        {EffectParameterID::glitchBandHeight, "구간 높이", {1, 50}, "%", 8},
        {EffectParameterID::glitchFrequency, "원본 주파수", {0, 30}, "Hz", 8},
        {EffectParameterID::glitchSeed, "시드", {0, 65535}, "", 0},
    };
    return t;
}

}  // namespace

const std::vector<EffectParameter>& parameters(EffectKind kind) {
    // Built once on the first call, which the language keeps to a single initialisation even when
    // threads race. The returned references stay valid until static destruction.
    static const auto table = makeTable();
    // The index is not checked, so kind must be a real enumerator; a number cast to EffectKind
    // could read past the array.
    return table[index(kind)];
}

}  // namespace kavri
