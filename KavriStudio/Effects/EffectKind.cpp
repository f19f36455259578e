/*
 * Maps each effect kind to its fixed Korean title. The views point at string literals, so they
 * stay valid for the whole run.
 */
#include "Effects/EffectKind.hpp"

namespace kavri {

// EffectLibraryItem::searchText includes these titles, so rewording one also changes which library
// searches find the effect.
std::string_view title(EffectKind kind) {
    switch (kind) {
        case EffectKind::gaussianBlur: return "가우시안 흐림";
        case EffectKind::sharpen: return "언샵 선명화";
        case EffectKind::bloom: return "빛 번짐";
        case EffectKind::vignette: return "비네트";
        case EffectKind::monochrome: return "흑백";
        case EffectKind::directionalBlur: return "방향 흐림";
        case EffectKind::mosaic: return "모자이크";
        case EffectKind::invert: return "색상 반전";
        case EffectKind::sepia: return "세피아";
        case EffectKind::exposure: return "노출";
        case EffectKind::gamma: return "감마";
        case EffectKind::horizontalFlip: return "좌우 반전";
        case EffectKind::verticalFlip: return "상하 반전";
        case EffectKind::chromaKey: return "크로마 키";
        case EffectKind::cornerPin: return "코너 핀";
        case EffectKind::turbulentDisplace: return "난류 변형";
        case EffectKind::filmGrain: return "필름 그레인";
        case EffectKind::zoomTransition: return "줌 등장·퇴장";
        case EffectKind::crop: return "자르기";
        case EffectKind::neonLine: return "네온 · 빛줄기";
        case EffectKind::cameraShake: return "카메라 흔들림";
        case EffectKind::rgbGlitch: return "RGB 분리 · 글리치";
    }
    // Reached only by a value outside the enum. The switch has no default, which lets compilers
    // warn when a new kind has no title.
    return {};
}

}  // namespace kavri
